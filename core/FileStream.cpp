// File streams over the runtime library's FILE handles, with the registry of
// the handles they opened.
#include "core/FileStream.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdlib>
#include <map>
#include <mutex>

#include "core/Strings.h"
#include "platform/File.h"
#include "platform/Process.h"

namespace {

// The handles the file streams opened, with how many streams share each; the
// command-line tool converts on several threads, so the registry is locked.
// Registry and lock are never destroyed: the text writers on the standard
// handles are global objects that release their handles at exit, when a
// destroyed registry would already be gone.
std::map<FILE*, uint8_t>& openFiles()
{
    static std::map<FILE*, uint8_t>* registry = new std::map<FILE*, uint8_t>;
    return *registry;
}
std::mutex& openFilesLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}

void registerHandle(FILE* handle)
{
    std::lock_guard<std::mutex> guard(openFilesLock());
    openFiles()[handle] = 1;
}

// Returns true when the last stream on the handle let go of it.
bool releaseHandle(FILE* handle)
{
    std::lock_guard<std::mutex> guard(openFilesLock());
    uint8_t& users = openFiles()[handle];
    --users;
    if (users != 0)
        return false;
    openFiles().erase(handle);
    return true;
}

[[noreturn]] void throwOpenFailure(const char* path, unsigned access, unsigned kind)
{
    throw RsString("failed to open file %s for %s %s", 128, path, typeWords.at(kind).c_str(),
                   modeWords.at(access).c_str());
}

} // namespace

RsFileStream::RsFileStream(const char* path, unsigned access, unsigned kind) : file(nullptr)
{
    RsString mode("%c%c", 3, access == writing ? 'w' : 'r', kind == binary ? 'b' : '\0');
    file = platform::openFile(path ? path : "", mode.c_str());
    if (!file)
        throwOpenFailure(path ? path : "", access, kind);
    registerHandle(file);
}

RsFileStream::~RsFileStream() { closeNow(); }

int RsFileStream::closeNow()
{
    int result = 0;
    if (file && releaseHandle(file))
        result = std::fclose(file);
    file = nullptr;
    return result;
}

RsString baseNameOf(const char* path)
{
    const char* name = path ? path : "";
    if (const char* slash = std::strrchr(name, '/'))
        name = slash + 1;
    const char* dot = std::strrchr(name, '.');
    if (!dot)
        return RsString(name);
    if (dot == name)
        return RsString();
    return RsString::fromSpan(name, static_cast<size_t>(dot - name));
}

namespace {
const char* openedPath(RsString& baseName, const RsString& path)
{
    baseName = baseNameOf(path.c_str());
    return path.c_str();
}
} // namespace

RsFileInStream::RsFileInStream(RsString& baseName, const RsString& path)
    : RsFileStream(openedPath(baseName, path), reading, binary), fileSize(0)
{
    // The size of the file just opened: asking the handle rather than the path
    // saves a second path look-up and can't see another file put there since.
    uint64_t bytes = 0;
    if (!platform::regularFileSize(file, bytes)) {
        closeNow();
        throw RsString("failed to open file %s for %s %s", 128, path.c_str(), "binary", "reading");
    }
    // Positions and sizes are 32-bit throughout the formats read here.
    if (bytes >= 0x80000000u) {
        closeNow();
        throw RsString("file %s is too large: files of 2 GiB or more are not supported", 128, path.c_str());
    }
    fileSize = static_cast<unsigned>(bytes);
}

void RsFileInStream::seek(unsigned newPosition) { position = newPosition; }

void RsFileInStream::skip(unsigned count) { position += count; }

size_t RsFileInStream::readAt(uint64_t offset, char* destination, size_t count)
{
    // Nothing is asked past the size the file had when it was opened, so the
    // last read of a file is not followed by one that only finds its end.
    if (offset >= fileSize)
        return 0;
    count = std::min<uint64_t>(count, fileSize - offset);
    return platform::readAt(file, offset, destination, count);
}

