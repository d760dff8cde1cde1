// One pass over a snapshot section's fields that either measures, writes or loads them.
//
// Each device describes its section once, as a function that names its fields in order:
//
//     bool dma_snapshot_section(SnapshotCodec& io)
//     {
//         DmaState s = g_dma;           // writing: the values saved; loading: the copy loaded into
//         io.field(s.dpcr);
//         ...
//         if (!io.accept(valid(s)))     // loading: the whole body read, and valid
//             return false;
//         if (io.is_loading())
//             g_dma = s;                // commit only what was checked
//         return true;
//     }
//
// Writing and measuring read the fields, loading replaces them; fields are little-endian at
// the width of their type (`as<W>` stores one at another width). A body too short for the
// fields, a buffer too small for them, or a refused check leaves the codec failed; from then
// on it moves no bytes, and loaded fields read as 0.
#pragma once

#include <cstddef>
#include <type_traits>

#include "runtime/core/psx_types.h"

struct CPUState;

class SnapshotCodec {
public:
    // A dry run: nothing is stored, only the size is counted.
    static SnapshotCodec measuring();
    static SnapshotCodec writing(void* out, size_t capacity);
    static SnapshotCodec loading(const void* in, size_t size);

    bool is_loading() const { return mode_ == Mode::load; }
    // A dry run that only counts: a section whose body is costly to gather may skip it.
    bool is_measuring() const { return mode_ == Mode::measure; }
    bool ok() const { return ok_; }
    // Bytes visited so far.
    size_t offset() const { return pos_; }
    // Loading: bytes not read yet; writing: room left; measuring: unbounded.
    size_t remaining() const;

    // The CPU context the CPU section is taken from or loaded into (null when none).
    CPUState* cpu() const { return cpu_; }
    void set_cpu(CPUState* cpu) { cpu_ = cpu; }

    void field(u8& v);
    void field(u16& v);
    void field(u32& v);
    void field(u64& v);
    void field(i8& v) { signed_field<u8>(v); }
    void field(i16& v) { signed_field<u16>(v); }
    void field(i32& v) { signed_field<u32>(v); }
    void field(i64& v) { signed_field<u64>(v); }
    // n integers in a row; the host is little-endian (psx_types.h), so they move as bytes.
    template <class T>
    void array(T* values, size_t n)
    {
        static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
        bytes(values, n * sizeof(T));
    }
    template <class T, size_t N>
    void field(T (&values)[N])
    {
        array(values, N);
    }
    template <class T, size_t N, size_t M>
    void field(T (&values)[N][M])
    {
        for (auto& row : values)
            field(row);
    }

    // The field stored as a W: written truncated to W; a loaded W that does not come back
    // unchanged through T (a 300 for a byte) fails the codec.
    template <class W, class T>
    void as(T& v)
    {
        static_assert(std::is_integral_v<W> && std::is_integral_v<T>);
        W w = static_cast<W>(v);
        field(w);
        if (is_loading()) {
            const T t = static_cast<T>(w);
            if (static_cast<W>(t) != w)
                refuse();
            v = t;
        }
    }

    void bytes(void* data, size_t n);
    // Room kept in the layout: written as zeros, skipped on load.
    void reserved(size_t n);
    // Loading: the rest of the body is not read (a longer body is accepted).
    void ignore_rest();

    // Loading: refuses a body that is not exactly n bytes. For a body loaded in place, whose
    // only check is its size, before any byte of it is replaced.
    bool check_size(size_t n) { return check(!is_loading() || remaining() == n); }
    // Marks the section refused; returns the codec's state.
    bool check(bool condition)
    {
        if (!condition)
            ok_ = false;
        return ok_;
    }
    void refuse() { ok_ = false; }
    // The validate step: writing and measuring, ok(); loading, ok() with the whole body read
    // and `valid` true. A false answer leaves the codec failed.
    bool accept(bool valid);

private:
    enum class Mode : u8 { measure, write, load };
    SnapshotCodec(Mode mode, u8* out, const u8* in, size_t size) : mode_(mode), out_(out), in_(in), size_(size) {}
    template <class U, class S>
    void signed_field(S& v)
    {
        U u = static_cast<U>(v);
        field(u);
        v = static_cast<S>(u);
    }
    template <class U>
    void le_field(U& v);
    // The position of the next n bytes, or null when they are not there (measuring: null too).
    u8* out_at(size_t n);
    const u8* in_at(size_t n);

    Mode mode_;
    bool ok_ = true;
    u8* out_;
    const u8* in_;
    size_t size_;
    size_t pos_ = 0;
    CPUState* cpu_ = nullptr;
};

// A device's snapshot section: one function that describes its fields for every direction;
// true when the pass succeeded (a load that returns false changed nothing).
using SnapshotSection = bool (*)(SnapshotCodec& io);

// The size a write of the section produces now.
size_t snapshot_section_bytes(SnapshotSection section, CPUState* cpu = nullptr);
// True when the whole section was written and fitted in capacity.
bool snapshot_section_write(SnapshotSection section, void* out, size_t capacity, CPUState* cpu = nullptr);
// True when the section accepted the body; a null body is refused without calling it.
bool snapshot_section_read(SnapshotSection section, const void* data, size_t size, CPUState* cpu = nullptr);
