// A load answers the same whichever way it goes: the bus's readers, the guest readers, the
// timed loads' fast paths and their slow paths, for RAM in every segment and mirror and for
// the addresses around it that are not RAM (0x40000000 up in KUSEG, KSEG2), with the one
// plain-RAM test deciding which of them read RAM as it lies.
#include <gtest/gtest.h>

#include <functional>

#include "runtime/machine/plain_access_watch.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/plain_ram.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/psx_timing.h"
#include "tests/runtime/machine/doubles.h"

namespace {

// What a load reads at an address: RAM (at its offset in the 2 MiB), the scratchpad,
// nothing (0), the cache-control word (word loads; narrower ones read nothing).
enum class Reads { kRam, kScratchpad, kNothing, kCacheControl };

struct LoadCase {
    const char* what;
    u32 address;  // word-aligned; the half load reads +2, the byte load +3
    Reads reads;
};

constexpr LoadCase kCases[] = {
    {"KUSEG RAM", 0x00001230, Reads::kRam},
    {"KSEG0 RAM", 0x80001230, Reads::kRam},
    {"KSEG1 RAM", 0xA0001230, Reads::kRam},
    {"KUSEG mirror", 0x00201230, Reads::kRam},
    {"KSEG0 last mirror", 0x807FFFF0, Reads::kRam},
    {"KSEG1 mirror", 0xA0601230, Reads::kRam},
    {"KUSEG 0x40000000", 0x40001230, Reads::kNothing},
    {"KUSEG 0x40000000 mirror", 0x40601230, Reads::kNothing},
    {"KUSEG below KSEG0", 0x7FE01230, Reads::kNothing},
    {"KUSEG 0x40000000 scratchpad", 0x5F800010, Reads::kNothing},
    {"KSEG2", 0xC0001230, Reads::kNothing},
    {"KSEG2 RAM-like", 0xE0201230, Reads::kNothing},
    {"cache control", 0xFFFE0130, Reads::kCacheControl},
    {"KUSEG scratchpad", 0x1F800010, Reads::kScratchpad},
    {"KSEG0 scratchpad", 0x9F800010, Reads::kScratchpad},
    {"past the 8 MiB", 0x00800000, Reads::kNothing},
    {"unmapped I/O", 0x1F802040, Reads::kNothing},
};

constexpr u32 kCacheControlValue = 0x0001E988;

class PlainRamLoads : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        cpu_state_setup(&ctx);
        psx_cycle_count = 1000;
        psx_next_service_cycle = ~0ull;
        // The timed loads' fast paths on: the load-delay model read and on, no poll proof.
        g_psx_load_delay = 1;
        psx_plain_access_watch_recompute();
        g_psx_poll_proof = 0;
        psx_plain_access_watch_recompute();
        for (u32 i = 0; i < kRamSize; ++i)
            g_psx_memory.ram[i] = static_cast<u8>(i * 7 + (i >> 8));
        for (u32 i = 0; i < kScratchpadSize; ++i)
            g_psx_memory.scratchpad[i] = static_cast<u8>(0xA5 ^ i);
        g_psx_bus.cache_ctrl = kCacheControlValue;
    }

    CPUState ctx;
};

u32 bytes_at(const u8* at, u32 width)
{
    u32 v = 0;
    for (u32 i = 0; i < width; ++i)
        v |= static_cast<u32>(at[i]) << (8 * i);
    return v;
}

u32 expected(const LoadCase& c, u32 address, u32 width)
{
    switch (c.reads) {
    case Reads::kRam: return bytes_at(g_psx_memory.ram + (address & kRamMask), width);
    case Reads::kScratchpad: return bytes_at(g_psx_memory.scratchpad + (address & (kScratchpadSize - 1)), width);
    case Reads::kCacheControl: return width == 4 ? kCacheControlValue : 0;
    case Reads::kNothing: break;
    }
    return 0;
}

struct LoadPath {
    const char* name;
    std::function<u32(CPUState*, u32 address, u32 width)> load;
};

TEST_F(PlainRamLoads, EveryLoadPathAnswersTheSameForEveryAddress)
{
    const LoadPath paths[] = {
        {"bus",
         [](CPUState*, u32 a, u32 w) {
             return w == 4 ? psx_read_word(a) : w == 2 ? psx_read_half(a) : psx_read_byte(a);
         }},
        {"guest reader",
         [](CPUState*, u32 a, u32 w) {
             return w == 4 ? psx_guest_read_word(a) : w == 2 ? psx_guest_read_half(a) : psx_guest_read_byte(a);
         }},
        {"timed load",
         [](CPUState* ctx, u32 a, u32 w) {
             return w == 4   ? psx_cyc_load_word(ctx, a, 5, 0)
                    : w == 2 ? psx_cyc_load_half(ctx, a, 5, 0)
                             : psx_cyc_load_byte(ctx, a, 5, 0);
         }},
        {"timed load, slow path",
         [](CPUState* ctx, u32 a, u32 w) {
             return w == 4   ? psx_cyc_load_word_slow(ctx, a, 5, 0)
                    : w == 2 ? psx_cyc_load_half_slow(ctx, a, 5, 0)
                             : psx_cyc_load_byte_slow(ctx, a, 5, 0);
         }},
    };
    for (const LoadCase& c : kCases)
        for (u32 width : {4u, 2u, 1u}) {
            const u32 address = c.address + 4 - width;
            const u32 want = expected(c, address, width) & (width == 4 ? ~0u : (1u << (8 * width)) - 1);
            EXPECT_EQ(psx_plain_ram_miss(address, width - 1) == 0, c.reads == Reads::kRam)
                << c.what << std::hex << " at 0x" << address << ": the plain-RAM test";
            for (const LoadPath& p : paths)
                EXPECT_EQ(p.load(&ctx, address, width), want)
                    << c.what << " by the " << p.name << std::hex << " at 0x" << address << ", width " << width;
        }
}

// A misaligned access is never plain RAM, whatever segment it lies in: the fast paths
// leave it to the whole path, which raises the address error.
TEST_F(PlainRamLoads, AMisalignedAccessIsNoPlainRam)
{
    for (u32 address : {0x80001231u, 0x80001232u, 0x00001233u, 0xA0001231u}) {
        for (u32 low_bits : {1u, 3u}) {
            if ((address & low_bits) != 0) {
                EXPECT_NE(psx_plain_ram_miss(address, low_bits), 0u) << std::hex << address << " " << low_bits;
            }
        }
    }
}

} // namespace
