// The run layer's side of the inside of data shards (the capture state below it is
// runtime/machine/data_shards_capture.h): the entry hook's switch, the shard chains and the
// arming of a capture.
#pragma once

#include "runtime/core/data_shards.h"
#include "runtime/machine/data_shards_capture.h"
#include "runtime/platform/psx_types.h"

struct CPUState;

namespace ds_capture {

// The entry hook's switch (data_shards.cpp) and the shard chains.
extern u32 g_enabled;
extern DsShard* g_buckets[kDsBucketCount];
inline u32 ds_bucket_of(u32 key)
{
    return (key >> 2) & (kDsBucketCount - 1);
}
// Starts a capture for the call now entering; false when its arrays cannot be had.
bool arm(CPUState* ctx, u32 key);
// A new shard at the head of its chain (data_shards_files.cpp).
void insert(DsShard* shard);
// Every shard in memory freed, no key loaded and no directory (data_shards_files.cpp).
void forget_shards();

} // namespace ds_capture
