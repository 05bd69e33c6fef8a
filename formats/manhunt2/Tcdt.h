// Manhunt 2 texture dictionaries (".tex"): "TCDT" dictionaries, plain or
// wrapped in a zlib-compressed "Z2HM" container.
#pragma once

#include "rw/TextureDictionary.h"

class Tcdt : public RsTextureDictionary<Mh2Texture> {
public:
    // Opens the file, records its base name and reads every texture.
    void load(const RsString& path);
    // Reads a dictionary from a stream positioned at its start.
    void load(RsInStream& file);

    // Where each texture's record lies in the (inflated) dictionary, in
    // texture order: what a writer needs to find the record's raw bytes.
    DataArray<unsigned int> recordOffsets;
};
