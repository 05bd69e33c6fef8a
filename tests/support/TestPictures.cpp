// Synthetic pictures: value noise, shapes and gradients computed per pixel.
#include "tests/support/TestPictures.h"

#include <algorithm>
#include <cmath>

namespace korvel_test {

namespace {

uint32_t mix(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 0x9E3779B1u ^ y * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    return h ^ (h >> 15);
}

double lattice(uint32_t x, uint32_t y, uint32_t seed) { return (mix(x, y, seed) & 0xFFFF) / 65535.0; }

// Smooth noise in 0..1 with lattice spacing `cell` pixels.
double smoothNoise(unsigned x, unsigned y, unsigned cell, uint32_t seed)
{
    const unsigned cx = x / cell, cy = y / cell;
    const double fx = double(x % cell) / cell, fy = double(y % cell) / cell;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double top = lattice(cx, cy, seed) + (lattice(cx + 1, cy, seed) - lattice(cx, cy, seed)) * sx;
    const double bottom =
        lattice(cx, cy + 1, seed) + (lattice(cx + 1, cy + 1, seed) - lattice(cx, cy + 1, seed)) * sx;
    return top + (bottom - top) * sy;
}

double octaves(unsigned x, unsigned y, uint32_t seed)
{
    return 0.5 * smoothNoise(x, y, 48, seed) + 0.25 * smoothNoise(x, y, 17, seed + 1) +
           0.15 * smoothNoise(x, y, 6, seed + 2) + 0.1 * smoothNoise(x, y, 2, seed + 3);
}

uint8_t byteOf(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

void put(RgbaImage& image, unsigned x, unsigned y, double r, double g, double b, double a)
{
    uint8_t* p = image.pixels.data() + (size_t(y) * image.width + x) * 4;
    p[0] = byteOf(r);
    p[1] = byteOf(g);
    p[2] = byteOf(b);
    p[3] = byteOf(a);
}

// Stone or bark: coloured noise at several scales, lit by a slow gradient,
// with a little grain.
void photo(RgbaImage& image, unsigned x, unsigned y, uint32_t seed)
{
    const double n = octaves(x, y, seed), hue = smoothNoise(x, y, 40, seed + 5);
    const double light = 0.6 + 0.4 * double(x + y) / (image.width + image.height);
    const double grain = double(mix(x, y, seed + 9) % 13) - 6;
    put(image, x, y, light * (60 + 170 * n * (0.6 + 0.6 * hue)) + grain, light * (50 + 160 * n) + grain,
        light * (40 + 140 * n * (1.2 - 0.6 * hue)) + grain, 255);
}

// Interface art: a flat background with rectangles of flat colour, framed
// by one-pixel borders, and thin lines like text strokes.
void flatArt(RgbaImage& image, unsigned x, unsigned y, uint32_t seed)
{
    static const double colours[6][3] = {{32, 40, 64},  {200, 180, 60}, {220, 60, 40},
                                         {60, 160, 90}, {240, 240, 230}, {90, 90, 100}};
    const unsigned cellX = x / 24, cellY = y / 20, inX = x % 24, inY = y % 20;
    const uint32_t cell = mix(cellX, cellY, seed);
    const double* colour = colours[0];
    if (cell % 3 != 0 && inX >= 2 && inX < 22 && inY >= 2 && inY < 18) {
        colour = colours[1 + cell % 5];
        if (inX == 2 || inX == 21 || inY == 2 || inY == 17)
            colour = colours[5];
        else if (inY % 4 == 0 && inX > 4 && inX < 4 + mix(cellX, inY, seed) % 16)
            colour = colours[4 - cell % 2 * 4];
    }
    put(image, x, y, colour[0], colour[1], colour[2], 255);
}

// A chain-link fence: diagonal wires three pixels wide in a 16-pixel mesh
// over holes of alpha 0 (whose colour is a dark fill, as tools leave it).
void fence(RgbaImage& image, unsigned x, unsigned y, uint32_t seed)
{
    const unsigned u = (x + y) % 16, v = (x + 64 * 16 - y) % 16;
    if (u < 3 || v < 3) {
        const double n = octaves(x, y, seed);
        put(image, x, y, 110 + 90 * n, 115 + 85 * n, 120 + 80 * n, 255);
    } else {
        put(image, x, y, 20, 24, 20, 0);
    }
}

// Sky and light: a linear blend between two colours crossed by a radial
// glow, no grain.
void gradient(RgbaImage& image, unsigned x, unsigned y, uint32_t seed)
{
    const double t = double(y) / std::max(1u, image.height - 1);
    const double cx = image.width * (0.3 + 0.4 * lattice(1, 2, seed)), cy = image.height * 0.4;
    const double d = std::hypot(x - cx, y - cy) / std::max(image.width, image.height);
    const double glow = std::max(0.0, 1 - 2.2 * d);
    put(image, x, y, 30 + 120 * t + 100 * glow, 60 + 100 * t + 80 * glow, 150 - 60 * t + 40 * glow, 255);
}

// Smoke or glass: soft noise colour with alpha from another noise, from
// wholly clear to solid.
void smoke(RgbaImage& image, unsigned x, unsigned y, uint32_t seed)
{
    const double n = octaves(x, y, seed), a = smoothNoise(x, y, 23, seed + 11);
    put(image, x, y, 90 + 150 * n, 80 + 140 * n, 70 + 120 * n, std::clamp(a * 420 - 110, 0.0, 255.0));
}

// A photograph's grain: the sum of two uniform values, roughly normal,
// about 2.5 levels across, different in each channel as a sensor's is.
double sensorNoise(unsigned x, unsigned y, uint32_t seed)
{
    return ((mix(x, y, seed) & 0xFF) + (mix(y, x, seed + 1) & 0xFF) - 255.0) / 60.0;
}

} // namespace

RgbaImage makePhotograph(unsigned width, unsigned height, unsigned seed)
{
    RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(width) * height * 4);
    // Three round shapes (stones, fruit, lamps) lit from the upper left.
    struct Shape {
        double x, y, radius, colour[3];
    } shapes[3];
    for (unsigned i = 0; i < 3; ++i) {
        Shape& s = shapes[i];
        s.x = width * lattice(i, 1, seed);
        s.y = height * (0.45 + 0.5 * lattice(i, 2, seed));
        s.radius = std::max(width, height) * (0.06 + 0.12 * lattice(i, 3, seed));
        for (int c = 0; c < 3; ++c)
            s.colour[c] = 40 + 200 * lattice(i, 4 + c, seed);
    }
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            // Sky above a horizon that wanders, with soft clouds; ground below,
            // detail at every scale (grass, soil, leaves), finer near the bottom.
            const double horizon = height * (0.3 + 0.15 * smoothNoise(x, 0, 37, seed + 20));
            double rgb[3];
            if (y < horizon) {
                const double t = y / std::max(1.0, horizon), cloud = smoothNoise(x, y, 29, seed + 21);
                const double white = std::clamp(cloud * 2 - 0.9, 0.0, 1.0);
                const double sky[3] = {90 + 90 * t, 140 + 70 * t, 215 + 25 * t};
                for (int c = 0; c < 3; ++c)
                    rgb[c] = sky[c] + (235 - sky[c]) * white;
            } else {
                const double depth = (y - horizon) / std::max(1.0, height - horizon);
                const double detail = 0.4 * smoothNoise(x, y, 23, seed + 22) + 0.3 * smoothNoise(x, y, 9, seed + 23) +
                                      0.2 * smoothNoise(x, y, 4, seed + 24) +
                                      (0.1 + 0.2 * depth) * smoothNoise(x, y, 2, seed + 25);
                const double dry = smoothNoise(x, y, 53, seed + 26);
                rgb[0] = 40 + 150 * detail * (0.5 + dry);
                rgb[1] = 55 + 140 * detail;
                rgb[2] = 25 + 70 * detail * (1.3 - dry);
            }
            for (const Shape& s : shapes) {
                const double dx = x - s.x, dy = y - s.y, d = std::hypot(dx, dy);
                const double cover = std::clamp(s.radius - d + 0.5, 0.0, 1.0); // edges a pixel wide
                if (cover <= 0)
                    continue;
                const double light = 0.35 + 0.65 * std::clamp(1 - std::hypot(dx + 0.4 * s.radius, dy + 0.4 * s.radius) /
                                                                      (1.6 * s.radius),
                                                              0.0, 1.0);
                const double speckle = 0.9 + 0.2 * smoothNoise(x, y, 3, seed + 27);
                for (int c = 0; c < 3; ++c)
                    rgb[c] += (s.colour[c] * light * speckle - rgb[c]) * cover;
            }
            put(image, x, y, rgb[0] + sensorNoise(x, y, seed + 30), rgb[1] + sensorNoise(x, y, seed + 31),
                rgb[2] + sensorNoise(x, y, seed + 32), 255);
        }
    return image;
}

RgbaImage makePicture(PictureKind kind, unsigned width, unsigned height, unsigned seed)
{
    RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(width) * height * 4);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            switch (kind) {
            case PictureKind::photo: photo(image, x, y, seed); break;
            case PictureKind::flatArt: flatArt(image, x, y, seed); break;
            case PictureKind::fence: fence(image, x, y, seed); break;
            case PictureKind::gradient: gradient(image, x, y, seed); break;
            case PictureKind::smoke: smoke(image, x, y, seed); break;
            }
    return image;
}

const char* pictureKindName(PictureKind kind)
{
    switch (kind) {
    case PictureKind::photo: return "photo";
    case PictureKind::flatArt: return "flatArt";
    case PictureKind::fence: return "fence";
    case PictureKind::gradient: return "gradient";
    case PictureKind::smoke: return "smoke";
    }
    return "?";
}

const std::vector<PictureKind>& allPictureKinds()
{
    static const std::vector<PictureKind> kinds = {PictureKind::photo, PictureKind::flatArt, PictureKind::fence,
                                                   PictureKind::gradient, PictureKind::smoke};
    return kinds;
}

} // namespace korvel_test
