// Progress bar drawing.
#include "cli/Progress.h"

#include "platform/Terminal.h"

namespace {

constexpr unsigned barWidth = 30;
// Redrawing on every file of a fast batch would cost more than converting.
constexpr std::chrono::milliseconds redrawInterval(100);

} // namespace

// Both terminal checks are made once, here. A batch of zero files never enables the bar; otherwise
// it appears at 0% before the first file is done.
ProgressBar::ProgressBar(size_t total, bool wanted)
    : total(total), enabled(wanted && total > 0 && platform::standardErrorIsTerminal()),
      sharesTerminal(platform::standardOutputIsTerminal()), lastDraw()
{
    if (enabled)
        draw();
}

ProgressBar::~ProgressBar()
{
    erase();
}

void ProgressBar::print(const std::string& text, FILE* stream)
{
    // Remembered in a variable because erase() clears drawn, which could not then tell whether to
    // redraw.
    bool lift = drawn && (stream == stderr || sharesTerminal);
    if (lift)
        erase();
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
    if (lift)
        draw();
}

void ProgressBar::advance()
{
    ++done;
    if (!enabled)
        return;
    // The last file ignores the interval, so the bar always ends at 100%.
    if (done == total || std::chrono::steady_clock::now() - lastDraw >= redrawInterval)
        draw();
}

void ProgressBar::draw()
{
    if (!enabled)
        return;
    // Rounds down: 7 of 20 files fill 10 of 30 cells and show 35%.
    size_t filled = total ? done * barWidth / total : barWidth;
    char bar[barWidth + 1];
    for (unsigned i = 0; i < barWidth; ++i)
        bar[i] = i < filled ? '#' : '-';
    bar[barWidth] = 0;
    unsigned percent = static_cast<unsigned>(total ? done * 100 / total : 100);
    // No line break, so the next draw can return to the line start and overwrite; the final escape
    // clears leftovers.
    std::fprintf(stderr, "\r[%s] %zu/%zu files %3u%%\033[K", bar, done, total, percent);
    std::fflush(stderr);
    drawn = true;
    lastDraw = std::chrono::steady_clock::now();
}

void ProgressBar::erase()
{
    if (!drawn)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    drawn = false;
}
