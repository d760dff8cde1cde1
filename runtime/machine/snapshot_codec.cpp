/*
 * Moves a section's fields through one cursor, pos_, which out_at and in_at advance only while the
 * codec is ok and the bytes fit. le_field, bytes and reserved go through these two, so measuring,
 * writing and loading share one layout and differ only in what is done at the position handed
 * back. A failure stays in ok_ and stops the cursor. The snapshot_section_* functions build a
 * codec for one mode, set the CPU, run the section and turn the codec's final state into a size, a
 * result or a reason.
 */
#include "runtime/machine/snapshot_codec.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "runtime/platform/byte_io.h"

SnapshotCodec SnapshotCodec::measuring()
{
    // With SIZE_MAX as the size, the bounds test in out_at serves measuring too, with no case of
    // its own.
    return SnapshotCodec(Mode::measure, nullptr, nullptr, SIZE_MAX);
}

SnapshotCodec SnapshotCodec::writing(void* out, size_t capacity)
{
    SnapshotCodec io(Mode::write, static_cast<u8*>(out), nullptr, out ? capacity : 0);
    // Fails at once, so that even a section with no fields cannot succeed on a null buffer.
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
    // pos_ never passes size_, so the subtraction cannot wrap, while pos_ + n could for a huge n.
    if (!ok_ || n > size_ - pos_) {
        ok_ = false;
        return nullptr;
    }
    pos_ += n;
    return mode_ == Mode::write ? out_ + (pos_ - n) : nullptr;
}

const u8* SnapshotCodec::in_at(size_t n)
{
    if (!ok_ || n > size_ - pos_) {
        // Must come before ok_ is cleared: only the first failure counts as running short, not
        // reads made after a refusal.
        ran_short_ = ran_short_ || ok_;
        ok_ = false;
        return nullptr;
    }
    pos_ += n;
    return in_ + (pos_ - n);
}

template <class U>
void SnapshotCodec::le_field(U& v)
{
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

// The header's templates call le_field, whose body is only here, so each width needs its
// instantiation; signed fields arrive as unsigned bits.
template void SnapshotCodec::le_field(u8& v);
template void SnapshotCodec::le_field(u16& v);
template void SnapshotCodec::le_field(u32& v);
template void SnapshotCodec::le_field(u64& v);

namespace {

// "[index]", or nothing for a field that is not one of several.
struct Where {
    // The longest text, "[2147483647]", takes 13 bytes with its terminator.
    char text[16] = "";
    explicit Where(i32 index)
    {
        if (index >= 0)
            std::snprintf(text, sizeof text, "[%d]", int(index));
    }
};

} // namespace

bool SnapshotCodec::check_field(bool condition, const char* name, i32 index)
{
    if (sink_)
        sink_(sink_context_, SnapshotField{name, index, pos_, 0, false, 0, 0, 0});
    // Testing ok_ keeps the first refusal's text from being overwritten by later checks.
    if (mode_ == Mode::load && ok_ && !condition) {
        std::snprintf(refusal_, sizeof refusal_, "%s%s", name, Where(index).text);
        ok_ = false;
    }
    return ok_;
}

// Value 0x13 under mask 0xF for "mode", index 2, gives "mode[2]=0x13 (bits 0xF)".
void SnapshotCodec::refuse_bits(const char* name, i32 index, u64 value, u64 mask)
{
    std::snprintf(refusal_, sizeof refusal_, "%s%s=0x%llX (bits 0x%llX)", name, Where(index).text,
                  static_cast<unsigned long long>(value), static_cast<unsigned long long>(mask));
    ok_ = false;
}

void SnapshotCodec::refuse_field(const char* name, i32 index, bool is_signed, u64 value, u64 lo, u64 hi)
{
    const Where where(index);
    // Signed values come sign-extended to 64 bits, so the cast back prints -3 as -3.
    if (is_signed)
        std::snprintf(refusal_, sizeof refusal_, "%s%s=%lld (%lld..%lld)", name, where.text,
                      static_cast<long long>(value), static_cast<long long>(lo), static_cast<long long>(hi));
    else
        std::snprintf(refusal_, sizeof refusal_, "%s%s=%llu (%llu..%llu)", name, where.text,
                      static_cast<unsigned long long>(value), static_cast<unsigned long long>(lo),
                      static_cast<unsigned long long>(hi));
    ok_ = false;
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
    if (mode_ == Mode::load)
        in_at(n);
    else if (u8* p = out_at(n))
        std::memset(p, 0, n);
}

void SnapshotCodec::ignore_rest()
{
    // Moving to the end lets accept find nothing remaining; a field read after this would run
    // short.
    if (mode_ == Mode::load && ok_)
        pos_ = size_;
}

bool SnapshotCodec::accept(bool valid)
{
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
    // The last ok() catches a section that returns true although a field did not fit.
    return io.ok() && section(io) && io.ok();
}

bool snapshot_section_read(SnapshotSection section, const void* data, size_t size, CPUState* cpu)
{
    return snapshot_section_read(section, data, size, cpu, nullptr, 0);
}

bool snapshot_section_read(SnapshotSection section, const void* data, size_t size, CPUState* cpu, char* why,
                           size_t why_size)
{
    if (why && why_size)
        why[0] = '\0';
    if (!data) {
        if (why && why_size)
            std::snprintf(why, why_size, "no body");
        return false;
    }
    SnapshotCodec io = SnapshotCodec::loading(data, size);
    io.set_cpu(cpu);
    const bool ok = section(io) && io.ok() && io.remaining() == 0;
    if (!ok && why && why_size) {
        // The order matters: a failed codec stops early and may leave bytes over. Three u32 fields
        // on a 10-byte body stop at 8 with 2 remaining, which must be reported as short, not as
        // too long.
        if (io.refusal()[0] != '\0')
            std::snprintf(why, why_size, "%s", io.refusal());
        else if (io.ran_short())
            std::snprintf(why, why_size, "a body of %zu bytes, short of its fields", size);
        else if (io.remaining() != 0)
            std::snprintf(why, why_size, "a body of %zu bytes where its fields take %zu", size, io.offset());
        else
            std::snprintf(why, why_size, "a body of %zu bytes the section does not take", size);
    }
    return ok;
}
