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
//
// A section comes from a file, so every field that can hold less than its type is read
// with its bound: `io.field(s.mode, "mode", 0, kModeMax)` refuses a loaded value outside
// [lo, hi] and names the field (and its index in an array) in the refusal text, which the
// container prints with the section's name. A bound may depend on fields read before (a
// remainder below the divider its mode selects). `check_field` refuses by a condition that
// is not a range. Fields read without a bound may hold any value of their type.
#pragma once

#include <cstddef>
#include <type_traits>

#include "runtime/platform/psx_types.h"

struct CPUState;

// A field as a pass visits it: where its bytes lie in the body and the values it may hold
// (for the fields read with a bound; a plain field may hold any value of its width). A
// check that is no range (check_field) comes as a field of width 0 at the offset where the
// field it checks ends.
struct SnapshotField {
    const char* name;  // null for a plain field
    i32 index;         // its place in an array of fields, -1 for none
    size_t offset;
    u8 width;          // bytes, 0 for a check
    bool is_signed;
    // The bound, as i64 values for a signed field and as u64 values for the others, and the
    // bits it may have set (all of its width for a field bounded by a range alone).
    u64 lo, hi;
    u64 mask;
};
using SnapshotFieldSink = void (*)(void* context, const SnapshotField& field);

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
    // Every field the pass visits is also handed to the sink (the tests that try each field
    // at the ends of its bound list them so).
    void set_field_sink(SnapshotFieldSink sink, void* context)
    {
        sink_ = sink;
        sink_context_ = context;
    }

    void field(u8& v) { plain(v); }
    void field(u16& v) { plain(v); }
    void field(u32& v) { plain(v); }
    void field(u64& v) { plain(v); }
    void field(i8& v) { plain(v); }
    void field(i16& v) { plain(v); }
    void field(i32& v) { plain(v); }
    void field(i64& v) { plain(v); }
    // n integers in a row; the host is little-endian (psx_types.h), so they move as bytes.
    template <class T>
    void array(T* values, size_t n)
    {
        static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
        if (sink_) [[unlikely]]
            for (size_t i = 0; i < n; ++i)
                note(nullptr, -1, pos_ + i * sizeof(T), min_of<T>(), max_of<T>());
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

    // The field with its bound: loading, a value outside [lo, hi] refuses the section with
    // the field named.
    template <class T>
    void field(T& v, const char* name, std::type_identity_t<T> lo, std::type_identity_t<T> hi)
    {
        bounded(v, name, -1, lo, hi);
    }
    // One of several fields of a name, each with its own bound (named with its index).
    template <class T>
    void field(T& v, const char* name, i32 index, std::type_identity_t<T> lo, std::type_identity_t<T> hi)
    {
        bounded(v, name, index, lo, hi);
    }
    // Each of an array's fields with the same bound (named with its index).
    template <class T, size_t N>
    void field(T (&values)[N], const char* name, std::type_identity_t<T> lo, std::type_identity_t<T> hi)
    {
        for (size_t i = 0; i < N; ++i)
            bounded(values[i], name, i32(i), lo, hi);
    }
    // An unsigned field that holds only the bits of `mask` (a register whose other bits read
    // as 0); index -1 for a field that is not one of several.
    template <class T>
    void bits(T& v, const char* name, i32 index, std::type_identity_t<T> mask)
    {
        static_assert(std::is_unsigned_v<T>);
        const size_t at = pos_;
        move(v);
        if (sink_) [[unlikely]]
            sink_(sink_context_, SnapshotField{name, index, at, u8(sizeof(T)), false, 0, u64(mask), u64(mask)});
        if (mode_ == Mode::load && ok_ && (v & ~mask) != 0) [[unlikely]]
            refuse_bits(name, index, u64(v), u64(mask));
    }
    // Loading: refuses the section, naming the field, unless the condition holds (a check a
    // range cannot say). Returns the codec's state.
    bool check_field(bool condition, const char* name, i32 index = -1);
    // Loading: what refused the section, as "name[index]=value (lo..hi)" ("name[index]" for
    // a check); empty when no field did (the body's size).
    const char* refusal() const { return refusal_; }
    // Loading: the body ended before the fields did.
    bool ran_short() const { return ran_short_; }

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
    template <class T>
    static constexpr T min_of()
    {
        return std::is_signed_v<T> ? T(T(1) << (8 * sizeof(T) - 1)) : T(0);
    }
    template <class T>
    static constexpr T max_of()
    {
        return T(~min_of<T>());
    }
    // Moves one field; signed ones go as their unsigned bits.
    template <class T>
    void move(T& v)
    {
        static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
        using U = std::make_unsigned_t<T>;
        U u = static_cast<U>(v);
        le_field(u);
        v = static_cast<T>(u);
    }
    template <class T>
    void plain(T& v)
    {
        if (sink_) [[unlikely]]
            note(nullptr, -1, pos_, min_of<T>(), max_of<T>());
        move(v);
    }
    template <class T>
    void bounded(T& v, const char* name, i32 index, T lo, T hi)
    {
        const size_t at = pos_;
        move(v);
        if (sink_) [[unlikely]]
            note(name, index, at, lo, hi);
        if (mode_ == Mode::load && ok_ && (v < lo || v > hi)) [[unlikely]] {
            if constexpr (std::is_signed_v<T>)
                refuse_field(name, index, true, u64(i64(v)), u64(i64(lo)), u64(i64(hi)));
            else
                refuse_field(name, index, false, u64(v), u64(lo), u64(hi));
        }
    }
    template <class T>
    void note(const char* name, i32 index, size_t at, T lo, T hi)
    {
        const bool is_signed = std::is_signed_v<T>;
        sink_(sink_context_, SnapshotField{name, index, at, u8(sizeof(T)), is_signed,
                                           is_signed ? u64(i64(lo)) : u64(lo), is_signed ? u64(i64(hi)) : u64(hi),
                                           u64(std::make_unsigned_t<T>(~0))});
    }
    void refuse_field(const char* name, i32 index, bool is_signed, u64 value, u64 lo, u64 hi);
    void refuse_bits(const char* name, i32 index, u64 value, u64 mask);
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
    SnapshotFieldSink sink_ = nullptr;
    void* sink_context_ = nullptr;
    char refusal_[112] = {};
    bool ran_short_ = false;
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
// The same; a refused body leaves in `why` what refused it: the field with its value and
// bound, or what was wrong with the body's size.
bool snapshot_section_read(SnapshotSection section, const void* data, size_t size, CPUState* cpu, char* why,
                           size_t why_size);
