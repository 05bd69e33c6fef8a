// Placing the rasters of a Stories dictionary. Nothing in a raster record
// gives the length of the data; the level sizes do. So each raster is bounded
// by the next thing stored after its start (another raster, a texture or
// raster record, the relocation table, the end of the file), which is what
// tells a flag word read in the wrong order from the right one.
#include "formats/stories/RasterLocation.h"

#include <algorithm>

void throwTextureFailure(const TextureEntry& entry, const RsString& what)
{
    throw RsString("the texture %s of this Stories tex file %s", 256, entry.name.c_str(), what.c_str());
}

void locateRasters(RsInStream& file, std::vector<TextureEntry>& entries, uint8_t subType)
{
    std::vector<uint32_t> rasterRecords;
    for (const TextureEntry& entry : entries)
        rasterRecords.push_back(entry.rasterRecord);
    RasterLayout layout = detectRasterLayout(file, rasterRecords, subType);

    unsigned size = file.size();
    std::vector<uint32_t> starts; // every object of the file, and its end
    starts.push_back(size);
    if (!readRelocationTable(file).empty()) {
        file.moveTo(16);
        starts.push_back(file.readUInt32());
    }
    for (TextureEntry& entry : entries) {
        entry.layout = layout;
        if (static_cast<uint64_t>(entry.rasterRecord) + rasterRecordSize(layout) > size)
            throwTextureFailure(entry, RsString("names its raster record at offset %u, but the file has only %u bytes",
                                                96, entry.rasterRecord, size));
        file.moveTo(entry.rasterRecord + dataPointerField(layout));
        entry.dataStart = file.readUInt32();
        if (entry.dataStart > size)
            throwTextureFailure(entry, RsString("names its raster data at offset %u, but the file has only %u bytes",
                                                96, entry.dataStart, size));
        starts.push_back(entry.textureRecord);
        starts.push_back(entry.rasterRecord);
        starts.push_back(entry.dataStart);
    }
    std::sort(starts.begin(), starts.end());
    for (TextureEntry& entry : entries) {
        auto next = std::upper_bound(starts.begin(), starts.end(), entry.dataStart);
        entry.dataEnd = next != starts.end() ? *next : size;
    }
}
