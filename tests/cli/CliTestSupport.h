// Running the built korvel-convert binary, and the TXD and PNG files its
// end-to-end tests write and read.
#pragma once

#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/TxdBytes.h"

namespace korvel_test {

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs korvel-convert with `arguments` in `workingDirectory` (the current one
// when empty), standard output and error captured apart; `environment` is an
// optional NAME=VALUE setting for the run.
CliRun runCli(const std::vector<std::string>& arguments, const std::string& workingDirectory = "",
              const std::string& environment = "");

struct RgbaPixels {
    unsigned width = 0;
    unsigned height = 0;
    Bytes rgba; // rows, 4 bytes a pixel, red first
};

// Decodes a PNG file with libpng; fails the test and returns an empty image
// when it can't.
RgbaPixels readPng(const std::string& path);

// The lines of a text, without their line ends.
std::vector<std::string> linesOf(const std::string& text);

} // namespace korvel_test
