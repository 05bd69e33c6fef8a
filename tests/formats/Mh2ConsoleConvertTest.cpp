// Console Manhunt 2 dictionaries through korvel-convert: the samples kept in
// samples/, each platform into a TXD read back, the ".TXD" names the consoles
// give their dictionaries, the platform named or guessed, and failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/BufferStream.h"
#include "formats/manhunt2/Tcdt.h"
#include "rw/TextureDictionary.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/support/Mh2ConsoleWriter.h"
#include "tests/support/ZlibReference.h"

using namespace korvel_test;

namespace {

// Ties a file in samples/ to the two writer functions it is checked against. make gives the stored
// file, envelope included, and plain gives the dictionary that must come out once the envelope is
// removed. envelope holds the first four bytes of the file, and its first letter also decides how
// the size after them is read.
struct Sample {
    const char* file;
    Bytes (*make)();
    Bytes (*plain)();
    const char* envelope;
};

// PreviewShowsDecodedPixels takes samples[0] as the PS2 file, so PS2 must stay first.
// FolderOfEveryPlatform spells out the file names and the count of three in its expectations, so a
// new entry has to be added there too.
const Sample samples[] = {
    {"manhunt2-ps2-sample.TXD", ps2Sample, ps2SamplePlain, "Z2HM"},
    {"manhunt2-psp-sample.TXD", pspSample, pspSamplePlain, "Z2HM"},
    {"manhunt2-wii-sample.TXD", wiiSample, wiiSamplePlain, "MH2Z"},
};

std::string samplePath(const Sample& sample) { return std::string(KORVEL_SOURCE_DIR) + "/samples/" + sample.file; }

RwTextureDictionarySection readTxdFile(const std::string& path)
{
    const Bytes bytes = readFile(path);
    BufferStream in(static_cast<unsigned>(bytes.size()), bytes.data());
    RwTextureDictionarySection dictionary;
    readTxd(in, dictionary);
    return dictionary;
}

// Joins the levels end to end in stored order, to match expected pixels kept as one run. The
// joined bytes don't show where one level ends, so callers compare the number of levels
// separately.
Bytes levelBytes(const RwTextureNativeSection& native)
{
    Bytes all;
    for (unsigned i = 0; i < native.levels.count; ++i)
        all.insert(all.end(), native.levels.data[i].bytes(), native.levels.data[i].bytes() + native.levels.data[i].count);
    return all;
}

// The TXD holds what the writer says a reader must make of the textures.
void expectConsoleTxd(const std::string& path, const std::vector<Mh2ConsoleTexture>& sources, Mh2Console console)
{
    const RwTextureDictionarySection txd = readTxdFile(path);
    // The loop indexes both lists with the same i, so unequal counts must stop here. ASSERT leaves
    // only this helper; the calling test runs on.
    ASSERT_EQ(txd.count, sources.size());
    for (unsigned i = 0; i < txd.count; ++i) {
        const Mh2ConsoleTexture& s = sources[i];
        const RwTextureNativeSection& native = txd.data[i];
        SCOPED_TRACE(s.name);
        EXPECT_STREQ(native.name.c_str(), s.name.c_str());
        EXPECT_EQ(native.width, s.width);
        EXPECT_EQ(native.height, s.height);
        EXPECT_EQ(native.dxtVersion, 0);
        EXPECT_EQ(native.hasAlpha, mh2ConsoleExpectedAlpha(s, console) ? 1 : 0);
        EXPECT_EQ(native.levels.count, mh2ConsoleExpectedLevelSizes(s, console).size());
        EXPECT_EQ(levelBytes(native), mh2ConsoleExpectedPixels(s, console));
    }
}

} // namespace

// Compares the uncompressed contents and not the stored bytes, so a zlib that packs the same data
// differently doesn't fail the test.
TEST(Mh2ConsoleConvert, SamplesAreWhatTheWritersMake)
{
    for (const Sample& sample : samples) {
        SCOPED_TRACE(sample.file);
        // KORVEL_UPDATE_SAMPLES=1 writes the samples again after a writer
        // change.
        if (std::getenv("KORVEL_UPDATE_SAMPLES"))
            writeFile(samplePath(sample), sample.make());
        const Bytes bytes = readFile(samplePath(sample));
        const Bytes plain = sample.plain();
        // The checks below read an 8-byte header, four letters and a size, and then need at least
        // one byte of compressed data.
        ASSERT_GT(bytes.size(), 8u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), sample.envelope);
        // The MH2Z size is stored most significant byte first: 00 01 02 03 reads as 0x00010203, or
        // 66051. The first byte is cast before its shift because a value of 0x80 or more, moved up
        // 24 bits as an int, would reach the sign bit.
        const uint32_t size = sample.envelope[0] == 'Z' ? getU32(bytes, 4)
                                                        : uint32_t(bytes[4]) << 24 | bytes[5] << 16 | bytes[6] << 8 | bytes[7];
        EXPECT_EQ(size, plain.size());
        EXPECT_EQ(zlibUncompress(Bytes(bytes.begin() + 8, bytes.end()), plain.size()), plain);
    }
}

