// A fixed number of heap blocks keyed by a 32-bit tick: the rewind's store of snapshots.
// The ring owns the blocks it holds (released with free()); it knows nothing of their
// contents. Every operation accepts a null ring and then does nothing and returns 0/null.
#pragma once

#include <cstddef>
#include <cstdint>

struct RbeSnapSlot {
    uint32_t used;
    uint32_t tick;
    void* data;
    uint64_t size;
};

struct RbeSnapRing {
    RbeSnapSlot* slots;
    uint32_t depth;
    uint32_t used;
    uint32_t next;
};

struct RbeSnapCodec {
    void* user;
    // Hands over a heap block of *size bytes on success (non-zero).
    int (*save)(void* user, uint32_t tick, void** data, size_t* size);
    // Reads the block; must neither keep nor release it.
    int (*load)(void* user, uint32_t tick, const void* data, size_t size);
};

// Depth 0 gives 40 slots, above 512 gives 512; null when an allocation fails.
RbeSnapRing* rbe_snap_ring_create(unsigned depth);
void rbe_snap_ring_destroy(RbeSnapRing* ring);
void rbe_snap_ring_clear(RbeSnapRing* ring);
uint32_t rbe_snap_ring_depth(const RbeSnapRing* ring);
uint32_t rbe_snap_ring_count(const RbeSnapRing* ring);
int rbe_snap_ring_has(const RbeSnapRing* ring, uint32_t tick);
// The ring takes the block whenever ring, block and size are valid (stored, or released
// when no slot can be had); otherwise it stays the caller's and the result is 0.
int rbe_snap_ring_store(RbeSnapRing* ring, uint32_t tick, void* data, size_t size);
const void* rbe_snap_ring_peek(const RbeSnapRing* ring, uint32_t tick, size_t* out_size);
int rbe_snap_ring_save(RbeSnapRing* ring, uint32_t tick, const RbeSnapCodec* codec);
int rbe_snap_ring_load(const RbeSnapRing* ring, uint32_t tick, const RbeSnapCodec* codec);
int rbe_snap_ring_drop_tick(RbeSnapRing* ring, uint32_t tick);
uint32_t rbe_snap_ring_drop_after(RbeSnapRing* ring, uint32_t tick);
uint32_t rbe_snap_ring_oldest_tick(const RbeSnapRing* ring);
uint32_t rbe_snap_ring_newest_tick(const RbeSnapRing* ring);
