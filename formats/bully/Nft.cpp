// Bully dictionary reading (placeholder until the reader lands).
#include "formats/bully/Nft.h"

void Nft::load(const RsString& path, bool allTextures)
{
    RsFileInStream file(name, path);
    load(file, allTextures);
}

void Nft::load(RsInStream&, bool)
{
    throw RsString("Bully nft files can not be converted yet");
}

bool isDiffuse(const RsString& name)
{
    size_t n = name.length();
    if (n <= 2)
        return false;
    const char* text = name.c_str();
    return text[n - 2] != '_' || text[n - 1] == 'd';
}
