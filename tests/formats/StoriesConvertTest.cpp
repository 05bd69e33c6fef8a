// Stories files through korvel-convert into TXD files and back, and the
// sample kept in samples/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "rw/TextureDictionary.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/support/StoriesWriter.h"

using namespace korvel_test;

namespace {

// Both samples lie in the source tree, so a run with KORVEL_UPDATE_SAMPLES set rewrites the
// checkout itself, not a build copy.
const std::string samplePath = std::string(KORVEL_SOURCE_DIR) + "/samples/stories-sample.chk";
const std::string pspSamplePath = std::string(KORVEL_SOURCE_DIR) + "/samples/stories-psp-sample.chk";

// Fills a dictionary the caller owns; the file's bytes stay alive in a local until readTxd has
// returned.
void readBack(const std::string& path, RwTextureDictionarySection& dictionary)
{
    Bytes bytes = readFile(path);
    BufferStream in(static_cast<unsigned>(bytes.size()), bytes.data());
    readTxd(in, dictionary);
}

// The textures of a TXD file against what the reader must make of `file`.
void expectTxdOf(const std::string& path, const ChkFile& file)
{
    RwTextureDictionarySection txd;
    readBack(path, txd);
    // A failed ASSERT leaves only this helper, so the caller goes on with its next file. It has to
    // come before the loop, which indexes file.textures by the dictionary's count.
    ASSERT_EQ(txd.count, file.textures.size());
    for (unsigned i = 0; i < txd.count; ++i) {
        const ChkTexture& source = file.textures[i];
        RwTextureNativeSection& native = txd.data[i];
        SCOPED_TRACE(source.name);
        EXPECT_STREQ(native.name.c_str(), source.name.c_str());
        EXPECT_EQ(native.width, source.width());
        EXPECT_EQ(native.height, source.height());
        EXPECT_EQ(native.dxtVersion, 0);
        EXPECT_EQ(native.hasAlpha, 1); // the patterns use translucent alpha
        // Level sizes are compared apart from the joined pixels: the same bytes cut at the wrong
        // level boundaries would pass the pixel check alone.
        std::vector<uint32_t> sizes;
        Bytes pixels;
        for (const TexRasterStream& level : native.levels) {
            sizes.push_back(level.count);
            pixels.insert(pixels.end(), level.bytes(), level.bytes() + level.count);
        }
        EXPECT_EQ(sizes, chkExpectedLevelSizes(source, file.record));
        EXPECT_EQ(pixels, chkExpectedPixels(source, file.record));
    }
}

} // namespace

TEST(StoriesConvert, SamplesAreWhatTheWriterMakes)
{
    // KORVEL_UPDATE_SAMPLES=1 writes the samples again after a writer change.
    if (std::getenv("KORVEL_UPDATE_SAMPLES")) {
        writeFile(samplePath, writeChk(chkSample()));
        writeFile(pspSamplePath, writeChk(chkPspSample()));
    }
    EXPECT_EQ(readFile(samplePath), writeChk(chkSample()));
    EXPECT_EQ(readFile(pspSamplePath), writeChk(chkPspSample()));
}

