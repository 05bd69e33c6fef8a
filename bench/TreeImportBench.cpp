// A whole game's pictures going back in: Manhunt 2 dictionaries of every
// platform shaped like the games' (many small textures, a few large ones;
// PC DXT1, DXT5 and 32-bit with full chains, PS2 and PSP 4- and 8-bit
// palettes, Wii CMPR with and without an IA8 alpha image and RGBA8), and
// Stories PS2 dictionaries of the same shape (swizzled 4- and 8-bit
// palettes, one 32-bit texture), each texture replaced by a PNG picture of
// twice its sides, as an upscaling texture pack does. Three ways over the same files, in the same run:
//
//   BM_TreeEncodeOneThread  the reference: only the encoding of the levels
//                           the import writes (DXT blocks, palettes, 32-bit
//                           pixels), on one thread, from chains filtered
//                           beforehand;
//   BM_TreeImportOneAtATime the files imported one after the other, as
//                           import runs a file (its textures on the pool);
//   BM_TreeImport           every file's import on the pool at once, as a
//                           tree import runs them.
//
// The rate is megapixels of the levels written a second. "share" is the
// tree import's rate over the cores times the reference's rate (on one core,
// from its processor time): the goal is at least 0.6 whatever the number of
// cores, on a machine doing nothing else. On a machine shared with other
// work, "awake" (the share of the pool's thread time spent running or
// waiting for a core, not asleep) times "work" estimates it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>
#ifdef __linux__
#include <dirent.h>
#endif

#include "core/BufferStream.h"
#include "core/WorkThreads.h"
#include "formats/Export.h"
#include "formats/Formats.h"
#include "formats/Import.h"
#include "platform/Cores.h"
#include "tests/support/Mh2ConsoleWriter.h"
#include "tests/support/Mh2Writer.h"
#include "tests/support/PictureWriter.h"
#include "tests/support/StoriesWriter.h"
#include "tests/support/TestPictures.h"
#include "texture/Encode.h"
#include "texture/MipChain.h"
#include "texture/Palette.h"

using namespace korvel_test;

