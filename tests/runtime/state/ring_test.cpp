// The rewind's snapshot ring: depth limits, replacing a tick, eviction of the oldest
// (unsigned) tick, dropping what is newer than a restored tick, ownership of the blocks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "runtime/state/rbe_snap_ring.h"

namespace {

// Exercises the snapshot ring through its C functions, with a ring of its own for each case.
// Blocks are allocated with one repeated fill byte, so reading a first byte back tells which block
// a tick holds. A stored block belongs to the ring from then on, which is why the helpers free
// none; a refused store leaves it with the caller. The last test goes through save and load
// callbacks instead of handing blocks over directly.
void* block(uint8_t fill, size_t size = 16)
{
    void* p = std::malloc(size);
    std::memset(p, fill, size);
    return p;
}

struct Ring {
    RbeSnapRing* r;
    explicit Ring(unsigned depth) : r(rbe_snap_ring_create(depth)) {}
    // Destroying the ring also ends the blocks still in it, even when an assertion leaves the test
    // early.
    ~Ring() { rbe_snap_ring_destroy(r); }
    int store(uint32_t tick, uint8_t fill = 0) { return rbe_snap_ring_store(r, tick, block(fill), 16); }
    uint8_t first_byte(uint32_t tick)
    {
        size_t size = 0;
        const void* p = rbe_snap_ring_peek(r, tick, &size);
        // 0xFF stands for a tick that is not there, so no test should use it as a fill.
        return p ? *static_cast<const uint8_t*>(p) : 0xFF;
    }
};

TEST(SnapRing, DepthIsClampedAtCreation)
{
    // Zero asks for the default of 40, not for the smallest depth; anything above 512 is cut to
    // 512.
    for (auto [asked, got] : {std::pair{0u, 40u}, {600u, 512u}, {1u, 1u}, {512u, 512u}}) {
        Ring ring(asked);
        EXPECT_EQ(rbe_snap_ring_depth(ring.r), got) << asked;
    }
}

TEST(SnapRing, TheOldestTickGivesWayAndATickIsStoredOnce)
{
    Ring ring(2);
    ring.store(1);
    ring.store(2);
    ring.store(3);
    EXPECT_EQ(rbe_snap_ring_count(ring.r), 2u);
    EXPECT_FALSE(rbe_snap_ring_has(ring.r, 1));
    EXPECT_TRUE(rbe_snap_ring_has(ring.r, 2) && rbe_snap_ring_has(ring.r, 3));
    // Storing a tick already held replaces its block in place, so a full ring evicts nothing for
    // it.
    ring.store(3, 0xAA);
    EXPECT_EQ(rbe_snap_ring_count(ring.r), 2u);
    EXPECT_EQ(ring.first_byte(3), 0xAA) << "the second block replaced the first";

    Ring wrap(2);
    wrap.store(0xFFFFFFF0u);
    wrap.store(5);
    // The ring is full and 5 is the smallest unsigned tick, so it goes. Compared as signed,
    // 0xFFFFFFF0 would be -16 and go instead.
    wrap.store(6);
    EXPECT_TRUE(rbe_snap_ring_has(wrap.r, 0xFFFFFFF0u)) << "ticks compare unsigned";
    EXPECT_FALSE(rbe_snap_ring_has(wrap.r, 5));
    EXPECT_EQ(rbe_snap_ring_oldest_tick(wrap.r), 6u);
    EXPECT_EQ(rbe_snap_ring_newest_tick(wrap.r), 0xFFFFFFF0u);
}

TEST(SnapRing, DropAfterFreesSlotsForLaterStores)
{
    Ring ring(4);
    for (uint32_t t : {10u, 20u, 30u, 40u})
        ring.store(t);
    // The given tick itself stays: 30 and 40 are dropped, 20 is kept.
    EXPECT_EQ(rbe_snap_ring_drop_after(ring.r, 20), 2u);
    EXPECT_EQ(rbe_snap_ring_count(ring.r), 2u);
    // Were the dropped slots still taken, this store would push out tick 10.
    ring.store(21);
    EXPECT_TRUE(rbe_snap_ring_has(ring.r, 10) && rbe_snap_ring_has(ring.r, 20) && rbe_snap_ring_has(ring.r, 21));
    EXPECT_EQ(rbe_snap_ring_drop_after(ring.r, 21), 0u);
    EXPECT_EQ(rbe_snap_ring_drop_after(ring.r, 1000), 0u);
    EXPECT_EQ(rbe_snap_ring_drop_tick(ring.r, 10), 1);
    EXPECT_EQ(rbe_snap_ring_drop_tick(ring.r, 10), 0);
    EXPECT_EQ(rbe_snap_ring_count(ring.r), 2u);
}

TEST(SnapRing, EmptyAndInvalidArguments)
{
    Ring ring(3);
    EXPECT_EQ(rbe_snap_ring_oldest_tick(ring.r), 0u);
    EXPECT_EQ(rbe_snap_ring_newest_tick(ring.r), 0u);
    // Starting at 99 shows that a miss writes the size as well as returning null.
    size_t size = 99;
    EXPECT_EQ(rbe_snap_ring_peek(ring.r, 7, &size), nullptr);
    EXPECT_EQ(size, 0u);
    ring.store(0);
    EXPECT_EQ(rbe_snap_ring_oldest_tick(ring.r), 0u);
    EXPECT_EQ(rbe_snap_ring_count(ring.r), 1u) << "the count tells an only tick 0 from an empty ring";
    void* kept = block(1);
    EXPECT_EQ(rbe_snap_ring_store(ring.r, 9, kept, 0), 0);
    std::free(kept);  // size 0: still the caller's
    EXPECT_EQ(rbe_snap_ring_store(nullptr, 9, nullptr, 4), 0);
    EXPECT_EQ(rbe_snap_ring_count(nullptr), 0u);
    rbe_snap_ring_clear(ring.r);
    EXPECT_EQ(rbe_snap_ring_count(ring.r), 0u);
    EXPECT_FALSE(rbe_snap_ring_has(ring.r, 0));
}

TEST(SnapRing, SaveAndLoadThroughACodec)
{
    Ring ring(3);
    struct Seen {
        uint32_t tick = 0;
        uint8_t first = 0;
    } seen;
    // The user pointer comes first and is handed back to both callbacks. The save callback
    // allocates a block filled with the tick's low byte, and the ring takes it over.
    RbeSnapCodec codec{&seen,
                       [](void*, uint32_t tick, void** data, size_t* size) {
                           *data = block(uint8_t(tick));
                           *size = 16;
                           return 1;
                       },
                       [](void* user, uint32_t tick, const void* data, size_t) {
                           auto* s = static_cast<Seen*>(user);
                           s->tick = tick;
                           // The load callback only reads the data, which remains the ring's.
                           s->first = *static_cast<const uint8_t*>(data);
                           return 1;
                       }};
    EXPECT_EQ(rbe_snap_ring_save(ring.r, 7, &codec), 1);
    EXPECT_EQ(rbe_snap_ring_load(ring.r, 7, &codec), 1);
    EXPECT_EQ(seen.tick, 7u);
    EXPECT_EQ(seen.first, 7);
    EXPECT_EQ(rbe_snap_ring_load(ring.r, 8, &codec), 0);
    // This save callback reports failure without setting its outputs, so the ring must not look at
    // them.
    RbeSnapCodec failing{nullptr, [](void*, uint32_t, void**, size_t*) { return 0; }, nullptr};
    EXPECT_EQ(rbe_snap_ring_save(ring.r, 9, &failing), 0);
    // Tick 7 is still stored, so the 0 comes from the null callback and not from a missing tick.
    EXPECT_EQ(rbe_snap_ring_load(ring.r, 7, &failing), 0) << "no load callback";
}

} // namespace
