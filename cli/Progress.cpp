// Progress bar drawing, and the batch log in input order.
#include "cli/Progress.h"

#include "platform/Terminal.h"

namespace {

// Keeps running counts under one mutex and turns them into a single terminal line that is
// overwritten in place. Calls that change the counts take the lock and then redraw, either at once
// or only when the last drawing is old enough. The private helpers take no lock themselves,
// because their callers already hold it and the mutex cannot be locked twice. OrderedLog calls
// print with its own lock held, so its lock comes before the bar's.
constexpr unsigned barWidth = 30;
// Redrawing on every file of a fast batch would cost more than converting.
constexpr std::chrono::milliseconds redrawInterval(100);

} // namespace

ProgressBar::ProgressBar(size_t total, bool wanted, bool textures)
    : total(total), enabled(wanted && total > 0 && platform::standardErrorIsTerminal()), withTextures(textures),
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
    std::lock_guard<std::mutex> guard(lock);
    // Text bound for a redirected standard output never touches the bar's line, so the bar stays
    // where it is.
    bool lift = drawn && (stream == stderr || sharesTerminal);
    if (lift)
        erase();
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
    if (lift)
        draw();
}

void ProgressBar::startFile(size_t count)
{
    std::lock_guard<std::mutex> guard(lock);
    texturesFound += count;
    ++openFiles;
    openTextures += count;
    redrawSoon();
}

void ProgressBar::textureDone()
{
    std::lock_guard<std::mutex> guard(lock);
    ++texturesDone;
    ++openTexturesDone;
    redrawSoon();
}

void ProgressBar::advance(bool started, size_t textures, size_t finishedTextures, bool finished)
{
    std::lock_guard<std::mutex> guard(lock);
    if (finished)
        ++done;
    else if (textures > 0)
        stoppedShare += double(finishedTextures) / double(textures);
    if (started) {
        --openFiles;
        openTextures -= textures;
        openTexturesDone -= finishedTextures;
    }
    // The last file and a stopped one are drawn without the delay, since no later call may come to
    // show them.
    if (done == total || !finished)
        draw();
    else
        redrawSoon();
}

void ProgressBar::redrawSoon()
{
    if (enabled && std::chrono::steady_clock::now() - lastDraw >= redrawInterval)
        draw();
}

std::string ProgressBar::line()
{
    std::lock_guard<std::mutex> guard(lock);
    return text();
}

std::string ProgressBar::text() const
{
    // The files being worked on count by the share of their textures done.
    double share = total ? (double(done) + stoppedShare) / double(total) : 1.0;
    // With 4 files, 1 done and 2 open holding 3 of 6 textures finished, this gives 0.25 + 2 × 0.5
    // / 4 = 0.5.
    if (withTextures && openTextures > 0 && total > 0)
        share += double(openFiles) * double(openTexturesDone) / double(openTextures) / double(total);
    // A share above 1 would make the replace below lengthen the bar past barWidth.
    share = share > 1.0 ? 1.0 : share;
    const size_t filled = static_cast<size_t>(share * barWidth);
    std::string bar(barWidth, '-');
    bar.replace(0, filled, filled, '#');
    const unsigned percent = static_cast<unsigned>(share * 100);
    char counts[160];
    if (withTextures && total == 1)
        std::snprintf(counts, sizeof counts, "%zu/%zu textures %3u%%", texturesDone, texturesFound, percent);
    else if (withTextures)
        std::snprintf(counts, sizeof counts, "%zu/%zu files, %zu/%zu textures %3u%%", done, total, texturesDone,
                      texturesFound, percent);
    else
        std::snprintf(counts, sizeof counts, "%zu/%zu files %3u%%", done, total, percent);
    return "[" + bar + "] " + counts;
}

void ProgressBar::draw()
{
    if (!enabled)
        return;
    std::fprintf(stderr, "\r%s\033[K", text().c_str());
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

void OrderedLog::print(size_t file, const std::string& text, FILE* stream)
{
    std::lock_guard<std::mutex> guard(lock);
    if (file == first)
        progress.print(text, stream);
    else
        waiting[file].emplace_back(stream, text);
}

void OrderedLog::finish(size_t file)
{
    std::lock_guard<std::mutex> guard(lock);
    first = file + 1;
    auto next = waiting.find(first);
    if (next == waiting.end())
        return;
    // The lock stays held here, so a new line of this file cannot overtake its waiting ones.
    for (const auto& [stream, text] : next->second)
        progress.print(text, stream);
    waiting.erase(next);
}
