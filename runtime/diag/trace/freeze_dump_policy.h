// Which freezes get an automatic dump: one per class (hard freezes; the other kinds) per
// run, an episode of freeze heartbeats counting once, a class given up after three failed
// dumps.
#pragma once

#include <cstdint>

struct FreezeDumpPolicy {
    uint32_t dumps_written, dumps_failed, suppressed, quiet_count, episode_kind, pending_kind;
    uint32_t fail_count_other, fail_count_hard, done_other, done_hard, in_episode;
};

// Freeze kinds.
inline constexpr uint32_t kFreezeNone = 0;
inline constexpr uint32_t kFreezeHard = 1;
inline constexpr uint32_t kFreezeReentryStorm = 2;
inline constexpr uint32_t kFreezeSlowFrames = 3;
inline constexpr uint32_t kFreezeFatal = 4;
inline constexpr uint32_t kFreezeSpin = 5;
const char* freeze_kind_name(uint32_t kind);

// 1 when a dump of this kind should be written now (nothing without a policy or when
// suppressed).
int freeze_dump_policy_observe(FreezeDumpPolicy* policy, uint32_t kind, int suppress);
// Books the outcome of the dump observe asked for.
void freeze_dump_policy_record_result(FreezeDumpPolicy* policy, int ok);
