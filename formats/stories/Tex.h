// Texture dictionaries of the Stories games (".chk"): memory images of a
// RenderWare texture dictionary with 32-bit or palettised rasters.
#pragma once

#include <vector>

#include "formats/stories/TextureEntry.h"
#include "rw/TextureDictionary.h"

// A palettised texture turns one stored byte into at most two 4-bit indices,
// each a 4-byte pixel; no file with textures of their own can expand further.
// Textures that share their pixel data could make a small file expand without
// bound, so the reader refuses one whose textures expand to more than this
// many times its size.
constexpr uint64_t storiesExpansionLimit = 8;

class Tex : public RsTextureDictionary<StoriesTexture> {
public:
    // Opens the file, records its base name and reads every texture.
    void load(const RsString& path);
    // Reads a dictionary from a stream positioned at its start.
    void load(RsInStream& file);

    // What the user should be told about the last file read: that its PS2
    // flag words were read word by word.
    std::vector<RsString> notices;
    // Where each texture's records and raster lie, in the order of the
    // textures: what a writer needs to put them back.
    std::vector<TextureEntry> entries;
};
