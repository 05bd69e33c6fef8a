// Importing a tree export wrote back after editing a few of its pictures:
// only the edited ones are encoded, an unchanged picture is compared with
// the decode of what the file stores and keeps the stored data. Timed here
// for every picture unchanged, for one in ten edited, and, as the reference
// in the same run, for every picture edited.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/RsStream.h"
#include "formats/Export.h"
#include "formats/Import.h"
#include "tests/support/Files.h"
#include "tests/support/Mh2Writer.h"
#include "tests/support/PictureWriter.h"

using namespace korvel_test;

namespace {

constexpr unsigned fileCount = 4;
constexpr unsigned texturesPerFile = 10;
constexpr unsigned side = 256;

// Manhunt 2 PC dictionaries of DXT1 and DXT5 textures with full chains,
// exported as PNG; `edited` pictures in ten are replaced by others of the
// same size.
class Tree {
public:
    explicit Tree(unsigned edited)
    {
        for (unsigned f = 0; f < fileCount; ++f) {
            std::vector<Mh2TextureSource> textures;
            for (unsigned t = 0; t < texturesPerFile; ++t)
                textures.push_back(makeMh2Texture("tex" + std::to_string(t), side, side,
                                                  t % 2 ? Mh2Format::dxt5 : Mh2Format::dxt1,
                                                  fullMipCount(side, side), f * 100 + t));
            const std::string game = dir.file("f" + std::to_string(f) + ".tex");
            writeFile(game, writePcTcdt(textures));
            const std::string folder = dir.file("f" + std::to_string(f));
            std::vector<RsString> pictures = exportTextures(readAnyTextures(game.c_str()), folder.c_str(),
                                                            PictureFormat::png);
            for (unsigned t = 0; t < edited && t < pictures.size(); ++t)
                writeFile(pictures[t].c_str(), pngFile(side, side, gradientPicture(side, side, f * 100 + t, true)));
            files.push_back({game, pictures});
        }
    }

    struct File {
        std::string game;
        std::vector<RsString> pictures;
    };
    std::vector<File> files;

private:
    TempDir dir;
};

// The new file's bytes, counted: writing them is the same for every case.
struct CountingStream final : RsOutStream {
    void write(const void*, unsigned count) override { written += count; }
    uint64_t written = 0;
};

void reimport(benchmark::State& state, unsigned edited)
try {
    const Tree tree(edited);
    size_t changed = 0;
    for (auto _ : state) {
        changed = 0;
        for (const Tree::File& file : tree.files) {
            GameFileImport import(file.game.c_str(), file.pictures, ImportOptions());
            CountingStream out;
            import.write(out);
            benchmark::DoNotOptimize(out.written);
            for (const WrittenTexture& texture : import.textures())
                changed += texture.changed;
        }
    }
    state.counters["textures"] = benchmark::Counter(double(fileCount * texturesPerFile) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
    state.counters["encoded"] = double(changed);
} catch (const RsString& failure) {
    state.SkipWithError(failure.c_str());
}

void BM_ReimportUnchanged(benchmark::State& state) { reimport(state, 0); }
void BM_ReimportOneInTenEdited(benchmark::State& state) { reimport(state, 1); }
void BM_ReimportAllEdited(benchmark::State& state) { reimport(state, texturesPerFile); }

} // namespace

BENCHMARK(BM_ReimportUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReimportOneInTenEdited)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReimportAllEdited)->Unit(benchmark::kMillisecond)->UseRealTime();
