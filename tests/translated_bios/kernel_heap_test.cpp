// The kernel heaps on the real dispatch loop: sequences of initialisation, allocation,
// release and reallocation run through the heap entry points, after each sequence the
// heap's region read back block by block (header sizes tile the region; a block is free
// when the free list from the head word reaches it) and compared with the layout written
// out for the case; the list itself must run in ascending order to the sentinel.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/translated_bios/bios_machine.h"
#include "translated_bios/kernel_core_addresses.h"
#include "translated_bios/library_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi;

constexpr u32 kRegion = 0x80100000;
constexpr u32 kRegionBytes = 0x101;  // one free block of 0x100 bytes
constexpr u32 kOther = 0x80120000;    // heap 1's region
constexpr u32 kV0 = 2;

class KernelHeap : public ::testing::Test {
protected:
    void SetUp() override { m.copy_kernel_image(); }

    u32 call(u32 entry, std::initializer_list<u32> args)
    {
        EXPECT_EQ(m.call(entry, args), End::Returned) << std::hex << "0x" << entry;
        EXPECT_EQ(m.r[29], kStack) << "the stack is balanced";
        return m.r[kV0];
    }

    // "a32 f16 ..." from the region's start to `bytes` past it; the free list must visit
    // the free blocks in ascending order and end in the sentinel.
    std::string layout(u32 head, u32 start, u32 bytes)
    {
        std::map<u32, bool> free_blocks;
        u32 p = m.word(head);
        u32 last = 0;
        for (int guard = 0; p != kHeapSentinel && guard < 100; ++guard) {
            if (p <= last)
                return "free list out of order at " + hex(p);
            free_blocks[p & 0x1FFFFF] = true;
            last = p;
            p = m.word(p);
        }
        std::ostringstream out;
        u32 at = start;
        while (at < start + bytes) {
            const u32 size = m.word(at + 4);
            if (size == 0 || size % 8 != 0)
                return out.str() + " bad size " + std::to_string(size) + " at " + hex(at);
            out << (out.tellp() > 0 ? " " : "") << (free_blocks.erase(at & 0x1FFFFF) ? 'f' : 'a') << size;
            at += size;
        }
        if (!free_blocks.empty())
            out << " (free list reaches outside the region)";
        return out.str();
    }

    static std::string hex(u32 v)
    {
        std::ostringstream o;
        o << "0x" << std::hex << v;
        return o.str();
    }

    BiosMachine m;
};

// One step of a sequence: allocate into a slot, release a slot, reallocate a slot (into
// another), with the expected result as an offset into the region (or 0 / none).
struct Step {
    enum Kind { Alloc, Free, Realloc } kind;
    int slot;      // the payload's slot (Alloc: where the result goes; Free/Realloc: the block)
    u32 bytes;     // Alloc/Realloc
    int into;      // Realloc: the slot for the result
    i32 expect;    // the result as an offset of the payload into the region, -1: 0
};
Step alloc(int slot, u32 bytes, i32 expect)
{
    return {Step::Alloc, slot, bytes, slot, expect};
}
Step release(int slot)
{
    return {Step::Free, slot, 0, 0, 0};
}
Step realloc(int slot, u32 bytes, i32 expect)
{
    return {Step::Realloc, slot, bytes, slot, expect};
}

struct Sequence {
    const char* what;
    std::vector<Step> steps;
    std::string layout;
};

