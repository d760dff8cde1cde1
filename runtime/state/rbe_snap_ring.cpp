/*
 * Keeps the blocks in a zeroed slot array and finds them by a linear search on the tick. Storing
 * replaces a block of the same tick, else takes a free slot, else evicts the oldest; saving and
 * loading wrap this with the codec's callbacks. Dropping leaves holes that later stores fill, so
 * slot order says nothing about age.
 */
#include "runtime/state/rbe_snap_ring.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned kDefaultDepth = 40;
constexpr unsigned kMaxDepth = 512;

// Needs a non-null ring. At most one slot can match, because a store to a held tick replaces its
// block.
RbeSnapSlot* find(const RbeSnapRing* ring, uint32_t tick)
{
    for (uint32_t i = 0; i < ring->depth; ++i)
        if (ring->slots[i].used && ring->slots[i].tick == tick)
            return &ring->slots[i];
    return nullptr;
}

// Frees the block and empties the slot, but leaves ring->next alone; the scan in
// rbe_snap_ring_store finds the hole.
void release(RbeSnapRing* ring, RbeSnapSlot& slot)
{
    std::free(slot.data);
    slot = RbeSnapSlot{};
    if (ring->used > 0)
        --ring->used;
}

// Neither frees an old block nor counts the slot; the caller does both.
void fill(RbeSnapSlot& slot, uint32_t tick, void* data, size_t size)
{
    slot.used = 1;
    slot.tick = tick;
    slot.data = data;
    slot.size = size;
}

} // namespace

RbeSnapRing* rbe_snap_ring_create(unsigned depth)
{
    if (depth == 0)
        depth = kDefaultDepth;
    if (depth > kMaxDepth)
        depth = kMaxDepth;
    auto* ring = static_cast<RbeSnapRing*>(std::calloc(1, sizeof(RbeSnapRing)));
    if (!ring)
        return nullptr;
    // Zeroed slots start unused with null data, which lets destroy and clear pass all of them to
    // free().
    ring->slots = static_cast<RbeSnapSlot*>(std::calloc(depth, sizeof(RbeSnapSlot)));
    if (!ring->slots) {
        std::free(ring);
        return nullptr;
    }
    ring->depth = depth;
    return ring;
}

void rbe_snap_ring_destroy(RbeSnapRing* ring)
{
    if (!ring)
        return;
    for (uint32_t i = 0; i < ring->depth; ++i)
        std::free(ring->slots[i].data);
    std::free(ring->slots);
    std::free(ring);
}

void rbe_snap_ring_clear(RbeSnapRing* ring)
{
    if (!ring)
        return;
    for (uint32_t i = 0; i < ring->depth; ++i) {
        std::free(ring->slots[i].data);
        ring->slots[i] = RbeSnapSlot{};
    }
    ring->used = 0;
    ring->next = 0;
}

uint32_t rbe_snap_ring_depth(const RbeSnapRing* ring)
{
    return ring ? ring->depth : 0;
}

uint32_t rbe_snap_ring_count(const RbeSnapRing* ring)
{
    return ring ? ring->used : 0;
}

int rbe_snap_ring_has(const RbeSnapRing* ring, uint32_t tick)
{
    return ring && find(ring, tick) ? 1 : 0;
}

