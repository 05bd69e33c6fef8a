// One texture of a Stories dictionary: the name its texture record gives, and
// the raster its record layout describes, brought into 32-bit RsPixel form.
#include "texture/RasterTexture.h"

#include "formats/stories/Ps2Raster.h"
#include "formats/stories/PspRaster.h"
#include "formats/stories/TextureEntry.h"

void StoriesTexture::readTexture(RsInStream& in, const TextureEntry& entry)
{
    name = entry.name;
    if (entry.layout == RasterLayout::psp)
        readPspRaster(*this, in, entry);
    else
        readPs2Raster(*this, in, entry);
}
