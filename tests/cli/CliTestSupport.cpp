// Helpers of the command-line tests.
#include "tests/cli/CliTestSupport.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <sys/wait.h>

namespace korvel_test {

namespace {

// A single quote can't be escaped within single quotes, so each one closes the string, adds \' and
// opens it again: it's becomes 'it'\''s'. Spaces, $ and other bytes pass through the shell
// unchanged, and empty text becomes '', which still counts as an argument.
std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string textOf(const std::string& path)
{
    // The redirections belong to the command after the &&, so a failed cd creates no capture file;
    // the output then reads as empty.
    if (!fileExists(path))
        return std::string();
    Bytes bytes = readFile(path);
    return std::string(bytes.begin(), bytes.end());
}


} // namespace

CliRun runCli(const std::vector<std::string>& arguments, const std::string& workingDirectory,
              const std::string& environment)
{
    TempDir capture;
    std::string command;
    if (!workingDirectory.empty())
        command = "cd " + shellQuoted(workingDirectory) + " && ";
    if (!environment.empty())
        command += "env " + shellQuoted(environment) + " ";
    command += shellQuoted(KORVEL_CLI_PATH);
    for (const std::string& argument : arguments)
        command += " " + shellQuoted(argument);
    command += " >" + shellQuoted(capture.file("out")) + " 2>" + shellQuoted(capture.file("err")) + " </dev/null";
    int raw = std::system(command.c_str());
    CliRun run;
    // std::system returns a wait status, not an exit code. A run ended by a signal gives -1, which
    // no exit code from 0 to 255 can equal.
    run.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = textOf(capture.file("out"));
    run.err = textOf(capture.file("err"));
    return run;
}

RgbaPixels readPng(const std::string& path)
{
    RgbaPixels pixels;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << path << ": " << image.message;
        return pixels;
    }
    // Set between the two read calls: the first fills in the file's own format, and replacing it
    // makes libpng convert to four bytes a pixel. PNG_IMAGE_SIZE depends on it, so a 3x2 image
    // needs 24 bytes.
    image.format = PNG_FORMAT_RGBA;
    Bytes buffer(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) {
        ADD_FAILURE() << path << ": " << image.message;
        png_image_free(&image);
        return pixels;
    }
    pixels.width = image.width;
    pixels.height = image.height;
    pixels.rgba = std::move(buffer);
    return pixels;
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final newline adds no empty line, but blank lines within the text are kept: "a\n\nb\n"
    // gives a, an empty line and b.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace korvel_test
