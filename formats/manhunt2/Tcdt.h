// Manhunt 2 texture dictionaries on all four platforms: "TCDT" (PC, PS2,
// PSP) or "TDCT" (Wii), plain or in a zlib envelope ("Z2HM", "MH2Z").
#pragma once

#include <vector>

#include "formats/Formats.h"
#include "rw/TextureDictionary.h"

class Tcdt : public RsTextureDictionary<Mh2Texture> {
public:
    // Opens the file, records its base name and reads every texture.
    void load(const RsString& path, Mh2Platform platform = Mh2Platform::automatic);
    // Reads a dictionary from a stream positioned at its start. `platform`
    // other than automatic overrides what the file's signals suggest.
    void load(RsInStream& file, Mh2Platform platform = Mh2Platform::automatic);

    // The platform the dictionary was read as.
    Mh2Platform platform = Mh2Platform::automatic;
    // What the user should be told: a console that was guessed.
    std::vector<RsString> notices;

    // Where each texture's record lies in the (inflated) dictionary, in
    // texture order: what a writer needs to find the record's raw bytes.
    DataArray<unsigned int> recordOffsets;
};
