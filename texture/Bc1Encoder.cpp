// Colour blocks for DXT1 to DXT5, fitted to the palette the decoder builds
// (texture/Decode: 5:6:5 end points widened by bit repetition, inner entries
// rounded down).
//
// A block of one colour takes the end points whose inner entry shows that
// colour best (texture/Bc1Tables). Any other block is sorted along the
// principal axis of its colours (pixels of one colour side by side count as
// one point where all weigh the same), and every split of the sorted points
// into the mode's clusters gets least-squares end points from prefix sums.
// In the four-colour mode each split is scored with its end points rounded
// to 5:6:5 and widened as the decoder widens them, which ranks the splits as
// stored (the unrounded error often prefers end points that round badly);
// the three-colour mode's fewer splits are scored unrounded. The best few
// splits are then scored against the decoder's palette, each pixel on its
// nearest entry, and the best (in the four-colour mode mostly the best two)
// is refined: for its indices the error falls apart by channel, so each
// channel's pair of end-point components is searched exactly near the
// least-squares one, and then one end point is moved a step in one or two
// channels, or both ends of a channel together, each change kept only where
// the block's error falls, until nothing helps. DXT1 blocks are fitted in
// both modes (the three-colour mode's fourth entry is transparent black, so
// opaque pixels use three) and the better kept; blocks with transparent
// pixels take the three-colour mode.
#include "texture/Bc1Encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "texture/Bc1Tables.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int componentMax[3] = {31, 63, 31};
constexpr float never = 1e30f; // the distance of an entry a pixel may not take
constexpr int candidatesFour = 8, candidatesThree = 4;
constexpr int exactReach = 4; // steps either side of the least-squares end points

inline int widen(int value, int channel)
{
    return channel == 1 ? (value << 2 | value >> 4) : (value << 3 | value >> 2);
}

// End points as 5:6:5 components, red, green, blue; a is written first in
// the four-colour mode's order (indices 0 = a, 1 = b, 2 nearer a, 3 nearer b).
struct EndPoints {
    int a[3];
    int b[3];
};

bool operator==(const EndPoints& x, const EndPoints& y) { return std::memcmp(&x, &y, sizeof x) == 0; }

inline uint16_t pack(const int c[3]) { return static_cast<uint16_t>(c[0] << 11 | c[1] << 5 | c[2]); }

// The 16 pixels as the fit sees them: colour by channel, and a weight that
// is 0 for pixels that count nothing (outside the level, or transparent in
// DXT1, whose index is 3 whatever the fit).
struct Block {
    alignas(16) float colour[3][16];
    alignas(16) float weight[16];
    uint32_t transparentIndices;
    bool anyTransparent;
};

struct Fit {
    EndPoints ends;
    uint32_t indices;
    float error;
};

#if defined(__SSE2__)
// The sum of four lanes, in a fixed order.
inline float laneSum(__m128 v)
{
    const __m128 pairs = _mm_add_ps(v, _mm_movehl_ps(v, v));
    return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_shuffle_ps(pairs, pairs, 1)));
}
#endif

// The block's weighted squared error under `ends`, each pixel on its nearest
// palette entry, and those entries as 2-bit indices.
float evaluate(const Block& block, const EndPoints& ends, bool threeColour, uint32_t& indices, float limit = never)
{
    float palette[4][3];
    for (int c = 0; c < 3; ++c) {
        const int a = widen(ends.a[c], c), b = widen(ends.b[c], c);
        palette[0][c] = float(a);
        palette[1][c] = float(b);
        palette[2][c] = float(threeColour ? (a + b) / 2 : (2 * a + b) / 3);
        palette[3][c] = float(threeColour ? 0 : (a + 2 * b) / 3);
    }
    const float barrier = threeColour ? never : 0;
#if defined(__SSE2__)
    // Four pixels at a time (every x86-64 processor has SSE2): each lane
    // keeps its nearest entry and its own sum of errors. Once the sum passes
    // `limit` the rest of the block is not looked at.
    __m128 pr[4], pg[4], pb[4];
    for (int k = 0; k < 4; ++k) {
        pr[k] = _mm_set1_ps(palette[k][0]);
        pg[k] = _mm_set1_ps(palette[k][1]);
        pb[k] = _mm_set1_ps(palette[k][2]);
    }
    const __m128 far = _mm_set1_ps(barrier);
    const __m128i shifts = _mm_setr_epi16(1, 0, 4, 0, 16, 0, 64, 0);
    __m128 sums = _mm_setzero_ps();
    uint32_t packed = 0;
    for (int group = 0; group < 16; group += 4) {
        const __m128 r = _mm_load_ps(&block.colour[0][group]), g = _mm_load_ps(&block.colour[1][group]),
                     b = _mm_load_ps(&block.colour[2][group]);
        __m128 nearest = _mm_setzero_ps();
        __m128i index = _mm_setzero_si128();
        for (int k = 0; k < 4; ++k) {
            const __m128 dr = _mm_sub_ps(r, pr[k]), dg = _mm_sub_ps(g, pg[k]), db = _mm_sub_ps(b, pb[k]);
            __m128 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dr, dr), _mm_mul_ps(dg, dg)), _mm_mul_ps(db, db));
            if (k == 0) {
                nearest = d;
                continue;
            }
            if (k == 3)
                d = _mm_add_ps(d, far);
            const __m128i closer = _mm_castps_si128(_mm_cmplt_ps(d, nearest));
            nearest = _mm_min_ps(nearest, d);
            index = _mm_or_si128(_mm_andnot_si128(closer, index), _mm_and_si128(closer, _mm_set1_epi32(k)));
        }
        sums = _mm_add_ps(sums, _mm_mul_ps(nearest, _mm_load_ps(&block.weight[group])));
        // The four 2-bit indices side by side: lane l moved up 2l bits, then
        // the lanes ORed together.
        __m128i bits = _mm_mullo_epi16(index, shifts);
        bits = _mm_or_si128(bits, _mm_srli_si128(bits, 8));
        bits = _mm_or_si128(bits, _mm_srli_si128(bits, 4));
        packed |= uint32_t(_mm_cvtsi128_si32(bits)) << (2 * group);
        if (limit < never) {
            const float total = laneSum(sums);
            if (total >= limit)
                return total;
        }
    }
    indices = packed | block.transparentIndices;
    return laneSum(sums);
