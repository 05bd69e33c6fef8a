// Texture dictionaries of the Stories games (".chk"): memory images of a
// RenderWare texture dictionary with 32-bit or palettised rasters.
#pragma once

#include <vector>

#include "formats/stories/TextureEntry.h"
#include "rw/TextureDictionary.h"

class Tex : public RsTextureDictionary<StoriesTexture> {
public:
    // Opens the file, records its base name and reads every texture.
    void load(const RsString& path);
    // Reads a dictionary from a stream positioned at its start.
    void load(RsInStream& file);

    // Where each texture's records and raster lie, in the order of the
    // textures: what a writer needs to put them back.
    std::vector<TextureEntry> entries;
};
