// Header check, header tables and block loading of Bully NIF files, and the
// byte-order filters that read big-endian arrays.
//
// In the 20.3.0.9 files that Bully ships, the version and the block count are
// little-endian whatever the endian byte says; every later number follows it.
#include "formats/bully/NifInStream.h"

#include "core/FileStream.h"

#include <algorithm>

const SizedString nifHeaderLine("Gamebryo File Format, Version 20.3.0.9");
const NiTypeMap niTypeMap("NiSourceTexture", "NiPixelData", "NiPalette");

namespace {

constexpr uint32_t nifVersion = 0x14030009; // 20.3.0.9

[[noreturn]] void throwNotBully() { throw RsString("not a Bully nif"); }

// A header table or block that the file is too short to hold fails as reading
// it would, but before anything is allocated for it.
void requireFileBytes(RsInStream& file, uint64_t bytes)
{
    if (bytes > file.remaining())
        throw RsString("failed reading %u Byte from file", 64,
                       bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned>(bytes));
}

} // namespace

NiTypeMap::NiTypeMap(const char* first, const char* second, const char* third) : ObjContainer<SizedString>(3)
{
    data[0] = SizedString(first);
    data[1] = SizedString(second);
    data[2] = SizedString(third);
}

unsigned short NiTypeMap::typeId(const SizedString& typeName) const
{
    for (unsigned i = 0; i < count; ++i)
        if (data[i] == typeName)
            return static_cast<unsigned short>(i + 1);
    return niUnusedBlock;
}

template <unsigned N>
void NifInStream::BigEndianInStream<N>::read(void* destination, unsigned n)
{
    if (n % N != 0)
        throw RsString();
    inner->read(destination, n);
    uint8_t* bytes = static_cast<uint8_t*>(destination);
    for (unsigned i = 0; i < n; i += N)
        std::reverse(bytes + i, bytes + i + N);
}

template class NifInStream::BigEndianInStream<2>;
template class NifInStream::BigEndianInStream<4>;

NifInStream::NifInStream(RsInStream& file) : EndianInStream(&file)
{
    setSource(&file);
    checkHeader(file);
    loadBlocks(file);
}

void NifInStream::checkHeader(RsInStream& file)
{
    uint8_t line[38];
    file.read(line, sizeof line);
    if (nifHeaderLine.count != sizeof line || std::memcmp(line, nifHeaderLine.data, sizeof line) != 0)
        throwNotBully();
    // Some tools end the header line with CR LF instead of LF.
    uint8_t lineEnd = file.readUInt8();
    if (lineEnd == 0x0D)
        lineEnd = file.readUInt8();
    if (lineEnd != 0x0A)
        throwNotBully();
    uint8_t version[4];
    file.read(version, 4);
    if (loadLE32(version) != nifVersion)
        throwNotBully();
}

void NifInStream::loadBlocks(RsInStream& file)
{
    littleEndian = readUInt8() != 0 ? 1 : 0;
    moveBy(4); // user version

    uint8_t word[4];
    file.read(word, 4);
    unsigned blockCount = loadLE32(word);
    // Every block has at least its 2-byte type index and 4-byte size in the
    // header.
    requireFileBytes(file, uint64_t(blockCount) * 6);
    blocks.release();
    blocks.allocate(blockCount, nullptr);
    blockTypes.resize(blockCount);

    file.read(word, 2);
    unsigned typeCount = littleEndian ? (word[0] | (word[1] << 8)) : ((word[0] << 8) | word[1]);
    // Every type name has at least its 4-byte length.
    requireFileBytes(file, uint64_t(typeCount) * 4);
    ContainerList<SizedString> typeNames(typeCount);
    for (SizedString& typeName : typeNames)
        typeName.readFrom(*this);

    RsInStream& words16 = littleEndian ? file : static_cast<RsInStream&>(swap16);
    RsInStream& words32 = littleEndian ? file : static_cast<RsInStream&>(swap32);
    blockTypes.readContent(words16);
    DataArray<unsigned int> blockSizes(blockCount);
    blockSizes.readContent(words32);

    unsigned stringCount = readUInt32();
    moveBy(4); // longest string length
    requireFileBytes(file, uint64_t(stringCount) * 4);
    strings.resize(stringCount);
    strings.readContent(*this);

    // Groups would lie between the strings and the first block; the texture
    // files have none, and their entries must not be taken for block data.
    unsigned groupCount = readUInt32();
    if (groupCount != 0)
        throw RsString("block groups are not supported: the file declares %u of them", 64, groupCount);

    DataArray<unsigned short> typeIds(typeCount);
    for (unsigned t = 0; t < typeCount; ++t)
        typeIds.data[t] = niTypeMap.typeId(typeNames.data[t]);

    for (unsigned b = 0; b < blockCount; ++b) {
        unsigned typeIndex = blockTypes.data[b];
        unsigned short id = typeIndex < typeCount ? typeIds.data[typeIndex] : static_cast<unsigned short>(niUnusedBlock);
        blockTypes.data[b] = id;
        unsigned size = blockSizes.data[b];
        if (id == niUnusedBlock) {
            file.moveBy(size);
        } else {
            requireFileBytes(file, size);
            blocks.data[b].resize(size);
            blocks.data[b].readContent(file);
        }
    }
    setSource(blockCount ? &blocks.data[0] : &noBlock);
}

void NifInStream::setSource(RsInStream* source)
{
    inner = source;
    swap16.inner = source;
    swap32.inner = source;
}

unsigned NifInStream::readUInt32()
{
    uint8_t b[4];
    read(b, 4);
    if (littleEndian)
        return loadLE32(b);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

void NifInStream::selectBlock(unsigned index)
{
    if (index >= blockTypes.count || blockTypes.data[index] == niUnusedBlock)
        throw RsString("invalide section index");
    if (inner != &blocks.data[index])
        setSource(&blocks.data[index]);
}

RsString NifInStream::textureName(unsigned index) const
{
    // Texture file names come as "textures\world\Wall_d.dds": the name is
    // the file's base name without its last extension.
    RsString path = strings.at(index).toRsString();
    path.replace('\\', '/');
    return baseNameOf(path.c_str());
}
