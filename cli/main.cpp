// korvel-convert: converts game texture files into TXD files from the command
// line, printing the same log lines as the window.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/converters/Converter.h"
#include "core/RsString.h"

namespace fs = std::filesystem;

namespace {

const char* usageText =
    "usage: korvel-convert --format nft|tex|chk [--diffuse-only] PATH...\n"
    "\n"
    "Converts Bully .nft, Manhunt 2 .tex or Stories .chk files into TXD files.\n"
    "Each PATH is a file, or a directory standing for its files of the format's\n"
    "extension (not recursive). Each TXD is written next to its input.\n"
    "\n"
    "  --format nft|tex|chk  input format\n"
    "  --diffuse-only        Bully: keep only diffuse textures\n"
    "  --help                show this help\n";

int usageError(const char* message)
{
    std::fprintf(stderr, "korvel-convert: %s\n\n%s", message, usageText);
    return 2;
}

// The files of one directory with the format's extension, as the window's
// scan finds them: plain files only, hidden files left out, not recursive.
std::vector<std::string> scanDirectory(const fs::path& directory, const std::string& extension)
{
    std::vector<std::string> files;
    std::error_code error;
    for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        const fs::path& file = it->path();
        std::string name = file.filename().string();
        if (name.empty() || name[0] == '.')
            continue;
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        if (file.extension().string() == extension)
            files.push_back(file.string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string directoryOf(const std::string& path)
{
    fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

} // namespace

int main(int argc, char** argv)
{
    const char* formatName = nullptr;
    bool diffuseOnly = false;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            std::fputs(usageText, stdout);
            return 0;
        } else if (std::strcmp(argument, "--format") == 0) {
            if (++i == argc)
                return usageError("--format needs a value");
            formatName = argv[i];
        } else if (std::strncmp(argument, "--format=", 9) == 0) {
            formatName = argument + 9;
        } else if (std::strcmp(argument, "--diffuse-only") == 0) {
            diffuseOnly = true;
        } else if (argument[0] == '-' && argument[1] != 0) {
            return usageError((std::string("unknown option ") + argument).c_str());
        } else {
            paths.push_back(argument);
        }
    }
    if (!formatName)
        return usageError("--format is required");
    InputFormat format;
    if (std::strcmp(formatName, "nft") == 0)
        format = InputFormat::bully;
    else if (std::strcmp(formatName, "tex") == 0)
        format = InputFormat::manhunt2;
    else if (std::strcmp(formatName, "chk") == 0)
        format = InputFormat::stories;
    else
        return usageError("--format must be nft, tex or chk");
    if (paths.empty())
        return usageError("no PATH given");

    std::string extension = fileSpecOf(format) + 1; // "*.nft" -> ".nft"
    bool anyFailed = false;
    auto convertOne = [&](const std::string& file) {
        std::printf("converting file: %s", file.c_str());
        try {
            makeConverter(format, wxString(directoryOf(file).c_str(), wxConvLibc), diffuseOnly)->convert(file.c_str());
            std::printf(" [done]\n");
        } catch (const RsString& failure) {
            std::printf(" [failed]\n%s\n", failure.c_str());
            anyFailed = true;
        } catch (...) {
            std::printf(" [failed]\nunexpected error\n");
            anyFailed = true;
        }
        std::fflush(stdout);
    };
    for (const std::string& path : paths) {
        std::error_code error;
        if (fs::is_directory(path, error)) {
            for (const std::string& file : scanDirectory(path, extension))
                convertOne(file);
        } else {
            convertOne(path);
        }
    }
    return anyFailed ? 1 : 0;
}
