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
};

// Diffuse texture names: more than two characters, not ending in "_x" unless
// x is 'd'.
bool isDiffuse(const RsString& name);