#else
    float total = 0;
    uint32_t packed = 0;
    for (int i = 0; i < 16; ++i) {
        const float r = block.colour[0][i], g = block.colour[1][i], b = block.colour[2][i];
        float nearest = 0;
        int index = 0;
        for (int k = 0; k < 4; ++k) {
            const float d = (r - palette[k][0]) * (r - palette[k][0]) + (g - palette[k][1]) * (g - palette[k][1]) +
                            (b - palette[k][2]) * (b - palette[k][2]) + (k == 3 ? barrier : 0);
            if (k == 0 || d < nearest) {
                nearest = d;
                index = k;
            }
        }
        total += nearest * block.weight[i];
        packed |= uint32_t(index) << (2 * i);
        if ((i & 3) == 3 && total >= limit)
            return total;
    }
    indices = packed | block.transparentIndices;
    return total;
#endif
}

// The nearest 5:6:5 component to an 8-bit value.
inline int quantise(float value, int channel)
{
    const int top = componentMax[channel];
    const int low = std::clamp(static_cast<int>(value * top / 255.0f), 0, top);
    const int high = std::min(low + 1, top);
    return value - widen(low, channel) <= widen(high, channel) - value ? low : high;
}

// The end points that fit the pixels best by weighted least squares for the
// given indices; false where those leave them undetermined.
bool leastSquares(const Block& block, uint32_t indices, bool threeColour, EndPoints& ends)
{
    const float inner[2][4] = {{1, 0, 2.0f / 3, 1.0f / 3}, {1, 0, 0.5f, 0}};
    float aa = 0, ab = 0, bb = 0, ax[3] = {}, bx[3] = {};
    for (int i = 0; i < 16; ++i) {
        const float w = block.weight[i];
        if (w == 0)
            continue;
        const unsigned index = indices >> (2 * i) & 3;
        const float alpha = inner[threeColour][index], beta = 1 - alpha;
        // The decoder rounds inner entries down: a third of a level on
        // average (a quarter in the three-colour mode), which the end points
        // make up for.
        const float bias = index < 2 ? 0.0f : threeColour ? 0.25f : 1.0f / 3;
        aa += w * alpha * alpha;
        ab += w * alpha * beta;
        bb += w * beta * beta;
        for (int c = 0; c < 3; ++c) {
            ax[c] += w * alpha * (block.colour[c][i] + bias);
            bx[c] += w * beta * (block.colour[c][i] + bias);
        }
    }
    const float determinant = aa * bb - ab * ab;
    if (!(determinant > 1e-4f * (aa + bb) * (aa + bb)))
        return false;
    for (int c = 0; c < 3; ++c) {
        ends.a[c] = quantise((ax[c] * bb - bx[c] * ab) / determinant, c);
        ends.b[c] = quantise((bx[c] * aa - ax[c] * ab) / determinant, c);
    }
    return true;
}

