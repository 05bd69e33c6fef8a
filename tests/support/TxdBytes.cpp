// TXD bytes for tests, through the product's writer.
#include "tests/support/TxdBytes.h"

#include <cstring>

#include "core/BufferStream.h"
#include "rw/TextureDictionary.h"

namespace korvel_test {

namespace {

class TestDictionary : public RsTextureDictionary<StoriesTexture> {};

} // namespace

// Copies each texture into a dictionary entry and lets writeTxd serialise them all. Nothing here
// checks that the level sizes suit the sides and the format, so the caller must supply matching
// ones.
Bytes txdBytes(const std::vector<TxdTexture>& textures)
{
    TestDictionary dictionary;
    dictionary.allocate(static_cast<unsigned>(textures.size()), nullptr);
    for (size_t i = 0; i < textures.size(); ++i) {
        const TxdTexture& source = textures[i];
        StoriesTexture& texture = dictionary.data[i];
        texture.name = source.name.c_str();
        texture.width = source.width;
        texture.height = source.height;
        texture.dxtVersion = source.dxtVersion;
        texture.hasAlpha = source.hasAlpha;
        texture.mipSizes.resize(static_cast<unsigned>(source.levels.size()));
        // The levels lie back to back in one raster, so mipSizes alone tells where each begins:
        // sizes 64 and 16 put level 1 at byte 64.
        Bytes all;
        for (size_t level = 0; level < source.levels.size(); ++level) {
            texture.mipSizes.data[level] = static_cast<unsigned>(source.levels[level].size());
            all.insert(all.end(), source.levels[level].begin(), source.levels[level].end());
        }
        texture.raster.resize(static_cast<unsigned>(all.size()));
        if (!all.empty())
            std::memcpy(texture.raster.bytes(), all.data(), all.size());
    }
    BufferStream out(1 << 24);
    dictionary.writeTxd(out);
    // Copies just the bytes up to the write position, so the result does not depend on the stream.
    return Bytes(out.bytes(), out.bytes() + out.tell());
}

} // namespace korvel_test
