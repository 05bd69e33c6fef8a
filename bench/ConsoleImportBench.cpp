// Import into Manhunt 2 console dictionaries against their conversion, on
// the same files in memory: PS2 and PSP dictionaries of 4- and 8-bit
// textures (every level quantised and laid out anew) and a Wii one of CMPR
// with an IA8 alpha image and RGBA8 (every level encoded). Each import
// replaces every texture with its conversion's bytes changed. The rate is
// megapixels of the replaced levels a second.
#include <benchmark/benchmark.h>

#include "core/BufferStream.h"
#include "formats/Formats.h"
#include "formats/Import.h"
#include "rw/TextureDictionary.h"
#include "tests/support/Mh2ConsoleWriter.h"

using namespace korvel_test;

namespace {

// Drops the bytes and keeps only their sum, so the timed loops pay for producing output but not
// for storing it.
struct CountingOut final : RsOutStream {
    void write(const void*, unsigned count) override { written += count; }
    uint64_t written = 0;
};

// The pixels are counted once, while the edited TXD is made, and both benchmarks divide the same
// count by their time, which makes their rates comparable.
struct ConsoleFile {
    Bytes game;
    Bytes editedTxd;
    uint64_t pixels = 0;
};

// Converts the game file to a TXD in memory, reads that back, changes its level bytes and writes
// it again as the input of the import.
ConsoleFile consoleFile(const Bytes& game)
{
    ConsoleFile file;
    file.game = game;
    BufferStream in(static_cast<unsigned>(game.size()), game.data());
    const TextureSet set = readTextures(in, "bench", InputFormat::manhunt2);
    BufferStream txd(64u << 20);
    set.writeTxd(txd);
    // Only the bytes written so far, up to tell(), are read back, not the whole 64 MiB asked for.
    BufferStream written(txd.tell(), txd.bytes());
    RwTextureDictionarySection dictionary;
    readTxd(written, dictionary);
    for (RwTextureNativeSection& native : dictionary)
        for (TexRasterStream& level : native.levels) {
            // The XOR flips four bits of each byte, so no byte keeps its value while the level
            // keeps its size.
            for (unsigned i = 0; i < level.count; ++i)
                level.bytes()[i] ^= 0x5A;
            // Two pixels a byte is the ratio of DXT1 (8 bytes for 16 pixels), and other levels
            // count four bytes a pixel: 256 x 256 is 32768 bytes or 262144 bytes, and 65536 pixels
            // either way.
            file.pixels += native.dxtVersion ? uint64_t(level.count) * 2 : level.count / 4;
        }
    BufferStream edited(64u << 20);
    dictionary.writeSection(edited);
    file.editedTxd.assign(edited.bytes(), edited.bytes() + edited.tell());
    return file;
}

// The values are both the benchmark arguments and the indices into the array in fileOf, so the two
// orders must match.
enum Console { ps2 = 0, psp = 1, wii = 2 };

const ConsoleFile& fileOf(Console console)
{
    // The first call builds all three files, ahead of the caller's timed loop, and later calls
    // reuse them. Being static, they outlive the streams and imports that are given pointers to
    // their bytes.
    static const ConsoleFile files[] = {
        consoleFile(writeMh2Console(
            {mh2PaletteTexture("a", 256, 256, 8, 1, 31, Mh2Console::ps2, 1),
             mh2PaletteTexture("b", 256, 256, 4, 1, 15, Mh2Console::ps2, 2),
             mh2PaletteTexture("c", 128, 128, 8, 5, 15, Mh2Console::ps2, 3)},
            Mh2Console::ps2)),
        consoleFile(writeMh2Console(
            {mh2PaletteTexture("a", 256, 256, 8, 1, 0, Mh2Console::psp, 4),
             mh2PaletteTexture("b", 256, 256, 4, 1, 0, Mh2Console::psp, 5)},
            Mh2Console::psp)),
        [] {
            WiiTexture alpha, rgba;
            alpha.name = "a";
            alpha.colour = cmprImage(256, 256, 9, 6, nullptr);
            alpha.alpha = gxImage(GxFormat::ia8, 256, 256, 9, 7, nullptr);
            rgba.name = "b";
            rgba.colour = gxImage(GxFormat::rgba8, 256, 256, 1, 8, nullptr);
            return consoleFile(writeWii({alpha, rgba}));
        }(),
    };
    return files[console];
}

void BM_ConsoleConvert(benchmark::State& state)
{
    const ConsoleFile& file = fileOf(static_cast<Console>(state.range(0)));
    for (auto _ : state) {
        BufferStream in(static_cast<unsigned>(file.game.size()), file.game.data());
        const TextureSet set = readTextures(in, "bench", InputFormat::manhunt2);
        CountingOut out;
        set.writeTxd(out);
        benchmark::DoNotOptimize(out.written);
    }
    // kIsRate divides the total by the elapsed time: 131072 pixels over 100 iterations are 13.1
    // megapixels, which in half a second gives 26.2.
    state.counters["MP/s"] = benchmark::Counter(double(file.pixels) * state.iterations() / 1e6,
                                                benchmark::Counter::kIsRate);
}

void BM_ConsoleImport(benchmark::State& state)
{
    const ConsoleFile& file = fileOf(static_cast<Console>(state.range(0)));
    // Reading the edited TXD is part of the timed work, as the inputs are built anew in each
    // iteration.
    for (auto _ : state) {
        std::vector<TxdInput> inputs;
        BufferStream txd(static_cast<unsigned>(file.editedTxd.size()), file.editedTxd.data());
        inputs.push_back({"edited.txd", std::make_unique<RwTextureDictionarySection>()});
        readTxd(txd, *inputs.back().dictionary);
        GameFileImport import("bench.tex", file.game.data(), static_cast<unsigned>(file.game.size()), inputs);
        CountingOut out;
        import.write(out);
        benchmark::DoNotOptimize(out.written);
    }
    state.counters["MP/s"] = benchmark::Counter(double(file.pixels) * state.iterations() / 1e6,
                                                benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_ConsoleConvert)->Arg(ps2)->Arg(psp)->Arg(wii)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConsoleImport)->Arg(ps2)->Arg(psp)->Arg(wii)->Unit(benchmark::kMillisecond)->UseRealTime();
