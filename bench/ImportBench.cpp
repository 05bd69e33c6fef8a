// Import against conversion on one set of game files on disk (Manhunt 2 PC
// dictionaries plain and compressed, Bully files), with a copy of the same
// bytes in memory as the floor. Each import replaces every texture of its
// file with an edited image of the same size, so every pixel block is
// written anew; the TXD files are the conversions with their bytes changed.
#include <benchmark/benchmark.h>

#include <cstring>
#include <libdeflate.h>
#include <memory>
#include <string>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "formats/Formats.h"
#include "core/FileStream.h"
#include "deflate/ZlibCompress.h"
#include "formats/Import.h"
#include "rw/TextureDictionary.h"
#include "tests/support/Files.h"
#include "tests/support/Mh2Writer.h"
#include "tests/support/NifWriter.h"

using namespace korvel_test;

namespace {

enum SetKind { manhuntPlain = 0, manhuntCompressed = 1, bully = 2, everything = 3 };

struct GameFile {
    std::string path;
    std::string editedTxd;
    InputFormat format;
    SetKind kind;
    uint64_t bytes; // of the game file, inflated
};

class ImportSet {
public:
    ImportSet()
    {
#ifdef __GLIBC__
        // As korvel-convert runs: freed file-sized buffers are kept for the
        // next file instead of being faulted in afresh each time.
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
        std::vector<Bytes> manhunt, nft;
        for (unsigned v = 0; v < 3; ++v) {
            std::vector<Mh2TextureSource> textures;
            for (unsigned t = 0; t < 6; ++t)
                textures.push_back(makeMh2Texture("tex" + std::to_string(t), 1024, 1024,
                                                  t % 2 ? Mh2Format::dxt5 : Mh2Format::dxt1, 11, v * 10 + t));
            textures.push_back(makeMh2Texture("hud", 128, 128, Mh2Format::bgra32, 1, v));
            manhunt.push_back(writePcTcdt(textures));
            NifWriter nif;
            nif.addUnrelatedBlocks();
            for (unsigned t = 0; t < 4; ++t)
                nif.addTexture(
                    "textures\\wall" + std::to_string(t) + ".dds",
                    nifDxtImage(t % 2 ? nifDxt5 : nifDxt1, 1024, 1024, 11, static_cast<uint8_t>(v * 10 + t)));
            nif.addTexture("textures\\hud.tga", nifTrueColourImage(nifRgba, 256, 256, 9, static_cast<uint8_t>(v)));
            nft.push_back(nif.bytes());
        }
        // About 35 MB of each kind, 110 MB in all.
        for (unsigned i = 0; i < 6; ++i) {
            add(manhuntPlain, manhunt[i % 3], ".tex", InputFormat::manhunt2);
            add(manhuntCompressed, compressZ2hm(manhunt[i % 3], 9), ".tex", InputFormat::manhunt2);
        }
        for (unsigned i = 0; i < 8; ++i)
            add(bully, nft[i % 3], ".nft", InputFormat::bully);
    }

    std::vector<const GameFile*> of(SetKind kind) const
    {
        std::vector<const GameFile*> chosen;
        for (const GameFile& file : files)
            if (kind == everything || file.kind == kind)
                chosen.push_back(&file);
        return chosen;
    }

    std::string output(const std::string& name) const { return out.file(name); }

private:
    void add(SetKind kind, const Bytes& bytes, const char* extension, InputFormat format)
    {
        const std::string name = "g" + std::to_string(files.size());
        const std::string path = in.file(name + extension);
        writeFile(path, bytes);
        RsString baseName;
        {
            RsFileInStream file(baseName, path.c_str());
            convertToTxd(format, file, baseName, in.path().c_str(), ReadOptions());
        }
        // The conversion with every level byte changed.
        const std::string txd = in.file(name + ".txd");
        auto dictionary = readTxdFile(txd.c_str());
        uint64_t total = 0;
        for (RwTextureNativeSection& native : *dictionary)
            for (TexRasterStream& level : native.levels) {
                for (unsigned i = 0; i < level.count; ++i)
                    level.bytes()[i] ^= 0x5A;
                total += level.count;
            }
        const std::string edited = in.file(name + "-edited.txd");
        RsFileOutStream txdOut(edited.c_str());
        dictionary->writeSection(txdOut);
        txdOut.commit();
        files.push_back({path, edited, format, kind, total});
    }

