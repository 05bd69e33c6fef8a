// Manhunt 2 PS2 and PSP dictionaries laid out again; replacements are not written yet.
#include "formats/manhunt2/Ps2PspWriter.h"
#include "formats/manhunt2/Mh2Frame.h"
#include "formats/manhunt2/Ps2PspTexture.h"
#include <algorithm>
void rewritePs2Psp(BufferStream& result, BufferStream& original, const Tcdt& tcdt,
                   const std::vector<const RwTextureNativeSection*>& replacements, bool ps2)
{
    const uint8_t* in = original.bytes();
    Mh2FrameWriter frame(false, 16, {ps2PspRecord::pixels, ps2PspRecord::palette});
    for (unsigned i = 0; i < tcdt.count; ++i) {
        const unsigned at = tcdt.recordOffsets.data[i];
        const Ps2PspRecord old(in + at);
        frame.addOld(i, Mh2FrameWriter::record, at, ps2PspRecord::size);
        frame.addOld(i, 1, old.pixels, ps2PspStoredBytes(old, std::max<unsigned>(old.levelCount, 1), ps2));
        const unsigned entries = old.depth == 4 ? 16 : old.depth == 8 ? 256 : 0;
        if (entries) frame.addOld(i, 2, old.palette, entries * 4);
        if (replacements[i]) throw RsString("textures can't be imported into Manhunt 2 PS2 and PSP files yet");
    }
    frame.layOut(original);
    frame.write(result, [](const Mh2FrameWriter::Piece&, uint8_t*) {});
}