TEST(Mh2ConsoleConvert, FolderOfEveryPlatform)
{
    // Works on copies, since the converter writes its output beside the input and would otherwise
    // fill the samples folder.
    TempDir dir;
    for (const Sample& sample : samples)
        writeFile(dir.file(sample.file), readFile(samplePath(sample)));
    // A real TXD and a text file named .TXD stay out of the batch.
    const Bytes realTxd = txdBytes({{"t", 4, 4, 0, false, {Bytes(64, 9)}}});
    writeFile(dir.file("real.txd"), realTxd);
    writeFile(dir.file("notes.TXD"), Bytes(40, 'x'));

    CliRun run = runCli({dir.path()});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    // One line for each sample: the two files that stay out of the batch aren't even reported.
    EXPECT_EQ(linesOf(run.out).size(), 3u) << run.out;
    for (const Sample& sample : samples)
        EXPECT_NE(run.out.find("converting file: " + dir.file(sample.file) + " [done]"), std::string::npos) << run.out;
    // The whole listing is compared, so a stray output for notes.TXD or real.txd fails here. Names
    // are in byte order, which puts the capital T of ".TXD" before the small p of ".pc.txd".
    EXPECT_EQ(listDirectory(dir.path()),
              std::vector<std::string>({"manhunt2-ps2-sample.TXD", "manhunt2-ps2-sample.pc.txd",
                                        "manhunt2-psp-sample.TXD", "manhunt2-psp-sample.pc.txd",
                                        "manhunt2-wii-sample.TXD", "manhunt2-wii-sample.pc.txd", "notes.TXD",
                                        "real.txd"}));
    EXPECT_EQ(readFile(dir.file("real.txd")), realTxd);
    for (const Sample& sample : samples)
        EXPECT_EQ(readFile(dir.file(sample.file)), readFile(samplePath(sample)));

    expectConsoleTxd(dir.file("manhunt2-ps2-sample.pc.txd"), ps2SampleTextures(), Mh2Console::ps2);
    expectConsoleTxd(dir.file("manhunt2-psp-sample.pc.txd"), pspSampleTextures(), Mh2Console::psp);

    // Wii: CMPR stays DXT1, CMPR with alpha and RGBA8 become 32-bit pixels;
    // every level as the reader makes it (its own tests pin the pixels).
    const RwTextureDictionarySection wii = readTxdFile(dir.file("manhunt2-wii-sample.pc.txd"));
    // Loads the dictionary without its envelope, while the converter read the compressed file;
    // equal bytes below show that the envelope and the TXD writing change nothing in the reader's
    // pixels.
    Tcdt tcdt;
    const Bytes plain = wiiSamplePlain();
    BufferStream in(static_cast<unsigned>(plain.size()), plain.data());
    tcdt.load(in);
    const std::vector<WiiTexture> sources = wiiSampleTextures();
    ASSERT_EQ(wii.count, sources.size());
    // One entry for each texture of wiiSampleTextures, in its order: 1 is DXT1, 0 is plain pixels.
    // A texture added there needs an entry here, as the loop indexes this array by texture.
    const uint8_t dxtVersions[] = {1, 0, 0};
    for (unsigned i = 0; i < wii.count; ++i) {
        SCOPED_TRACE(sources[i].name);
        EXPECT_STREQ(wii.data[i].name.c_str(), sources[i].name.c_str());
        EXPECT_EQ(wii.data[i].dxtVersion, dxtVersions[i]);
        EXPECT_EQ(wii.data[i].levels.count, sources[i].colour.levels.size());
        EXPECT_EQ(levelBytes(wii.data[i]), Bytes(tcdt.data[i].raster.bytes(),
                                                 tcdt.data[i].raster.bytes() + tcdt.data[i].raster.count));
    }
}

