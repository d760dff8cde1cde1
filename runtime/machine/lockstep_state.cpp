/*
 * Holds the lockstep flags, all idle at start, and the small operations on them: nested
 * suppression of recording, and noting a delivered exception for the run in progress.
 */
#include "runtime/machine/lockstep.h"

i32 g_ls_mode = kLsOff;
i32 g_ls_replay_active = 0;
i32 g_ls_suppress_record = 0;
i32 g_ls_shadow_owner = kLsOwnerNone;
i32 g_ls_shadow_saw_exception = 0;
i32 g_lsf_armed = 0;
i32 g_ls_block_recording = 0;
i32 g_lsf_saw_interrupt = 0;

void ls_suppress_begin()
{
    ++g_ls_suppress_record;
}

void ls_suppress_end()
{
    if (g_ls_suppress_record > 0)
        --g_ls_suppress_record;
}

void ls_note_exception_entry()
{
    if (g_lsf_armed)
        g_lsf_saw_interrupt = 1;
    if (g_ls_shadow_owner == kLsOwnerShadowRecord)
        g_ls_shadow_saw_exception = 1;
}
