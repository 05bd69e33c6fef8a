// The allocation guard and the TXD read-back check of the fuzz targets.
#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <sanitizer/allocator_interface.h>
#include <sanitizer/common_interface_defs.h>

#include "core/BufferStream.h"
#include "core/RsString.h"
#include "rw/TextureDictionary.h"

namespace {

// 0: no guard. Read by the allocator hooks on every allocation and free.
uint64_t allocationLimit = 0;
// Bytes allocated less bytes freed while the guard lives; frees of older
// blocks may take it below zero, which only makes the check milder.
int64_t liveBytes = 0;
// The hooks stay in place once installed; a second installation would add another pair, and each
// allocation would be counted twice.
bool hooksInstalled = false;

[[noreturn]] void fail(const char* what, uint64_t bytes, uint64_t limit)
{
    // Turns the hooks off first: printing the message or the stack trace may allocate, which would
    // otherwise lead back into this function.
    allocationLimit = 0;
    std::fprintf(stderr, "==korvel== %s of %llu bytes exceeds %llu bytes, far more than the input could fill\n", what,
                 static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(limit));
    __sanitizer_print_stack_trace();
    std::abort();
}

void onAllocation(const volatile void*, size_t size)
{
    if (allocationLimit == 0)
        return;
    liveBytes += static_cast<int64_t>(size);
    if (size > allocationLimit)
        fail("an allocation", size, allocationLimit);
    const uint64_t liveLimit = AllocationGuard::liveFactor * allocationLimit;
    // Compared as signed numbers, because a count below zero turned unsigned would look huge and
    // fail at once.
    if (liveBytes > static_cast<int64_t>(liveLimit))
        fail("memory in use", static_cast<uint64_t>(liveBytes), liveLimit);
}

void onFree(const volatile void* pointer)
{
    // The hook is given the pointer alone, so the allocator must supply the size to take off;
    // freeing null takes off nothing.
    if (allocationLimit != 0 && pointer)
        liveBytes -= static_cast<int64_t>(__sanitizer_get_allocated_size(const_cast<const void*>(pointer)));
}

} // namespace

AllocationGuard::AllocationGuard(size_t inputSize, uint64_t expansion)
{
    if (!hooksInstalled) {
        __sanitizer_install_malloc_and_free_hooks(onAllocation, onFree);
        hooksInstalled = true;
    }
    liveBytes = 0;
    // Set last, since a limit other than 0 starts the counting. With `plainExpansion`, 1000 bytes
    // of input allow 64 * 1000 + 2097152 = 2161152 bytes in one allocation and four times that,
    // 8644608, in use.
    allocationLimit = expansion * inputSize + slack;
}

AllocationGuard::~AllocationGuard() { allocationLimit = 0; }

void CollectingOutStream::write(const void* data, unsigned count)
{
    if (count == 0)
        throw RsString("failed writing %u Byte to file", 64, count);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + count);
}

void requireReadableTxd(const std::vector<uint8_t>& bytes, const char* reader)
{
    BufferStream in(static_cast<unsigned>(bytes.size()), bytes.data());
    try {
        RwTextureDictionarySection dictionary;
        readTxd(in, dictionary);
        // Bytes left over count as a failure too; thrown inside the `try`, they reach the same
        // report and abort as a reader's error.
        if (in.tell() != in.size())
            throw RsString("%u bytes after the dictionary", 32, in.size() - in.tell());
    } catch (const RsString& failure) {
        std::fprintf(stderr, "==korvel== the TXD written from a %s input does not read back: %s\n", reader,
                     failure.c_str());
        std::abort();
    }
}
