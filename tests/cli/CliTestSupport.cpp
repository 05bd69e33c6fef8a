// Helpers of the command-line tests.
#include "tests/cli/CliTestSupport.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <sys/wait.h>

#include "rw/TextureDictionary.h"

namespace korvel_test {

namespace {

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
    if (!fileExists(path))
        return std::string();
    Bytes bytes = readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

class TestDictionary : public RsTextureDictionary<StoriesTexture> {};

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
    run.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = textOf(capture.file("out"));
    run.err = textOf(capture.file("err"));
    return run;
}

Bytes txdBytes(const std::vector<TxdTexture>& textures)
{
    TestDictionary dictionary;
    dictionary.allocate(static_cast<unsigned>(textures.size()), nullptr);
    for (size_t i = 0; i < textures.size(); ++i) {
        const TxdTexture& source = textures[i];
        StoriesTexture& texture = dictionary.data[i];
        texture.name = source.name.c_str();
        texture.width = source.width;
        texture.height = source.height;
        texture.dxtVersion = source.dxtVersion;
        texture.hasAlpha = source.hasAlpha;
        texture.mipSizes.resize(static_cast<unsigned>(source.levels.size()));
        Bytes all;
        for (size_t level = 0; level < source.levels.size(); ++level) {
            texture.mipSizes.data[level] = static_cast<unsigned>(source.levels[level].size());
            all.insert(all.end(), source.levels[level].begin(), source.levels[level].end());
        }
        texture.raster.resize(static_cast<unsigned>(all.size()));
        if (!all.empty())
            std::memcpy(texture.raster.bytes(), all.data(), all.size());
    }
    BufferStream out(1 << 24);
    dictionary.writeTxd(out);
    return Bytes(out.bytes(), out.bytes() + out.tell());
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
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace korvel_test
