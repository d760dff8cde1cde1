// The latency ring: each host frame stamped when input is sampled, when pacing is done and
// around the swap, summarised as frame period and input-to-present latency. The host frame
// calls latency_ring_frame_begin, latency_ring_restamp_input and latency_ring_mark
// (declared in frontend/host_frame_services.h); the readers are here.
#pragma once

#include <cstddef>
#include <cstdint>

struct LatencyRecord {
    uint64_t input, paced, swap_begin, swap_end;  // clock ticks, 0 = not stamped
    uint64_t index;                               // valid when it equals the record's position
};
inline constexpr uint32_t kLatencyRecords = 4096;

void latency_ring_frame_begin();
void latency_ring_restamp_input();
void latency_ring_mark(int stage);
void latency_ring_set_backend(const char* name);
void latency_ring_set_present_mode(int mode);
// Frames begun so far.
uint64_t latency_ring_frames();
// {"backend","present_mode","frames","frame_period",...,"input_to_paced"} over the last
// `window` frames (<= 0: 240); the length.
int latency_ring_summary_json(char* buffer, size_t size, int window);
// [{"f","input","paced","swap_begin","swap_end"},...] for the last `count` frames (<= 0:
// 120), times in microseconds from the first record written, -1 for a stage not stamped.
int latency_ring_dump_json(char* buffer, size_t size, int count);

// The clock the stamps come from (the host's monotonic clock, in nanoseconds, until set).
using LatencyClock = uint64_t (*)();
void latency_ring_set_clock(LatencyClock clock, uint64_t ticks_per_second);
// Forgets every record (start of a new run or test).
void latency_ring_reset();
