// The TXD files Korvel writes, read by an independent reader (rw-parser, from
// npm): it must see the textures Korvel's own reader and decoder see, with
// the same names, sizes, levels, alpha and pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "formats/Import.h"
#include "rw/TextureDictionary.h"
#include "texture/Decode.h"
#include "tests/support/Files.h"
#include "tests/support/Mh2Writer.h"
#include "tests/support/RwParser.h"
#include "tests/support/TxdBytes.h"

using namespace korvel_test;

TEST(RwParserReference, ReadsConvertedTexturesAsKorvelDoes)
{
    if (!rwParserAvailable())
        GTEST_SKIP() << "node or rw-parser is not installed (tools/setup.sh installs both)";
    // A dictionary of each kind the conversion writes: DXT1, DXT3, DXT5 and
    // 32-bit pixels with and without alpha, single levels and chains.
    const struct {
        const char* name;
        Mh2Format format;
        uint8_t dxtVersion;
        bool hasAlpha;
        unsigned levels;
    } cases[] = {
        {"dxt1", Mh2Format::dxt1, 1, false, 7}, {"dxt3", Mh2Format::dxt3, 3, true, 1},
        {"dxt5", Mh2Format::dxt5, 5, true, 3},  {"argb", Mh2Format::bgra32, 0, true, 5},
        {"xrgb", Mh2Format::bgra32, 0, false, 1},
    };
    std::vector<TxdTexture> textures;
    for (const auto& c : cases)
        textures.push_back({c.name, 64, 32, c.dxtVersion, c.hasAlpha,
                            makeMh2Texture(c.name, 64, 32, c.format, c.levels, 7).levels});
    TempDir dir;
    const std::string path = dir.file("reference.txd");
    writeFile(path, txdBytes(textures));

    const RwParserResult reference = readWithRwParser(path);
    ASSERT_TRUE(reference.ok) << reference.message;
    const auto dictionary = readTxdFile(path.c_str());
    ASSERT_EQ(reference.textures.size(), dictionary->count);
    for (unsigned i = 0; i < dictionary->count; ++i) {
        const RwTextureNativeSection& native = dictionary->data[i];
        const RwParserTexture& theirs = reference.textures[i];
        SCOPED_TRACE(native.name.c_str());
        EXPECT_EQ(theirs.name, native.name.c_str());
        EXPECT_EQ(theirs.platform, 9u);
        EXPECT_EQ(theirs.width, native.width);
        EXPECT_EQ(theirs.height, native.height);
        EXPECT_EQ(theirs.levelCount, native.levels.levelCount());
        const uint8_t* level0 = nullptr;
        unsigned size = 0;
        native.levels.forEachLevel([&](const uint8_t* bytes, unsigned n) {
            if (level0 == nullptr) {
                level0 = bytes;
                size = n;
            }
        });
        const RgbaImage ours = decodeLevel(native, 0, level0, size);
        ASSERT_EQ(theirs.level0.size(), ours.pixels.size());
        // Decoders round the interpolated DXT colours and alphas each their
        // own way: one step either side is the same pixel.
        int worst = 0;
        for (size_t k = 0; k < ours.pixels.size(); ++k)
            worst = std::max(worst, std::abs(int(theirs.level0[k]) - int(ours.pixels[k])));
        EXPECT_LE(worst, 1);
    }
}
