// Decoded levels as the texture view draws them: as wxImages with alpha,
// shrunk or enlarged into thumbnails, over a grey checkerboard that shows
// where they are transparent.
#pragma once

#include <wx/dc.h>
#include <wx/image.h>

#include "app/TextureViewSource.h"
#include "texture/RgbaPlanes.h"

// The side of the square a thumbnail fits in, and how far a small texture
// may be enlarged to fill it.
constexpr int thumbnailSide = 128;
constexpr int thumbnailMaxEnlargement = 4;

// `image` as a wxImage with an alpha channel. Safe on any thread.
wxImage wxImageOf(const RgbaImage& image);

// The `width` × `height` pixels at (`left`, `top`) of `image` seen `scale`
// times its size, in the view `channels` asks for. Safe on any thread.
wxImage wxImageOfScaled(const RgbaImage& image, double scale, long left, long top, int width, int height,
                        RgbaChannels channels);

// The size of the thumbnail of a width × height texture: fits thumbnailSide
// × thumbnailSide with the aspect kept, at most thumbnailMaxEnlargement
// times the texture, at least one pixel each way.
wxSize thumbnailSizeOf(int width, int height);

// `image` scaled to thumbnailSizeOf its size: enlarged pixels stay sharp
// squares, shrunk ones are averaged. Safe on any thread.
wxImage thumbnailOf(const wxImage& image);

// Fills `area` with the checkerboard.
void drawCheckerboard(wxDC& dc, const wxRect& area);
