// One DXT block from 16 RGBA pixels: the colour block (texture/Bc1Encoder)
// and the alpha before it. DXT3 alpha is each pixel's alpha rounded to 4
// bits (the decoder widens a4 to a4 * 17). DXT5 alpha is fitted in both of
// its modes, the eight-value ramp starting from the block's least and
// greatest alpha, the six-value one (which has 0 and 255 besides) from those
// of the alphas between 0 and 255; each is refined against the decoder's
// values (texture/Decode: interpolated, rounded down) and the better kept.
#include "texture/DxtBlock.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "texture/Bc1Encoder.h"

namespace {

// DXT5 alpha: two end points and 3-bit indices. A first end point above
// the second gives eight values (the ends and six between), otherwise six
// (the ends, four between) and 0 and 255. The error of a pair of end points,
// in stored order, with each pixel's best index; pixels outside the level
// (mask bit clear) count nothing.
int64_t evaluateAlpha(const uint8_t* rgba, int mask, int first, int second, uint64_t& indices)
{
    int values[8] = {first, second};
    if (first > second) {
        for (int i = 1; i < 7; ++i)
            values[i + 1] = ((7 - i) * first + i * second) / 7;
    } else {
        for (int i = 1; i < 5; ++i)
            values[i + 1] = ((5 - i) * first + i * second) / 5;
        values[6] = 0;
        values[7] = 255;
    }
    int64_t error = 0;
    indices = 0;
    for (int p = 0; p < 16; ++p) {
        if (!(mask >> p & 1))
            continue;
        const int alpha = rgba[p * 4 + 3];
        int best = 0, bestDistance = INT32_MAX;
        for (int k = 0; k < 8; ++k) {
            const int distance = (alpha - values[k]) * (alpha - values[k]);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = k;
            }
        }
        indices |= uint64_t(best) << (3 * p);
        error += bestDistance;
    }
    return error;
}

// Refines DXT5 alpha end points as the colour ones are: least squares for
// the chosen indices, then single steps of either end point, kept only where
// the error falls (a step may cross into the other mode). Writes the block
// and returns its error.
int64_t fitAlpha(const uint8_t* rgba, int mask, int first, int second, uint8_t* out)
{
    uint64_t indices;
    int64_t error = evaluateAlpha(rgba, mask, first, second, indices);
    for (int round = 0; round < 8 && error > 0; ++round) {
        bool improved = false;
        auto consider = [&](int a, int b) {
            if (a < 0 || a > 255 || b < 0 || b > 255)
                return;
            uint64_t candidateIndices;
            const int64_t candidateError = evaluateAlpha(rgba, mask, a, b, candidateIndices);
            if (candidateError < error) {
                first = a;
                second = b;
                indices = candidateIndices;
                error = candidateError;
                improved = true;
            }
        };
        double aa = 0, ab = 0, bb = 0, ax = 0, bx = 0;
        const int steps = first > second ? 7 : 5;
        for (int p = 0; p < 16; ++p) {
            const int index = static_cast<int>(indices >> (3 * p) & 7);
            if (!(mask >> p & 1) || (steps == 5 && index >= 6))
                continue;
            const double alpha = index == 0 ? 1 : index == 1 ? 0 : double(steps - (index - 1)) / steps,
                         beta = 1 - alpha, x = rgba[p * 4 + 3];
            aa += alpha * alpha;
            ab += alpha * beta;
            bb += beta * beta;
            ax += alpha * x;
            bx += beta * x;
        }
        const double determinant = aa * bb - ab * ab;
        if (determinant > 1e-6) {
            const int a = std::clamp(static_cast<int>((ax * bb - bx * ab) / determinant + 0.5), 0, 255);
            const int b = std::clamp(static_cast<int>((bx * aa - ax * ab) / determinant + 0.5), 0, 255);
            consider(a, b);
        }
        const int a = first, b = second;
        consider(a - 1, b);
        consider(a + 1, b);
        consider(a, b - 1);
        consider(a, b + 1);
        if (!improved)
            break;
    }
    out[0] = static_cast<uint8_t>(first);
    out[1] = static_cast<uint8_t>(second);
    for (int i = 0; i < 6; ++i)
        out[2 + i] = static_cast<uint8_t>(indices >> (8 * i));
    return error;
}

// DXT3: sixteen 4-bit alphas, two a byte, the first pixel in the low bits.
void encodeAlphaDxt3(const uint8_t* rgba, uint8_t* out)
{
    for (int i = 0; i < 8; ++i) {
        const int low = (rgba[(2 * i) * 4 + 3] + 8) / 17, high = (rgba[(2 * i + 1) * 4 + 3] + 8) / 17;
        out[i] = static_cast<uint8_t>(low | high << 4);
    }
}

void encodeAlphaDxt5(const uint8_t* rgba, int mask, uint8_t* out)
{
    int least = 255, greatest = 0, leastInner = 255, greatestInner = 0;
    for (int p = 0; p < 16; ++p) {
        if (!(mask >> p & 1))
            continue;
        const int alpha = rgba[p * 4 + 3];
        least = std::min(least, alpha);
        greatest = std::max(greatest, alpha);
        if (alpha != 0 && alpha != 255) {
            leastInner = std::min(leastInner, alpha);
            greatestInner = std::max(greatestInner, alpha);
        }
    }
    if (leastInner > greatestInner) // only 0 and 255: the six-value ramp's own
        leastInner = greatestInner = least;
    uint8_t six[8];
    const int64_t sixError = fitAlpha(rgba, mask, leastInner, greatestInner, six);
    const int64_t eightError = greatest > least ? fitAlpha(rgba, mask, greatest, least, out) : INT64_MAX;
    if (sixError <= eightError)
        std::copy_n(six, 8, out);
}

} // namespace

void encodeDxtBlock(const uint8_t* rgba, int mask, PixelFormat format, uint8_t* out)
{
    const bool dxt1 = format == PixelFormat::dxt1;
    if (format == PixelFormat::dxt2 || format == PixelFormat::dxt3)
        encodeAlphaDxt3(rgba, out);
    else if (!dxt1)
        encodeAlphaDxt5(rgba, mask, out);
    encodeColourBlock(rgba, mask, dxt1 ? ColourBlockKind::dxt1 : ColourBlockKind::weightedByAlpha,
                      dxt1 ? out : out + 8);
}
