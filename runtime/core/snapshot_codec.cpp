/*
 * Lets one section function describe its layout once and serve for measuring, writing and loading,
 * with values stored little-endian. Each field moves a shared position through out_at or in_at,
 * which check the bounds. The first failure sticks, so a section can run through and have the
 * result tested at the end.
 */
#include "runtime/core/snapshot_codec.h"

#include <cstdint>
#include <cstring>

#include "runtime/platform/byte_io.h"

SnapshotCodec SnapshotCodec::measuring()
{
    // The limit is SIZE_MAX, so only the position counts and no buffer is needed.
    return SnapshotCodec(Mode::measure, nullptr, nullptr, SIZE_MAX);
}

SnapshotCodec SnapshotCodec::writing(void* out, size_t capacity)
{
    SnapshotCodec io(Mode::write, static_cast<u8*>(out), nullptr, out ? capacity : 0);
    io.check(out != nullptr);
    return io;
}

SnapshotCodec SnapshotCodec::loading(const void* in, size_t size)
{
    SnapshotCodec io(Mode::load, nullptr, static_cast<const u8*>(in), in ? size : 0);
    io.check(in != nullptr);
    return io;
}

size_t SnapshotCodec::remaining() const
{
    return size_ - pos_;
}

u8* SnapshotCodec::out_at(size_t n)
{
    // Comparing with the space left avoids an overflow in pos_ + n. With size 16 and position 12,
    // 4 bytes fit and 8 fail.
    if (!ok_ || n > size_ - pos_) {
        ok_ = false;
        return nullptr;
    }
    pos_ += n;
    // Null while measuring too, although the position has moved; callers then just store nothing.
    return mode_ == Mode::write ? out_ + (pos_ - n) : nullptr;
}

const u8* SnapshotCodec::in_at(size_t n)
{
    if (!ok_ || n > size_ - pos_) {
        ok_ = false;
        return nullptr;
    }
    pos_ += n;
    return in_ + (pos_ - n);
}

template <class U>
void SnapshotCodec::le_field(U& v)
{
    // A failed load yields 0, not a leftover value.
    if (mode_ == Mode::load) {
        const u8* p = in_at(sizeof(U));
        if (!p)
            v = 0;
        else if constexpr (sizeof(U) == 1)
            v = *p;
        else if constexpr (sizeof(U) == 2)
            v = LeReader(p).u16();
        else if constexpr (sizeof(U) == 4)
            v = LeReader(p).u32();
        else
            v = LeReader(p).u64();
    } else if (u8* p = out_at(sizeof(U))) {
        if constexpr (sizeof(U) == 1)
            *p = v;
        else if constexpr (sizeof(U) == 2)
            LeWriter(p).u16(v);
        else if constexpr (sizeof(U) == 4)
            LeWriter(p).u32(v);
        else
            LeWriter(p).u64(v);
    }
}

void SnapshotCodec::field(u8& v)
{
    le_field(v);
}

void SnapshotCodec::field(u16& v)
{
    le_field(v);
}

void SnapshotCodec::field(u32& v)
{
    le_field(v);
}

void SnapshotCodec::field(u64& v)
{
    le_field(v);
}

void SnapshotCodec::bytes(void* data, size_t n)
{
    if (n == 0)
        return;
    if (mode_ == Mode::load) {
        if (const u8* p = in_at(n))
            std::memcpy(data, p, n);
        else
            std::memset(data, 0, n);
    } else if (u8* p = out_at(n)) {
        std::memcpy(p, data, n);
    }
}

void SnapshotCodec::reserved(size_t n)
{
    // Loading skips these bytes without looking at them; writing zeroes them.
    if (mode_ == Mode::load)
        in_at(n);
    else if (u8* p = out_at(n))
        std::memset(p, 0, n);
}

void SnapshotCodec::ignore_rest()
{
    // Makes the later test for unread bytes pass.
    if (mode_ == Mode::load && ok_)
        pos_ = size_;
}

bool SnapshotCodec::accept(bool valid)
{
    // A load must use up its data exactly; the other modes ignore valid.
    if (mode_ == Mode::load)
        check(valid && remaining() == 0);
    return ok_;
}

size_t snapshot_section_bytes(SnapshotSection section, CPUState* cpu)
{
    SnapshotCodec io = SnapshotCodec::measuring();
    io.set_cpu(cpu);
    return section(io) ? io.offset() : 0;
}

bool snapshot_section_write(SnapshotSection section, void* out, size_t capacity, CPUState* cpu)
{
    SnapshotCodec io = SnapshotCodec::writing(out, capacity);
    io.set_cpu(cpu);
    // The first test keeps the section from running without a buffer, the last catches one that
    // was too small.
    return io.ok() && section(io) && io.ok();
}

bool snapshot_section_read(SnapshotSection section, const void* data, size_t size, CPUState* cpu)
{
    if (!data)
        return false;
    SnapshotCodec io = SnapshotCodec::loading(data, size);
    io.set_cpu(cpu);
    return section(io) && io.ok() && io.remaining() == 0;
}