// For fixed indices the error falls apart by channel, and each channel's
// part depends on its two end-point components alone: those are searched
// within `reach` steps of `ends` (the decoder's rounding included), channel
// by channel, from the weight and colour sum of each index's pixels.
EndPoints exactEnds(const Block& block, uint32_t indices, bool threeColour, const EndPoints& ends, int reach)
{
    float weights[4] = {}, sums[4][3] = {};
    for (int i = 0; i < 16; ++i) {
        const unsigned index = indices >> (2 * i) & 3;
        const float w = block.weight[i];
        weights[index] += w;
        for (int c = 0; c < 3; ++c)
            sums[index][c] += w * block.colour[c][i];
    }
    EndPoints best = ends;
    for (int c = 0; c < 3; ++c) {
        float bestError = 0;
        bool first = true;
        const int top = componentMax[c];
        for (int a = std::max(0, ends.a[c] - reach); a <= std::min(top, ends.a[c] + reach); ++a)
            for (int b = std::max(0, ends.b[c] - reach); b <= std::min(top, ends.b[c] + reach); ++b) {
                const int wa = widen(a, c), wb = widen(b, c);
                const float p[4] = {float(wa), float(wb), float(threeColour ? (wa + wb) / 2 : (2 * wa + wb) / 3),
                                    float(threeColour ? 0 : (wa + 2 * wb) / 3)};
                float error = 0;
                for (int q = 0; q < 4; ++q)
                    error += p[q] * (weights[q] * p[q] - 2 * sums[q][c]);
                if (first || error < bestError) {
                    bestError = error;
                    best.a[c] = a;
                    best.b[c] = b;
                    first = false;
                }
            }
    }
    return best;
}

// The pixels that count, sorted along a line through the colours, with the
// prefix sums of their weighted colours and weights in that order.
struct Line {
    int n;
    bool uniform; // all 16 pixels count, each weighing 1
    // Past n the sums stay at their totals, so that whole groups of four
    // splits can be scored where fewer remain.
    float sum[3][20];
    float weight[20];
    float energy; // the sum of weighted squared colours
};

void sortAlong(const Block& block, const float axis[3], bool merge, Line& line)
{
    float key[16];
    int order[16], n = 0;
    for (int i = 0; i < 16; ++i) {
        if (block.weight[i] == 0)
            continue;
        const float projection = axis[0] * block.colour[0][i] + axis[1] * block.colour[1][i] +
                                 axis[2] * block.colour[2][i];
        int at = n++;
        for (; at > 0 && key[at - 1] > projection; --at) {
            key[at] = key[at - 1];
            order[at] = order[at - 1];
        }
        key[at] = projection;
        order[at] = i;
    }
    // Pixels of the same colour next to each other in that order are one
    // point of their summed weight: they would take the same entry anyway,
    // and fewer points have far fewer splits.
    int points = 0;
    line.weight[0] = line.sum[0][0] = line.sum[1][0] = line.sum[2][0] = 0;
    line.energy = 0;
    line.uniform = true;
    for (int p = 0; p < n; ++p) {
        const int i = order[p];
        const float w = block.weight[i];
        const bool same = merge && p > 0 && block.colour[0][i] == block.colour[0][order[p - 1]] &&
                          block.colour[1][i] == block.colour[1][order[p - 1]] &&
                          block.colour[2][i] == block.colour[2][order[p - 1]];
        if (!same) {
            ++points;
            line.weight[points] = line.weight[points - 1];
            for (int c = 0; c < 3; ++c)
                line.sum[c][points] = line.sum[c][points - 1];
        } else {
            line.uniform = false;
        }
        line.uniform &= w == 1;
        line.weight[points] += w;
        for (int c = 0; c < 3; ++c) {
            line.sum[c][points] += w * block.colour[c][i];
            line.energy += w * block.colour[c][i] * block.colour[c][i];
        }
    }
    line.n = n = points;
    line.uniform &= n == 16;
    for (int p = n + 1; p < 20; ++p) {
        line.weight[p] = line.weight[n];
        for (int c = 0; c < 3; ++c)
            line.sum[c][p] = line.sum[c][n];
    }
}

// The principal axis of the block's weighted colours, by power iteration on
// their covariance.
void principalAxis(const Block& block, float axis[3])
{
    float mean[3] = {}, total = 0;
    for (int i = 0; i < 16; ++i) {
        total += block.weight[i];
        for (int c = 0; c < 3; ++c)
            mean[c] += block.weight[i] * block.colour[c][i];
    }
    for (float& m : mean)
        m /= total;
    float covariance[3][3] = {};
    for (int i = 0; i < 16; ++i) {
        const float d[3] = {block.colour[0][i] - mean[0], block.colour[1][i] - mean[1], block.colour[2][i] - mean[2]};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                covariance[r][c] += block.weight[i] * d[r] * d[c];
    }
    int widest = 0;
    for (int c = 1; c < 3; ++c)
        if (covariance[c][c] > covariance[widest][widest])
            widest = c;
    float v[3] = {covariance[0][widest], covariance[1][widest], covariance[2][widest]};
    for (int step = 0; step < 8; ++step) {
        float next[3];
        for (int r = 0; r < 3; ++r)
            next[r] = covariance[r][0] * v[0] + covariance[r][1] * v[1] + covariance[r][2] * v[2];
        const float largest = std::max({std::abs(next[0]), std::abs(next[1]), std::abs(next[2])});
        if (!(largest > 0))
            break;
        for (int c = 0; c < 3; ++c)
            v[c] = next[c] / largest;
    }
    std::copy_n(v, 3, axis);
}

