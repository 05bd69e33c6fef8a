// Tables of the DXT colour-block encoder (texture/Bc1Encoder), computed once
// on first use from the decoder's rounding (texture/Decode).
#pragma once

#include <cstdint>

// The end points that show one 8-bit value best through an inner palette
// entry: for a 5-bit channel (red, blue) or the 6-bit one (green), in the
// four-colour mode (entry (2a + b) / 3) or the three-colour one ((a + b) / 2).
struct SingleColourFit {
    uint8_t a, b;  // the end points' components
    uint8_t error; // how far the entry is from the value
};

// Indexed by the 8-bit value.
const SingleColourFit* singleColourFits(bool sixBits, bool threeColour);

// The least-squares terms of the splits of 16 pixels sorted along a line
// into the four-colour mode's clusters (pixels [0, i) on end a, [i, j) two
// thirds of the way from b to a, [j, k) one third, [k, 16) on b: 969 splits,
// in the order of i, then j, then k) that depend only on the split when every
// pixel weighs the same: the sums of alpha * alpha, alpha * beta and
// beta * beta over the pixels (alpha the share of a, beta of b), each divided
// by the determinant aa * bb - ab * ab; 0 where that is 0 (every pixel in one
// cluster).
constexpr int fourColourSplitCount = 969;
// Each array ends in 4 zeros, so that splits can be scored in groups of 4.
struct FourColourTerms {
    alignas(16) float aa[fourColourSplitCount + 4];
    alignas(16) float ab[fourColourSplitCount + 4];
    alignas(16) float bb[fourColourSplitCount + 4];
};
const FourColourTerms& uniformFourColourTerms();