TEST(StoriesConvert, EveryLayoutThroughKorvelConvert)
{
    // The first two numbers are the sides as powers of two, so 6 and 5 give 64 x 32. Each file
    // gets an 8-bit, a 4-bit and a 32-bit texture, with seeds that differ by one.
    auto layoutFile = [](ChkRecord record, bool table, unsigned seed) {
        ChkFile file;
        file.record = record;
        file.relocationTable = table;
        bool psp = record == ChkRecord::psp;
        file.textures.push_back(palettisedTexture("eight", 6, 5, 8, 3, psp ? 0 : 0x6, seed, record));
        file.textures.push_back(palettisedTexture("four", 5, 5, 4, 2, psp ? 0 : 0x3, seed + 1, record));
        file.textures.push_back(trueColourTexture("colour", 5, 4, !psp, seed + 2, false, 3, record));
        return file;
    };
    ChkFile mirrored = layoutFile(ChkRecord::ps2Long, false, 7);
    for (ChkTexture& t : mirrored.textures)
        t.mirroredWord = true;
    // The file has no relocation table either, and its pixels are still expected as PSP ones,
    // because expectTxdOf goes by file.record and not by the sub-type.
    ChkFile misleading = layoutFile(ChkRecord::psp, false, 9);
    misleading.subType = 0x86; // the PS2 value on a PSP file
    // Each name becomes the stem of both the .chk and the .txd, so names must be unique. The pairs
    // hold copies, so changes to mirrored and misleading must come before this.
    const std::pair<std::string, ChkFile> files[] = {
        {"ps2-short", layoutFile(ChkRecord::ps2Short, true, 1)},
        {"ps2-short-plain", layoutFile(ChkRecord::ps2Short, false, 2)},
        {"ps2-long", layoutFile(ChkRecord::ps2Long, true, 3)},
        {"ps2-long-mirrored", mirrored},
        {"psp", layoutFile(ChkRecord::psp, true, 5)},
        {"psp-misleading", misleading},
        {"psp-sample", chkPspSample()},
    };
    TempDir dir;
    std::vector<std::string> arguments{"--format", "chk", "-q"};
    for (const auto& [name, file] : files) {
        writeFile(dir.file(name + ".chk"), writeChk(file));
        arguments.push_back(name + ".chk");
    }
    // One run converts all the files, so a status of 0 covers every layout at once.
    CliRun run = runCli(arguments, dir.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    for (const auto& [name, file] : files) {
        SCOPED_TRACE(name);
        expectTxdOf(dir.file(name + ".txd"), file);
    }
    // Reads the psp-sample.txd which the run above wrote.
    EXPECT_EQ(linesOf(runCli({"info", "psp-sample.txd"}, dir.path()).out),
              (std::vector<std::string>{"psp-sample.txd (Direct3D 9, RenderWare 3.6.0.3): 3 textures", "  road    64x16      A8R8G8B8   3 levels  alpha",
                                        "  poster  32x32      A8R8G8B8   2 levels  alpha",
                                        "  sky     8x8        A8R8G8B8   1 level   alpha"}));

    // A PSP file previews as it converts.
    CliRun preview = runCli({"preview", "-q", "-o", "png", "psp-sample.chk"}, dir.path());
    EXPECT_EQ(preview.status, 0) << preview.out << preview.err;
    const ChkTexture road = chkPspSample().textures[0];
    // Holds the pixels of all three levels, the largest first, while the PNG is only 64 x 16: the
    // loop stops after its 4096 bytes.
    Bytes bgra = chkExpectedPixels(road, ChkRecord::psp);
    RgbaPixels png = readPng(dir.file("png/road.png"));
    ASSERT_EQ(png.rgba.size(), road.width() * road.height() * 4u);
    for (size_t i = 0; i < png.rgba.size(); i += 4) {
        // The PNG is RGBA and the expected pixels are BGRA, so red and blue trade places and alpha
        // stays fourth. The number printed on failure is a byte offset, not a pixel.
        ASSERT_EQ(png.rgba[i], bgra[i + 2]) << i;
        ASSERT_EQ(png.rgba[i + 2], bgra[i]) << i;
        ASSERT_EQ(png.rgba[i + 3], bgra[i + 3]) << i;
    }
}

TEST(StoriesConvert, ConvertsTheSampleAndReportsBrokenFiles)
{
    TempDir dir;
    std::string input = dir.file("stories-sample.chk");
    // The sample is copied because the TXD is written beside its input, which would otherwise be
    // the samples folder.
    writeFile(input, readFile(samplePath));
    Bytes broken = readFile(samplePath);
    // The rest of the file stays intact, so this byte alone makes the reader refuse it.
    broken[32] = 7;
    writeFile(dir.file("broken.chk"), broken);

    // There is no -q here, since the per-file report lines are what is checked. One failed file
    // makes the status 1 although the other converts.
    CliRun run = runCli({"--format", "chk", input, dir.file("broken.chk")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("converting file: " + input + " [done]\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(dir.file("broken.chk") + " [failed]\nnot a valide Stories texture dictionary\n"),
              std::string::npos)
        << run.out;
    // A failed conversion must leave no output behind.
    EXPECT_FALSE(fileExists(dir.file("broken.txd")));

    expectTxdOf(dir.file("stories-sample.txd"), chkSample());
}