// End points rounded from a split's least-squares ones, best score first.
struct Candidates {
    struct Candidate {
        float score;
        EndPoints ends;
    } items[candidatesFour > candidatesThree ? candidatesFour : candidatesThree];
    int count, size = 0;

    explicit Candidates(int most) : count(most) {}
    bool wants(float score) const { return size < count || score > items[count - 1].score; }
    void add(float score, const float a[3], const float b[3])
    {
        int at = size < count ? size++ : count - 1;
        for (; at > 0 && items[at - 1].score < score; --at)
            items[at] = items[at - 1];
        items[at].score = score;
        for (int c = 0; c < 3; ++c) {
            items[at].ends.a[c] = quantise(a[c], c);
            items[at].ends.b[c] = quantise(b[c], c);
        }
    }
};

// A value limited to 0..top (a minimum and a maximum, where the compiler
// runs several at once).
inline float within(float value, float top)
{
    value = value < top ? value : top;
    return value > 0 ? value : 0;
}

// The least-squares terms of a four-colour split from the sorted weights:
// aa, ab and bb over the determinant (0 where it is 0).
inline void fourColourTerms(float w0, float w1, float w2, float w3, float& aa, float& ab, float& bb)
{
    const float rawAa = w0 + (4 * w1 + w2) / 9, rawBb = w3 + (w1 + 4 * w2) / 9, rawAb = 2 * (w1 + w2) / 9;
    const float determinant = rawAa * rawBb - rawAb * rawAb;
    const float inverse = determinant > 1e-4f * (rawAa + rawBb) * (rawAa + rawBb) ? 1 / determinant : 0;
    aa = rawAa * inverse;
    ab = rawAb * inverse;
    bb = rawBb * inverse;
}

// A four-colour split's score with its least-squares end points rounded to
// 5:6:5 and widened as the decoder widens them, the inner entries rounded
// down, each pixel keeping its cluster's entry: the energy of the pixels
// less the split's error, from each cluster's weight and colour sum.
inline float roundedScore(const Line& line, int i, int j, int k, float aa, float ab, float bb)
{
    const int n = line.n;
    const float w0 = line.weight[i], w1 = line.weight[j] - w0, w2 = line.weight[k] - line.weight[j],
                w3 = line.weight[n] - line.weight[k];
    float score = 0;
    for (int c = 0; c < 3; ++c) {
        const float total = line.sum[c][n];
        const float ax = (line.sum[c][i] + line.sum[c][j] + line.sum[c][k]) * (1.0f / 3), bx = total - ax;
        const float top = float(componentMax[c]), scale = top / 255;
        // Widening by bit repetition is floor(q * 33 / 4) for 5 bits,
        // floor(q * 65 / 16) for 6.
        const float widening = c == 1 ? 65.0f / 16 : 33.0f / 4;
        const float qa = float(int(within((ax * bb - bx * ab) * scale + 0.5f, top))),
                    qb = float(int(within((bx * aa - ax * ab) * scale + 0.5f, top)));
        const float pa = float(int(qa * widening)), pb = float(int(qb * widening));
        const float p2 = float(int((2 * pa + pb + 0.5f) * (1.0f / 3)));
        const float p3 = float(int((pa + 2 * pb + 0.5f) * (1.0f / 3)));
        const float s0 = line.sum[c][i], s1 = line.sum[c][j] - s0, s2 = line.sum[c][k] - line.sum[c][j],
                    s3 = total - line.sum[c][k];
        score += pa * (2 * s0 - w0 * pa) + p2 * (2 * s1 - w1 * p2) + p3 * (2 * s2 - w2 * p3) + pb * (2 * s3 - w3 * pb);
    }
    return score;
}

