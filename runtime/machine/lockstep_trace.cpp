/*
 * Keeps one fixed array of accesses with a recorded length and a replay cursor; the two hooks fill
 * it in record mode and walk it in replay mode. A shadow comparison calls record begin, record
 * end, replay begin and replay end in that order, and the replay consumes what the recording left
 * in the array. Reset and rewind prepare the same trace without touching the mode or the owner,
 * which their caller handles.
 */
#include "runtime/machine/lockstep.h"

namespace {

LsTraceEntry s_ls_trace[kLsTraceEntries];
u32 s_ls_trace_n = 0;    // entries recorded
u32 s_ls_trace_idx = 0;  // replay position
u32 s_ls_overflow = 0;
u32 s_ls_replay_done = 0;
u32 s_ls_mismatch = 0;
i32 s_ls_m_kind = kLsMismatchNone;
u32 s_ls_m_pc = 0;
u32 s_ls_m_addr = 0;
u32 s_ls_m_exp = 0;
u32 s_ls_m_act = 0;
// The guest pc a replay is at, for the mismatch record (the replaying interpreter's).
u32 s_ls_cur_pc = 0;

void append(u8 is_write, u32 address, u32 size, u32 value)
{
    // A full trace keeps its first 65536 entries and drops later ones. The flag stays set until a
    // reset or a new recording, and until then no shadow replay can begin.
    if (s_ls_trace_n >= kLsTraceEntries) {
        s_ls_overflow = 1;
        return;
    }
    s_ls_trace[s_ls_trace_n++] = LsTraceEntry{is_write, static_cast<u8>(size), address, value};
}

// `expected` receives the replaying run's side and `actual` the recorded one. For the read and
// write-address kinds both are addresses, so they are equal when only the size or the direction
// differs.
void mismatch(i32 kind, u32 address, u32 expected, u32 actual)
{
    if (s_ls_mismatch)
        return;
    s_ls_mismatch = 1;
    s_ls_m_kind = kind;
    s_ls_m_pc = s_ls_cur_pc;
    s_ls_m_addr = address;
    s_ls_m_exp = expected;
    s_ls_m_act = actual;
}

// Leaves the entries and the overflow flag alone, so a rewind can replay the same recording again.
void clear_mismatch()
{
    s_ls_mismatch = 0;
    s_ls_m_kind = kLsMismatchNone;
    s_ls_m_pc = s_ls_m_addr = s_ls_m_exp = s_ls_m_act = 0;
    s_ls_replay_done = 0;
}

void all_off()
{
    psx_set_ls_mode(kLsOff);
    psx_set_ls_replay_active(0);
    g_ls_shadow_owner = kLsOwnerNone;
}

bool busy()
{
    return g_ls_shadow_owner != kLsOwnerNone || g_ls_mode != kLsOff || g_ls_replay_active != 0;
}

bool lockstep_busy()
{
    return busy() || g_lsf_armed != 0 || g_ls_block_recording != 0;
}

} // namespace

u32 ls_read_hook(u32 address, u32 size, u32 value)
{
    if (g_ls_mode == kLsReplay) {
        if (s_ls_trace_idx >= s_ls_trace_n) {
            s_ls_replay_done = 1;
            return 0;
        }
        const LsTraceEntry& e = s_ls_trace[s_ls_trace_idx];
        if (!e.is_write && e.size == size && e.address == address) {
            ++s_ls_trace_idx;
            return e.value;
        }
        // The cursor stays on the unmatched entry, so a later access can still match it.
        mismatch(kLsMismatchRead, address, address, e.address);
        return 0;
    }
    if (g_ls_mode == kLsRecord)
        append(0, address, size, value);
    return value;
}

