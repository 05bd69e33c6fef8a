// info: the textures of TXD files, or of game files as they convert, one line
// each, or as JSON for scripts.
#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/Commands.h"
#include "formats/FileSummary.h"
#include "formats/Formats.h"

namespace {

// A JSON string literal. Texture names are C strings of any bytes: valid
// UTF-8 passes through, any other byte is read as Latin-1 so that the
// document stays valid.
std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    // Read as unsigned, so that bytes from 0x80 up compare as 128 to 255 and not as negative
    // numbers where char is signed.
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = s[i];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else {
            size_t length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
            // A sequence cut off by the end of the text is refused before its missing bytes are
            // read: a two-byte lead at i = 4 with n = 5 gives 6 > 5.
            bool valid = length != 0 && i + length <= n;
            for (size_t k = 1; valid && k < length; ++k)
                valid = (s[i + k] & 0xC0) == 0x80;
            // Overlong forms, surrogates and values above U+10FFFF.
            if (valid && length == 3)
                valid = !(c == 0xE0 && s[i + 1] < 0xA0) && !(c == 0xED && s[i + 1] >= 0xA0);
            // F4 90 80 80 would be U+110000, one past the last code point, so a second byte of
            // 0x90 is refused after F4. The second byte is read only once the length test has
            // passed.
            if (valid && length == 4)
                valid = !(c == 0xF0 && s[i + 1] < 0x90) && !(c == 0xF4 && s[i + 1] >= 0x90);
            if (valid) {
                out.append(text, i, length);
                i += length;
            } else {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", c);
                out += escape;
                ++i;
            }
        }
    }
    return out + "\"";
}

// "(Manhunt 2 tex, PS2)" after a game file's name; "(Direct3D 9,
// RenderWare 3.6.0.3, device id 2)" after a TXD file's.
std::string readAs(const FileSummary& summary)
{
    std::string parts;
    // The separator goes before each part but the first, so a field that is left out leaves no
    // stray comma.
    auto add = [&](const std::string& part) { parts += (parts.empty() ? "" : ", ") + part; };
    if (summary.format)
        add(summary.format);
    if (summary.platform)
        add(summary.platform);
    if (summary.version.length() != 0)
        add(std::string("RenderWare ") + summary.version.c_str());
    // A device id of 0 counts as none.
    if (summary.deviceId)
        add("device id " + std::to_string(summary.deviceId));
    // The leading space belongs to the result, so printText can join it straight to the path and a
    // summary with no details adds nothing.
    return parts.empty() ? "" : " (" + parts + ")";
}

// ", PAL8" after a texture stored with a palette.
const char* paletteNote(const RwTextureSummary& texture)
{
    // Other depths, 0 included, give an empty note.
    return texture.paletteDepth == 8 ? ", PAL8" : texture.paletteDepth == 4 ? ", PAL4" : "";
}

// Prints a heading and then one row per texture. The names are gone through twice, because the
// widest must be known before the first row can be padded.
void printText(const std::string& path, const FileSummary& summary)
{
    const std::vector<RwTextureSummary>& textures = summary.textures;
    size_t nameWidth = 0;
    for (const RwTextureSummary& texture : textures)
        nameWidth = std::max(nameWidth, texture.name.length());
    std::printf("%s%s: %zu texture%s\n", path.c_str(), readAs(summary).c_str(), textures.size(),
                textures.size() == 1 ? "" : "s");
    for (const RwTextureSummary& texture : textures) {
        // Width and height are joined first so that they pad as one column: 1024x1024 just fills
        // its nine characters.
        std::string size = std::to_string(texture.width) + "x" + std::to_string(texture.height);
        // The singular "level" gets a space in place of the "s", which keeps the alpha column
        // aligned between rows.
        std::printf("  %-*s  %-9s  %-8s  %2u level%s  %s%s\n", static_cast<int>(nameWidth), texture.name.c_str(),
                    size.c_str(), texture.format, texture.levelCount, texture.levelCount == 1 ? " " : "s",
                    texture.hasAlpha ? "alpha" : "no alpha", paletteNote(texture));
    }
}