namespace {

// "every" is Manhunt 2's four platforms, a game's whole tree; the Stories
// games' PS2 dictionaries are timed on their own.
enum Platform { pc = 0, ps2 = 1, psp = 2, wii = 3, every = 4, stories = 5 };
const char* const platformNames[] = {"pc", "ps2", "psp", "wii", "every", "stories"};
constexpr unsigned platformCount = 6;

struct CountingOut final : RsOutStream {
    void write(const void*, unsigned count) override { written += count; }
    uint64_t written = 0;
};

// How a texture's levels are encoded, for the reference.
// (opaqueDxt1: a Wii CMPR colour image beside an IA8 alpha image, encoded
// from the picture made opaque.)
enum class Encoding { dxt1, opaqueDxt1, dxt5, argb, palette4, palette8 };

// One texture's picture and what the import makes of it.
struct Replacement {
    RgbaImage picture;
    unsigned levels = 1; // the levels the import writes
    Encoding encoding = Encoding::dxt1;
};

struct GameFile {
    Platform platform = pc;
    std::string name;
    Bytes bytes;
    std::vector<ReplacementFile> pictures;
    std::vector<Replacement> replaced;
    uint64_t pixels = 0; // of every level written
};

// The sides of a dictionary's textures, as the games' run: mostly 64 and
// 128, some 256, one large one.
struct Side {
    unsigned width, height;
};
const Side sides[] = {{256, 256}, {512, 256}, {256, 128}, {128, 128}, {128, 128}, {128, 128}, {128, 64},
                      {128, 64},  {64, 64},   {64, 64},   {64, 64},   {64, 64},   {64, 32},   {32, 32}};
constexpr unsigned sideCount = sizeof sides / sizeof sides[0];

// A picture of twice the texture's sides, of a kind the texture can hold.
RgbaImage pictureFor(unsigned t, const Side& side, bool translucent, unsigned seed)
{
    static const PictureKind opaqueKinds[] = {PictureKind::photo, PictureKind::flatArt, PictureKind::gradient,
                                              PictureKind::fence};
    const PictureKind kind = translucent ? PictureKind::smoke : opaqueKinds[t % 4];
    return makePicture(kind, side.width * 2, side.height * 2, seed * 100 + t);
}

unsigned log2Of(unsigned side)
{
    unsigned k = 0;
    while ((1u << k) < side)
        ++k;
    return k;
}

uint64_t chainPixels(const RgbaImage& picture, unsigned levels)
{
    uint64_t pixels = 0;
    for (unsigned i = 0; i < levels; ++i)
        pixels += uint64_t(levelSide(picture.width, i)) * levelSide(picture.height, i);
    return pixels;
}

GameFile makeFile(Platform platform, unsigned seed)
{
    GameFile file;
    file.platform = platform;
    file.name = std::string(platformNames[platform]) + std::to_string(seed) + (platform == stories ? ".chk" : ".tex");
    std::vector<bool> translucent(sideCount);
    std::vector<unsigned> pictureLevels(sideCount);
    std::vector<Encoding> encodings(sideCount);
    if (platform == pc) {
        std::vector<Mh2TextureSource> textures;
        for (unsigned t = 0; t < sideCount; ++t) {
            const Side& s = sides[t];
            // Most are DXT1, every fourth DXT5, the smallest 32-bit.
            const Mh2Format format = t == sideCount - 1 ? Mh2Format::bgra32 : t % 4 == 1 ? Mh2Format::dxt5
                                                                                         : Mh2Format::dxt1;
            const unsigned levels = format == Mh2Format::bgra32 ? 1 : fullChainLength(s.width, s.height);
            textures.push_back(makeMh2Texture("t" + std::to_string(t), s.width, s.height, format, levels, seed + t));
            translucent[t] = format == Mh2Format::dxt5;
            pictureLevels[t] = levels == 1 ? 1 : fullChainLength(s.width * 2, s.height * 2);
            encodings[t] = format == Mh2Format::bgra32 ? Encoding::argb
                           : format == Mh2Format::dxt5 ? Encoding::dxt5
                                                       : Encoding::dxt1;
        }
        file.bytes = writePcTcdt(textures);
    } else if (platform == ps2 || platform == psp) {
        const Mh2Console console = platform == ps2 ? Mh2Console::ps2 : Mh2Console::psp;
        std::vector<Mh2ConsoleTexture> textures;
        for (unsigned t = 0; t < sideCount; ++t) {
            const Side& s = sides[t];
            // 8-bit for most, 4-bit for every third; PS2 textures of 64 and
            // more carry three levels, PSP ones one.
            const unsigned depth = t % 3 == 2 ? 4 : 8;
            const unsigned levels = platform == ps2 && s.width >= 64 && s.height >= 64 ? 3 : 1;
            textures.push_back(
                mh2PaletteTexture("t" + std::to_string(t), s.width, s.height, depth, levels, 0, console, seed + t));
            translucent[t] = t % 5 == 0;
            pictureLevels[t] = levels;
            encodings[t] = depth == 4 ? Encoding::palette4 : Encoding::palette8;
        }
        file.bytes = writeMh2Console(textures, console);
    } else if (platform == stories) {
        ChkFile chk;
        chk.record = ChkRecord::ps2Long;
        chk.relocationTable = true;
        for (unsigned t = 0; t < sideCount; ++t) {
            const Side& s = sides[t];
            // 8-bit for most, 4-bit for every third, the smallest 32-bit;
            // three swizzled levels, and a new size gets its full chain.
            const unsigned widthBits = log2Of(s.width), heightBits = log2Of(s.height);
            const std::string name = "t" + std::to_string(t);
            if (t == sideCount - 1) {
                chk.textures.push_back(trueColourTexture(name, widthBits, heightBits, true, seed + t, false, 3,
                                                         chk.record));
                encodings[t] = Encoding::argb;
            } else {
                const unsigned depth = t % 3 == 2 ? 4 : 8;
                chk.textures.push_back(
                    palettisedTexture(name, widthBits, heightBits, depth, 3, 0x7, seed + t, chk.record));
                encodings[t] = depth == 4 ? Encoding::palette4 : Encoding::palette8;
            }
            translucent[t] = t % 5 == 0;
            pictureLevels[t] = std::min(fullChainLength(s.width * 2, s.height * 2), 15u);
        }
        file.bytes = writeChk(chk);
    } else {
        std::vector<WiiTexture> textures;
        for (unsigned t = 0; t < sideCount; ++t) {
            const Side& s = sides[t];
            WiiTexture texture;
            texture.name = "t" + std::to_string(t);
            if (t % 5 == 4) {
                texture.colour = gxImage(GxFormat::rgba8, s.width, s.height, 1, seed + t, nullptr);
                pictureLevels[t] = 1;
                encodings[t] = Encoding::argb;
                translucent[t] = true;
            } else {
                const unsigned levels = fullChainLength(s.width, s.height);
                texture.colour = cmprImage(s.width, s.height, levels, seed + t, nullptr);
                // Translucent textures carry their alpha in an IA8 image.
                encodings[t] = Encoding::dxt1;
                if (t % 5 == 1) {
                    texture.alpha = gxImage(GxFormat::ia8, s.width, s.height, levels, seed + t + 50, nullptr);
                    translucent[t] = true;
                    encodings[t] = Encoding::opaqueDxt1;
                }
                pictureLevels[t] = fullChainLength(s.width * 2, s.height * 2);
            }
            textures.push_back(texture);
        }
        file.bytes = writeWii(textures);
    }

    BufferStream in(static_cast<unsigned>(file.bytes.size()), file.bytes.data());
    const std::vector<RsString> names = exportNames(
        readTextures(in, "bench", platform == stories ? InputFormat::stories : InputFormat::manhunt2), PictureFormat::png);
    for (unsigned t = 0; t < sideCount; ++t) {
        Replacement r;
        r.picture = pictureFor(t, sides[t], translucent[t], seed);
        r.levels = pictureLevels[t];
        r.encoding = encodings[t];
        file.pixels += chainPixels(r.picture, r.levels);
        const Bytes png = pngFile(r.picture.width, r.picture.height, Bytes(r.picture.pixels.begin(), r.picture.pixels.end()));
        ReplacementFile picture;
        picture.path = names[t];
        picture.bytes = BufferStream(static_cast<unsigned>(png.size()), png.data());
        file.pictures.push_back(std::move(picture));
        file.replaced.push_back(std::move(r));
    }
    return file;
}

const std::vector<GameFile>& gameFiles()
{
    // Three dictionaries a platform.
    static const std::vector<GameFile> files = [] {
        std::vector<GameFile> made;
        for (unsigned seed = 1; seed <= 3; ++seed)
            for (Platform platform : {pc, ps2, psp, wii, stories})
                made.push_back(makeFile(platform, seed * 1000));
        return made;
    }();
    return files;
}

std::vector<const GameFile*> filesOf(Platform platform)
{
    std::vector<const GameFile*> chosen;
    for (const GameFile& file : gameFiles())
        if (platform == every ? file.platform != stories : file.platform == platform)
            chosen.push_back(&file);
    return chosen;
}

uint64_t pixelsOf(const std::vector<const GameFile*>& files)
{
    uint64_t pixels = 0;
    for (const GameFile* file : files)
        pixels += file->pixels;
    return pixels;
}

uint64_t importFile(const GameFile& file)
{
    GameFileImport import(file.name.c_str(), file.bytes.data(), static_cast<unsigned>(file.bytes.size()),
                          file.pictures, ImportOptions());
    CountingOut out;
    import.write(out);
    return out.written;
}

// The levels each texture's encoding takes, filtered once.
struct Chains {
    std::vector<std::vector<RgbaImage>> levels;
    std::vector<Encoding> encodings;
};

const Chains& chainsOf(Platform platform)
{
    static Chains chains[platformCount];
    static bool made[platformCount] = {};
    if (!made[platform]) {
        for (const GameFile* file : filesOf(platform))
            for (const Replacement& r : file->replaced) {
                chains[platform].levels.push_back(
                    buildMipChain(r.picture, r.levels, r.encoding == Encoding::dxt1));
                if (r.encoding == Encoding::opaqueDxt1)
                    for (RgbaImage& level : chains[platform].levels.back())
                        for (size_t k = 3; k < level.pixels.size(); k += 4)
                            level.pixels[k] = 255;
                chains[platform].encodings.push_back(r.encoding);
            }
        made[platform] = true;
    }
    return chains[platform];
}

void encodeOnOneThread(const Chains& chains)
{
    for (size_t t = 0; t < chains.levels.size(); ++t) {
        const std::vector<RgbaImage>& levels = chains.levels[t];
        switch (chains.encodings[t]) {
        case Encoding::palette4:
        case Encoding::palette8:
            benchmark::DoNotOptimize(
                quantiseLevels(levels, chains.encodings[t] == Encoding::palette4 ? 16 : 256).palette.data());
            break;
        default: {
            const Encoding encoding = chains.encodings[t];
            const PixelFormat format = encoding == Encoding::dxt1 || encoding == Encoding::opaqueDxt1 ? PixelFormat::dxt1
                                       : encoding == Encoding::dxt5                                   ? PixelFormat::dxt5
                                                                                                      : PixelFormat::a8r8g8b8;
            for (const RgbaImage& level : levels)
                benchmark::DoNotOptimize(encodeLevel(level, format, 1).data());
        }
        }
    }
}

// The reference's rate in megapixels per second of processor time, measured
// once: on one thread that is the rate of one core, whatever else the
// machine runs.
double referenceRate(Platform platform)
{
    static double rates[platformCount] = {};
    if (rates[platform] == 0) {
        const Chains& chains = chainsOf(platform);
        const std::clock_t start = std::clock();
        encodeOnOneThread(chains);
        const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
        rates[platform] = double(pixelsOf(filesOf(platform))) / seconds;
    }
    return rates[platform];
}

// Seconds the process's threads have run and have waited, runnable, for a
// core (Linux's schedstat of each thread); zero elsewhere. What is neither
// is time a thread slept: on a machine busy with other work, threads that
// want to run wait for a core, and that is no fault of the pool's.
void threadTimes(double& running, double& waiting)
{
    running = waiting = 0;
#ifdef __linux__
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return;
    while (const dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.')
            continue;
        const std::string path = std::string("/proc/self/task/") + task->d_name + "/schedstat";
        if (FILE* file = std::fopen(path.c_str(), "r")) {
            unsigned long long run = 0, wait = 0;
            if (std::fscanf(file, "%llu %llu", &run, &wait) == 2) {
                running += run / 1e9;
                waiting += wait / 1e9;
            }
            std::fclose(file);
        }
    }
    closedir(tasks);
#endif
}

void setRate(benchmark::State& state, uint64_t pixels)
{
    state.counters["MP/s"] =
        benchmark::Counter(double(pixels) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
    state.counters["cores"] = platform::coreCount();
}

void BM_TreeEncodeOneThread(benchmark::State& state)
{
    const Platform platform = static_cast<Platform>(state.range(0));
    const Chains& chains = chainsOf(platform);
    for (auto _ : state)
        encodeOnOneThread(chains);
    setRate(state, pixelsOf(filesOf(platform)));
    state.SetLabel(platformNames[platform]);
}

void BM_TreeImportOneAtATime(benchmark::State& state)
{
    const Platform platform = static_cast<Platform>(state.range(0));
    const auto files = filesOf(platform);
    for (auto _ : state)
        for (const GameFile* file : files)
            benchmark::DoNotOptimize(importFile(*file));
    setRate(state, pixelsOf(files));
    state.SetLabel(platformNames[platform]);
}

void BM_TreeImport(benchmark::State& state)
{
    const Platform platform = static_cast<Platform>(state.range(0));
    const auto files = filesOf(platform);
    const double reference = referenceRate(platform);
    double seconds = 0;
    double running0, waiting0;
    threadTimes(running0, waiting0);
    const std::clock_t processorStart = std::clock();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        forEachOnThreads(files.size(), 0, [&](size_t i) { benchmark::DoNotOptimize(importFile(*files[i])); });
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The cores kept busy: the process's processor time over the wall time.
    // On a machine shared with other work it is the share the system gave,
    // and "work" (the reference's processor time over the import's, for the
    // same pixels) says what the import made of it: decoding, filtering and
    // waiting cost it that much over the encoding alone.
    const double processor = double(std::clock() - processorStart) / CLOCKS_PER_SEC;
    state.counters["busy"] = processor / seconds;
    state.counters["work"] = double(pixelsOf(files)) * double(state.iterations()) / reference / processor;
    // The share of the pool's thread time spent running or ready to run:
    // times "work", the share an idle machine would give.
    double running1, waiting1;
    threadTimes(running1, waiting1);
    if (running1 > 0) {
        const double threadSeconds = seconds * WorkThreads::shared().threadCount();
        state.counters["awake"] = (running1 - running0 + waiting1 - waiting0) / threadSeconds;
    }
    setRate(state, pixelsOf(files));
    const double rate = double(pixelsOf(files)) * double(state.iterations()) / seconds;
    state.counters["share"] = rate / (reference * platform::coreCount());
    state.SetLabel(platformNames[platform]);
}

void platforms(benchmark::internal::Benchmark* benchmark)
{
    for (int platform : {every, pc, ps2, psp, wii, stories})
        benchmark->Arg(platform);
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
}

} // namespace

BENCHMARK(BM_TreeEncodeOneThread)->Apply(platforms);
BENCHMARK(BM_TreeImportOneAtATime)->Apply(platforms);
BENCHMARK(BM_TreeImport)->Apply(platforms);
