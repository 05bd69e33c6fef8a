// One input file into one TXD file, without any wxWidgets type: the
// converters of the window wrap it, and the command-line tool calls it
// directly, so that a run of the tool loads no wxWidgets library.
#pragma once

class RsInStream;
class RsString;

// The input formats, in the order of the window's format choice.
enum class InputFormat { bully = 0, manhunt2 = 1, stories = 2 };

// The file pattern of each format: "*.nft", "*.tex", "*.chk".
const char* fileSpecOf(InputFormat format);

// The path of an input file as the file streams take it: every '\\' becomes
// '/', so that Windows-style paths name the same file and the base name,
// which the streams find after the last '/', comes out right.
RsString inputPathOf(const char* path);

// Reads `file` (from its start) as `format` and writes the dictionary it
// holds to "<outputDirectory>/<baseName>.txd"; `diffuseOnly` keeps only the
// diffuse textures of a Bully file. Throws RsString.
void convertToTxd(InputFormat format, RsInStream& file, const RsString& baseName, const char* outputDirectory,
                  bool diffuseOnly);
