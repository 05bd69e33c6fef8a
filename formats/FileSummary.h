// What a file holds, whatever its format, as the info listing shows it: a TXD
// file's texture natives, or the textures a game file converts to, with the
// format (and the Manhunt 2 platform) it was read as.
#pragma once

#include <vector>

#include "core/RsString.h"
#include "rw/TxdSummary.h"

struct FileSummary {
    const char* format = nullptr;   // the game format's name ("Manhunt 2 tex"); null for a TXD file
    const char* platform = nullptr; // Manhunt 2: the console the file was read as ("PS2"); else null
    std::vector<RwTextureSummary> textures;
    std::vector<RsString> notices;  // what the reader wants the user told
};

// Reads the file at `path` by its first bytes, as conversion would, and
// summarises its textures. A file of no format Korvel reads, or one its
// reader rejects, throws that message.
FileSummary summariseFile(const RsString& path);
