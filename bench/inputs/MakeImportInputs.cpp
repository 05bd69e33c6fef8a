// Writes the inputs of bench/busy_machine.sh: a Manhunt 2 PSP dictionary of
// 8- and 4-bit textures and a PC one of DXT1 and DXT5 textures with full
// chains, each with a folder of PNG pictures of twice every texture's sides
// (named as export names them), as an upscaling texture pack brings them.
// The content comes from the test writers.
//
//   korvel-import-inputs DIR
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/BufferStream.h"
#include "formats/Export.h"
#include "formats/Formats.h"
#include "tests/support/Files.h"
#include "tests/support/Mh2ConsoleWriter.h"
#include "tests/support/Mh2Writer.h"
#include "tests/support/PictureWriter.h"
#include "tests/support/TestPictures.h"

using namespace korvel_test;
namespace fs = std::filesystem;

namespace {

struct Side {
    unsigned width, height;
};
// As a dictionary of the games runs: a few large textures, many small.
const Side sides[] = {{256, 256}, {256, 256}, {256, 128}, {128, 128}, {128, 128}, {128, 128}, {128, 128},
                      {128, 64},  {128, 64},  {64, 64},   {64, 64},   {64, 64},   {64, 64},   {64, 32},
                      {32, 32},   {32, 32}};

void writePictures(const fs::path& folder, const Bytes& game, const std::vector<bool>& translucent)
{
    fs::create_directories(folder);
    BufferStream in(static_cast<unsigned>(game.size()), game.data());
    const TextureSet set = readTextures(in, "inputs", InputFormat::manhunt2);
    const std::vector<RsString> names = exportNames(set, PictureFormat::png);
    static const PictureKind opaque[] = {PictureKind::photo, PictureKind::flatArt, PictureKind::gradient};
    for (unsigned t = 0; t < set.count(); ++t) {
        const unsigned width = set[t].width * 2u, height = set[t].height * 2u;
        const RgbaImage picture = makePicture(translucent[t] ? PictureKind::smoke : opaque[t % 3], width, height, t + 7);
        writeFile((folder / names[t].c_str()).string(),
                  pngFile(width, height, Bytes(picture.pixels.begin(), picture.pixels.end())));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: korvel-import-inputs DIR\n");
        return 2;
    }
    const fs::path root = argv[1];
    fs::create_directories(root);
    // Each size three times: 48 textures a dictionary.
    const unsigned sizes = sizeof sides / sizeof sides[0], count = sizes * 3;

    std::vector<Mh2ConsoleTexture> psp;
    std::vector<Mh2TextureSource> pc;
    std::vector<bool> pspTranslucent, pcTranslucent;
    for (unsigned t = 0; t < count; ++t) {
        const Side& s = sides[t % sizes];
        psp.push_back(mh2PaletteTexture("t" + std::to_string(t), s.width, s.height, t % 3 == 2 ? 4 : 8, 1, 0,
                                        Mh2Console::psp, t + 1));
        pspTranslucent.push_back(t % 5 == 0);
        const bool dxt5 = t % 4 == 1;
        pc.push_back(makeMh2Texture("t" + std::to_string(t), s.width, s.height, dxt5 ? Mh2Format::dxt5 : Mh2Format::dxt1,
                                    fullMipCount(s.width, s.height), t + 1));
        pcTranslucent.push_back(dxt5);
    }
    const Bytes pspFile = writeMh2Console(psp, Mh2Console::psp);
    const Bytes pcFile = writePcTcdt(pc);
    writeFile((root / "psp.tex").string(), pspFile);
    writeFile((root / "pc.tex").string(), pcFile);
    writePictures(root / "psp", pspFile, pspTranslucent);
    writePictures(root / "pc", pcFile, pcTranslucent);
    return 0;
}
