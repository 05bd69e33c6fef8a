// The subcommands of korvel-convert, each taking its parsed options and
// returning the process exit status: 0 when every file succeeded, 1 when any
// failed (usage errors, status 2, are caught while parsing).
#pragma once

#include <string>
#include <vector>

#include "formats/TxdOutput.h"

// What a TXD is written as (convert, and pack into a TXD).
struct TxdChoices {
    std::string target;   // "sa", "vc", "iii", or empty for the dictionary Korvel always wrote
    std::string compress; // "dxt1", "dxt5", "auto", or empty
    bool mipmaps = false;
    bool keepPalettes = false;
};

struct ConvertOptions {
    std::string format; // "nft", "tex", "chk", or empty to detect each file's format
    bool recursive = false;
    std::string outputDirectory; // empty: each TXD goes next to its input
    unsigned jobs = 1;
    bool diffuseOnly = false;
    std::string platform; // Manhunt 2: "pc", "ps2", "psp", "wii", or empty to tell from each file
    bool quiet = false;
    std::vector<std::string> paths;
    TxdChoices txd;
};

struct InfoOptions {
    bool json = false;
    std::vector<std::string> files;
};

struct PreviewOptions {
    std::string outputDirectory;
    bool quiet = false;
    std::string platform; // as for convert
    std::vector<std::string> files;
};

struct ExportOptions {
    std::string outputDirectory;
    std::string as = "png"; // "png" or "dds"
    std::string levels = "first"; // "first" or "all"
    bool quiet = false;
    std::string platform; // as for convert
    bool recursive = false;
    unsigned jobs = 1;
    std::vector<std::string> files; // files, and folders standing for their game files
};

struct ImportCommandOptions {
    std::string gameFile;              // with recursive: the folder of the game files
    std::vector<std::string> txdFiles; // TXD, PNG and DDS files, and folders of them; with recursive: the picture tree
    std::string format;                // --format: "dxt1", "dxt3", "dxt5", "argb", or empty
    std::string output; // empty with inPlace
    std::string platform; // as for convert
    bool inPlace = false;
    bool quiet = false;
    bool recursive = false;
    unsigned jobs = 1;
    bool add = false;                // a TXD target: append what names no texture of it
    std::vector<std::string> remove; // a TXD target: drop the textures of these names
};

struct PackOptions {
    std::vector<std::string> txdFiles; // TXD files; for a TXD, PNG and DDS pictures too, and folders of them
    std::string output;
    bool compress = false; // a .tex: write the zlib-compressed Z2HM form
    TxdChoices txd;        // a .txd
    bool quiet = false;
};

// The library's form of the TXD choices.
TxdOutputOptions txdOutputOf(const TxdChoices& choices);

int runConvert(const ConvertOptions& options);
int runInfo(const InfoOptions& options);
int runPreview(const PreviewOptions& options);
int runExport(const ExportOptions& options);
int runImport(const ImportCommandOptions& options);
int runPack(const PackOptions& options);
