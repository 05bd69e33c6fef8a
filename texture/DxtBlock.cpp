// One DXT block from 16 RGBA pixels.
//
// A DXT block starts from libsquish's iterative cluster fit (colour weighted
// by alpha for DXT3/5, as a translucent pixel shows less of its colour) and
// its alpha (DXT3: 4 bits rounded, DXT5: the better of the 6- and 8-value
// ramps). The end points are then refined against the exact palette the
// decoder builds (texture/Decode: 5:6:5 widened by bit repetition, inner
// values rounded down): least-squares end points for the chosen indices,
// then each 5:6:5 component (or DXT5 alpha end point) moved by one step,
// indices chosen anew each time and a change kept only where the block's
// error falls; where no single step helps, the two ends of a channel are
// moved together. DXT1 blocks are refined in both the four-colour and the
// three-colour mode (whose fourth entry is transparent black), and the
// better one is kept.
#include "texture/DxtBlock.h"

#include <algorithm>
#include <cstdint>

#include <squish.h>

namespace {


// The 16 pixels of a block as the colour fit sees them: colour, a weight
// (0 for pixels outside the level, or those of DXT1 that are transparent),
// and which pixels must take DXT1's transparent entry.
struct BlockPixels {
    int colour[16][3];
    int weight[16];
    bool transparent[16];
    bool anyTransparent;
};

// End points as 5:6:5 components, red, green, blue.
struct EndPoints {
    int a[3];
    int b[3];
};

constexpr int componentMax[3] = {31, 63, 31};

inline int widen(int value, int channel)
{
    return channel == 1 ? (value << 2 | value >> 4) : (value << 3 | value >> 2);
}

inline uint16_t pack(const int c[3]) { return static_cast<uint16_t>(c[0] << 11 | c[1] << 5 | c[2]); }

inline void unpack(uint16_t packed, int c[3])
{
    c[0] = packed >> 11 & 31;
    c[1] = packed >> 5 & 63;
    c[2] = packed & 31;
}

// The error of the block under `ends` in the four- or three-colour mode,
// with the best index of each pixel; the palette is the decoder's, in the
// order a, b, then the inner colours (reordered only when written).
int64_t evaluate(const BlockPixels& block, const EndPoints& ends, bool threeColour, uint32_t& indices)
{
    int palette[4][3];
    for (int c = 0; c < 3; ++c) {
        const int a = widen(ends.a[c], c), b = widen(ends.b[c], c);
        palette[0][c] = a;
        palette[1][c] = b;
        if (threeColour) {
            palette[2][c] = (a + b) / 2;
            palette[3][c] = 0;
        } else {
            palette[2][c] = (2 * a + b) / 3;
            palette[3][c] = (a + 2 * b) / 3;
        }
    }
    const int choices = threeColour ? 3 : 4;
    int64_t error = 0;
    indices = 0;
    for (int i = 0; i < 16; ++i) {
        if (block.transparent[i]) {
            indices |= 3u << (2 * i);
            continue;
        }
        int best = 0, bestDistance = INT32_MAX;
        for (int k = 0; k < choices; ++k) {
            const int dr = block.colour[i][0] - palette[k][0], dg = block.colour[i][1] - palette[k][1],
                      db = block.colour[i][2] - palette[k][2];
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = k;
            }
        }
        indices |= uint32_t(best) << (2 * i);
        error += int64_t(bestDistance) * block.weight[i];
    }
    return error;
}

