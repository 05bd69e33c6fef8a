// korvel-convert: converts game texture files into TXD files from the command
// line, printing the same log lines as the window, and shows what TXD and
// game files hold (info) or what their textures look like (preview).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/Commands.h"
#include "formats/Export.h"
#include "formats/Formats.h"
#include "formats/Import.h"
#include "formats/TxdOutput.h"
#include "formats/TxdPack.h"
#include "platform/Cores.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Terminal.h"

namespace {

// Declares six subcommands with CLI11, each bound to an options struct of its own, then parses the
// arguments and hands the struct of the chosen subcommand to its run function. Before the parse
// the arguments are made UTF-8, given a default subcommand name and have pack's --compress
// respelled; after it come the checks that span several options. Usage errors leave with 2 before
// a run function starts. Otherwise the run function's status is returned, except that a failed
// standard output turns 0 into 1.
const char* const subcommandNames[] = {"convert", "info", "preview", "export", "import", "pack"};

// `convert` is the default: without a subcommand name the arguments are
// convert's, as in "korvel-convert --format tex folder".
bool namesSubcommandOrTopLevelFlag(const std::string& argument)
{
    // The comparison is exact, so a folder called info is taken as the subcommand unless it is
    // written as ./info or after an explicit convert.
    for (const char* name : subcommandNames) {
        if (argument == name)
            return true;
    }
    // These flags belong to the program as a whole. With convert put in front of them, --help
    // would show convert's help and --version would be an unknown option.
    return argument == "--help" || argument == "-h" || argument == "--version";
}

// --target's check: a usage error for a name the target table lacks, naming
// the ones it has.
CLI::Validator targetNames()
{
    return CLI::Validator(
        [](std::string& value) -> std::string {
            // CLI11 reads an empty result as a pass and anything else as the error text to show.
            if (txdTargetByName(value.c_str()))
                return std::string();
            return "unknown target " + value + ": give " + txdTargetChoices();
        },
        "sa|vc|iii");
}

std::vector<std::string> compressionNames()
{
    // The --compress checks and spellPackCompress share this list. If they differed, pack could
    // take a valid encoding for a file name.
    return std::vector<std::string>(std::begin(txdCompressionNames), std::end(txdCompressionNames));
}

// The options of what a TXD is written as, but --compress, which pack
// shares with its .tex output.
void addTxdChoices(CLI::App* command, TxdChoices& choices)
{
    // CLI11 keeps a reference to each field and writes it during the parse, so the struct passed
    // in must outlive the parse. The target stays empty when the option is not given, which main
    // relies on to refuse it for a .tex.
    command->add_option("--target", choices.target,
                        "Write the TXD the game loads: sa (San Andreas), vc (Vice City) or iii (GTA III); by "
                        "default the Direct3D 9 TXD Korvel has always written")
        ->check(targetNames());
    command->add_flag("--mipmaps", choices.mipmaps,
                      "Give every texture its full level chain, filtered as import does; levels held are kept");
    command->add_flag("--keep-palettes", choices.keepPalettes,
                      "Write palettised textures (Stories, Manhunt 2 PS2 and PSP, Bully, PAL8 and PAL4 natives) as "
                      "PAL8 or PAL4 of their own depth");
}

// pack's --compress is a flag for a .tex (the Z2HM form) and takes a value
// for a .txd: "--compress dxt1" stays, and a lone "--compress" becomes the
// hidden flag "--compress-z2hm", so that a file named after it stays a file.
void spellPackCompress(std::vector<std::string>& arguments)
{
    // Only the first argument is looked at for the subcommand, so this has to run after the
    // default name is put in and before the list is reversed.
    if (arguments.empty() || arguments.front() != "pack")
        return;
    const std::vector<std::string> names = compressionNames();
    for (size_t i = 1; i < arguments.size(); ++i) {
        // What follows "--" is positional, so a file named --compress after it is left alone.
        if (arguments[i] == "--")
            return;
        if (arguments[i] != "--compress")
            continue;
        // "pack a.txd --compress dxt1" keeps both words, and the value is stepped over. In "pack
        // --compress a.txd" the next word is no encoding, so the flag form is used and a.txd
        // remains a FILE. The bounds test covers a --compress that ends the line. The spelling
        // --compress=dxt1 never gets here, as it does not equal the bare option.
        if (i + 1 < arguments.size() && std::find(names.begin(), names.end(), arguments[i + 1]) != names.end())
            ++i;
        else
            arguments[i] = "--compress-z2hm";
    }
}

// What --format admits: each input format's command-line name.
std::vector<std::string> formatCommandNames()
{
    std::vector<std::string> names;
    // The names come from the table of formats, so a format added there is accepted by --format
    // without a change here.
    for (const FormatInfo& format : inputFormats)
        names.push_back(format.commandName);
    return names;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app("Converts Bully .nft, Manhunt 2 .tex and Stories .chk texture files into RenderWare TXD "
                 "files, and shows what TXD files hold.\n"
                 "Without a subcommand the arguments are those of convert.",
                 "korvel-convert");
    // KORVEL_VERSION is joined to the text at compile time, so it has to be defined as a string
    // literal.
    app.set_version_flag("--version", "korvel-convert " KORVEL_VERSION);
    // Exactly one subcommand is accepted. The choice of the run function at the end depends on
    // this, as its last branch tests nothing.
    app.require_subcommand(1);
    app.footer("Run korvel-convert SUBCOMMAND --help for the options of each subcommand.\n"
               "Exit status: 0 all files succeeded, 1 any file failed, 2 usage error, 130 interrupted.");

    ConvertOptions convert;
    // The default must be in the field before the parse, which writes only the fields whose
    // options were given. The range check below applies to a value from the command line, not to
    // this one.
    convert.jobs = platform::coreCount();
    CLI::App* convertCommand = app.add_subcommand("convert", "Convert texture files into TXD files (the default)");
    convertCommand->add_option("--format", convert.format,
                               "Input format for every file: nft (Bully), tex (Manhunt 2) or chk (Stories); "
                               "by default each file's format is detected from its first bytes, and folders "
                               "give their .nft, .tex and .chk files")
        ->check(CLI::IsMember(formatCommandNames()));
    convertCommand->add_flag("-r,--recursive", convert.recursive, "Scan folders with their sub-folders");
    convertCommand->add_option("-o,--output", convert.outputDirectory,
                               "Write the TXD files into DIR, mirroring sub-folders of a recursive scan "
                               "(default: next to each input)")
        ->type_name("DIR");
    convertCommand->add_option("-j,--jobs", convert.jobs, "Files converted at once (default: the number of cores)")
        ->check(CLI::Range(1u, 1024u))
        ->type_name("N");
    convertCommand->add_flag("--diffuse-only", convert.diffuseOnly, "Bully: keep only diffuse textures");
    // Convert, preview, export and import all check --platform against this one list, so they
    // admit the same names.
    std::vector<std::string> platformNames;
    for (Mh2Platform platform : mh2Platforms)
        platformNames.push_back(mh2PlatformCommandName(platform));
    convertCommand->add_option("--platform", convert.platform,
                               "Manhunt 2: read every dictionary as made for pc, ps2, psp or wii; by default "
                               "each file's platform is told from its contents")
        ->check(CLI::IsMember(platformNames));
    convertCommand->add_flag("-q,--quiet", convert.quiet, "Print only failures, no progress bar");
    addTxdChoices(convertCommand, convert.txd);
    convertCommand->add_option("--compress", convert.txd.compress,
                               "Encode 32-bit textures as dxt1, dxt5 or auto (DXT1 for opaque and one-bit alpha, "
                               "DXT5 for the rest); DXT textures are copied")
        ->check(CLI::IsMember(compressionNames()));
    // The field is a vector, so PATH gathers as many values as are given, and required makes a run
    // without one a usage error.
    convertCommand->add_option("PATH", convert.paths, "Files, and folders standing for their files")
        ->required()
        ->type_name("");
    convertCommand->footer("Prints \"converting file: PATH [done]\" for each file, or \"[failed]\" and the reason on "
                           "the next line, in input order.");

    InfoOptions info;
    CLI::App* infoCommand = app.add_subcommand("info", "List the textures of TXD files, or of game files as they convert");
    infoCommand->add_flag("--json", info.json, "Print a JSON array, one object per file");
    infoCommand->add_option("FILE", info.files, "TXD files, or .nft, .tex or .chk files")->required()->type_name("");

    PreviewOptions preview;
    CLI::App* previewCommand = app.add_subcommand(
        "preview", "Write level 0 of every texture as a PNG named after the texture");
    previewCommand->add_option("-o,--output", preview.outputDirectory, "Folder for the PNG files (created if needed)")
        ->required()
        ->type_name("DIR");
    previewCommand->add_flag("-q,--quiet", preview.quiet, "Print only failures");
    previewCommand->add_option("--platform", preview.platform,
                               "Manhunt 2: read every dictionary as made for pc, ps2, psp or wii, as for convert")
        ->check(CLI::IsMember(platformNames));
    previewCommand->add_option("FILE", preview.files, "TXD files, or .nft, .tex or .chk files")
        ->required()
        ->type_name("");

    // The struct cannot be called export like its subcommand, because that word is a C++ keyword.
    ExportOptions exportPictures;
    exportPictures.jobs = platform::coreCount();
    CLI::App* exportCommand =
        app.add_subcommand("export", "Write every texture as a PNG or DDS picture that import takes back");
    exportCommand->add_option("-o,--output", exportPictures.outputDirectory,
                              "Folder for the pictures (created if needed); with several files, folders or -r, "
                              "one sub-folder per file, named after the file with its extension, under the "
                              "files' own folders mirrored")
        ->required()
        ->type_name("DIR");
    exportCommand->add_flag("-r,--recursive", exportPictures.recursive,
                            "Scan folders with their sub-folders, taking the files convert takes");
    exportCommand->add_option("-j,--jobs", exportPictures.jobs, "Files exported at once (default: the number of cores)")
        ->check(CLI::Range(1u, 1024u))
        ->type_name("N");
    exportCommand->add_option("--as", exportPictures.as, "png (level 0 as 8-bit RGBA, the default) or dds (every "
                                                         "level in the texture's own format)")
        ->check(CLI::IsMember(std::vector<std::string>(std::begin(pictureFormatNames), std::end(pictureFormatNames))));
    exportCommand->add_option("--levels", exportPictures.levels,
                              "PNG: first (level 0 only, the default) or all (each further level as NAME.levelN.png)")
        ->check(CLI::IsMember({"first", "all"}));
    exportCommand->add_flag("-q,--quiet", exportPictures.quiet, "Print only failures, no progress bar");
    exportCommand->add_option("--platform", exportPictures.platform,
                              "Manhunt 2: read every dictionary as made for pc, ps2, psp or wii, as for convert")
        ->check(CLI::IsMember(platformNames));
    exportCommand->add_option("PATH", exportPictures.files,
                              "Game files of any format or TXD files, and folders standing for the game files "
                              "convert takes from them")
        ->required()
        ->type_name("");
    exportCommand->footer("Prints each picture as it is written, then \"exporting file: PATH [done]\", or "
                          "\"[failed]\" and the reason on the next line, in input order.");

    ImportCommandOptions import;
    import.jobs = platform::coreCount();
    CLI::App* importCommand = app.add_subcommand(
        "import", "Write TXD textures and PNG or DDS pictures into a Manhunt 2 .tex (PC, PS2, PSP, Wii), Bully .nft, "
                  "Stories .chk or TXD file, or a tree of picture folders back into the game files it mirrors");
    importCommand->add_option("GAMEFILE", import.gameFile,
                              "The .tex, .nft, .chk or .txd file whose textures are replaced; with -r, the folder "
                              "of the game files (GAMEDIR)")
        ->required()
        ->type_name("");
    // Positionals are filled in the order they are added: "import a.tex b.png c.png" gives a.tex
    // to GAMEFILE and the other two to FILE. FILE is not marked as required because --remove alone
    // is enough work; the check after the parse refuses a run with neither.
    importCommand->add_option("FILE", import.txdFiles,
                              "TXD, PNG and DDS files, and folders standing for those directly in them; each "
                              "replaces the texture of its name (a picture: the texture it records, else the one "
                              "export names it after); with -r, the one folder export -r wrote (PICTUREDIR)")
        ->type_name("");
    importCommand->add_flag("--add", import.add,
                            "A TXD GAMEFILE: append a picture or TXD texture that names none of its textures, in the "
                            "file's own platform and version");
    // An option bound to a vector would otherwise go on taking the words after it, so "--remove
    // grass game.txd" would swallow the game file as a second name. This way each --remove takes
    // one name, and several are given by repeating it.
    importCommand->add_option("--remove", import.remove, "A TXD GAMEFILE: drop the texture NAME (repeatable)")
        ->type_name("NAME")
        ->allow_extra_args(false);
    importCommand->add_option("--format", import.format,
                              "Encode PNG pictures as dxt1, dxt3, dxt5, argb (A8R8G8B8), 565 (R5G6B5), 1555 "
                              "(A1R5G5B5), 4444 (A4R4G4B4) or l8 (luminance), or for a TXD as pal8 or pal4 "
                              "(palettes of 256 or 16 colours), instead of the format of the texture they replace; "
                              "DDS files keep their own")
        ->check(CLI::IsMember(std::vector<std::string>(std::begin(encodedFormatNames), std::end(encodedFormatNames))));
    CLI::Option* importOutput = importCommand->add_option(
        "-o,--output", import.output, "Write the new game file to OUT; with -r, each into the folder OUT, mirrored")
        ->type_name("OUT");
    CLI::Option* inPlace = importCommand->add_flag(
        "--in-place", import.inPlace, "Replace GAMEFILE (with -r, each game file given pictures), keeping the "
                                      "original once as GAMEFILE.bak");
    // This refuses both options together but does not ask for one of them; a run with neither is
    // caught after the parse.
    importOutput->excludes(inPlace);
    importCommand->add_flag("-r,--recursive", import.recursive,
                            "Take a tree export -r wrote: each game file in GAMEDIR and its sub-folders gets the "
                            "pictures and TXD files of its sub-folder in PICTUREDIR; files without one are left out");
    importCommand->add_option("-j,--jobs", import.jobs, "With -r: files imported at once (default: the number of cores)")
        ->check(CLI::Range(1u, 1024u))
        ->type_name("N");
    importCommand->add_option("--platform", import.platform,
                              "Manhunt 2: read GAMEFILE as made for pc, ps2, psp or wii, as for convert")
        ->check(CLI::IsMember(platformNames));
    importCommand->add_flag("-q,--quiet", import.quiet, "Print only failures, no progress bar");
    importCommand->footer("Prints \"replacing texture: NAME [done]\" for each texture as it is made (\"[unchanged]\" for "
                          "one that holds the game's own image), or \"importing file: GAMEFILE [failed]\" and the "
                          "reason on the next line; then nothing is written. With -r, each file's texture lines are "
                          "followed by \"importing file: PATH [done]\" or \"[failed]\", and the files that failed "
                          "are listed at the end.");

    PackOptions pack;
    CLI::App* packCommand =
        app.add_subcommand("pack", "Build a new Manhunt 2 PC .tex dictionary from the textures of TXD files, or a "
                                   "TXD from TXD textures and PNG and DDS pictures");
    packCommand->add_option("FILE", pack.txdFiles,
                            "TXD files; for a .txd also PNG and DDS pictures, and folders standing for their "
                            "pictures and TXD files")
        ->required()
        ->type_name("");
    // The name given here also decides which of pack's two outputs is built, and with it which
    // options are allowed.
    packCommand->add_option("-o,--output", pack.output, "The .tex or .txd file to write")->required()->type_name("OUT");
    // The brackets in the help tell the user that the value may be left out. CLI11 itself still
    // demands one, and the lone form works only because spellPackCompress has renamed it by then.
    packCommand
        ->add_option("--compress", pack.txd.compress,
                     "A .tex: write the zlib-compressed Z2HM form. A .txd: --compress dxt1, dxt5 or auto encodes its "
                     "32-bit textures, as for convert")
        ->check(CLI::IsMember(compressionNames()))
        ->type_name("[dxt1|dxt5|auto]");
    // It fills a field apart from the encoding's, so the checks after the parse can tell a lone
    // --compress from one with a value.
    packCommand->add_flag("--compress-z2hm", pack.compress)->group("");
    addTxdChoices(packCommand, pack.txd);
    packCommand->add_flag("-q,--quiet", pack.quiet, "Print only failures");

    // This comes before the first output, which may already be the help text or a usage error.
    platform::prepareConsole();
    // Paths are UTF-8 from here on, on every system.
    std::vector<std::string> arguments = platform::utf8Arguments(argc, argv);
    // A bare call is a usage error, so the help goes to standard error with status 2, while an
    // explicit --help ends with 0. Past this point at least one argument is left once the program
    // name is removed, so front() below is valid.
    if (arguments.size() < 2) {
        std::fputs(app.help().c_str(), stderr);
        return 2;
    }
    arguments.erase(arguments.begin());
    // "folder -r" becomes "convert folder -r", and a leading option such as "--format tex folder"
    // is treated the same way.
    if (!namesSubcommandOrTopLevelFlag(arguments.front()))
        arguments.insert(arguments.begin(), "convert");
    // CLI11 takes the arguments last first.
    spellPackCompress(arguments);
    // {"convert", "-r", "folder"} is passed as {"folder", "-r", "convert"}, since the parser takes
    // its next argument from the back of the vector.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        // CLI11 reports --help and --version by exceptions too; exit prints their text and returns
        // 0. Its other codes differ from one kind of error to the next, so they are all turned
        // into the documented 2.
        int status = app.exit(error);
        return status == 0 ? 0 : 2;
    }

