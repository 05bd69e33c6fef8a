// Files through Windows handles: names go to the system in UTF-16, reads at
// an offset and writes go straight to the handle under the runtime library's
// FILE, and replacing is one MoveFileExW.
#include "platform/File.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include "platform/windows/Wide.h"

namespace platform {

namespace {

// File names hold at most 255 UTF-16 units; a longer one is reported as an
// invalid name, or (under wine) as a missing file.
bool lastNameTooLong(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/");
    return path.size() - (slash == std::wstring::npos ? 0 : slash + 1) > 255;
}

HANDLE systemHandle(FILE* handle) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(handle))); }

// One ReadFile or WriteFile moves at most this much.
constexpr size_t callLimit = 1u << 30;

} // namespace

FILE* openFile(const char* path, const char* mode)
{
    return _wfopen(widePath(path).c_str(), wideText(mode).c_str());
}

FILE* createNewFile(const char* path, Creation& result)
{
    // Readers may look at the file, and it may be renamed, while it is written.
    const std::wstring name = widePath(path);
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        result = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? Creation::exists
                 : error == ERROR_FILENAME_EXCED_RANGE || lastNameTooLong(name)
                     ? Creation::nameTooLong
                     : Creation::failed;
        return nullptr;
    }
    int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY | _O_WRONLY);
    if (descriptor == -1) {
        CloseHandle(file);
        result = Creation::failed;
        return nullptr;
    }
    FILE* handle = _fdopen(descriptor, "wb");
    if (!handle) {
        _close(descriptor);
        result = Creation::failed;
        return nullptr;
    }
    result = Creation::created;
    return handle;
}

bool regularFileSize(FILE* handle, uint64_t& size)
{
    HANDLE file = systemHandle(handle);
    BY_HANDLE_FILE_INFORMATION info;
    if (file == INVALID_HANDLE_VALUE || GetFileType(file) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(file, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return true;
}

size_t readAt(FILE* handle, uint64_t offset, void* destination, size_t count)
{
    HANDLE file = systemHandle(handle);
    char* out = static_cast<char*>(destination);
    size_t done = 0;
    while (done < count) {
        // On a handle opened for synchronous use the offset in OVERLAPPED
        // makes ReadFile read there, whatever the handle's position.
        const uint64_t at = offset + done;
        OVERLAPPED place = {};
        place.Offset = static_cast<DWORD>(at);
        place.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(count - done < callLimit ? count - done : callLimit);
        if (!ReadFile(file, out + done, want, &n, &place) || n == 0)
            break;
        done += n;
    }
    return done;
}

namespace {
bool writeAll(HANDLE file, const void* data, size_t count)
{
    const char* in = static_cast<const char*>(data);
    while (count != 0) {
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(count < callLimit ? count : callLimit);
        if (!WriteFile(file, in, want, &n, nullptr) || n == 0)
            return false;
        in += n;
        count -= n;
    }
    return true;
}
} // namespace

bool writeBoth(FILE* handle, const void* first, size_t firstCount, const void* second, size_t secondCount)
{
    // WriteFileGather takes only page-aligned pieces to unbuffered files: two
    // calls it is.
    HANDLE file = systemHandle(handle);
    return writeAll(file, first, firstCount) && writeAll(file, second, secondCount);
}

// A replaced file's attributes stay with the old file; the folder's access
// rules apply to the new one, as to any new file.
void takePermissionsOf(FILE*, const char*) {}

bool replaceFile(const char* source, const char* target)
{
    // Write-through: the move returns once it is on the disk, after the
    // data, so a crash leaves the old or the new file, never an empty one.
    return MoveFileExW(widePath(source).c_str(), widePath(target).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool removeFile(const char* path) { return DeleteFileW(widePath(path).c_str()) != 0; }

} // namespace platform