void ls_write_hook(u32 address, u32 size, u32 value)
{
    if (g_ls_mode == kLsReplay) {
        if (s_ls_trace_idx >= s_ls_trace_n) {
            s_ls_replay_done = 1;
            return;
        }
        const LsTraceEntry& e = s_ls_trace[s_ls_trace_idx];
        if (e.is_write && e.size == size && e.address == address) {
            ++s_ls_trace_idx;
            // The cursor has already moved on, so the accesses after a wrong value still line up.
            // If 5 was recorded and the replay writes 7, expected is 7 and actual is 5.
            if (e.value != value)
                mismatch(kLsMismatchWriteValue, address, value, e.value);
            return;
        }
        mismatch(kLsMismatchWriteAddr, address, address, e.address);
        return;
    }
    if (g_ls_mode == kLsRecord)
        append(1, address, size, value);
}

int ls_shadow_record_begin()
{
    if (lockstep_busy())
        return 0;
    s_ls_trace_n = 0;
    s_ls_trace_idx = 0;
    s_ls_overflow = 0;
    clear_mismatch();
    g_ls_shadow_saw_exception = 0;
    g_ls_shadow_owner = kLsOwnerShadowRecord;
    psx_set_ls_mode(kLsRecord);
    return 1;
}

int ls_shadow_record_end(int* entries, int* saw_exception)
{
    if (g_ls_shadow_owner != kLsOwnerShadowRecord)
        return 0;
    psx_set_ls_mode(kLsOff);
    g_ls_shadow_owner = kLsOwnerNone;
    if (entries)
        *entries = static_cast<int>(s_ls_trace_n);
    if (saw_exception)
        *saw_exception = g_ls_shadow_saw_exception;
    return s_ls_overflow ? 0 : 1;
}

int ls_shadow_replay_begin()
{
    if (busy() || s_ls_overflow)
        return 0;
    s_ls_trace_idx = 0;
    clear_mismatch();
    g_ls_shadow_owner = kLsOwnerShadowReplay;
    psx_set_ls_replay_active(1);
    psx_set_ls_mode(kLsReplay);
    return 1;
}

int ls_shadow_replay_end(int* index, int* kind, int* pc, int* address, int* expected, int* actual)
{
    if (g_ls_shadow_owner != kLsOwnerShadowReplay)
        return 0;
    // Stopping early fails without a mismatch: 3 entries recorded and 2 consumed gives 0 with kind
    // none. An empty recording passes if the replay makes no access.
    const bool ok = !s_ls_mismatch && !s_ls_replay_done && s_ls_trace_idx == s_ls_trace_n;
    all_off();
    if (index)
        *index = static_cast<int>(s_ls_trace_idx);
    if (kind)
        *kind = s_ls_m_kind;
    if (pc)
        *pc = static_cast<int>(s_ls_m_pc);
    if (address)
        *address = static_cast<int>(s_ls_m_addr);
    if (expected)
        *expected = static_cast<int>(s_ls_m_exp);
    if (actual)
        *actual = static_cast<int>(s_ls_m_act);
    return ok ? 1 : 0;
}

void ls_shadow_abort()
{
    all_off();
    g_ls_shadow_saw_exception = 0;
}

void ls_trace_reset()
{
    s_ls_trace_n = 0;
    s_ls_trace_idx = 0;
    s_ls_overflow = 0;
    clear_mismatch();
}

void ls_trace_rewind()
{
    s_ls_trace_idx = 0;
    clear_mismatch();
}

LsTraceStatus ls_trace_status()
{
    return LsTraceStatus{s_ls_trace_n, s_ls_trace_idx, s_ls_overflow, s_ls_replay_done, s_ls_mismatch,
                         s_ls_m_kind,  s_ls_m_pc,      s_ls_m_addr,  s_ls_m_exp,       s_ls_m_act};
}

const LsTraceEntry* ls_trace_entries()
{
    // Points at the live array, which the next recording overwrites.
    return s_ls_trace;
}

void ls_set_cur_pc(u32 pc)
{
    s_ls_cur_pc = pc;
}
