// RGBA rows split into a colour plane (red, green, blue) and an alpha plane,
// the form in which toolkits that keep alpha apart (wxImage) take pixels;
// and the same for a window of a picture seen enlarged or shrunk, with one
// view of its channels, as a texture viewer draws it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "texture/Decode.h"

// Splits `pixelCount` pixels of `rgba` into `rgb` (3 bytes a pixel) and
// `alpha` (1 byte a pixel).
void splitRgbaPlanes(const uint8_t* rgba, size_t pixelCount, uint8_t* rgb, uint8_t* alpha);

// What of a picture is seen: all of it; its colour with alpha ignored; its
// alpha alone as grey; its colour wherever alpha is above 0, so that pixels
// almost transparent show as clearly as opaque ones. All but the first are
// opaque.
enum class RgbaChannels { rgba, rgb, alpha, visibleRgb };

// A window of `image` seen `scale` times its size: the `width` × `height`
// pixels whose top left corner lies at (`left`, `top`) of the scaled picture,
// split into planes as above. Enlarged pixels repeat (the nearest source
// pixel: squares at whole-number scales); shrunk ones average the source box
// each covers, colour weighted by alpha. Pixels outside the picture come out
// transparent black. `scale` must be above 0.
void scaledRgbaPlanes(const RgbaImage& image, double scale, long left, long top, unsigned width, unsigned height,
                      RgbaChannels channels, uint8_t* rgb, uint8_t* alpha);