#if defined(__SSE2__)
// The rounded scores of every four-colour split (roundedScore), four splits
// of a row (i, j) at a time. The end points come straight from the prefix
// sums scaled to 5:6:5 steps: with X the sum over [0, i), [0, j) and [0, k)
// and T the total, a = X (aa + ab) / 3 - T ab and b = T aa - X (aa + ab) / 3
// (the terms over the determinant).
template <bool uniform> void scoreRoundedSplits(const Line& line, float* scores)
{
    const FourColourTerms& table = uniformFourColourTerms();
    const int n = line.n;
    alignas(16) float scaled[3][20];
    for (int c = 0; c < 3; ++c)
        for (int p = 0; p < 20; ++p)
            scaled[c][p] = line.sum[c][p] * (float(componentMax[c]) / 255);
    const __m128 third = _mm_set1_ps(1.0f / 3), half = _mm_set1_ps(0.5f), zero = _mm_setzero_ps();
    const __m128 totalWeight = _mm_set1_ps(line.weight[n]);
    __m128 top[3], widening[3], total[3], scaledTotal[3];
    for (int c = 0; c < 3; ++c) {
        top[c] = _mm_set1_ps(float(componentMax[c]));
        widening[c] = _mm_set1_ps(c == 1 ? 65.0f / 16 : 33.0f / 4);
        total[c] = _mm_set1_ps(line.sum[c][n]);
        scaledTotal[c] = _mm_set1_ps(scaled[c][n]);
    }
    auto floorOf = [](__m128 v) { return _mm_cvtepi32_ps(_mm_cvttps_epi32(v)); }; // v >= 0
    int s = 0;
    for (int i = 0; i <= n; ++i)
        for (int j = i; j <= n; ++j) {
            const int count = n + 1 - j;
            __m128 sij[3], s0[3], s1[3], sj[3];
            for (int c = 0; c < 3; ++c) {
                sij[c] = _mm_set1_ps(scaled[c][i] + scaled[c][j]);
                s0[c] = _mm_set1_ps(line.sum[c][i]);
                s1[c] = _mm_set1_ps(line.sum[c][j] - line.sum[c][i]);
                sj[c] = _mm_set1_ps(line.sum[c][j]);
            }
            const __m128 w0 = _mm_set1_ps(line.weight[i]), w1 = _mm_set1_ps(line.weight[j] - line.weight[i]),
                         wj = _mm_set1_ps(line.weight[j]);
            // Past the row's end the scores are overwritten by the next
            // row's, or fall in the array's padding.
            for (int m = 0; m < count; m += 4) {
                const int k = j + m;
                const __m128 wk = _mm_loadu_ps(&line.weight[k]);
                const __m128 w2 = _mm_sub_ps(wk, wj), w3 = _mm_sub_ps(totalWeight, wk);
                __m128 aa, ab, bb;
                if (uniform) {
                    aa = _mm_loadu_ps(&table.aa[s + m]);
                    ab = _mm_loadu_ps(&table.ab[s + m]);
                    bb = _mm_loadu_ps(&table.bb[s + m]);
                } else {
                    const __m128 ninth = _mm_set1_ps(1.0f / 9);
                    const __m128 four = _mm_set1_ps(4);
                    const __m128 rawAa = _mm_add_ps(w0, _mm_mul_ps(_mm_add_ps(_mm_mul_ps(four, w1), w2), ninth));
                    const __m128 rawBb = _mm_add_ps(w3, _mm_mul_ps(_mm_add_ps(w1, _mm_mul_ps(four, w2)), ninth));
                    const __m128 rawAb = _mm_mul_ps(_mm_add_ps(w1, w2), _mm_set1_ps(2.0f / 9));
                    const __m128 determinant = _mm_sub_ps(_mm_mul_ps(rawAa, rawBb), _mm_mul_ps(rawAb, rawAb));
                    const __m128 sum = _mm_add_ps(rawAa, rawBb);
                    const __m128 solvable =
                        _mm_cmpgt_ps(determinant, _mm_mul_ps(_mm_set1_ps(1e-4f), _mm_mul_ps(sum, sum)));
                    const __m128 inverse =
                        _mm_and_ps(solvable, _mm_div_ps(_mm_set1_ps(1), _mm_max_ps(determinant, _mm_set1_ps(1e-30f))));
                    aa = _mm_mul_ps(rawAa, inverse);
                    ab = _mm_mul_ps(rawAb, inverse);
                    bb = _mm_mul_ps(rawBb, inverse);
                }
                const __m128 a1 = _mm_mul_ps(_mm_add_ps(bb, ab), third), b1 = _mm_mul_ps(_mm_add_ps(aa, ab), third);
                __m128 score = zero;
                for (int c = 0; c < 3; ++c) {
                    const __m128 x = _mm_add_ps(sij[c], _mm_loadu_ps(&scaled[c][k]));
                    __m128 qa = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(x, a1), _mm_mul_ps(scaledTotal[c], ab)), half);
                    __m128 qb = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(scaledTotal[c], aa), _mm_mul_ps(x, b1)), half);
                    qa = floorOf(_mm_max_ps(_mm_min_ps(qa, top[c]), zero));
                    qb = floorOf(_mm_max_ps(_mm_min_ps(qb, top[c]), zero));
                    const __m128 pa = floorOf(_mm_mul_ps(qa, widening[c])), pb = floorOf(_mm_mul_ps(qb, widening[c]));
                    const __m128 p2 = floorOf(_mm_mul_ps(_mm_add_ps(_mm_add_ps(_mm_add_ps(pa, pa), pb), half), third));
                    const __m128 p3 = floorOf(_mm_mul_ps(_mm_add_ps(_mm_add_ps(_mm_add_ps(pb, pb), pa), half), third));
                    const __m128 pk = _mm_loadu_ps(&line.sum[c][k]);
                    const __m128 s2 = _mm_sub_ps(pk, sj[c]), s3 = _mm_sub_ps(total[c], pk);
                    auto term = [](__m128 p, __m128 sum, __m128 w) {
                        return _mm_mul_ps(p, _mm_sub_ps(_mm_add_ps(sum, sum), _mm_mul_ps(w, p)));
                    };
                    score = _mm_add_ps(score, _mm_add_ps(_mm_add_ps(term(pa, s0[c], w0), term(p2, s1[c], w1)),
                                                         _mm_add_ps(term(p3, s2, w2), term(pb, s3, w3))));
                }
                _mm_storeu_ps(&scores[s + m], score);
            }
            s += count;
        }
}
#else
// The rounded scores of every four-colour split (roundedScore), in the
// order of i, then j, then k.
template <bool uniform> void scoreRoundedSplits(const Line& line, float* scores)
{
    const FourColourTerms& table = uniformFourColourTerms();
    const int n = line.n;
    int s = 0;
    for (int i = 0; i <= n; ++i)
        for (int j = i; j <= n; ++j)
            for (int k = j; k <= n; ++k, ++s) {
                float aa, ab, bb;
                if (uniform) {
                    aa = table.aa[s];
                    ab = table.ab[s];
                    bb = table.bb[s];
                } else {
                    fourColourTerms(line.weight[i], line.weight[j] - line.weight[i], line.weight[k] - line.weight[j],
                                    line.weight[n] - line.weight[k], aa, ab, bb);
                }
                scores[s] = roundedScore(line, i, j, k, aa, ab, bb);
            }
}
#endif

