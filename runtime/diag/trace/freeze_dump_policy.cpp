/*
 * Turns a stream of freeze verdicts into at most one successful dump per class. A caller passes
 * each verdict to observe and, when that answers 1, writes the dump and reports through
 * record_result, which closes the class or ends the episode so that the next freeze verdict asks
 * again. The state lives entirely in the caller's FreezeDumpPolicy.
 */
#include "runtime/diag/trace/freeze_dump_policy.h"

namespace {

// Counted in kFreezeNone verdicts in a row: a freeze verdict sets the count back to 0, and
// kFreezeFatal leaves it alone.
constexpr uint32_t kQuietToEnd = 20;

void end_episode(FreezeDumpPolicy* p)
{
    p->in_episode = 0;
    p->episode_kind = 0;
    p->quiet_count = 0;
}

int open_or_suppress(FreezeDumpPolicy* p, uint32_t kind)
{
    const uint32_t done = kind == kFreezeHard ? p->done_hard : p->done_other;
    if (done) {
        ++p->suppressed;
        return 0;
    }
    p->pending_kind = kind;
    return 1;
}

} // namespace

const char* freeze_kind_name(uint32_t kind)
{
    switch (kind) {
    case kFreezeHard: return "hard_freeze";
    case kFreezeReentryStorm: return "reentry_storm";
    case kFreezeSlowFrames: return "slow_frames";
    case kFreezeFatal: return "fatal";
    case kFreezeSpin: return "spin_freeze";
    default: return "unknown";
    }
}

int freeze_dump_policy_observe(FreezeDumpPolicy* p, uint32_t kind, int suppress)
{
    if (p == nullptr || suppress)
        return 0;
    if (kind == kFreezeHard || kind == kFreezeReentryStorm || kind == kFreezeSlowFrames || kind == kFreezeSpin) {
        p->quiet_count = 0;
        if (!p->in_episode) {
            p->in_episode = 1;
            p->episode_kind = kind;
            return open_or_suppress(p, kind);
        }
        // A freeze that hardens inside an episode of another kind gets its own dump.
        if (kind == kFreezeHard && p->episode_kind != kFreezeHard) {
            // With the episode marked hard, later hard verdicts in it return 0, so the hardening
            // is asked for or counted as suppressed once.
            p->episode_kind = kFreezeHard;
            return open_or_suppress(p, kind);
        }
        return 0;
    }
    if (kind == kFreezeNone && p->in_episode && ++p->quiet_count >= kQuietToEnd)
        end_episode(p);
    return 0;
}

void freeze_dump_policy_record_result(FreezeDumpPolicy* p, int ok)
{
    if (p == nullptr || p->pending_kind == 0)
        return;
    const bool hard = p->pending_kind == kFreezeHard;
    if (ok) {
        (hard ? p->done_hard : p->done_other) = 1;
        ++p->dumps_written;
    } else {
        ++p->dumps_failed;
        uint32_t& fails = hard ? p->fail_count_hard : p->fail_count_other;
        // Failures 1 and 2 leave the class open; the third closes it.
        if (++fails > 2)
            (hard ? p->done_hard : p->done_other) = 1;
        end_episode(p);
    }
    p->pending_kind = 0;
}
