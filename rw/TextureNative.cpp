// The texture native chunk: written as a Direct3D 9 native, or in the layout
// it was read with; read by the reader of its platform.
#include "rw/TextureNative.h"

#include <algorithm>

#include "rw/native/D3dNative.h"
#include "rw/native/Ps2Native.h"
#include "rw/native/XboxNative.h"

namespace {

constexpr uint8_t rasterTypeTexture = 4;
constexpr uint32_t rasterC1555 = 0x0100;

} // namespace

const char* rwPlatformName(uint32_t platform)
{
    switch (platform) {
    case rwPlatformD3d8:
        return "Direct3D 8";
    case rwPlatformD3d9:
        return "Direct3D 9";
    case rwPlatformPs2:
        return "PS2";
    case rwPlatformXbox:
        return "Xbox";
    default:
        return nullptr;
    }
}

void RwTextureNativeSection::MapDictionary::fillLevels(BufferStream& raster, const DataArray<unsigned int>& sizes)
{
    ClonableContainer<Slice> taken(sizes.count);
    for (unsigned i = 0; i < sizes.count; ++i)
        taken.data[i] = Slice{raster.readInPlace(sizes.data[i]), sizes.data[i]};
    ContainerList<TexRasterStream>::resize(0);
    slices = taken;
}

void RwTextureNativeSection::MapDictionary::resize(unsigned n)
{
    slices.release();
    ContainerList<TexRasterStream>::resize(n);
}

PixelFormat RwTextureNativeSection::pixelFormat() const
{
    std::optional<PixelFormat> format = pixelFormatOf(*this);
    if (!format)
        throw RsString("texture %s has the unknown DXT version %u", 64, name.c_str(), static_cast<unsigned>(dxtVersion));
    return *format;
}

void RwTextureNativeSection::writeSection(RsOutStream& out)
{
    RwChunkHeader{rwTextureNativeChunk, dataSize(), layout.stamp}.write(out);
    writeData(out);
}

void RwTextureNativeSection::writeData(RsOutStream& out)
{
    RwChunkHeader{rwStructChunk, structSize(), layout.structStamp}.write(out);
    writeStruct(out);
    writeChildren(out);
}

unsigned RwTextureNativeSection::structSize()
{
    if (layout.readOnly())
        throw RsString("the texture %s is a %s native, which Korvel reads but does not write", 128, name.c_str(),
                       rwPlatformName(layout.platform) ? rwPlatformName(layout.platform) : "foreign");
    if (writtenAsD3dNative())
        return d3dNativeStructSize(*this);
    unsigned total = textureNativeHeaderSize;
    levels.forEachLevel([&](const uint8_t*, unsigned size) { total += 4 + size; });
    return total;
}

unsigned RwTextureNativeSection::childrenSize()
{
    extensionSize = static_cast<uint32_t>(layout.extension.size());
    return extensionSize + 12;
}

void RwTextureNativeSection::writeChildren(RsOutStream& out)
{
    RwChunkHeader{rwExtensionChunk, static_cast<uint32_t>(layout.extension.size()), layout.extensionStamp}.write(out);
    if (!layout.extension.empty())
        out.writeBlock(layout.extension.data(), static_cast<unsigned>(layout.extension.size()));
}

void RwTextureNativeSection::writeStruct(RsOutStream& out)
{
    if (writtenAsD3dNative()) {
        structSize(); // refuses the platforms that are only read
        writeD3dNative(out, *this);
        return;
    }
    uint8_t header[textureNativeHeaderSize] = {};
    storeLE32(header + 0, rwPlatformD3d9);
    storeLE32(header + 4, filterFlags);
    // Name and mask form one 64-byte area; a long name runs into the mask.
    std::snprintf(reinterpret_cast<char*>(header + 8), 64, "%s", name.c_str());
    const PixelFormat format = pixelFormat();
    // DXT1 blocks may use their one bit of alpha. RenderWare marks a texture
    // that does with the raster format C1555 (0x0100) and the alpha flag, one
    // that doesn't with C565 (0x0200); readers and the games go by these, not
    // by the blocks.
    const bool cutOut = format == PixelFormat::dxt1 && hasAlpha;
    const uint32_t raster = cutOut ? rasterC1555 : rasterFormat(format);
    storeLE32(header + 72, raster + (levels.levelCount() > 1 ? rasterHasMipmaps : 0));
    storeLE32(header + 76, direct3DFormat(format));
    storeLE16(header + 80, width);
    storeLE16(header + 82, height);
    header[84] = static_cast<uint8_t>(isDxt(format) ? 16 : bitsPerPixel(format));
    header[85] = static_cast<uint8_t>(levels.levelCount());
    header[86] = rasterTypeTexture;
    // Flags: bit 3 marks compressed levels, bit 0 alpha.
    header[87] = isDxt(format) ? (8 | (hasAlphaOf(format) || cutOut ? 1 : 0)) : hasAlpha;
    out.write(header, textureNativeHeaderSize);
    levels.forEachLevel([&](const uint8_t* bytes, unsigned size) {
        out.writeUInt32(size);
        out.writeBlock(bytes, size);
    });
}

