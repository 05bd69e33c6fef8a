// Header check, header tables and block loading of Bully NIF files, and the
// byte-order filters that read big-endian arrays.
//
// In the 20.3.0.9 files that Bully ships, the version and the block count are
// little-endian whatever the endian byte says; every later number follows it.
#include "formats/bully/NifInStream.h"

#include "core/FileStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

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
    blockTypes.resize(blockCount);
    blockSizes.resize(blockCount);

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
    sizeTableAt = file.tell();
    blockSizes.readContent(words32);
    blockFileSizes = blockSizes;

    readStrings();

    // Groups would lie between the strings and the first block; the texture
    // files have none, and their entries must not be taken for block data.
    unsigned groupCount = readUInt32();
    if (groupCount != 0)
        throw RsString("block groups are not supported: the file declares %u of them", 64, groupCount);

    DataArray<unsigned short> typeIds(typeCount);
    for (unsigned t = 0; t < typeCount; ++t)
        typeIds.data[t] = niTypeMap.typeId(typeNames.data[t]);

    // The kept blocks can't hold more than the rest of the file; a block that
    // claims more fails below as it is read.
    uint64_t keptTotal = 0;
    for (unsigned b = 0; b < blockCount; ++b) {
        unsigned typeIndex = blockTypes.data[b];
        unsigned short id = typeIndex < typeCount ? typeIds.data[typeIndex] : static_cast<unsigned short>(niUnusedBlock);
        blockTypes.data[b] = id;
        if (id != niUnusedBlock)
            keptTotal += blockSizes.data[b];
    }
    keptBytes.resize(static_cast<unsigned>(std::min<uint64_t>(keptTotal, file.remaining())));
    blockStarts.resize(blockCount);
    blockPositions.resize(blockCount);
    blockFileStarts.resize(blockCount);

    unsigned at = 0;
    for (unsigned b = 0; b < blockCount; ++b) {
        unsigned size = blockSizes.data[b];
        blockFileStarts.data[b] = file.tell();
        blockStarts.data[b] = at;
        blockPositions.data[b] = 0;
        if (blockTypes.data[b] == niUnusedBlock) {
            file.moveBy(size);
            blockSizes.data[b] = 0;
        } else {
            requireFileBytes(file, size);
            if (size) {
                file.read(keptBytes.data + at, size);
                at += size;
            }
        }
    }
    blocksEndAt = file.tell();
    selected = 0;
    if (blockCount)
        selectedBlock.view(keptBytes.data + blockStarts.data[0], blockSizes.data[0], 0);
    setSource(&selectedBlock);
}

void NifInStream::readStrings()
{
    unsigned count = readUInt32();
    moveBy(4); // longest string length
    requireFileBytes(*this, uint64_t(count) * 4);
    stringStarts.resize(count + 1);
    // Each text is checked against the bytes left before it is read, so the
    // table never holds more than the file does.
    std::vector<char> texts;
    for (unsigned i = 0; i < count; ++i) {
        stringStarts.data[i] = static_cast<unsigned>(texts.size());
        unsigned n = readUInt32();
        requireAvailable(*this, n);
        if (n) {
            texts.resize(texts.size() + n);
            read(texts.data() + texts.size() - n, n);
        }
    }
    stringStarts.data[count] = static_cast<unsigned>(texts.size());
    stringBytes.resize(static_cast<unsigned>(texts.size()));
    if (!texts.empty())
        std::memcpy(stringBytes.data, texts.data(), texts.size());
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
    return loadBE32(b);
}

void NifInStream::selectBlock(unsigned index)
{
    if (index >= blockTypes.count || blockTypes.data[index] == niUnusedBlock)
        throw RsString("invalide section index");
    if (index != selected) {
        // Positions past the end stay past it: every read there fails alike.
        uint64_t position = selectedBlock.position();
        blockPositions.data[selected] = position > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned>(position);
        selected = index;
        selectedBlock.view(keptBytes.data + blockStarts.data[index], blockSizes.data[index],
                           blockPositions.data[index]);
    }
}

RsString NifInStream::textureName(unsigned index) const
{
    if (index >= stringCount())
        throwIndexOutOfBounds(index, stringCount());
    // Texture file names come as "textures\world\Wall_d.dds": the name is
    // the file's base name without its last extension.
    const unsigned start = stringStarts.data[index];
    RsString path = RsString::fromSpan(stringBytes.data + start, stringStarts.data[index + 1] - start);
    path.replace('\\', '/');
    return baseNameOf(path.c_str());
}