int rbe_snap_ring_store(RbeSnapRing* ring, uint32_t tick, void* data, size_t size)
{
    if (!ring || !data || size == 0)
        return 0;
    // The old block is freed, so the new one must be a different allocation. The count and next
    // stay as they were.
    if (RbeSnapSlot* same = find(ring, tick)) {
        std::free(same->data);
        same->data = data;
        same->size = size;
        return 1;
    }
    if (ring->used < ring->depth) {
        // Searches from next and wraps round: with depth 4, next 3 and slot 3 taken, it tries 3
        // and then 0.
        for (uint32_t k = 0; k < ring->depth; ++k) {
            const uint32_t i = (ring->next + k) % ring->depth;
            if (!ring->slots[i].used) {
                fill(ring->slots[i], tick, data, size);
                ++ring->used;
                ring->next = (i + 1) % ring->depth;
                return 1;
            }
        }
    }
    // Full: the oldest tick goes; among equal ticks the highest index.
    int victim = -1;
    // Ticks 7, 5, 6 make slot 1 the victim. The incoming tick is not weighed, so storing tick 2
    // still evicts 5.
    for (uint32_t i = 0; i < ring->depth; ++i) {
        if (!ring->slots[i].used)
            continue;
        if (victim < 0 || ring->slots[i].tick <= ring->slots[victim].tick)
            victim = int(i);
    }
    // Happens when no slot is marked used although the count says full; the block already belongs
    // to the ring and is freed.
    if (victim < 0) {
        std::free(data);
        return 0;
    }
    std::free(ring->slots[victim].data);
    fill(ring->slots[victim], tick, data, size);
    ring->next = (uint32_t(victim) + 1) % ring->depth;
    return 1;
}

// The pointer is borrowed and lasts until its slot is replaced, evicted, dropped or cleared. A
// miss sets the size to 0.
const void* rbe_snap_ring_peek(const RbeSnapRing* ring, uint32_t tick, size_t* out_size)
{
    const RbeSnapSlot* slot = ring ? find(ring, tick) : nullptr;
    if (out_size)
        *out_size = slot ? size_t(slot->size) : 0;
    return slot ? slot->data : nullptr;
}

int rbe_snap_ring_save(RbeSnapRing* ring, uint32_t tick, const RbeSnapCodec* codec)
{
    if (!ring || !codec || !codec->save)
        return 0;
    void* data = nullptr;
    size_t size = 0;
    if (!codec->save(codec->user, tick, &data, &size))
        return 0;
    if (!data || size == 0)
        return 0;
    return rbe_snap_ring_store(ring, tick, data, size);
}

// The block stays in its slot, so the same tick can be loaded again.
int rbe_snap_ring_load(const RbeSnapRing* ring, uint32_t tick, const RbeSnapCodec* codec)
{
    if (!ring || !codec || !codec->load)
        return 0;
    const RbeSnapSlot* slot = find(ring, tick);
    if (!slot || !slot->data || slot->size == 0)
        return 0;
    return codec->load(codec->user, tick, slot->data, size_t(slot->size));
}

int rbe_snap_ring_drop_tick(RbeSnapRing* ring, uint32_t tick)
{
    RbeSnapSlot* slot = ring ? find(ring, tick) : nullptr;
    if (!slot)
        return 0;
    release(ring, *slot);
    return 1;
}

// The given tick itself stays: with 9, 10, 11 and 12 held, 10 drops two blocks and returns 2.
uint32_t rbe_snap_ring_drop_after(RbeSnapRing* ring, uint32_t tick)
{
    if (!ring)
        return 0;
    uint32_t dropped = 0;
    for (uint32_t i = 0; i < ring->depth; ++i) {
        if (ring->slots[i].used && ring->slots[i].tick > tick) {
            release(ring, ring->slots[i]);
            ++dropped;
        }
    }
    return dropped;
}

// The flag is needed because 0 is a valid tick. An empty ring also returns 0, so
// rbe_snap_ring_count has to tell the two apart.
uint32_t rbe_snap_ring_oldest_tick(const RbeSnapRing* ring)
{
    if (!ring)
        return 0;
    bool any = false;
    uint32_t best = 0;
    for (uint32_t i = 0; i < ring->depth; ++i)
        if (ring->slots[i].used && (!any || ring->slots[i].tick < best)) {
            best = ring->slots[i].tick;
            any = true;
        }
    return best;
}

// Needs no flag, as a maximum can start from 0; the result 0 is ambiguous here too.
uint32_t rbe_snap_ring_newest_tick(const RbeSnapRing* ring)
{
    if (!ring)
        return 0;
    uint32_t best = 0;
    for (uint32_t i = 0; i < ring->depth; ++i)
        if (ring->slots[i].used && ring->slots[i].tick > best)
            best = ring->slots[i].tick;
    return best;
}
