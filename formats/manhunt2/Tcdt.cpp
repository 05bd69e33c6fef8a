// Manhunt 2 dictionary reading (placeholder until the reader lands).
#include "formats/manhunt2/Tcdt.h"

void Tcdt::load(const RsString& path)
{
    RsFileInStream file(name, path);
    load(file);
}

void Tcdt::load(RsInStream&)
{
    throw RsString("Manhunt 2 tex files can not be converted yet");
}
