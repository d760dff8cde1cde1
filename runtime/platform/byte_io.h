// Little-endian field encoding for snapshot sections and other fixed binary records. The
// caller checks the total size first; these only walk a buffer of the right length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class LeWriter {
public:
    explicit LeWriter(uint8_t* out) : p_(out) {}
    void u8(uint8_t v) { *p_++ = v; }
    void u16(uint16_t v)
    {
        u8(uint8_t(v));
        u8(uint8_t(v >> 8));
    }
    void u32(uint32_t v)
    {
        u16(uint16_t(v));
        u16(uint16_t(v >> 16));
    }
    void u64(uint64_t v)
    {
        u32(uint32_t(v));
        u32(uint32_t(v >> 32));
    }
    void bytes(const void* src, size_t n)
    {
        std::memcpy(p_, src, n);
        p_ += n;
    }
    uint8_t* at() const { return p_; }

private:
    uint8_t* p_;
};

class LeReader {
public:
    explicit LeReader(const uint8_t* in) : p_(in) {}
    uint8_t u8() { return *p_++; }
    uint16_t u16()
    {
        uint16_t lo = u8();
        return uint16_t(lo | uint16_t(u8()) << 8);
    }
    uint32_t u32()
    {
        uint32_t lo = u16();
        return lo | uint32_t(u16()) << 16;
    }
    uint64_t u64()
    {
        uint64_t lo = u32();
        return lo | uint64_t(u32()) << 32;
    }
    int16_t s16() { return int16_t(u16()); }
    int32_t s32() { return int32_t(u32()); }
    int64_t s64() { return int64_t(u64()); }
    void bytes(void* dst, size_t n)
    {
        std::memcpy(dst, p_, n);
        p_ += n;
    }
    const uint8_t* at() const { return p_; }

private:
    const uint8_t* p_;
};