// The end points that fit the pixels best, by weighted least squares, for
// the indices given; false where the indices leave them undetermined (all
// pixels on one end).
bool leastSquares(const BlockPixels& block, uint32_t indices, bool threeColour, EndPoints& ends)
{
    double aa = 0, ab = 0, bb = 0, ax[3] = {}, bx[3] = {};
    for (int i = 0; i < 16; ++i) {
        if (block.transparent[i] || block.weight[i] == 0)
            continue;
        const unsigned index = indices >> (2 * i) & 3;
        double alpha;
        if (index == 0)
            alpha = 1;
        else if (index == 1)
            alpha = 0;
        else if (threeColour)
            alpha = 0.5;
        else
            alpha = index == 2 ? 2.0 / 3 : 1.0 / 3;
        const double beta = 1 - alpha, w = block.weight[i];
        aa += w * alpha * alpha;
        ab += w * alpha * beta;
        bb += w * beta * beta;
        for (int c = 0; c < 3; ++c) {
            ax[c] += w * alpha * block.colour[i][c];
            bx[c] += w * beta * block.colour[i][c];
        }
    }
    const double determinant = aa * bb - ab * ab;
    if (determinant < 1e-6 * (aa + bb) * (aa + bb) || determinant <= 0)
        return false;
    for (int c = 0; c < 3; ++c) {
        const double a = (ax[c] * bb - bx[c] * ab) / determinant, b = (bx[c] * aa - ax[c] * ab) / determinant;
        const double scale = componentMax[c] / 255.0;
        ends.a[c] = std::clamp(static_cast<int>(a * scale + 0.5), 0, componentMax[c]);
        ends.b[c] = std::clamp(static_cast<int>(b * scale + 0.5), 0, componentMax[c]);
    }
    return true;
}

struct Fit {
    EndPoints ends;
    uint32_t indices;
    int64_t error;
};

// Refines `start` in one mode: rounds of least squares and single steps of
// each component, each kept only where the error falls, until a round
// changes nothing.
Fit refine(const BlockPixels& block, const EndPoints& start, bool threeColour)
{
    Fit best{start, 0, 0};
    best.error = evaluate(block, best.ends, threeColour, best.indices);
    for (int round = 0; round < 8 && best.error > 0; ++round) {
        bool improved = false;
        EndPoints candidate;
        uint32_t indices;
        if (leastSquares(block, best.indices, threeColour, candidate)) {
            const int64_t error = evaluate(block, candidate, threeColour, indices);
            if (error < best.error) {
                best = {candidate, indices, error};
                improved = true;
            }
        }
        for (int end = 0; end < 2; ++end)
            for (int c = 0; c < 3; ++c)
                for (int step = -1; step <= 1; step += 2) {
                    candidate = best.ends;
                    int& component = end == 0 ? candidate.a[c] : candidate.b[c];
                    component += step;
                    if (component < 0 || component > componentMax[c])
                        continue;
                    const int64_t error = evaluate(block, candidate, threeColour, indices);
                    if (error < best.error) {
                        best = {candidate, indices, error};
                        improved = true;
                    }
                }
        // Where no single step helps, both ends of one channel moved
        // together (the line shifted) or apart (stretched).
        for (int c = 0; c < 3 && !improved; ++c)
            for (int move = 0; move < 4; ++move) {
                candidate = best.ends;
                candidate.a[c] += move & 1 ? 1 : -1;
                candidate.b[c] += move & 2 ? 1 : -1;
                if (candidate.a[c] < 0 || candidate.a[c] > componentMax[c] || candidate.b[c] < 0 ||
                    candidate.b[c] > componentMax[c])
                    continue;
                const int64_t error = evaluate(block, candidate, threeColour, indices);
                if (error < best.error) {
                    best = {candidate, indices, error};
                    improved = true;
                }
            }
        if (!improved)
            break;
    }
    return best;
}

// Writes a fit as a colour block: four-colour blocks need the first end
// point above the second, three-colour ones not above it; swapping the ends
// swaps indices 0 and 1 (and 2 and 3 in four-colour mode).
void storeColourBlock(const Fit& fit, bool threeColour, uint8_t* out)
{
    uint16_t first = pack(fit.ends.a), second = pack(fit.ends.b);
    uint32_t indices = fit.indices;
    if (!threeColour && first == second) {
        indices = 0; // every entry is the same colour
    } else if (threeColour ? first > second : first < second) {
        std::swap(first, second);
        uint32_t swapped = 0;
        for (int i = 0; i < 16; ++i) {
            uint32_t index = indices >> (2 * i) & 3;
            if (index < 2)
                index ^= 1;
            else if (!threeColour)
                index ^= 1; // 2 <-> 3
            swapped |= index << (2 * i);
        }
        indices = swapped;
    }
    out[0] = static_cast<uint8_t>(first);
    out[1] = static_cast<uint8_t>(first >> 8);
    out[2] = static_cast<uint8_t>(second);
    out[3] = static_cast<uint8_t>(second >> 8);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<uint8_t>(indices >> (8 * i));
}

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

