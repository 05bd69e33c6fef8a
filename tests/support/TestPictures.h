// Pictures as modders draw them, for the encoder's tests and benchmarks:
// photographic detail, flat interface art, a cut-out fence, smooth
// gradients and translucent smoke, as 8-bit RGBA. Deterministic for a seed.
#pragma once

#include <vector>

#include "texture/Decode.h"

namespace korvel_test {

enum class PictureKind { photo, flatArt, fence, gradient, smoke };

// A width x height picture of `kind`. Photo, flat art and gradient pictures
// are opaque; a fence has alpha 0 or 255 only (wires over holes); smoke has
// alpha across the whole range.
RgbaImage makePicture(PictureKind kind, unsigned width, unsigned height, unsigned seed);

// An opaque picture like a photograph of a garden: a sky gradient with soft
// clouds, ground with detail at every scale, a few lit round shapes with
// sharp edges, and sensor grain in every channel.
RgbaImage makePhotograph(unsigned width, unsigned height, unsigned seed);

// Every kind, by name ("photo", "flatArt", ...), for tables of cases.
const char* pictureKindName(PictureKind kind);
const std::vector<PictureKind>& allPictureKinds();

} // namespace korvel_test
