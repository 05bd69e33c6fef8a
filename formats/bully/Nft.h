// Bully texture files (".nft"): Gamebryo NIF files whose NiSourceTexture,
// NiPixelData and NiPalette blocks give the textures.
#pragma once

#include "rw/TextureDictionary.h"

class Nft : public RsTextureDictionary<NifTexture> {
public:
    // Opens the file, records its base name and reads the textures.
    void load(const RsString& path, bool allTextures);
    // Reads the textures from an opened file. With `allTextures` clear only
    // diffuse textures are kept.
    void load(RsInStream& file, bool allTextures);

    // Where the file's parts lie, kept for writing it again: the byte order,
    // the header's table of block sizes, every block's place and size, the
    // end of the blocks (the footer follows), and per texture the NiPixelData
    // block it was read from.
    struct Layout {
        bool littleEndian = true;
        unsigned blockSizeTable = 0;
        DataArray<unsigned int> blockOffsets;
        DataArray<unsigned int> blockSizes;
        DataArray<unsigned short> blockTypes; // niSourceTextureBlock, niPixelDataBlock, ...
        unsigned blocksEnd = 0;
        DataArray<unsigned int> pixelBlocks;
    } layout;
};

// Diffuse texture names: more than two characters, not ending in "_x" unless
// x is 'd'.
bool isDiffuse(const RsString& name);