TEST_F(KernelHeap, SequencesLeaveTheLayoutOfTheirCases)
{
    const std::vector<Sequence> cases = {
        {"one byte takes 16, zero bytes a bare header", {alloc(0, 1, 8), alloc(1, 0, 24)}, "a16 a8 f232"},
        {"exhaustion: nothing large enough changes nothing", {alloc(0, 249, -1), alloc(1, 240, 8), alloc(2, 1, -1)},
         "a248 f8"},
        {"an exact fit takes the whole block and leaves no free block", {alloc(0, 248, 8)}, "a256"},
        {"best fit: the smallest sufficient block, the lowest of equal ones",
         {alloc(0, 56, 8), alloc(1, 8, 72), alloc(2, 24, 88), alloc(3, 8, 120), alloc(4, 24, 136), alloc(5, 8, 168),
          release(0), release(2), release(4), alloc(6, 20, 88)},
         "f64 a16 a32 a16 f32 a16 f80"},
        {"a split leaves the remainder in the list at the block's place",
         {alloc(0, 56, 8), alloc(1, 8, 72), release(0), alloc(2, 30, 8)}, "a40 f24 a16 f176"},
        {"release merges with both neighbours",
         {alloc(0, 8, 8), alloc(1, 8, 24), alloc(2, 8, 40), alloc(3, 8, 56), release(0), release(2), release(1)},
         "f48 a16 f192"},
        {"release of the lowest block makes it the head", {alloc(0, 8, 8), alloc(1, 8, 24), release(0)},
         "f16 a16 f224"},
        {"release into a heap with no free block", {alloc(0, 120, 8), alloc(1, 120, 136), release(0)}, "f128 a128"},
        {"release after the last free block, not touching it: appended",
         {alloc(0, 8, 8), alloc(1, 8, 24), alloc(2, 8, 40), alloc(3, 200, 56), release(0), release(2)},
         "f16 a16 f16 a208"},
        {"release after the last free block, touching it: merged into it",
         {alloc(0, 8, 8), alloc(1, 8, 24), alloc(2, 216, 40), release(0), release(1)}, "f32 a224"},
        {"reallocation of 0 allocates", {realloc(0, 8, 8)}, "a16 f240"},
        {"reallocation to 0 releases and answers 0", {alloc(0, 8, 8), realloc(0, 0, -1)}, "f256"},
        {"the same block size answers the same payload", {alloc(0, 20, 8), realloc(0, 24, 8)}, "a32 f224"},
        {"shrink before the first free block, its tail merged with it", {alloc(0, 56, 8), realloc(0, 24, 8)},
         "a32 f224"},
        {"shrink before an allocated block", {alloc(0, 56, 8), alloc(1, 8, 72), realloc(0, 24, 8)},
         "a32 f32 a16 f176"},
        {"shrink after the walk, merged with the free block it touches",
         {alloc(0, 8, 8), alloc(1, 56, 24), release(0), realloc(1, 24, 24)}, "f16 a32 f208"},
        {"shrink to an 8-byte remainder", {alloc(0, 24, 8), alloc(1, 8, 40), realloc(0, 16, 8)}, "a24 f8 a16 f208"},
        {"shrink in a heap with no free block", {alloc(0, 248, 8), realloc(0, 100, 8)}, "a112 f144"},
        {"growth in a heap with no free block answers 0", {alloc(0, 200, 8), alloc(1, 40, 216), realloc(1, 48, -1)},
         "a208 a48"},
        {"growth takes a following free block whole",
         {alloc(0, 24, 8), alloc(1, 8, 40), alloc(2, 8, 56), release(1), realloc(0, 40, 8)}, "a48 a16 f192"},
        {"growth into a following free block leaves the rest free",
         {alloc(0, 24, 8), alloc(1, 24, 40), alloc(2, 8, 72), release(1), realloc(0, 40, 8)}, "a48 f16 a16 f176"},
        {"growth into the first free block after the walk",
         {alloc(0, 8, 8), alloc(1, 24, 24), release(0), realloc(1, 40, 24)}, "f16 a48 f192"},
        {"growth past an allocated block moves",
         {alloc(0, 24, 8), alloc(1, 8, 40), realloc(0, 56, 56)}, "f32 a16 a64 f144"},
        {"a move whose allocation fails keeps the block",
         {alloc(0, 200, 8), alloc(1, 24, 216), realloc(0, 240, -1)}, "a208 a32 f16"},
    };
    for (const Sequence& c : cases) {
        SCOPED_TRACE(c.what);
        call(kHeap0Init, {kRegion, kRegionBytes});
        ASSERT_EQ(m.word(kHeap0Head), kRegion);
        ASSERT_EQ(layout(kHeap0Head, kRegion, 256), "f256");
        u32 slots[8] = {};
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            u32 v0 = 0;
            switch (s.kind) {
            case Step::Alloc:
                v0 = call(kHeap0Alloc, {s.bytes});
                break;
            case Step::Free:
                call(kHeap0Free, {slots[s.slot]});
                continue;
            case Step::Realloc:
                v0 = call(kHeap0Realloc, {slots[s.slot], s.bytes});
                break;
            }
            EXPECT_EQ(v0, s.expect < 0 ? 0 : kRegion + static_cast<u32>(s.expect));
            if (v0 != 0)
                slots[s.into] = v0;
        }
        EXPECT_EQ(layout(kHeap0Head, kRegion, 256), c.layout);
    }
}

