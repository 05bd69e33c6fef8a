// Writing textures back into an existing TXD file: every chunk not replaced
// stays byte for byte (the dictionary's struct with its device id, the
// natives kept, the bytes after the dictionary); a replaced texture keeps its
// native's platform, version stamps, extension plugins, mask and raster
// format, a palettised one is palettised again, a 16-bit or luminance one
// packed again, unless the import chose another format.
#pragma once

#include <vector>

#include "core/BufferStream.h"
#include "rw/TextureDictionary.h"

// How an import chose the formats of its replacements.
struct TxdRewriteChoice {
    bool formatChosen = false; // --format was given
    unsigned paletteDepth = 0; // --format pal8 or pal4: 8 or 4
};

// Fails, naming the platform, for a dictionary holding natives Korvel reads
// but does not write (PS2, Xbox): `path` names the file.
void requireWritableTxd(const RwTextureDictionarySection& dictionary, const RsString& path);

// The textures of a TXD read as replacements, in forms every target takes:
// 16-bit and luminance ones become A8R8G8B8 (exactly: they decode to no more
// than those pixels). A TXD target packs them again.
void unpackForImport(RwTextureDictionarySection& dictionary);

// Textures an import drops from a TXD or appends to it.
struct TxdEdit {
    std::vector<bool> removed; // per native of the dictionary (missing ones are kept)
    // Appended after the last native, in order, each as nativeForTxd makes
    // it.
    std::vector<const RwTextureNativeSection*> added;
};

// `texture` as a new native of `dictionary`: in the platform of its natives
// (Direct3D 8 for an empty dictionary of device id 1, else Direct3D 9), every
// chunk with the dictionary's version stamp, an empty extension and the
// games' filter word; a palettised texture stays palettised. Fails, naming
// the texture, for a name longer than the 31 characters a native holds and
// a format the platform can't hold.
RwTextureNativeSection nativeForTxd(const RwTextureNativeSection& texture,
                                    const RwTextureDictionarySection& dictionary);

// The bytes of `original` (the TXD file the reader took as `dictionary`)
// with texture native i replaced by replacements[i] (nullptr keeps it), the
// natives `edit` removes left out and those it adds appended; the count in
// the dictionary's struct follows, its device id stays. A replacement that
// shows the same pixels as the native it replaces, level by level, keeps
// that native's bytes.
void rewriteTxd(BufferStream& result, const BufferStream& original, const RwTextureDictionarySection& dictionary,
                const std::vector<const RwTextureNativeSection*>& replacements, const TxdRewriteChoice& choice,
                const TxdEdit& edit = {});