// Refines libsquish's DXT5 alpha end points as the colour ones are: least
// squares for the chosen indices, then single steps of either end point,
// kept only where the error falls; a step may cross into the other mode.
void refineAlpha(const uint8_t* rgba, int mask, uint8_t* out)
{
    int first = out[0], second = out[1];
    uint64_t indices;
    int64_t error = evaluateAlpha(rgba, mask, first, second, indices);
    const int64_t squishError = error;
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
    if (error >= squishError)
        return;
    out[0] = static_cast<uint8_t>(first);
    out[1] = static_cast<uint8_t>(second);
    for (int i = 0; i < 6; ++i)
        out[2 + i] = static_cast<uint8_t>(indices >> (8 * i));
}

} // namespace

// Encodes one block of 16 RGBA pixels, `mask` telling which lie inside the
// level, into the block's bytes at `out`.
void encodeDxtBlock(const uint8_t* rgba, int mask, PixelFormat format, uint8_t* out)
{
    const bool dxt1 = format == PixelFormat::dxt1;
    const int kind = dxt1 ? squish::kDxt1 : format <= PixelFormat::dxt3 ? squish::kDxt3 : squish::kDxt5;
    const int flags = kind | squish::kColourIterativeClusterFit | (dxt1 ? 0 : squish::kWeightColourByAlpha);
    squish::CompressMasked(rgba, mask, out, flags);
    if (kind == squish::kDxt5)
        refineAlpha(rgba, mask, out);

    BlockPixels block;
    block.anyTransparent = false;
    for (int i = 0; i < 16; ++i) {
        const bool inside = (mask >> i & 1) != 0;
        const int alpha = rgba[i * 4 + 3];
        for (int c = 0; c < 3; ++c)
            block.colour[i][c] = rgba[i * 4 + c];
        block.transparent[i] = dxt1 && inside && alpha < 128;
        block.anyTransparent |= block.transparent[i];
        block.weight[i] = !inside || block.transparent[i] ? 0 : dxt1 ? 1 : alpha + 1;
    }

    uint8_t* colourBlock = dxt1 ? out : out + 8;
    EndPoints start;
    unpack(static_cast<uint16_t>(colourBlock[0] | colourBlock[1] << 8), start.a);
    unpack(static_cast<uint16_t>(colourBlock[2] | colourBlock[3] << 8), start.b);
    // Refinement starts from libsquish's cluster fit, and from its range fit
    // (the block's principal axis, clipped to its extent), whose end points
    // sometimes lead to a better minimum; DXT1 in both modes. Each start
    // has its indices chosen anew first, which alone is never worse than
    // libsquish's own (chosen in floating point), and libsquish's mode is
    // among those tried: the block written is never worse than libsquish's.
    uint8_t rangeBlock[16];
    squish::CompressMasked(rgba, mask, rangeBlock, kind | squish::kColourRangeFit);
    const uint8_t* rangeColour = dxt1 ? rangeBlock : rangeBlock + 8;
    EndPoints rangeStart;
    unpack(static_cast<uint16_t>(rangeColour[0] | rangeColour[1] << 8), rangeStart.a);
    unpack(static_cast<uint16_t>(rangeColour[2] | rangeColour[3] << 8), rangeStart.b);
    Fit best = refine(block, start, block.anyTransparent);
    bool bestThree = block.anyTransparent;
    for (const EndPoints* from : {&start, &rangeStart})
        for (bool three : {false, true}) {
            if (from == &start && three == block.anyTransparent)
                continue;
            if (!three && block.anyTransparent)
                continue;
            if (three && !dxt1)
                continue;
            Fit fit = refine(block, *from, three);
            if (fit.error < best.error) {
                best = fit;
                bestThree = three;
            }
        }
    storeColourBlock(best, bestThree, colourBlock);
}
