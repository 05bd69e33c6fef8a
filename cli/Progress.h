// The progress bar of a batch, drawn on standard error when it is a terminal,
// and the log of a batch whose files run at once. Log text goes through
// `print`, which lifts the bar off the line when both streams share the
// terminal and draws it again below the text.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class ProgressBar {
public:
    // Draws nothing unless `wanted` and standard error is a terminal. With
    // `textures` the bar also counts the textures of the files, and moves
    // with them while a file is worked on.
    ProgressBar(size_t total, bool wanted, bool textures = false);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Every call may come from any thread.
    // Writes `text` (whole lines) to `stream` and flushes it.
    void print(const std::string& text, FILE* stream);
    // A file being worked on holds `count` textures.
    void startFile(size_t count);
    // One more texture of a file being worked on is finished.
    void textureDone();
    // One more file is over; `started` when startFile was called for it,
    // with the textures it held and how many of them were finished. A file
    // an interrupt request stopped is not `finished`: it counts by the
    // textures it finished only, so a stopped batch never shows complete.
    void advance(bool started = false, size_t textures = 0, size_t texturesDone = 0, bool finished = true);
    // The bar's text as it is drawn (also when nothing is drawn).
    std::string line();

private:
    void draw();
    std::string text() const;
    void erase();
    void redrawSoon();

    std::mutex lock;
    size_t total;
    size_t done = 0;
    bool enabled;
    bool withTextures;
    bool sharesTerminal; // standard output is the same kind of terminal
    bool drawn = false;
    size_t texturesFound = 0;
    size_t texturesDone = 0;
    // The files started and not finished, and their textures.
    size_t openFiles = 0;
    size_t openTextures = 0;
    size_t openTexturesDone = 0;
    // The files stopped before their end, by the share of them finished.
    double stoppedShare = 0;
    std::chrono::steady_clock::time_point lastDraw;
};

// The log of a batch in input order while its files run at once: the lines
// of the first unfinished file are printed as they come, those of the files
// after it wait until it is finished. Every call may come from any thread.
class OrderedLog {
public:
    explicit OrderedLog(ProgressBar& progress) : progress(progress) {}

    void print(size_t file, const std::string& text, FILE* stream);
    // Every line of `file` is printed (files finish in order): the lines
    // the next file has waiting are printed now.
    void finish(size_t file);

private:
    ProgressBar& progress;
    std::mutex lock;
    size_t first = 0; // the first unfinished file
    std::map<size_t, std::vector<std::pair<FILE*, std::string>>> waiting;
};
