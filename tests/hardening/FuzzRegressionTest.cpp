// Inputs the fuzz targets found crashing, hanging or allocating far more than
// they could fill, each kept as the bytes that did it with a note on what went
// wrong. Every one must now fail cleanly, with a message naming the fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/BufferStream.h"
#include "rw/TextureDictionary.h"
#include "tests/support/D3dTxdWriter.h"

namespace {

enum class Reader { txd };

struct Regression {
    const char* name;
    Reader reader;
    std::vector<uint8_t> bytes;
    const char* message; // a part of the expected failure text
};

// Reads the bytes as the fuzz target of `reader` does; returns the failure
// text, or "converted" when the input went through.
std::string run(Reader reader, const std::vector<uint8_t>& bytes)
{
    try {
        BufferStream in(static_cast<unsigned>(bytes.size()), bytes.data());
        switch (reader) {
        case Reader::txd: {
            RwTextureDictionarySection dictionary;
            readTxd(in, dictionary);
            break;
        }
        }
    } catch (const RsString& failure) {
        return failure.c_str();
    }
    return "converted";
}

const Regression regressions[] = {
    // fuzz-txd: the size field of a texture's second level starts two bytes
    // before the end of its struct, so after reading it the position lay past
    // the struct's end, the room left wrapped around and the level's size
    // (read partly from the extension header behind it) was allocated
    // unchecked: 64 MiB for a 648-byte file.
    {"level size field past the struct",
     Reader::txd,
     {
         0x16, 0x00, 0x00, 0x00, 0xA2, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x18, // dictionary, 162 bytes
         0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x18, // struct, 4 bytes
         0x01, 0x00, 0x00, 0x00,                                                 // one texture
         0x15, 0x00, 0x00, 0x00, 0x7A, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x18, // texture native, 122 bytes
         0x01, 0x00, 0x00, 0x00, 0x62, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x18, // struct, 88 + 10 bytes
         0x09, 0x00, 0x00, 0x00, 0x06, 0x11, 0x00, 0x00,                         // Direct3D 9, filter
         'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                       // name and mask: 64 bytes
         0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
         0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
         0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
         0x00, 0x85, 0x00, 0x00, 0x15, 0x00, 0x00, 0x00, // raster format, A8R8G8B8
         0x04, 0x00, 0x04, 0x00, 0x20, 0x02, 0x04, 0x01, // 4 x 4, depth 32, 2 levels, texture, alpha
         0x04, 0x00, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, // level 0: 4 bytes
         0xFF, 0xFF,                                     // level 1: half a size field...
         0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x18, // ...ends in the extension
         0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x18, // dictionary extension
     },
     "has a level of 262143 bytes, more than its struct holds"},
};

TEST(FuzzRegression, EveryFoundInputFailsCleanly)
{
    for (const Regression& regression : regressions) {
        SCOPED_TRACE(regression.name);
        EXPECT_NE(run(regression.reader, regression.bytes).find(regression.message), std::string::npos)
            << run(regression.reader, regression.bytes);
    }
}

// fuzz-txd: a Direct3D 8 PAL8 native declaring 65535 x 65535 pixels with a
// level of 4 index bytes had its pixels (16 GiB) allocated before the level
// was found to hold too few indices for them.
TEST(FuzzRegression, PaletteLevelOfTooFewIndicesAllocatesNothing)
{
    korvel_test::D3dTxdPlan plan;
    plan.stamp = 0x1003FFFF;
    plan.natives.push_back(korvel_test::d3dNative(korvel_test::D3dKind::pal8, 8, "crate", 4, 1, 1, 1));
    korvel_test::D3dNativeSpec& native = plan.natives.back();
    native.width = native.height = 0xFFFF;
    native.stamp = native.structStamp = native.extensionStamp = plan.stamp;
    EXPECT_NE(run(Reader::txd, korvel_test::d3dTxdBytes(plan)).find("fewer than its"), std::string::npos)
        << run(Reader::txd, korvel_test::d3dTxdBytes(plan));
}

} // namespace
