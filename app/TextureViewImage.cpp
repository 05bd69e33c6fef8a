// Images for the texture view: conversion, thumbnail scaling, checkerboard.
#include "app/TextureViewImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <wx/bitmap.h>
#include <wx/brush.h>

#include "core/RsString.h"
#include "texture/RgbaPlanes.h"

wxImage wxImageOf(const RgbaImage& image)
{
    const size_t pixels = size_t(image.width) * image.height;
    // wxImage takes buffers from malloc and frees them itself.
    auto* rgb = static_cast<unsigned char*>(std::malloc(std::max<size_t>(pixels * 3, 1)));
    auto* alpha = static_cast<unsigned char*>(std::malloc(std::max<size_t>(pixels, 1)));
    if (!rgb || !alpha) {
        std::free(rgb);
        std::free(alpha);
        throw RsString("not enough memory to show a %u x %u texture", 96, image.width, image.height);
    }
    splitRgbaPlanes(image.pixels.data(), pixels, rgb, alpha);
    wxImage result;
    result.Create(static_cast<int>(image.width), static_cast<int>(image.height), rgb, alpha);
    return result;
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