// The best four-colour splits, with their end points.
void bestFourColourSplits(const Line& line, Candidates& best)
{
    const int n = line.n;
    alignas(16) float scores[fourColourSplitCount + 4];
    if (line.uniform)
        scoreRoundedSplits<true>(line, scores);
    else
        scoreRoundedSplits<false>(line, scores);
    int s = 0;
    for (int i = 0; i <= n; ++i)
        for (int j = i; j <= n; ++j)
            for (int k = j; k <= n; ++k, ++s) {
                if (!best.wants(scores[s]))
                    continue;
                float aa, ab, bb, a[3], b[3];
                fourColourTerms(line.weight[i], line.weight[j] - line.weight[i], line.weight[k] - line.weight[j],
                                line.weight[n] - line.weight[k], aa, ab, bb);
                for (int c = 0; c < 3; ++c) {
                    const float ax = (line.sum[c][i] + line.sum[c][j] + line.sum[c][k]) / 3,
                                bx = line.sum[c][n] - ax;
                    a[c] = ax * bb - bx * ab;
                    b[c] = bx * aa - ax * ab;
                }
                best.add(scores[s], a, b);
            }
}

// The least-squares score of a split: the fall in squared error that the
// best end points for it bring, against putting every pixel at black (the
// larger, the better), and those end points.
inline float splitScore(const float ax[3], const float bx[3], float aa, float ab, float bb, float a[3], float b[3])
{
    float score = 0;
    for (int c = 0; c < 3; ++c) {
        a[c] = ax[c] * bb - bx[c] * ab;
        b[c] = bx[c] * aa - ax[c] * ab;
        score += a[c] * ax[c] + b[c] * bx[c];
    }
    return score;
}

// The best three-colour splits: pixels [0, i) on a, [i, j) half way, [j, n)
// on b.
void bestThreeColourSplits(const Line& line, Candidates& best)
{
    const int n = line.n;
    const float total[3] = {line.sum[0][n], line.sum[1][n], line.sum[2][n]}, totalWeight = line.weight[n];
    for (int i = 0; i <= n; ++i)
        for (int j = i; j <= n; ++j) {
            const float half = (line.weight[j] - line.weight[i]) / 4;
            const float rawAa = line.weight[i] + half, rawBb = totalWeight - line.weight[j] + half;
            const float determinant = rawAa * rawBb - half * half;
            if (!(determinant > 1e-4f * (rawAa + rawBb) * (rawAa + rawBb)))
                continue;
            float ax[3], bx[3], a[3], b[3];
            for (int c = 0; c < 3; ++c) {
                ax[c] = (line.sum[c][i] + line.sum[c][j]) / 2;
                bx[c] = total[c] - ax[c];
            }
            const float score =
                splitScore(ax, bx, rawAa / determinant, half / determinant, rawBb / determinant, a, b);
            if (best.wants(score))
                best.add(score, a, b);
        }
}