// On a file system that ignores case, a.TXD and a.txd are one file, so an output named a.txd would
// overwrite its input. The ".pc" goes in when a .txd input, in any case, is converted into its own
// folder; d.tex, or another output folder, can take the plain name.
TEST(Mh2ConsoleConvert, NoOutputReplacesItsInput)
{
    const Bytes ps2 = ps2Sample();
    struct Case {
        const char* input;
        bool intoOwnFolder; // -o naming the input's folder
        const char* output; // "" : beside the input; else under -o out
        const char* written;
    };
    const Case cases[] = {
        {"a.TXD", false, "", "a.pc.txd"},
        {"b.txd", false, "", "b.pc.txd"},
        {"c.TxD", false, "out", "out/c.txd"},
        {"d.tex", false, "", "d.txd"},
        {"e.txd", true, "", "e.pc.txd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // A new folder for each case, so that no output of an earlier case can pass for this
        // one's.
        TempDir dir;
        writeFile(dir.file(c.input), ps2);
        std::vector<std::string> arguments = {dir.file(c.input)};
        if (*c.output)
            arguments = {"-o", dir.file(c.output), dir.file(c.input)};
        // The "/." spells the input's folder differently, so the converter can't recognise it by
        // comparing path text alone.
        if (c.intoOwnFolder)
            arguments = {"-o", dir.path() + "/.", dir.file(c.input)};
        CliRun run = runCli(arguments);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_TRUE(fileExists(dir.file(c.written)));
        EXPECT_EQ(readFile(dir.file(c.input)), ps2);
    }
}

TEST(Mh2ConsoleConvert, PlatformNamedOrGuessed)
{
    // Only 32-bit textures: nothing tells PS2 from PSP.
    const std::vector<Mh2ConsoleTexture> textures = {mh2TrueColourTexture("rgba", 16, 16, Mh2Console::psp, 3)};
    TempDir dir;
    const std::string input = dir.file("guess.tex");
    writeFile(input, writeMh2Console(textures, Mh2Console::psp));

    CliRun guessed = runCli({input});
    EXPECT_EQ(guessed.status, 0);
    EXPECT_EQ(guessed.err, "korvel-convert: " + input + ": read as PS2: nothing in the file tells PS2 from PSP\n");
    std::vector<Mh2ConsoleTexture> asPs2 = textures;
    // The pixels were written for PSP but are expected here as a PS2 reader makes them, because
    // the guess decides how they are read.
    expectConsoleTxd(dir.file("guess.txd"), asPs2, Mh2Console::ps2);

    CliRun named = runCli({"--platform", "psp", input});
    EXPECT_EQ(named.status, 0);
    EXPECT_EQ(named.err, "");
    // This run writes to the same guess.txd, so the file now has to match the PSP reading.
    expectConsoleTxd(dir.file("guess.txd"), textures, Mh2Console::psp);

    CliRun wrong = runCli({"--platform", "wii", input});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.out.find("[failed]\nthis is not a Wii dictionary: it begins with TCDT, not TDCT\n"),
              std::string::npos)
        << wrong.out;
    // Status 2 is for an argument the program doesn't know, while status 1 above is for a file
    // that failed to convert.
    EXPECT_EQ(runCli({"--platform", "ps3", input}).status, 2);

    // preview reads as convert does, and says the same.
    CliRun previewGuessed = runCli({"preview", "-o", dir.file("guessed"), input});
    EXPECT_EQ(previewGuessed.status, 0);
    EXPECT_EQ(previewGuessed.err, guessed.err);
    CliRun previewNamed = runCli({"preview", "--platform", "psp", "-o", dir.file("named"), input});
    EXPECT_EQ(previewNamed.status, 0);
    EXPECT_EQ(previewNamed.err, "");
    EXPECT_TRUE(fileExists(dir.file("named/rgba.png")));
    EXPECT_EQ(runCli({"preview", "--platform", "wii", "-o", dir.file("wrong"), input}).status, 1);
}

TEST(Mh2ConsoleConvert, BrokenDictionaryFailsWithoutATxd)
{
    Mh2FrameLayout layout;
    Bytes broken = writeMh2Console(ps2SampleTextures(), Mh2Console::ps2, false, &layout);
    // Only the low byte of the little-endian depth is changed, which is enough because depths up
    // to 32 leave the others zero. It is done before wrapZ2hm, as the layout's offsets mean
    // nothing in compressed data.
    broken[layout.records[1] + mh2ConsoleRecord::depth] = 16;
    TempDir dir;
    writeFile(dir.file("broken.TXD"), wrapZ2hm(broken));
    CliRun run = runCli({dir.path()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("[failed]\ntexture grate has 16 bits per pixel, where Manhunt 2 consoles store 4, 8 or 32\n"),
              std::string::npos)
        << run.out;
    // Nothing may be left behind by the failed conversion, not even a partial TXD.
    EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>({"broken.TXD"}));
}

TEST(Mh2ConsoleConvert, PreviewShowsDecodedPixels)
{
    TempDir dir;
    const Sample& ps2 = samples[0];
    writeFile(dir.file(ps2.file), readFile(samplePath(ps2)));
    CliRun run = runCli({"preview", "-o", dir.file("png"), dir.file(ps2.file)});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    for (const Mh2ConsoleTexture& t : ps2SampleTextures()) {
        SCOPED_TRACE(t.name);
        const RgbaPixels png = readPng(dir.file("png/" + t.name + ".png"));
        const Bytes bgra = mh2ConsoleExpectedPixels(t, Mh2Console::ps2);
        // The PNG shows the first level only, while the expected bytes hold the levels one after
        // another, so the loop is bounded by the PNG's size.
        ASSERT_EQ(png.rgba.size(), size_t(t.width) * t.height * 4);
        // The PNG is in RGBA order and the expected pixels are in BGRA, so bytes 0 and 2 trade
        // places: expected 10, 20, 30, 255 must appear as 30, 20, 10, 255.
        for (size_t p = 0; p < png.rgba.size(); p += 4) {
            EXPECT_EQ(png.rgba[p], bgra[p + 2]);
            EXPECT_EQ(png.rgba[p + 1], bgra[p + 1]);
            EXPECT_EQ(png.rgba[p + 2], bgra[p]);
            EXPECT_EQ(png.rgba[p + 3], bgra[p + 3]);
        }
    }
}
