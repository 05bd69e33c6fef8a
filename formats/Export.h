// Textures out as pictures an image editor or a texture tool opens: PNG
// (8-bit RGBA, level 0 and optionally each further level beside it) or DDS
// (every level in the texture's own format, DXT blocks copied unchanged).
// Every file records the texture it came from, so import maps it back.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "core/RsString.h"
#include "formats/Formats.h"
#include "formats/TextureSet.h"

enum class PictureFormat { png, dds };

// The picture format korvel-convert's --as names ("png", "dds"), or nullopt.
std::optional<PictureFormat> pictureFormatByName(const char* name);
constexpr const char* pictureFormatNames[] = {"png", "dds"};

// ".png" or ".dds".
const char* pictureExtension(PictureFormat format);

// The file name (no folder) each texture of `set` is exported under, in
// order: the texture name with characters a file name can't hold made safe,
// "-2", "-3"... for a name met again (names compared without case), then
// ".png"/".dds". Import maps these back.
std::vector<RsString> exportNames(const TextureSet& set, PictureFormat format);
// The same for textures of these names, in order.
std::vector<RsString> exportNamesOf(const std::vector<RsString>& textureNames, PictureFormat format);

// Writes texture `index` of `set` to `path` (PNG: level 0, and with
// allLevels each further level beside it as NAME.levelN.png; DDS: every
// level in the texture's own format). Through a temporary file; throws
// RsString.
void exportTexture(const TextureSet& set, unsigned index, const RsString& path, PictureFormat format,
                   bool allLevels = false);

// Where level `level` of the PNG picture at `path` lies: NAME.levelN.png.
RsString levelPicturePath(const RsString& path, unsigned level);

// Every texture into `folder` (created when missing); returns the paths
// written, in order (further PNG levels not listed). The pictures are made
// on the pool's threads and written in texture order, each file whole.
// `written`, when given, is called after each picture with its index and
// path, in order and one call at a time, from whichever of the pool's
// threads wrote it; when it returns false no further picture is written.
// After an interrupt request no further picture starts and the export
// fails with "interrupted" once the pictures before are written.
std::vector<RsString> exportTextures(const TextureSet& set, const RsString& folder, PictureFormat format,
                                     bool allLevels = false,
                                     const std::function<bool(unsigned index, const RsString& path)>& written = {});

// Reads any file Korvel reads (a game file of any format, or a TXD file) as
// a texture set; throws RsString naming the file.
TextureSet readAnyTextures(const RsString& path, const ReadOptions& options = ReadOptions());