// The candidates scored against the decoder's palette: the best two
// distinct ones (the first where several are equal), `second` left with an
// error of `never` where there is no other.
Fit bestCandidate(const Block& block, const Candidates& candidates, bool threeColour, Fit& second)
{
    Fit best{candidates.items[0].ends, 0, 0};
    best.error = evaluate(block, best.ends, threeColour, best.indices);
    second.error = never;
    for (int n = 1; n < candidates.size; ++n) {
        const EndPoints& ends = candidates.items[n].ends;
        bool seen = false;
        for (int m = 0; m < n && !seen; ++m)
            seen = candidates.items[m].ends == ends;
        if (seen)
            continue;
        uint32_t indices;
        const float error = evaluate(block, ends, threeColour, indices, second.error);
        if (error < best.error) {
            second = best;
            best = {ends, indices, error};
        } else if (error < second.error) {
            second = {ends, indices, error};
        }
    }
    return best;
}

// A move of the end points: a step on each channel of end a and of end b.
struct Move {
    int8_t a[3], b[3];
};

// One end point a step in one channel, then in two channels at once (along
// and across their diagonals), then both ends of one channel together
// (the line shifted) or apart (stretched).
struct Moves {
    Move list[60];
    int single, count;

    Moves()
    {
        count = 0;
        for (int end = 0; end < 2; ++end)
            for (int c = 0; c < 3; ++c)
                for (int step : {-1, 1}) {
                    Move m{};
                    (end ? m.b : m.a)[c] = int8_t(step);
                    list[count++] = m;
                }
        single = count;
        for (int end = 0; end < 2; ++end)
            for (int c = 0; c < 3; ++c)
                for (int step = 0; step < 4; ++step) {
                    Move m{};
                    int8_t* e = end ? m.b : m.a;
                    e[c] = int8_t(step & 1 ? 1 : -1);
                    e[(c + 1) % 3] = int8_t(step & 2 ? 1 : -1);
                    list[count++] = m;
                }
        for (int c = 0; c < 3; ++c)
            for (int step = 0; step < 4; ++step) {
                Move m{};
                m.a[c] = int8_t(step & 1 ? 1 : -1);
                m.b[c] = int8_t(step & 2 ? 1 : -1);
                list[count++] = m;
            }
    }
};

bool apply(const Move& move, const EndPoints& from, EndPoints& to)
{
    for (int c = 0; c < 3; ++c) {
        to.a[c] = from.a[c] + move.a[c];
        to.b[c] = from.b[c] + move.b[c];
        if (to.a[c] < 0 || to.a[c] > componentMax[c] || to.b[c] < 0 || to.b[c] > componentMax[c])
            return false;
    }
    return true;
}

bool undoes(const Move& move, const Move& last)
{
    for (int c = 0; c < 3; ++c)
        if (move.a[c] != -last.a[c] || move.b[c] != -last.b[c])
            return false;
    return true;
}

// Rounds of the exact end points for the indices and of moves, each kept
// only where the error falls, until a round changes nothing. The move just
// taken is not undone (that would only raise the error again).
Fit refine(const Block& block, Fit best, bool threeColour)
{
    static const Moves moves;
    Move last{};
    for (int round = 0; round < 8 && best.error > 0; ++round) {
        bool improved = false;
        EndPoints candidate = best.ends;
        uint32_t indices;
        leastSquares(block, best.indices, threeColour, candidate);
        candidate = exactEnds(block, best.indices, threeColour, candidate, exactReach);
        if (!(candidate == best.ends)) {
            const float error = evaluate(block, candidate, threeColour, indices, best.error);
            if (error < best.error) {
                best = {candidate, indices, error};
                improved = true;
                last = Move{};
            }
        }
        for (int m = 0; m < moves.count; ++m) {
            // The wider moves only where no single step helps.
            if (m == moves.single && improved)
                break;
            const Move& move = moves.list[m];
            if (undoes(move, last) || !apply(move, best.ends, candidate))
                continue;
            const float error = evaluate(block, candidate, threeColour, indices, best.error);
            if (error < best.error) {
                best = {candidate, indices, error};
                improved = true;
                last = move;
            }
        }
        if (!improved)
            break;
    }
    return best;
}

