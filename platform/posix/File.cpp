// Files through POSIX descriptors.
#include "platform/File.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace platform {

FILE* openFile(const char* path, const char* mode) { return std::fopen(path, mode); }

FILE* createNewFile(const char* path, Creation& result)
{
    // "x": never an existing file or link of that name. A new file gets the
    // permissions the process's umask leaves, like any other.
    FILE* handle = std::fopen(path, "wbx");
    result = handle                   ? Creation::created
             : errno == EEXIST        ? Creation::exists
             : errno == ENAMETOOLONG  ? Creation::nameTooLong
                                      : Creation::failed;
    return handle;
}

bool regularFileSize(FILE* handle, uint64_t& size)
{
    struct stat info;
    if (fstat(fileno(handle), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0)
        return false;
    size = static_cast<uint64_t>(info.st_size);
    return true;
}

size_t readAt(FILE* handle, uint64_t offset, void* destination, size_t count)
{
    char* out = static_cast<char*>(destination);
    size_t done = 0;
    while (done < count) {
        ssize_t n = pread(fileno(handle), out + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

bool writeBoth(FILE* handle, const void* first, size_t firstCount, const void* second, size_t secondCount)
{
    iovec parts[2] = {{const_cast<void*>(first), firstCount}, {const_cast<void*>(second), secondCount}};
    iovec* part = parts;
    int left = 2;
    for (;;) {
        // Parts written in full, or empty, are done.
        while (left > 0 && part->iov_len == 0) {
            ++part;
            --left;
        }
        if (left == 0)
            return true;
        ssize_t n = writev(fileno(handle), part, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        for (size_t written = static_cast<size_t>(n); written != 0;) {
            size_t taken = std::min(written, part->iov_len);
            part->iov_base = static_cast<char*>(part->iov_base) + taken;
            part->iov_len -= taken;
            written -= taken;
            if (part->iov_len == 0) {
                ++part;
                --left;
            }
        }
    }
}

void takePermissionsOf(FILE* handle, const char* existing)
{
    struct stat info;
    // Only the read, write and execute bits: a replaced file's set-user-ID
    // and similar bits are not handed on to new content.
    if (stat(existing, &info) == 0 && S_ISREG(info.st_mode))
        (void)fchmod(fileno(handle), info.st_mode & 0777);
}

bool replaceFile(const char* source, const char* target) { return std::rename(source, target) == 0; }

bool removeFile(const char* path) { return unlink(path) == 0; }

} // namespace platform
