// Writing a texture set as a TXD file.
#include "formats/TextureSet.h"

void TextureSet::writeTxdFile(const RsString& path) const
{
    RsFileOutStream out(path);
    writeTxd(out);
    out.commit();
}