// A block of one colour: in each channel the end points whose inner entry
// comes closest to it (the same entry for all three).
Fit singleColour(const Block& block, int first, bool threeColour)
{
    Fit fit;
    for (int c = 0; c < 3; ++c) {
        const SingleColourFit& s = singleColourFits(c == 1, threeColour)[static_cast<int>(block.colour[c][first])];
        fit.ends.a[c] = s.a;
        fit.ends.b[c] = s.b;
    }
    fit.error = evaluate(block, fit.ends, threeColour, fit.indices);
    return fit;
}

// Writes a fit: four-colour blocks need the first end point above the
// second, three-colour ones not above it; swapping the ends swaps indices 0
// and 1 (and 2 and 3 in the four-colour mode).
void store(const Fit& fit, bool threeColour, uint8_t* out)
{
    uint16_t first = pack(fit.ends.a), second = pack(fit.ends.b);
    uint32_t indices = fit.indices;
    if (!threeColour && first == second) {
        indices = 0; // every entry is the same colour
    } else if (threeColour ? first > second : first < second) {
        std::swap(first, second);
        const uint32_t low = 0x55555555u;
        // Index 0 <-> 1 flips the low bit; in the four-colour mode 2 <-> 3
        // does too, in the three-colour mode 2 and 3 stay.
        indices ^= threeColour ? low & ~(indices >> 1) : low;
    }
    out[0] = static_cast<uint8_t>(first);
    out[1] = static_cast<uint8_t>(first >> 8);
    out[2] = static_cast<uint8_t>(second);
    out[3] = static_cast<uint8_t>(second >> 8);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<uint8_t>(indices >> (8 * i));
}

} // namespace

void encodeColourBlock(const uint8_t rgba[64], int mask, ColourBlockKind kind, uint8_t out[8])
{
    const bool dxt1 = kind == ColourBlockKind::dxt1;
    Block block;
    block.transparentIndices = 0;
    block.anyTransparent = false;
    int first = -1;
    bool solid = true;
    for (int i = 0; i < 16; ++i) {
        const bool inside = (mask >> i & 1) != 0;
        const int alpha = rgba[i * 4 + 3];
        const bool transparent = dxt1 && inside && alpha < 128;
        for (int c = 0; c < 3; ++c)
            block.colour[c][i] = rgba[i * 4 + c];
        block.weight[i] = !inside || transparent ? 0.0f : dxt1 ? 1.0f : float(alpha + 1);
        if (transparent) {
            block.transparentIndices |= 3u << (2 * i);
            block.anyTransparent = true;
        }
        if (block.weight[i] == 0)
            continue;
        if (first < 0)
            first = i;
        else
            solid &= std::memcmp(rgba + i * 4, rgba + first * 4, 3) == 0;
    }
    // Where every pixel that counts weighs the same (DXT1, or DXT2..5 of one
    // alpha), each weighs 1: the fit is the same, and takes the faster ways
    // of even weights.
    bool evenWeights = true;
    for (int i = 0; i < 16; ++i)
        evenWeights &= block.weight[i] == 0 || block.weight[i] == block.weight[first < 0 ? 0 : first];
    if (evenWeights)
        for (float& w : block.weight)
            w = w == 0 ? 0.0f : 1.0f;
    if (first < 0) { // nothing but transparent pixels
        store(Fit{{{0, 0, 0}, {0, 0, 0}}, block.transparentIndices, 0}, true, out);
        return;
    }

    const bool fourColour = !block.anyTransparent, threeColour = dxt1;
    Fit best{};
    bool bestThree = false, any = false;
    auto keep = [&](const Fit& fit, bool three) {
        if (!any || fit.error < best.error) {
            best = fit;
            bestThree = three;
            any = true;
        }
    };
    if (solid) {
        if (fourColour)
            keep(singleColour(block, first, false), false);
        if (threeColour)
            keep(singleColour(block, first, true), true);
    } else {
        float axis[3];
        principalAxis(block, axis);
        // Merging pixels of one colour changes which splits there are; where
        // weights differ (alpha in DXT2..5) the unmerged splits fit cut-outs
        // better.
        Line line;
        sortAlong(block, axis, evenWeights, line);
        if (fourColour) {
            Candidates candidates(candidatesFour);
            bestFourColourSplits(line, candidates);
            // The two best are refined, the second sometimes ending lower
            // (where weights differ, only the best: the second brings little
            // there for an eighth of the time).
            if (candidates.size > 0) {
                Fit second;
                keep(refine(block, bestCandidate(block, candidates, false, second), false), false);
                if (second.error < never && evenWeights)
                    keep(refine(block, second, false), false);
            }
        }
        if (threeColour) {
            Candidates candidates(candidatesThree);
            bestThreeColourSplits(line, candidates);
            if (candidates.size > 0) {
                Fit second;
                keep(refine(block, bestCandidate(block, candidates, true, second), true), true);
            }
        }
    }
    store(best, bestThree, out);
}
