// The encoder's tables, built from the decoder's arithmetic: 5:6:5
// components widen by repeating their top bits, inner entries round down.
#include "texture/Bc1Tables.h"

#include <cstdlib>
#include <initializer_list>

namespace {

// The repeated top bits make the ends of the range exact: 31 gives 248 | 7 = 255 and 63 gives 252
// | 3 = 255.
int widen(int value, bool sixBits) { return sixBits ? (value << 2 | value >> 4) : (value << 3 | value >> 2); }

struct SingleColourTables {
    SingleColourFit fits[2][2][256]; // [sixBits][threeColour][value]

    SingleColourTables()
    {
        for (int six = 0; six < 2; ++six)
            for (int three = 0; three < 2; ++three) {
                const int top = six ? 63 : 31;
                for (int value = 0; value < 256; ++value) {
                    // Only a strictly smaller error replaces this, so the first pair found wins a
                    // tie. In five bits with four colours, value 5 gets error 3 from equal ends
                    // (1, 1), then error 0 from (1, 0): (2 * 8 + 0) / 3 = 5.
                    SingleColourFit best{0, 0, 255};
                    // Nearer ends first, so that ties keep the pair whose
                    // other entries stay closest to the value.
                    for (int spread = 0; spread <= top && best.error > 0; ++spread)
                        for (int a = 0; a <= top; ++a)
                            for (int b : {a - spread, a + spread}) {
                                if (b < 0 || b > top)
                                    continue;
                                const int wa = widen(a, six), wb = widen(b, six);
                                const int entry = three ? (wa + wb) / 2 : (2 * wa + wb) / 3;
                                const int error = std::abs(entry - value);
                                if (error < best.error)
                                    best = {uint8_t(a), uint8_t(b), uint8_t(error)};
                            }
                    fits[six][three][value] = best;
                }
            }
    }
};

struct SplitTable {
    // The braces zero the arrays, and the loops below leave the last four elements so.
    FourColourTerms terms{};

    SplitTable()
    {
        int n = 0;
        for (int i = 0; i <= 16; ++i)
            for (int j = i; j <= 16; ++j)
                for (int k = j; k <= 16; ++k, ++n) {
                    // Pixels in the two inner clusters, whose shares of a are 2/3 and 1/3; squared
                    // they give the ninths below. For i, j, k = 4, 8, 12, aa and bb are 56/9 and
                    // ab is 16/9.
                    const double w1 = j - i, w2 = k - j;
                    const double aa = i + (4 * w1 + w2) / 9, bb = (16 - k) + (w1 + 4 * w2) / 9,
                                 ab = 2 * (w1 + w2) / 9;
                    const double determinant = aa * bb - ab * ab;
                    // With two clusters in use the determinant is at least 15/9, so the threshold
                    // catches only the single-cluster splits, even if rounding leaves them
                    // slightly off 0.
                    const double inverse = determinant > 1e-6 ? 1 / determinant : 0;
                    terms.aa[n] = float(aa * inverse);
                    terms.ab[n] = float(ab * inverse);
                    terms.bb[n] = float(bb * inverse);
                }
    }
};

} // namespace

const SingleColourFit* singleColourFits(bool sixBits, bool threeColour)
{
    // Built by the first call and kept until the program ends, so the returned pointer stays
    // valid.
    static const SingleColourTables tables;
    return tables.fits[sixBits][threeColour];
}

const FourColourTerms& uniformFourColourTerms()
{
    static const SplitTable table;
    return table.terms;
}
