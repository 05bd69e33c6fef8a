// What a file holds, whatever its format, as the info listing shows it: a TXD
// file's texture natives, or the textures a game file converts to, with the
// format (and the Manhunt 2 platform) it was read as.
#pragma once

#include <vector>

#include "core/RsString.h"
#include "rw/TxdSummary.h"

struct FileSummary {
    const char* format = nullptr;   // the game format's name ("Manhunt 2 tex"); null for a TXD file
    // Manhunt 2: the console the file was read as ("PS2"); a TXD file: its
    // natives' platform ("Direct3D 8", "Direct3D 9", "PS2", "Xbox"); else null.
    const char* platform = nullptr;
    RsString version;   // a TXD file: its RenderWare version ("3.4.0.3"), empty for an empty file
    unsigned deviceId = 0; // a TXD file: its device id, 0 when none is set
    std::vector<RwTextureSummary> textures;
    std::vector<RsString> notices;  // what the reader wants the user told
};

// Reads the file at `path` by its first bytes, as conversion would, and
// summarises its textures. A file of no format Korvel reads, or one its
// reader rejects, throws that message.
FileSummary summariseFile(const RsString& path);
