// Fixed-size containers and the serialisation protocol they share.
//
// A container holds exactly `count` elements; it never grows in place and every
// size change discards the old contents. Containers of plain elements copy,
// read and write their storage as one block. A serialised container is a
// 32-bit little-endian element count followed by the elements.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>

#include "core/RsStream.h"
#include "core/RsString.h"

// Containers refuse storage of 2 GiB or more: positions and sizes in this
// system are 32-bit, so nothing larger could ever be addressed.
constexpr uint64_t containerByteLimit = 0x7FFFFFFFu;

// Reached both when a size is over the limit and when the system has no memory. The allocate
// methods call it with count 0 and data null, so the container stays empty.
[[noreturn]] inline void throwAllocationFailure(unsigned count)
{
    throw RsString("failed to alocate Array with %u elements", 64, count);
}

[[noreturn]] inline void throwIndexOutOfBounds(unsigned index, unsigned count)
{
    throw RsString("Array index out of bounds: no index %u in Array with %u elements", 64, index, count);
}

// Fails before an allocation when a stream cannot possibly hold `bytes` more
// bytes, so a hostile count never turns into a huge allocation.
inline void requireAvailable(RsInStream& in, uint64_t bytes)
{
    unsigned left = in.remaining();
    // The count is compared in 64 bits, so a product cannot wrap to something small: 0xFFFFFFFF
    // elements of 4 bytes ask for 17179869180 bytes and are refused. Only the number in the
    // message is capped to 32 bits.
    if (bytes > left)
        throw RsString("offset out of stream: can`t skip %u byte from position %u", 80,
                       bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned>(bytes), in.tell());
}

// Holds the pointer and count but neither allocates nor frees; the derived classes own the storage
// and must release it in their destructors.
template <class T>
class RsContainer {
public:
    // Fills the existing storage, so `source` must hold at least `count` elements.
    virtual void copyElements(const T* source) = 0;
    virtual ~RsContainer() = default;

    T& at(unsigned index)
    {
        // With count 0 this refuses index 0 too, so the null data pointer is never dereferenced
        // here.
        if (index >= count)
            throwIndexOutOfBounds(index, count);
        return data[index];
    }
    const T& at(unsigned index) const
    {
        if (index >= count)
            throwIndexOutOfBounds(index, count);
        return data[index];
    }
    unsigned size() const { return count; }
    T* begin() { return data; }
    T* end() { return data + count; }
    const T* begin() const { return data; }
    const T* end() const { return data + count; }

    // Kept in step by allocate and release: count is 0 exactly when data is null. Code that
    // changes one of these public fields directly must keep that true.
    unsigned count = 0;
    T* data = nullptr;

protected:
    RsContainer() = default;
    // Copies the bare pointer, which would leave two owners of one block. The derived copy
    // constructors therefore start from RsContainer<T>() and allocate their own storage.
    RsContainer(const RsContainer&) = default;
    RsContainer& operator=(const RsContainer&) = default;
};

// Plain elements: storage is raw memory, copies are memory copies.
template <class T>
class ClonableContainer : public RsContainer<T> {
    static_assert(std::is_trivially_copyable<T>::value, "plain elements only");

public:
    explicit ClonableContainer(unsigned n = 0, const T* source = nullptr) { allocate(n, source); }
    ClonableContainer(const ClonableContainer& other) : RsContainer<T>() { allocate(other.count, other.data); }
    ClonableContainer& operator=(const ClonableContainer& other)
    {
        // Without this test, assigning a container to itself would free the very elements it is
        // about to copy.
        if (this != &other) {
            release();
            allocate(other.count, other.data);
        }
        return *this;
    }
    ~ClonableContainer() override { std::free(this->data); }

    void copyElements(const T* source) override
    {
        // An empty container has null data, which memcpy must not be given even for 0 bytes.
        if (this->count)
            std::memcpy(this->data, source, static_cast<size_t>(this->count) * sizeof(T));
    }

    // Sets the count and creates uninitialised storage; frees nothing.
    void allocate(unsigned n, const T* source)
    {
        // Overwrites the pointer without freeing it, so callers holding storage must call release
        // first.
        this->count = 0;
        this->data = nullptr;
        if (n == 0)
            return;
        // Widened before multiplying: 0x20000000 elements of 4 bytes make 2147483648 bytes, one
        // more than the limit, and malloc is not even tried.
        uint64_t bytes = static_cast<uint64_t>(n) * sizeof(T);
        T* storage = bytes <= containerByteLimit ? static_cast<T*>(std::malloc(static_cast<size_t>(bytes))) : nullptr;
        if (!storage)
            throwAllocationFailure(n);
        this->data = storage;
        this->count = n;
        // Must follow the assignments above, since copyElements works on count and data.
        if (source)
            copyElements(source);
    }
    void release()
    {
        std::free(this->data);
        this->data = nullptr;
        this->count = 0;
    }
};

class SerializableObject {
public:
    virtual void readContent(RsInStream& in) = 0;
    virtual void writeContent(RsOutStream& out) const = 0;
    virtual unsigned contentSize() const = 0;

protected:
    ~SerializableObject() = default;
};

// A count header followed by content. readFrom and writeTo fix that order, and the virtual steps
// let a subclass such as BufferStream add its own work to readHeader.
class SerializableContainer : public SerializableObject {
public:
    virtual void writeHeader(RsOutStream& out) const = 0;
    virtual void readHeader(RsInStream& in) = 0;
    virtual unsigned headerSize() const = 0;
    virtual void resize(unsigned n) = 0;