    TempDir in, out;
    std::vector<GameFile> files;
};

const ImportSet& importSet()
{
    static const ImportSet set;
    return set;
}

uint64_t bytesOf(const std::vector<const GameFile*>& files)
{
    uint64_t total = 0;
    for (const GameFile* file : files)
        total += file->bytes;
    return total;
}

void BM_Convert(benchmark::State& state)
{
    const auto files = importSet().of(static_cast<SetKind>(state.range(0)));
    const std::string outputDirectory = importSet().output("");
    for (auto _ : state)
        for (const GameFile* file : files) {
            RsString baseName;
            RsFileInStream in(baseName, file->path.c_str());
            convertToTxd(file->format, in, baseName, outputDirectory.c_str(), ReadOptions());
        }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytesOf(files)));
}

void BM_Import(benchmark::State& state)
{
    const auto files = importSet().of(static_cast<SetKind>(state.range(0)));
    for (auto _ : state)
        for (size_t i = 0; i < files.size(); ++i) {
            GameFileImport import(files[i]->path.c_str(), {files[i]->editedTxd.c_str()});
            import.write(importSet().output("imported" + std::to_string(i)).c_str());
        }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytesOf(files)));
}

void BM_CopyInMemory(benchmark::State& state)
{
    const uint64_t size = bytesOf(importSet().of(static_cast<SetKind>(state.range(0))));
    Bytes source(size, 1), target(size);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), size);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// Compressing one plain dictionary of the set (about 6 MB): libdeflate's
// zlib stream in one call, the reference, against the stream written into
// game files, compressed in pieces on every core. "size" is the stream's size
// over the data's.
struct CountingStream final : RsOutStream {
    void write(const void*, unsigned count) override { written += count; }
    uint64_t written = 0;
};

void BM_CompressOneCall(benchmark::State& state)
{
    const Bytes data = readFile(importSet().of(manhuntPlain).front()->path);
    std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressor(
        libdeflate_alloc_compressor(zlibDefaultLevel), libdeflate_free_compressor);
    Bytes stream(libdeflate_zlib_compress_bound(compressor.get(), data.size()));
    size_t written = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(written = libdeflate_zlib_compress(compressor.get(), data.data(), data.size(),
                                                                    stream.data(), stream.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
    state.counters["size"] = static_cast<double>(written) / static_cast<double>(data.size());
}

void BM_CompressInPieces(benchmark::State& state)
{
    const Bytes data = readFile(importSet().of(manhuntPlain).front()->path);
    CountingStream out;
    for (auto _ : state) {
        out.written = 0;
        writeZlibStream(out, data.data(), static_cast<unsigned>(data.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
    state.counters["size"] = static_cast<double>(out.written) / static_cast<double>(data.size());
}

// Arguments: 3 the whole set, 0 plain Manhunt 2, 1 compressed Manhunt 2, 2 Bully.
void setKinds(benchmark::internal::Benchmark* benchmark)
{
    for (int kind : {everything, manhuntPlain, manhuntCompressed, bully})
        benchmark->Arg(kind);
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
}

} // namespace

BENCHMARK(BM_Convert)->Apply(setKinds);
BENCHMARK(BM_Import)->Apply(setKinds);
BENCHMARK(BM_CopyInMemory)->Apply(setKinds);
BENCHMARK(BM_CompressOneCall)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompressInPieces)->Unit(benchmark::kMillisecond)->UseRealTime();
