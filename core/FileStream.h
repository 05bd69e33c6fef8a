// File-backed streams. An input records the base name of the file it opens;
// an output is written into a temporary file beside its target and only
// renamed over the target when the caller commits, so a failed conversion
// never destroys a good file.
#pragma once

#include <cstddef>
#include <cstdio>

#include "core/RsStream.h"
#include "core/RsString.h"

class RsFileStream {
public:
    enum Access { reading = 0, writing = 1 };
    enum Kind { text = 0, binary = 1 };

    RsFileStream(const char* path, unsigned access, unsigned kind);
    // Adopts an already open handle (standard output, standard error); such a
    // handle is never closed by the stream.
    explicit RsFileStream(FILE* adopted) : file(adopted) {}
    RsFileStream(const RsFileStream&) = delete;
    RsFileStream& operator=(const RsFileStream&) = delete;
    virtual ~RsFileStream();

protected:
    // Closes the handle now (used on commit); the destructor then does nothing.
    int closeNow();

    FILE* file;
};

// The base name of a path: the file name after the last '/', without its last
// extension. "C:/games/hud.nft" gives "hud", "a/b.c.tex" gives "b.c",
// "dir/.chk" gives "" and "dir/readme" gives "readme".
RsString baseNameOf(const char* path);

// Reads through a window of its own rather than the runtime library's
// buffer: readers jump back and forth between small records, and every
// fseek would drop that buffer and set the kernel's file offset, a system
// call each. Seeks here only move the position; small reads are served from
// the window, large ones go straight into the caller's buffer.
class RsFileInStream : public RsFileStream, public RsInStream {
public:
    RsFileInStream(RsString& baseName, const RsString& path);

    void seek(unsigned position) override;
    void skip(unsigned count) override;
    unsigned size() override { return fileSize; }
    void read(void* buffer, unsigned count) override;
    unsigned tell() override;

private:
    static constexpr unsigned windowSize = 16 << 10;

    // Reads up to count bytes at offset; fewer only at the end of the file or
    // on an error. Returns the bytes read.
    size_t readAt(uint64_t offset, char* destination, size_t count);

    unsigned fileSize;
    uint64_t position = 0; // may lie past the end after seek or skip
    uint64_t windowStart = 0;
    size_t windowFill = 0;
    char window[windowSize];
};

// Writes through a buffer of its own as well: small pieces (chunk headers,
// level sizes, small levels) gather in it, and a piece that does not fit
// leaves together with them in one gathered write, so that a level of any
// size costs one system call rather than the two or three of the runtime
// library's buffer.
class RsFileOutStream : public RsFileStream, public RsOutStream {
public:
    // Creates the file at `target` by way of a temporary file.
    explicit RsFileOutStream(const RsString& target);
    // Removes the temporary file unless the output was committed.
    ~RsFileOutStream() override;

    void write(const void* data, unsigned count) override;
    // Flushes, closes and renames the temporary file over the target. A file
    // replaced this way keeps its permissions.
    void commit();

    const char* path() const { return targetPath.c_str(); }

private:
    static constexpr unsigned bufferSize = 32 << 10;

    // Writes the pending bytes, then count bytes of data; false on an error.
    bool writeOut(const void* data, size_t count);

    RsString targetPath;
    RsString temporaryPath;
    bool committed = false;
    size_t pending = 0;
    char buffer[bufferSize];
};
