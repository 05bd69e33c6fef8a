// Files at the operating system: opening by UTF-8 name, sizes, reads at an
// offset, gathered writes, exclusive creation and atomic replacement. The
// streams above hold runtime-library FILE handles; what the runtime library
// can't do portably goes through the handle's system file here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace platform {

// fopen with a UTF-8 path (any name the file system can hold). nullptr on
// failure.
FILE* openFile(const char* path, const char* mode);

enum class Creation { created, exists, nameTooLong, failed };

// Creates a new file for binary writing, never opening an existing file or
// link of that name. nullptr on failure, with the reason in `result`.
FILE* createNewFile(const char* path, Creation& result);

// The size of the regular file open on `handle`; false for anything else (a
// folder, a device) or when the system can't tell.
bool regularFileSize(FILE* handle, uint64_t& size);

// Reads up to `count` bytes at `offset` without using the handle's position;
// fewer only at the end of the file or on an error. Returns the bytes read.
size_t readAt(FILE* handle, uint64_t offset, void* destination, size_t count);

// Writes `first` and then `second` in full, in one system call where the
// system can gather them. False on an error.
bool writeBoth(FILE* handle, const void* first, size_t firstCount, const void* second, size_t secondCount);

// Gives the file open on `handle` the permissions of the file at `existing`,
// when there is one, so a file put in its place keeps who may read and write
// it. Does nothing where files carry no such bits (Windows).
void takePermissionsOf(FILE* handle, const char* existing);

// Puts `source` in the place of `target` in one step: whatever happens,
// `target` names either its old file or the complete new one.
bool replaceFile(const char* source, const char* target);

// Removes a file; false when it could not be removed.
bool removeFile(const char* path);

} // namespace platform
