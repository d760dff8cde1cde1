// The freeze heartbeat: a watchdog thread that wakes every 100 ms, samples the machine's
// progress counters without stopping it, keeps the last 64 samples, rewrites
// psx_freeze_heartbeat.json, and decides whether the guest has wedged. A freeze of a new
// kind is dumped to psx_freeze_dump_<backend>_<epoch>_<n>.json with the samples, the rings
// and (for a hard freeze) the main thread's stack, which the main thread records itself
// when the heartbeat signals it. The crash paths write one "fatal" dump through the same
// writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "runtime/diag/trace/freeze_dump_policy.h"

struct HeartbeatSample {
    uint64_t frame, cycle, exc_re, dirty_insns;
    uint32_t cur_fn, store_pc, i_stat;
    uint32_t sio;  // status (low 16 bits) and control (high 16 bits)
    uint8_t in_exc, mc_max;
    int64_t wall;
    uint64_t tcp_ms;
    uint16_t t1_count;
    uint64_t t1_irq_fired;
};
inline constexpr int kHeartbeatSamples = 64;

// Starts the heartbeat thread once, from the main (guest) thread; false when it could not.
bool freeze_heartbeat_start(const char* backend);
// One heartbeat; true when the heartbeat file was refreshed.
bool heartbeat_write();
// Once per run: a dump of kind "fatal" with fresh values, whatever the policy says.
void freeze_heartbeat_fatal_dump(const char* reason);
// While held (the save-state menu and the rewind browser stop the machine on purpose, in a
// loop of their own), the heartbeat keeps sampling and writing its file but judges
// nothing; after the hold it judges again once a whole window of samples was taken after
// it, so the stop never counts as a freeze.
void freeze_heartbeat_hold(bool held);

struct FreezeDumpValues {
    int64_t wall;
    uint64_t frame, cycle, exc_re;
    uint32_t cur_fn, store_pc, i_stat, i_mask, in_exception;
    uint64_t total_checks;
    uint32_t dispatch_count;
    uint64_t exception_entries;
    int sio_stat, sio_ctrl, sio_card_active;
    uint32_t mc_state, tx_writes;
};
// Writes one dump file; 1 on success, 0 when another dump is being written or on failure
// (a file left unfinished is deleted).
int freeze_dump_write(const FreezeDumpValues& values, uint32_t kind);
// "psx_freeze_dump_%s_%lld_%u.json"; 1 when it fit.
int freeze_dump_format_path(char* buffer, size_t size, const char* backend, long long epoch, unsigned n);

// Classification of the newest sample against the one 19 periods before it.
uint32_t freeze_classify(const HeartbeatSample& newest, const HeartbeatSample& earlier);

// The state the tests and the heartbeat file read.
const FreezeDumpPolicy& freeze_dump_policy();
int freeze_heartbeat_sample_count();
// Feeds a sample as the heartbeat thread would (tests drive the classification with it);
// returns the kind the policy was asked about, or -1 while fewer than 20 samples exist.
int freeze_heartbeat_feed_for_test(const HeartbeatSample& sample);
void freeze_heartbeat_reset_for_test();
