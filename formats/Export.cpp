// Export: the textures of any file Korvel reads as PNG or DDS pictures.
#include "formats/Export.h"

const char* pictureExtension(PictureFormat format) { return format == PictureFormat::png ? ".png" : ".dds"; }

std::vector<RsString> exportNames(const TextureSet&, PictureFormat) { throw RsString("not yet"); }

void exportTexture(const TextureSet&, unsigned, const RsString&, PictureFormat, bool) { throw RsString("not yet"); }

std::vector<RsString> exportTextures(const TextureSet&, const RsString&, PictureFormat, bool)
{
    throw RsString("not yet");
}

TextureSet readAnyTextures(const RsString&, const ReadOptions&) { throw RsString("not yet"); }