    void readFrom(RsInStream& in)
    {
        // Has to come first: it creates the storage that readContent then fills.
        readHeader(in);
        readContent(in);
    }
    void writeTo(RsOutStream& out) const
    {
        writeHeader(out);
        writeContent(out);
    }
    unsigned serializedSize() const { return contentSize() + headerSize(); }

protected:
    ~SerializableContainer() = default;
};

template <class T>
class DataContainer : public ClonableContainer<T>, public SerializableContainer {
public:
    explicit DataContainer(unsigned n = 0, const T* source = nullptr) : ClonableContainer<T>(n, source) {}
    DataContainer(const DataContainer&) = default;
    DataContainer& operator=(const DataContainer&) = default;

    void writeHeader(RsOutStream& out) const override { out.writeUInt32(this->count); }
    void readHeader(RsInStream& in) override
    {
        // Released before reading, so a stream that fails or is too short leaves an empty
        // container rather than the old contents.
        this->release();
        unsigned n = in.readUInt32();
        requireAvailable(in, static_cast<uint64_t>(n) * sizeof(T));
        this->allocate(n, nullptr);
    }
    unsigned headerSize() const override { return 4; }
    void resize(unsigned n) override
    {
        this->release();
        this->allocate(n, nullptr);
    }
    void readContent(RsInStream& in) override
    {
        // An empty array must not reach the stream: RsFileInStream::read throws when asked for 0
        // bytes.
        if (this->count == 0)
            return;
        unsigned n = contentSize();
        if (n != 0 && this->data)
            in.read(this->data, n);
    }
    void writeContent(RsOutStream& out) const override
    {
        if (this->count != 0)
            out.writeBlock(this->data, contentSize());
    }
    // Cannot wrap, because allocate refuses more than 0x7FFFFFFF bytes.
    unsigned contentSize() const override { return this->count * static_cast<unsigned>(sizeof(T)); }
};

template <class T>
class DataArray : public DataContainer<T> {
public:
    explicit DataArray(unsigned n = 0, const T* source = nullptr) : DataContainer<T>(n, source) {}
};

// Pointers that the array does not own.
template <class T>
class PtrArray : public ClonableContainer<T*> {
public:
    // The n pointers are uninitialised, not null; assign them before use.
    explicit PtrArray(unsigned n = 0) : ClonableContainer<T*>(n) {}
    PtrArray(std::initializer_list<T*> pointers) : ClonableContainer<T*>(static_cast<unsigned>(pointers.size()), pointers.begin()) {}
};

// Objects: elements are constructed and destroyed with the storage.
template <class T>
class ObjContainer : public RsContainer<T> {
public:
    explicit ObjContainer(unsigned n = 0, const T* source = nullptr) { allocate(n, source); }
    ObjContainer(const ObjContainer& other) : RsContainer<T>() { allocate(other.count, other.data); }
    ObjContainer& operator=(const ObjContainer& other)
    {
        if (this != &other) {
            release();
            allocate(other.count, other.data);
        }
        return *this;
    }
    ~ObjContainer() override { release(); }

    void copyElements(const T* source) override
    {
        // Uses T's own assignment, so elements that own storage are copied deeply.
        for (unsigned i = 0; i < this->count; ++i)
            if (&this->data[i] != &source[i])
                this->data[i] = source[i];
    }
    void allocate(unsigned n, const T* source)
    {
        this->count = 0;
        this->data = nullptr;
        if (n == 0)
            return;
        // Default-constructs the n elements, so T needs a default constructor; copies are assigned
        // over them afterwards.
        T* storage = static_cast<uint64_t>(n) * sizeof(T) <= containerByteLimit ? new (std::nothrow) T[n] : nullptr;
        if (!storage)
            throwAllocationFailure(n);
        this->data = storage;
        this->count = n;
        if (source)
            copyElements(source);
    }
    void release()
    {
        delete[] this->data;
        this->data = nullptr;
        this->count = 0;
    }
};

template <class T>
class ObjArray : public ObjContainer<T> {
public:
    explicit ObjArray(unsigned n = 0, const T* source = nullptr) : ObjContainer<T>(n, source) {}
};

// Serialisable objects, each with its own count header.
template <class T>
class ContainerList : public ObjArray<T>, public SerializableContainer {
public:
    explicit ContainerList(unsigned n = 0) : ObjArray<T>(n) {}
    ContainerList(const ContainerList&) = default;
    ContainerList& operator=(const ContainerList&) = default;

    void writeHeader(RsOutStream& out) const override { out.writeUInt32(this->count); }
    void readHeader(RsInStream& in) override
    {
        this->release();
        unsigned n = in.readUInt32();
        // Every element carries at least its own 4-byte count.
        requireAvailable(in, static_cast<uint64_t>(n) * 4);
        this->allocate(n, nullptr);
    }
    unsigned headerSize() const override { return 4; }
    void resize(unsigned n) override
    {
        this->release();
        this->allocate(n, nullptr);
    }
    void readContent(RsInStream& in) override
    {
        // Each element checks its own payload against the stream. If one throws, count stays at n
        // and the later elements remain as constructed.
        for (unsigned i = 0; i < this->count; ++i)
            this->data[i].readFrom(in);
    }
    void writeContent(RsOutStream& out) const override
    {
        for (unsigned i = 0; i < this->count; ++i)
            this->data[i].writeTo(out);
    }
    unsigned contentSize() const override
    {
        unsigned total = 0;
        // Counts the elements' headers too: two byte arrays of 3 and 5 bytes give 7 + 9 = 16, and
        // serializedSize adds the list's own 4 for 20.
        for (unsigned i = 0; i < this->count; ++i)
            total += this->data[i].serializedSize();
        return total;
    }
};