// Builds one object of the array that runInfo opens, without a comma or newline after it: runInfo
// writes those between entries. Keys whose value is absent are left out, not written as null, so a
// reader has to test for them.
std::string jsonEntry(const std::string& path, const FileSummary& summary)
{
    const std::vector<RwTextureSummary>& textures = summary.textures;
    std::string out = "  {\"file\": " + jsonString(path);
    if (summary.format)
        out += ", \"format\": " + jsonString(summary.format);
    if (summary.platform)
        out += ", \"platform\": " + jsonString(summary.platform);
    if (summary.version.length() != 0)
        out += ", \"version\": " + jsonString(summary.version.c_str());
    if (summary.deviceId)
        out += ", \"device\": " + std::to_string(summary.deviceId);
    out += ", \"textures\": [";
    for (size_t i = 0; i < textures.size(); ++i) {
        const RwTextureSummary& texture = textures[i];
        out += i == 0 ? "\n" : ",\n";
        out += "    {\"name\": " + jsonString(texture.name.c_str()) + ", \"width\": " + std::to_string(texture.width) +
               ", \"height\": " + std::to_string(texture.height) + ", \"format\": " + jsonString(texture.format) +
               ", \"levels\": " + std::to_string(texture.levelCount) +
               ", \"alpha\": " + (texture.hasAlpha ? "true" : "false") +
               (texture.paletteDepth ? std::string(", \"palette\": ") + std::to_string(texture.paletteDepth) : "") + "}";
    }
    // Without textures the loop wrote no newline, so the list closes on the same line as [].
    out += textures.empty() ? "]}" : "\n  ]}";
    return out;
}

} // namespace

// Handles each file on its own: a failure is recorded and the loop goes on, and the exit status is
// 1 if at least one file failed.
int runInfo(const InfoOptions& options)
{
    bool anyFailed = false;
    if (options.json)
        std::fputs("[", stdout);
    for (size_t i = 0; i < options.files.size(); ++i) {
        const std::string& path = options.files[i];
        // Declared outside the try so that the notices and the output below can use it; when
        // summariseFile throws, it keeps its initial state.
        FileSummary summary;
        std::string failure;
        try {
            summary = summariseFile(inputPathOf(path.c_str()));
        } catch (const RsString& message) {
            failure = message.c_str();
        } catch (...) {
            failure = "unexpected error";
        }
        // Notices and failures go to stderr, which leaves stdout a single JSON document.
        for (const RsString& notice : summary.notices)
            std::fprintf(stderr, "korvel-convert: %s: %s\n", path.c_str(), notice.c_str());
        if (!failure.empty()) {
            anyFailed = true;
            std::fprintf(stderr, "korvel-convert: %s: %s\n", path.c_str(), failure.c_str());
        }
        if (options.json) {
            // A failed file still gets an entry, with "error" in place of "textures", so the array
            // has one entry for each path, in the order given.
            std::string entry = failure.empty()
                                    ? jsonEntry(path, summary)
                                    : "  {\"file\": " + jsonString(path) + ", \"error\": " + jsonString(failure) + "}";
            // The comma is written ahead of the next entry and ends the line of the one before, so
            // none trails after the last.
            std::printf("%s\n%s", i == 0 ? "" : ",", entry.c_str());
        } else if (failure.empty()) {
            printText(path, summary);
        }
        // Sends this file's report out before the next file is read, so that it stays ahead of
        // later stderr messages when stdout is buffered.
        std::fflush(stdout);
    }
    // With no files the opening bracket is still alone on its line, and this makes it [].
    if (options.json)
        std::fputs(options.files.empty() ? "]\n" : "\n]\n", stdout);
    return anyFailed ? 1 : 0;
}