TEST_F(KernelHeap, InitialisationRoundsTheStartUpAndTheLengthDown)
{
    call(kHeap0Init, {0x80100001, 0x1000});
    EXPECT_EQ(m.word(kHeap0Head), 0x80100008u);
    EXPECT_EQ(m.word(0x80100008), kHeapSentinel);
    EXPECT_EQ(m.word(0x8010000C), 0xFF8u);
    // A second initialisation forgets the first heap.
    call(kHeap0Init, {kRegion, kRegionBytes});
    EXPECT_EQ(layout(kHeap0Head, kRegion, 256), "f256");
}

TEST_F(KernelHeap, AMoveCopiesTheOldPayload)
{
    call(kHeap0Init, {kRegion, kRegionBytes});
    const u32 a = call(kHeap0Alloc, {24});
    call(kHeap0Alloc, {8});
    const std::string payload = "twenty-four bytes kept..";
    m.put_bytes(a, payload);
    const u32 moved = call(kHeap0Realloc, {a, 100});
    EXPECT_EQ(moved, kRegion + 56);
    EXPECT_EQ(m.bytes(moved, 24), payload);
    EXPECT_EQ(layout(kHeap0Head, kRegion, 256), "f32 a16 a112 f96");
}

// The reallocation keeps its values in the registers the kernel's own code keeps them in,
// so that a resume point finds them where that code looks (a3 the byte count, a1 the heap,
// a2 the need, t4 the old payload, t3 its old size, v0 the block, t2 and t0 the list
// positions, v1 the sentinel): at the hand-over to 0x2520 (growth after the walk) and, but
// for v0, when an in-place shrink returns.
TEST_F(KernelHeap, ReallocationKeepsItsValuesInTheKernelsRegisters)
{
    constexpr u32 kA1 = 5, kA2 = 6, kA3 = 7, kT0 = 8, kT2 = 10, kT3 = 11, kT4 = 12, kV1 = 3;
    call(kHeap0Init, {kRegion, kRegionBytes});
    const u32 a = call(kHeap0Alloc, {8});
    const u32 b = call(kHeap0Alloc, {24});
    const u32 c = call(kHeap0Alloc, {8});
    call(kHeap0Free, {a});
    call(kHeap0Free, {c});
    ASSERT_EQ(layout(kHeap0Head, kRegion, 256), "f16 a32 f208");
    Double hand_over = stopping();
    u32 seen[32] = {};
    hand_over.action = [&](CPUState* ctx) { std::copy(ctx->gpr, ctx->gpr + 32, seen); };
    m.stand_in(0x2520, hand_over);
    ASSERT_EQ(m.call(kHeap0Realloc, {b, 40}), End::Stopped);
    EXPECT_EQ(seen[kA3], 40u);
    EXPECT_EQ(seen[kA1], 0u);
    EXPECT_EQ(seen[kA2], 48u);
    EXPECT_EQ(seen[kT4], b);
    EXPECT_EQ(seen[kT3], 32u);
    EXPECT_EQ(seen[kV0], b - 8);
    EXPECT_EQ(seen[kT2], kRegion) << "the free block below";
    EXPECT_EQ(seen[kT0], kRegion + 48) << "the free block after";
    EXPECT_EQ(seen[kV1], kHeapSentinel);

    // The shrink in place after the walk never reaches 0x2520 (where the run would stop).
    EXPECT_EQ(call(kHeap0Realloc, {b, 8}), b);
    EXPECT_EQ(m.r[kA3], 8u);
    EXPECT_EQ(m.r[kA2], 16u);
    EXPECT_EQ(m.r[kT4], b);
    EXPECT_EQ(m.r[kT3], 32u);
    EXPECT_EQ(layout(kHeap0Head, kRegion, 256), "f16 a16 f224");
}