    if (packCommand->parsed()) {
        const bool txd = namesTxdFile(pack.output.c_str());
        // A mistyped encoding ends here as well: "--compress dxt9" has become the flag followed by
        // a FILE called dxt9, and with a .txd output the flag is refused.
        if (txd && pack.compress) {
            std::fprintf(stderr, "pack: a TXD is compressed with --compress dxt1, dxt5 or auto\nRun with --help for "
                                 "more information.\n");
            return 2;
        }
        // Options that only shape a TXD are refused for any other output instead of being ignored
        // without a word.
        if (!txd && (!pack.txd.compress.empty() || !pack.txd.target.empty() || pack.txd.mipmaps ||
                     pack.txd.keepPalettes)) {
            // The message repeats the encoding the user gave, or lists the choices when one of the
            // other options led here.
            std::fprintf(stderr, "pack: --compress %s, --target, --mipmaps and --keep-palettes are for a .txd "
                                 "output\nRun with --help for more information.\n",
                         pack.txd.compress.empty() ? "dxt1|dxt5|auto" : pack.txd.compress.c_str());
            return 2;
        }
    }
    // Removing textures needs no replacement files, so "import game.txd --remove grass --in-place"
    // passes.
    if (importCommand->parsed() && import.txdFiles.empty() && import.remove.empty()) {
        std::fprintf(stderr, "import: give the FILEs that replace textures, or --remove NAME\nRun with --help for "
                             "more information.\n");
        return 2;
    }
    // This has to come before the count of folders below, so that --remove with -r and no FILE is
    // told the real conflict.
    if (importCommand->parsed() && import.recursive && (import.add || !import.remove.empty())) {
        std::fprintf(stderr, "import: --add and --remove edit one TXD file, not a tree\nRun with --help for more "
                             "information.\n");
        return 2;
    }
    // There is no default destination, so GAMEFILE is only replaced when the user asks for it by
    // name.
    if (importCommand->parsed() && import.output.empty() && !import.inPlace) {
        std::fprintf(stderr, "import: give -o OUT or --in-place\nRun with --help for more information.\n");
        return 2;
    }
    // Only the number of arguments is checked here, not whether they are folders.
    if (importCommand->parsed() && import.recursive && import.txdFiles.size() != 1) {
        std::fprintf(stderr, "import: -r takes two folders, GAMEDIR and PICTUREDIR\nRun with --help for more "
                             "information.\n");
        return 2;
    }

    platform::keepFreedBuffers();
    // A reader that closes the pipe (korvel-convert ... | head) must not kill
    // the process halfway through writing a file; the failed writes are
    // noticed below instead.
    platform::ignoreBrokenPipes();
    // A new subcommand needs a branch here, or it would run preview. It also needs its name in
    // subcommandNames, or its name would be read as a PATH of convert.
    int status = convertCommand->parsed()  ? runConvert(convert)
                 : infoCommand->parsed()   ? runInfo(info)
                 : importCommand->parsed() ? runImport(import)
                 : packCommand->parsed()   ? runPack(pack)
                 : exportCommand->parsed() ? runExport(exportPictures)
                                           : runPreview(preview);
    // Output a script relies on (the log, the JSON of info) that could not be
    // written is a failure.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        // The stream's error flag stays set after an earlier failed write, so a loss in the middle
        // of the output is noticed even when the last flush succeeds.
        std::fprintf(stderr, "korvel-convert: failed to write to standard output\n");
        // A status that already tells of a failure or an interruption is kept.
        if (status == 0)
            status = 1;
    }
    return status;
}
