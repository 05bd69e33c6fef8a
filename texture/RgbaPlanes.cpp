// Splitting RGBA rows into colour and alpha planes.
#include "texture/RgbaPlanes.h"

void splitRgbaPlanes(const uint8_t* rgba, size_t pixelCount, uint8_t* rgb, uint8_t* alpha)
{
    for (size_t i = 0; i < pixelCount; ++i) {
        rgb[0] = rgba[0];
        rgb[1] = rgba[1];
        rgb[2] = rgba[2];
        alpha[i] = rgba[3];
        rgb += 3;
        rgba += 4;
    }
}
