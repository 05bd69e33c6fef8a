// Textures written back into their TXD file.
#include "rw/TxdRewrite.h"

#include <algorithm>
#include <cstring>

#include "rw/TxdTarget.h"
#include "texture/Decode.h"
#include "texture/Encode.h"

namespace {

// Decodes each level to 32-bit pictures, level 0 first. The counter passes decodeLevel the number
// of the level, which forEachLevel leaves out. A level its format can't decode throws RsString,
// which sameImage catches and repack lets through.
std::vector<RgbaImage> decodedLevels(const RwTextureNativeSection& native)
{
    std::vector<RgbaImage> levels;
    unsigned level = 0;
    native.levels.forEachLevel([&](const uint8_t* bytes, unsigned size) {
        levels.push_back(decodeLevel(native, level++, bytes, size));
    });
    return levels;
}

// Whether two natives show the same pixels, level by level: an exported
// picture or DDS file of a palettised or 16-bit texture comes back as
// 32-bit pixels, which are the texture as it stands.
bool sameImage(const RwTextureNativeSection& a, const RwTextureNativeSection& b)
{
    // The cheap tests come first and spare the decoding. Equal level counts also keep right[i] in
    // range in the loop below, which runs over left alone.
    if (a.width != b.width || a.height != b.height || a.levels.levelCount() != b.levels.levelCount() ||
        !pixelFormatOf(a) || !pixelFormatOf(b))
        return false;
    try {
        const std::vector<RgbaImage> left = decodedLevels(a), right = decodedLevels(b);
        for (size_t i = 0; i < left.size(); ++i)
            if (left[i].pixels != right[i].pixels)
                return false;
    } catch (const RsString&) {
        return false; // a level its format can't decode shows something else
    }
    return true;
}

// The levels of `native` packed into `format`.
void repack(RwTextureNativeSection& native, PixelFormat format)
{
    // Every level is decoded before anything is changed: the resize below drops the slices the
    // bytes may still lie in, and the decoding needs the format the native has until the last
    // line.
    std::vector<RgbaImage> pictures = decodedLevels(native);
    native.levels.resize(static_cast<unsigned>(pictures.size()));
    for (unsigned i = 0; i < pictures.size(); ++i) {
        const std::vector<uint8_t> packed = encodeLevel(pictures[i], format, 1);
        TexRasterStream& level = native.levels.data[i];
        level.resize(static_cast<unsigned>(packed.size()));
        // memcpy must not be given a null pointer even for no bytes, and an empty vector may hand
        // one out.
        if (!packed.empty())
            std::memcpy(level.bytes(), packed.data(), packed.size());
    }
    setPixelFormat(native, format);
}

// `replacement` in the layout of the native it replaces.
RwTextureNativeSection inPlaceOf(const RwTextureNativeSection& old, const RwTextureNativeSection& replacement,
                                 const TxdRewriteChoice& choice)
{
    RwTextureNativeSection made = replacement;
    // The copy brings along a size measured, if at all, for the replacement's own layout. -1
    // discards it before rewriteTxd asks for the section's size.
    made.cachedSize = -1;
    // The dictionary's own sampling flags stay with the texture.
    made.filterFlags = old.filterFlags;
    const std::optional<PixelFormat> oldFormat = pixelFormatOf(old);
    // Brings the old platform, stamps, extension, mask and stored header fields in one go. The
    // palette fields are set anew at the end, since the replacement may need another depth.
    made.layout = old.layout;
    PixelFormat format = made.pixelFormat();
    const bool thirtyTwoBit = format == PixelFormat::a8r8g8b8 || format == PixelFormat::x8r8g8b8;
    // 32-bit pixels for a palettised texture are palettised again, and for
    // a 16-bit or luminance one packed again, unless --format chose them.
    unsigned palette = choice.paletteDepth ? choice.paletteDepth : choice.formatChosen ? 0 : old.layout.paletteDepth;
    // The quantiser takes 32-bit pixels, and writeD3dNative throws for DXT levels with a palette
    // depth. A DXT1 picture put in place of a PAL8 texture therefore goes in as DXT1.
    if (!thirtyTwoBit)
        palette = 0;
    // For example, an A8R8G8B8 picture replacing an A4R4G4B4 texture is packed to A4R4G4B4, while
    // one replacing a DXT1 texture stays 32-bit.
    if (thirtyTwoBit && !palette && !choice.formatChosen && oldFormat && isPacked(*oldFormat)) {
        repack(made, *oldFormat);
        // The local format has to follow what repack set, because the A8L8 test below reads it.
        format = *oldFormat;
    }
    if (format == PixelFormat::a8l8 && made.layout.platform == rwPlatformD3d8)
        throw RsString("the texture %s is A8L8, which a Direct3D 8 native can't hold", 128, made.name.c_str());
    if (palette) {
        // As the reader gives palettised pixels: A8R8G8B8 where any is
        // translucent, X8R8G8B8 otherwise.
        bool translucent = false;
        // The fourth byte of each pixel is its alpha, so p runs 3, 7, 11 and on. The test for
        // A8R8G8B8 keeps the unused fourth byte of X8R8G8B8 pixels from counting as alpha.
        made.levels.forEachLevel([&](const uint8_t* bytes, unsigned size) {
            for (unsigned p = 3; p < size && !translucent && format == PixelFormat::a8r8g8b8; p += 4)
                translucent = bytes[p] != 0xFF;
        });
        // The format set here later decides in fieldsOf whether the palette may be written as C888
        // or needs the alpha of C8888.
        setPixelFormat(made, translucent ? PixelFormat::a8r8g8b8 : PixelFormat::x8r8g8b8);
    }
    made.layout.paletteDepth = static_cast<uint8_t>(palette);
    // A PAL4 palette takes up 32 entries in the file, though the writer quantises to 16 colours.
    made.layout.paletteEntries = static_cast<uint16_t>(palette == 8 ? 256 : palette == 4 ? 32 : 0);
    return made;
}

} // namespace

