// Images for the texture view: conversion, thumbnail scaling, checkerboard.
#include "app/TextureViewImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <wx/bitmap.h>
#include <wx/brush.h>

#include "core/RsString.h"
#include "texture/RgbaPlanes.h"

namespace {

// A wxImage of `width` × `height` whose planes `fill` writes.
template <class Fill>
wxImage imageOf(unsigned width, unsigned height, Fill fill)
{
    const size_t pixels = size_t(width) * height;
    // wxImage takes buffers from malloc and frees them itself.
    auto* rgb = static_cast<unsigned char*>(std::malloc(std::max<size_t>(pixels * 3, 1)));
    auto* alpha = static_cast<unsigned char*>(std::malloc(std::max<size_t>(pixels, 1)));
    if (!rgb || !alpha) {
        std::free(rgb);
        std::free(alpha);
        throw RsString("not enough memory to show a %u x %u texture", 96, width, height);
    }
    fill(rgb, alpha);
    wxImage result;
    result.Create(static_cast<int>(width), static_cast<int>(height), rgb, alpha);
    return result;
}

} // namespace

wxImage wxImageOf(const RgbaImage& image)
{
    return imageOf(image.width, image.height, [&](unsigned char* rgb, unsigned char* alpha) {
        splitRgbaPlanes(image.pixels.data(), size_t(image.width) * image.height, rgb, alpha);
    });
}

wxImage wxImageOfScaled(const RgbaImage& image, double scale, long left, long top, int width, int height,
                        RgbaChannels channels)
{
    const unsigned w = unsigned(std::max(width, 1));
    const unsigned h = unsigned(std::max(height, 1));
    return imageOf(w, h, [&](unsigned char* rgb, unsigned char* alpha) {
        scaledRgbaPlanes(image, scale, left, top, w, h, channels, rgb, alpha);
    });
}

wxSize thumbnailSizeOf(int width, int height)
{
    if (width <= 0 || height <= 0)
        return wxSize(1, 1);
    const double scale = std::min({double(thumbnailSide) / width, double(thumbnailSide) / height,
                                   double(thumbnailMaxEnlargement)});
    return wxSize(std::max(1, int(std::lround(width * scale))), std::max(1, int(std::lround(height * scale))));
}

wxImage thumbnailOf(const wxImage& image)
{
    const wxSize size = thumbnailSizeOf(image.GetWidth(), image.GetHeight());
    if (size == image.GetSize())
        return image.Copy();
    // Enlarged texels stay squares, as in a game seen close; shrinking
    // averages boxes of texels so that fine detail does not sparkle.
    const bool enlarging = size.x >= image.GetWidth() && size.y >= image.GetHeight();
    return image.Scale(size.x, size.y, enlarging ? wxIMAGE_QUALITY_NEAREST : wxIMAGE_QUALITY_BOX_AVERAGE);
}

void drawCheckerboard(wxDC& dc, const wxRect& area)
{
    // One 16 × 16 tile of four 8-pixel squares, repeated by a stipple brush.
    wxImage squares(16, 16);
    squares.SetRGB(wxRect(0, 0, 16, 16), 0xCC, 0xCC, 0xCC);
    squares.SetRGB(wxRect(8, 0, 8, 8), 0x99, 0x99, 0x99);
    squares.SetRGB(wxRect(0, 8, 8, 8), 0x99, 0x99, 0x99);
    const wxBitmap tile(squares);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(tile));
    dc.DrawRectangle(area);
}
