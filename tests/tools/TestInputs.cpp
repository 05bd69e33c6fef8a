// korvel-test-inputs DIR: writes a folder tree of game files of every format
// and kind the test writers make (Bully in both byte orders with DXT, true
// colour and palette images; Manhunt 2 compressed, stored and plain; Stories
// with every raster kind), with file names beyond ASCII, for running a build
// of korvel-convert end to end against another.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/RsString.h"
#include "platform/Paths.h"
#include "tests/support/Files.h"
#include "tests/support/Mh2Writer.h"
#include "tests/support/NifWriter.h"
#include "tests/support/StoriesWriter.h"

using namespace korvel_test;

namespace {

void writeBully(const std::string& folder)
{
    writeFile(folder + "/sample.nft", sampleNft());
    for (const NamedNft& file : nftVariety())
        writeFile(folder + "/" + file.name + ".nft", file.bytes);
}

void writeManhunt2(const std::string& folder)
{
    writeFile(folder + "/sample.tex", mh2Sample());
    writeFile(folder + "/sample-plain.tex", mh2SamplePlain());
    std::vector<Mh2TextureSource> textures = {
        makeMh2Texture("square", 8, 8, Mh2Format::dxt1, 4, 1),
        makeMh2Texture("wide", 16, 4, Mh2Format::dxt5, 3, 2),
        makeMh2Texture("pixels", 4, 2, Mh2Format::bgra32, 1, 3),
    };
    Bytes plain = writeTcdt(textures, {2, 0, 1});
    writeFile(folder + "/small-plain.tex", plain);
    writeFile(folder + "/small.tex", compressZ2hm(plain));
    writeFile(folder + "/small-stored.tex", compressZ2hm(plain, 0));
}

void writeStories(const std::string& folder)
{
    writeFile(folder + "/sample.chk", writeChk(chkSample()));
    ChkFile small;
    small.textures.push_back(trueColourTexture("colour", 2, 1, false, 1));
    small.textures.push_back(trueColourTexture("swizzled", 3, 3, true, 2));
    small.textures.push_back(palettisedTexture("four", 4, 2, 4, 2, 0, 3));
    small.textures.push_back(palettisedTexture("eight", 4, 2, 8, 1, 1, 4));
    writeFile(folder + "/small.chk", writeChk(small));
    small.rasterRecordFlag = true;
    small.recordsBackwards = true;
    writeFile(folder + "/small-flagged-backwards.chk", writeChk(small));
}

void makeFolder(const std::string& path) { std::filesystem::create_directories(platform::nativePath(path)); }

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: korvel-test-inputs DIR\n");
        return 2;
    }
    try {
        const std::string root = argv[1];
        // Names beyond ASCII: accented Latin, Cyrillic, CJK.
        const std::string unicodeFolder = root + "/t\xC3\xA9xtures-\xD1\x82\xD0\xB5\xD1\x81\xD1\x82";
        for (const std::string& folder : {root + "/bully", root + "/manhunt2/maps", root + "/stories", unicodeFolder})
            makeFolder(folder);
        writeBully(root + "/bully");
        writeManhunt2(root + "/manhunt2/maps");
        writeStories(root + "/stories");
        writeFile(unicodeFolder + "/h\xC3\xBC" "d-\xE6\x96\x87\xE5\xAD\x97.nft", sampleNft());
        writeFile(unicodeFolder + "/\xC3\xA9t\xC3\xA9.tex", mh2Sample());
        writeFile(unicodeFolder + "/\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0.chk", writeChk(chkSample()));
        // Skipped by folder scans, and a file of no format the tool knows.
        writeFile(root + "/bully/.hidden.nft", sampleNft());
        writeFile(root + "/stories/notes.chk", Bytes{'n', 'o', 't', 'e', 's'});
    } catch (const RsString& failure) {
        std::fprintf(stderr, "korvel-test-inputs: %s\n", failure.c_str());
        return 1;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "korvel-test-inputs: %s\n", failure.what());
        return 1;
    }
    return 0;
}
