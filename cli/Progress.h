// The progress bar of a batch, drawn on standard error when it is a terminal.
// Log text goes through `print`, which lifts the bar off the line when both
// streams share the terminal and draws it again below the text.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>

class ProgressBar {
public:
    // Draws nothing unless `wanted` and standard error is a terminal.
    ProgressBar(size_t total, bool wanted);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Writes `text` (whole lines) to `stream` and flushes it.
    void print(const std::string& text, FILE* stream);
    // Records that one more file is finished.
    void advance();

private:
    void draw();
    void erase();

    size_t total;
    size_t done = 0;
    bool enabled;
    bool sharesTerminal; // standard output is the same kind of terminal
    bool drawn = false;
    std::chrono::steady_clock::time_point lastDraw;
};
