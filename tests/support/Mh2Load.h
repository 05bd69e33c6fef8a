// Reading a Manhunt 2 dictionary held in memory, for the reader's tests.
#pragma once

#include <string>

#include "core/BufferStream.h"
#include "formats/manhunt2/Tcdt.h"
#include "tests/support/Files.h"

namespace korvel_test {

inline void loadTcdt(Tcdt& tcdt, const Bytes& file, Mh2Platform platform = Mh2Platform::automatic)
{
    BufferStream in(static_cast<unsigned>(file.size()), file.data());
    tcdt.load(in, platform);
}

// The text of the failure of reading `file`, or "<ok>".
inline std::string tcdtLoadFailure(const Bytes& file, Mh2Platform platform = Mh2Platform::automatic)
{
    Tcdt tcdt;
    try {
        loadTcdt(tcdt, file, platform);
        return "<ok>";
    } catch (const RsString& e) {
        return e.c_str();
    }
}

} // namespace korvel_test