void RwTextureNativeSection::adopt(NativeRead& read)
{
    if (read.width > 0xFFFF || read.height > 0xFFFF)
        throw RsString("the texture %s is %u pixels wide or high, more than a texture native holds", 128,
                       read.name.c_str(), std::max(read.width, read.height));
    name = read.name;
    width = static_cast<uint16_t>(read.width);
    height = static_cast<uint16_t>(read.height);
    filterFlags = read.filterFlags;
    setPixelFormat(*this, read.format);
    hasAlpha = read.hasAlpha ? 1 : 0;
    layout.platform = read.platform;
    layout.mask = read.mask;
    layout.rasterFormat = read.rasterFormat;
    layout.depth = static_cast<uint8_t>(read.depth);
    layout.storedFormat = read.format;
    layout.stored = true;
    levels.resize(static_cast<unsigned>(read.levels.size()));
    for (unsigned i = 0; i < read.levels.size(); ++i) {
        TexRasterStream& level = levels.data[i];
        level.resize(static_cast<unsigned>(read.levels[i].size()));
        if (!read.levels[i].empty())
            std::memcpy(level.bytes(), read.levels[i].data(), read.levels[i].size());
    }
}

void RwTextureNativeSection::readData(RsInStream& in, unsigned end)
{
    // Messages name the texture native chunk, whose header lies just before.
    const unsigned start = in.tell();
    const unsigned position = start >= 12 ? start - 12 : 0;
    if (start >= 12) {
        in.moveTo(start - 4);
        layout.stamp = in.readUInt32();
    }
    RwChunkHeader header = RwChunkHeader::read(in, end - start);
    if (header.type != rwStructChunk || header.size < 4)
        throw RsString("malformed texture native at position %u: its struct holds no texture header", 80, position);
    layout.structStamp = header.version;
    const unsigned structEnd = in.tell() + header.size;
    const unsigned platform = in.readUInt32();
    in.moveTo(structEnd - header.size);
    layout.platform = platform;
    if (platform == rwPlatformPs2 || platform == rwPlatformXbox) {
        // Read by their own readers, which take the whole payload and stop
        // at the extension chunk.
        in.moveTo(start);
        NativeRead read;
        if (platform == rwPlatformPs2)
            readPs2Native(in, end, layout.stamp, read);
        else
            readXboxNative(in, end, layout.stamp, read);
        adopt(read);
    } else if (platform == rwPlatformD3d8 || platform == rwPlatformD3d9) {
        if (header.size < textureNativeHeaderSize)
            throw RsString("malformed texture native at position %u: its struct holds no texture header", 80,
                           position);
        readD3dNative(in, structEnd, position, *this);
        in.moveTo(structEnd);
    } else {
        // Natives of another platform: named by the Direct3D layout's name
        // and raster format fields where the struct is long enough to hold
        // them, as most platforms share them.
        RsString foreignName("(unnamed)");
        uint32_t raster = 0;
        if (header.size >= 76) {
            uint8_t fields[76];
            in.read(fields, 76);
            foreignName = RsString::fromSpan(reinterpret_cast<const char*>(fields + 8), 32);
            raster = loadLE32(fields + 72);
        }
        const RsString named("the texture %s (texture native at position %u)", 96, foreignName.c_str(), position);
        const char* known = rwPlatformName(platform);
        if (known)
            throw RsString("%s is a %s native of raster format 0x%X, which Korvel can't read yet", 192, named.c_str(),
                           known, raster);
        throw RsString("%s is for the unknown platform %u, raster format 0x%X", 192, named.c_str(), platform, raster);
    }

    // The extension chunk that closes the texture native: its plugins (sky
    // mipmap, anisotropy, any other) are kept as bytes.
    const unsigned extensionPosition = in.tell();
    RwChunkHeader extension = RwChunkHeader::read(in, end - extensionPosition);
    if (extension.type != rwExtensionChunk)
        throw RsString("malformed texture native: expected an extension chunk at position %u", 80, extensionPosition);
    layout.extensionStamp = extension.version;
    layout.extension.resize(extension.size);
    if (extension.size)
        in.read(layout.extension.data(), extension.size);
}