TEST_F(KernelHeap, TheTwoHeapsKeepTheirOwnLists)
{
    call(kHeap0Init, {kRegion, kRegionBytes});
    call(kHeap1Init, {kOther, kRegionBytes});
    const u32 a = call(kHeap1Alloc, {8});
    EXPECT_EQ(a, kOther + 8);
    EXPECT_EQ(layout(kHeap0Head, kRegion, 256), "f256");
    EXPECT_EQ(layout(kHeap1Head, kOther, 256), "a16 f240");
    EXPECT_EQ(call(kHeap1Realloc, {a, 20}), kOther + 8);
    EXPECT_EQ(layout(kHeap1Head, kOther, 256), "a32 f224");

    // A block released into the other heap is linked into that heap's list: below heap
    // 1's free block, it becomes heap 1's head, and heap 0 does not see it come back.
    const u32 foreign = call(kHeap0Alloc, {8});
    call(kHeap1Free, {foreign});
    EXPECT_EQ(m.word(kHeap1Head), foreign - 8);
    EXPECT_EQ(m.word(foreign - 8), kOther + 32);
    EXPECT_EQ(layout(kHeap0Head, kRegion, 256), "a16 f240");
    EXPECT_EQ(layout(kHeap1Head, kOther, 256), "a32 f224 (free list reaches outside the region)");
}

TEST_F(KernelHeap, NothingHappensWithoutAPayloadOrAnInitialisedHeap)
{
    call(kHeap0Init, {kRegion, kRegionBytes});
    call(kHeap0Free, {0});
    EXPECT_EQ(layout(kHeap0Head, kRegion, 256), "f256");

    // Heap 1 was never initialised: its head word stays 0 and nothing is read from address 0.
    m.put_word(kHeap1Head, 0);
    m.put_word(0, 0x12345678);
    m.put_word(4, 0x100);
    EXPECT_EQ(call(kHeap1Alloc, {8}), 0u);
    EXPECT_EQ(call(kHeap1Realloc, {kRegion + 8, 64}), 0u);
    call(kHeap1Free, {kRegion + 8});
    EXPECT_EQ(m.word(kHeap1Head), 0u);
    EXPECT_EQ(m.word(0), 0x12345678u);
    EXPECT_EQ(m.word(4), 0x100u);
}

// calloc: the product's block filled through A0:2Bh, whose result is the result; a failed
// allocation answers 0 without the fill (it would clear memory from address 0).
TEST_F(KernelHeap, ZeroFilledAllocationFillsTheBlockOrNothing)
{
    m.install_kernel_calls();
    m.set_kernel_call(kA0Vector, kMemoryFillCall, kBlockFill);
    call(kHeap0Init, {kRegion, kRegionBytes});
    m.fill(kRegion + 8, 24, 0xAB);
    m.r[16] = 0x5EED5EED;
    const u32 p = call(kHeap0Calloc, {3, 8});
    EXPECT_EQ(p, kRegion + 8);
    EXPECT_EQ(m.bytes(p, 24), std::string(24, '\0'));
    EXPECT_EQ(m.word(p + 24), kHeapSentinel) << "the remainder's header is not filled";
    EXPECT_EQ(m.r[16], 0x5EED5EEDu) << "s0 preserved";
    EXPECT_EQ(layout(kHeap0Head, kRegion, 256), "a32 f224");
    EXPECT_EQ(m.calls_to(kBlockFill).size(), 1u);

    m.put_word(0x10, 0x11111111);
    EXPECT_EQ(call(kHeap0Calloc, {100, 100}), 0u);
    EXPECT_EQ(m.calls_to(kBlockFill).size(), 1u) << "no fill for a failed allocation";
    EXPECT_EQ(m.word(0x10), 0x11111111u);
    EXPECT_EQ(m.r[16], 0x5EED5EEDu);
}

} // namespace