// Works on a copy whose layout is replaced by a fresh one, so that nothing of the file the texture
// came from is carried over except its palette depth.
RwTextureNativeSection nativeForTxd(const RwTextureNativeSection& texture, const RwTextureDictionarySection& dictionary)
{
    // The name has 32 bytes of the header, one of them for the closing zero. A longer one would
    // run into the mask's place.
    if (texture.name.length() > 31)
        throw RsString("the texture name %s is longer than the 31 characters a TXD holds", 128, texture.name.c_str());
    uint32_t platform = dictionary.deviceId == 1 ? rwPlatformD3d8 : rwPlatformD3d9;
    // The first native of a writable platform settles it. The device id counts just when there is
    // none.
    for (const RwTextureNativeSection& native : dictionary)
        if (!native.layout.readOnly()) {
            platform = native.layout.platform;
            break;
        }
    RwTextureNativeSection made = texture;
    made.cachedSize = -1;
    const uint8_t paletteDepth = texture.layout.paletteDepth;
    // A default layout is not marked as stored, so the writer derives the raster format, depth and
    // the other header fields from the pixel format.
    made.layout = RwNativeLayout();
    made.layout.platform = platform;
    made.layout.stamp = made.layout.structStamp = made.layout.extensionStamp = dictionary.stamp;
    made.layout.paletteDepth = paletteDepth;
    made.layout.paletteEntries = static_cast<uint16_t>(paletteDepth == 8 ? 256 : paletteDepth == 4 ? 32 : 0);
    made.filterFlags = txdTargetFilterFlags(made.levels.levelCount());
    if (made.pixelFormat() == PixelFormat::a8l8 && platform == rwPlatformD3d8)
        throw RsString("the texture %s is A8L8, which a Direct3D 8 native can't hold", 128, made.name.c_str());
    return made;
}

void requireWritableTxd(const RwTextureDictionarySection& dictionary, const RsString& path)
{
    for (const RwTextureNativeSection& native : dictionary)
        if (native.layout.readOnly()) {
            // rwPlatformName gives nullptr for an unknown id, which must not reach %s.
            const char* platform = rwPlatformName(native.layout.platform);
            throw RsString("%s holds %s texture natives, which Korvel reads but does not write: nothing was written",
                           256, path.c_str(), platform ? platform : "foreign");
        }
}

void unpackForImport(RwTextureDictionarySection& dictionary)
{
    // Natives are changed in place. DXT and 32-bit ones, and those whose format has no name, are
    // left as read.
    for (RwTextureNativeSection& native : dictionary) {
        const std::optional<PixelFormat> format = pixelFormatOf(native);
        if (format && isPacked(*format))
            repack(native, hasAlphaOf(*format) ? PixelFormat::a8r8g8b8 : PixelFormat::x8r8g8b8);
    }
}

