// RGBA rows split into a colour plane (red, green, blue) and an alpha plane,
// the form in which toolkits that keep alpha apart (wxImage) take pixels.
#pragma once

#include <cstddef>
#include <cstdint>

// Splits `pixelCount` pixels of `rgba` into `rgb` (3 bytes a pixel) and
// `alpha` (1 byte a pixel).
void splitRgbaPlanes(const uint8_t* rgba, size_t pixelCount, uint8_t* rgb, uint8_t* alpha);
