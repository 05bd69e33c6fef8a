// Stories dictionary reading (placeholder until the reader lands).
#include "formats/stories/Tex.h"

void Tex::load(const RsString& path)
{
    RsFileInStream file(name, path);
    load(file);
}

void Tex::load(RsInStream&)
{
    throw RsString("Stories chk files can not be converted yet");
}