// Works in two passes. The first walks the chunks of the original and lists the pieces of the
// output with their sizes; the second writes them. The dictionary's header comes first and holds
// the size of all its children, so the sizes must be known before anything is written.
void rewriteTxd(BufferStream& result, const BufferStream& original, const RwTextureDictionarySection& dictionary,
                const std::vector<const RwTextureNativeSection*>& replacements, const TxdRewriteChoice& choice,
                const TxdEdit& edit)
{
    // Comes before result is touched, so a refused dictionary leaves it as it was.
    requireWritableTxd(dictionary, "the TXD file");
    // The reader has checked the chunk tree: every child lies inside the
    // dictionary, and the dictionary inside the file (a dictionary size that
    // counts its own header ends with the file).
    const uint8_t* in = original.bytes();
    // A chunk header is 12 bytes: type, size, stamp. With a size of 1000 in a file of 1100 bytes,
    // end is 1012 and the last 88 bytes are copied after the dictionary. The sum is made in 64
    // bits so that a huge size can't wrap.
    const uint64_t end = std::min<uint64_t>(12 + uint64_t(loadLE32(in + 4)), original.count);
    std::vector<RwTextureNativeSection> natives;
    natives.reserve(replacements.size());
    natives.reserve(replacements.size() + edit.added.size());
    // A run of output: natives[native] when native is 0 or more, otherwise size bytes of the
    // original from start.
    struct Piece {
        uint64_t start, size;
        int native;
        bool countStruct; // the dictionary's struct, whose count is written anew
    };
    std::vector<Piece> pieces;
    uint64_t childrenSize = 0;
    // index counts every native chunk of the original, removed ones too, and so matches
    // dictionary.data, replacements and edit.removed. kept counts those that stay.
    unsigned index = 0, kept = 0;
    size_t afterNatives = 0; // the piece the added natives go before
    for (uint64_t at = 12; at < end;) {
        // Fewer than 12 bytes left can't be a chunk header: they become one piece of type 0 and
        // are copied as they are.
        uint64_t size = end - at;
        uint32_t type = 0;
        if (end - at >= 12) {
            type = loadLE32(in + at);
            size = std::min<uint64_t>(12 + uint64_t(loadLE32(in + at + 4)), end - at);
        }
        int native = -1;
        // 16 bytes are the header, the 16-bit count and the 16-bit device id, the least that
        // rewriting the count below relies on.
        const bool countStruct = at == 12 && type == rwStructChunk && size >= 16;
        if (type == rwTextureNativeChunk && end - at >= 12) {
            const bool removed = index < edit.removed.size() && edit.removed[index];
            if (!removed && index < replacements.size() && index < dictionary.count && replacements[index] &&
                !sameImage(dictionary.data[index], *replacements[index])) {
                natives.push_back(inPlaceOf(dictionary.data[index], *replacements[index], choice));
                native = static_cast<int>(natives.size() - 1);
            }
            ++index;
            if (removed) {
                // A removed native still marks the place. With a struct, two natives and an
                // extension, removing both leaves this at 1, so added natives go between the
                // struct and the extension.
                afterNatives = pieces.size();
                at += size;
                continue;
            }
            ++kept;
        }
        // Both sizes take in the chunk's own 12-byte header, as the dictionary's size needs.
        const uint64_t written = native >= 0 ? natives[native].sectionSize() : size;
        pieces.push_back({at, size, native, countStruct});
        if (countStruct || type == rwTextureNativeChunk)
            afterNatives = pieces.size();
        childrenSize += written;
        at += size;
    }
    // The struct's count is touched just when natives are added or removed. Plain replacements
    // work without a countStruct piece.
    if (!edit.added.empty() || kept != index) {
        if (pieces.empty() || !pieces.front().countStruct)
            throw RsString("the TXD file's dictionary opens with no struct: its count can't be written");
        if (kept + edit.added.size() > 0xFFFF)
            throw RsString("the TXD file would hold %u textures: a dictionary holds at most 65535", 96,
                           unsigned(kept + edit.added.size()));
    }
    for (const RwTextureNativeSection* added : edit.added) {
        // Goes by the dictionary as it was read, so natives being removed still decide the
        // platform of the added ones.
        natives.push_back(nativeForTxd(*added, dictionary));
        pieces.insert(pieces.begin() + static_cast<long>(afterNatives),
                      Piece{0, 0, static_cast<int>(natives.size() - 1), false});
        // Moves past the piece just inserted, which keeps the added natives in their order.
        ++afterNatives;
        childrenSize += natives.back().sectionSize();
    }
    const bool recount = !edit.added.empty() || kept != index;
    const uint64_t total = 12 + childrenSize + (original.count - end);
    if (total > 0x7FFFFFFFu)
        throw RsString("the TXD file would take %u MiB: it must stay below 2 GiB", 96, unsigned(total >> 20));
    result.resize(static_cast<unsigned>(total));
    result.moveTo(0);
    result.writeUInt32(loadLE32(in));
    // Counts the children alone, even where the original's size counted the dictionary's own
    // header.
    result.writeUInt32(static_cast<uint32_t>(childrenSize));
    result.writeUInt32(loadLE32(in + 8));
    for (const Piece& piece : pieces) {
        if (piece.native >= 0) {
            natives[piece.native].writeSection(result);
        } else if (piece.countStruct && recount) {
            // The 16-bit count, then the device id and the rest as stored.
            result.write(in + piece.start, 12);
            uint8_t count[2];
            storeLE16(count, static_cast<uint16_t>(kept + edit.added.size()));
            result.write(count, 2);
            result.write(in + piece.start + 14, static_cast<unsigned>(piece.size - 14));
        } else {
            result.write(in + piece.start, static_cast<unsigned>(piece.size));
        }
    }
    if (original.count > end)
        result.write(in + end, static_cast<unsigned>(original.count - end));
}