void RsFileInStream::read(void* buffer, unsigned count)
{
    char* out = static_cast<char*>(buffer);
    size_t done = 0;
    if (count != 0 && position >= windowStart && position - windowStart < windowFill) {
        done = std::min<size_t>(count, windowFill - (position - windowStart));
        std::memcpy(out, window + (position - windowStart), done);
    }
    const size_t left = count - done;
    if (left >= windowSize) {
        done += readAt(position + done, out + done, left);
    } else if (left != 0) {
        windowStart = position + done;
        windowFill = readAt(windowStart, window, windowSize);
        const size_t n = std::min(left, windowFill);
        std::memcpy(out + done, window, n);
        done += n;
    }
    // After a short read the position has moved by the bytes there were.
    position += done;
    if (count == 0 || done != count)
        throw RsString("failed reading %u Byte from file", 64, count);
}

unsigned RsFileInStream::tell() { return position > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned>(position); }

namespace {

// A new temporary file in the target's directory, so the final rename stays
// on one file system and is atomic. It is created exclusively (never an
// existing file or link of that name) and, like any new file, with the
// permissions the system gives new files; changing the process's umask to
// learn them would race with folders that other threads create meanwhile. Names are
// unique within the process; one left behind by another process is skipped.
// The name is the target's with ".<pid>-<n>" added, which tells what a file
// left behind by a killed process was; for a target name within a few bytes
// of the file system's limit it is ".korvel.<pid>-<n>" in the same folder.
FILE* createTemporary(const RsString& target, RsString& temporaryPath)
{
    static const unsigned process = platform::processId();
    static std::atomic<unsigned> serial{0};
    const char* slash = std::strrchr(target.c_str(), '/');
    const RsString folder = slash ? RsString::fromSpan(target.c_str(), static_cast<size_t>(slash - target.c_str()))
                                  : RsString();
    bool shortName = false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        RsString candidate = shortName ? RsString("%s/.korvel.%u-%u", 64, folder.c_str(), process, serial++)
                                       : RsString("%s.%u-%u", 64, target.c_str(), process, serial++);
        platform::Creation result;
        FILE* handle = platform::createNewFile(candidate.c_str(), result);
        if (handle) {
            temporaryPath = candidate;
            return handle;
        }
        if (result == platform::Creation::nameTooLong && !shortName && slash) {
            shortName = true;
            continue;
        }
        if (result != platform::Creation::exists)
            return nullptr;
    }
    return nullptr;
}

} // namespace

RsFileOutStream::RsFileOutStream(const RsString& target) : RsFileStream(static_cast<FILE*>(nullptr)), targetPath(target)
{
    file = createTemporary(targetPath, temporaryPath);
    if (!file)
        throwOpenFailure(targetPath.c_str(), writing, binary);
    registerHandle(file);
}

RsFileOutStream::~RsFileOutStream()
{
    if (!committed) {
        closeNow();
        if (!temporaryPath.empty())
            platform::removeFile(temporaryPath.c_str());
    }
}

bool RsFileOutStream::writeOut(const void* data, size_t count)
{
    if (!platform::writeBoth(file, buffer, pending, data, count))
        return false;
    pending = 0;
    return true;
}

void RsFileOutStream::write(const void* data, unsigned count)
{
    if (count == 0 || !file)
        throw RsString("failed writing %u Byte to file", 64, count);
    if (pending + count <= bufferSize) {
        std::memcpy(buffer + pending, data, count);
        pending += count;
        return;
    }
    if (!writeOut(data, count))
        throw RsString("failed writing %u Byte to file", 64, count);
}

void RsFileOutStream::commit()
{
    bool flushed = file && writeOut(nullptr, 0);
    if (file)
        platform::takePermissionsOf(file, targetPath.c_str());
    if (closeNow() != 0 || !flushed)
        throw RsString("failed to write file %s", 128, targetPath.c_str());
    if (!platform::replaceFile(temporaryPath.c_str(), targetPath.c_str()))
        throw RsString("failed to replace file %s", 128, targetPath.c_str());
    committed = true;
}
