// How fast a PC TXD's textures become RGBA, per raster kind: a writer-made
// Direct3D 9 (Direct3D 8 for the palettes, as GTA III and Vice City store
// them) dictionary of one 512 x 512 texture with its full chain is read
// (palettes expanded) and every level decoded by texture/Decode, in pixels
// per second. DXT1 and DXT5 are the decode of today, the reference.
#include <benchmark/benchmark.h>

#include "core/BufferStream.h"
#include "rw/TextureDictionary.h"
#include "tests/support/D3dTxdWriter.h"
#include "texture/Decode.h"

using namespace korvel_test;

namespace {

constexpr unsigned side = 512;
constexpr unsigned levels = 10; // 512 down to 1

void readAndDecode(benchmark::State& state, D3dKind kind)
{
    D3dTxdPlan plan;
    const bool palette = kind == D3dKind::pal8 || kind == D3dKind::pal4 || kind == D3dKind::pal8c888;
    plan.natives.push_back(d3dNative(kind, palette ? 8 : 9, "bench", side, side, levels, 1));
    const Bytes file = d3dTxdBytes(plan);
    int64_t pixels = 0;
    for (auto _ : state) {
        BufferStream in(static_cast<unsigned>(file.size()), file.data());
        RwTextureDictionarySection dictionary;
        try {
            readTxd(in, dictionary);
        } catch (const RsString& failure) {
            state.SkipWithError(failure.c_str());
            return;
        }
        const RwTextureNativeSection& native = dictionary.data[0];
        unsigned level = 0;
        native.levels.forEachLevel([&](const uint8_t* bytes, unsigned size) {
            RgbaImage image = decodeLevel(native, level, bytes, size);
            benchmark::DoNotOptimize(image.pixels.data());
            pixels += int64_t(image.width) * image.height;
            ++level;
        });
    }
    state.SetItemsProcessed(pixels);
    state.SetLabel(d3dKindName(kind));
}

void BM_D3dNative(benchmark::State& state) { readAndDecode(state, allD3dKinds[state.range(0)]); }

} // namespace

BENCHMARK(BM_D3dNative)->DenseRange(0, sizeof allD3dKinds / sizeof allD3dKinds[0] - 1)->Unit(benchmark::kMillisecond);
