// Runs tests/support/rw-parser-dump.js under node and parses its lines.
#include "tests/support/RwParser.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace korvel_test {

namespace {

// Reads a TXD through an outside parser, so that tests can compare its view with their own. A
// shell command starts node on the dump script, run collects what it prints, and readWithRwParser
// turns each tab-separated line into either the dictionary's data or one texture. Failures of the
// command come back as a message in the result. Call rwParserAvailable first to learn whether node
// and the parser can be used.
std::string script() { return std::string(KORVEL_SUPPORT_DIR) + "/rw-parser-dump.js"; }

std::string quoted(const std::string& s)
{
    // A single quote cannot be escaped inside single quotes, so each one closes the string, adds
    // an escaped quote and reopens it: it's becomes 'it'\''s'.
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs `command`, returning its standard output and exit status.
int run(const std::string& command, std::string& output)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char buffer[65536];
    size_t n;
    // Read to the end before pclose, so the command can finish writing; appending by count keeps
    // zero bytes.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int status = pclose(pipe);
    // A command ended by a signal has no exit status and gives -1, as does a pipe that could not
    // be opened.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<uint8_t> fromHex(const std::string& hex)
{
    // "0aff" gives the bytes 10 and 255; an odd last digit would be dropped.
    std::vector<uint8_t> bytes(hex.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
    return bytes;
}

} // namespace

bool rwParserAvailable()
{
    // An empty file is no TXD: the script exits 1 when node and rw-parser
    // are there, 3 without rw-parser, and the shell 127 without node.
    std::string output;
    const int status = run("node " + quoted(script()) + " /dev/null >/dev/null 2>&1", output);
    return status == 0 || status == 1;
}

RwParserResult readWithRwParser(const std::string& path)
{
    RwParserResult result;
    std::string output;
    // Standard error goes to a file next to the input, apart from the lines to be parsed, so that
    // directory must be writable.
    const std::string errors = path + ".rw-parser-errors";
    const int status = run("node " + quoted(script()) + " " + quoted(path) + " 2>" + quoted(errors), output);
    if (status != 0) {
        std::string message;
        run("cat " + quoted(errors), message);
        result.message = message.empty() ? "rw-parser exited with status " + std::to_string(status) : message;
        std::remove(errors.c_str());
        return result;
    }
    std::remove(errors.c_str());
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::string field;
        std::istringstream cells(line);
        while (std::getline(cells, field, '\t'))
            fields.push_back(field);
        // getline yields no empty field after a final tab, so it is added here; otherwise a
        // texture with empty level 0 data would count 10 fields instead of 11.
        if (line.size() && line.back() == '\t')
            fields.push_back("");
        if (fields.size() == 3 && fields[0] == "#dictionary") {
            result.deviceId = static_cast<unsigned>(std::stoul(fields[1]));
            std::istringstream words(fields[2]);
            std::string word;
            while (std::getline(words, word, ','))
                result.stamps.push_back(static_cast<uint32_t>(std::stoul(word, nullptr, 16)));
            continue;
        }
        // Textures already parsed stay in the result, but ok is not set.
        if (fields.size() != 11) {
            result.message = "rw-parser-dump.js printed an unexpected line";
            return result;
        }
        RwParserTexture t;
        t.name = fields[0];
        t.platform = static_cast<uint32_t>(std::stoul(fields[1]));
        t.rasterFormat = static_cast<uint32_t>(std::stoul(fields[2]));
        t.d3dFormat = fields[3];
        t.width = static_cast<unsigned>(std::stoul(fields[4]));
        t.height = static_cast<unsigned>(std::stoul(fields[5]));
        t.depth = static_cast<unsigned>(std::stoul(fields[6]));
        t.levelCount = static_cast<unsigned>(std::stoul(fields[7]));
        t.alpha = fields[8] == "1";
        t.compressed = fields[9] == "1";
        t.level0 = fromHex(fields[10]);
        result.textures.push_back(std::move(t));
    }
    // Reached only once every line has parsed; a successful run that prints nothing also counts as
    // ok, with no textures.
    result.ok = true;
    return result;
}

} // namespace korvel_test
