// The card menu's port probe: each port the mask selects (0 selects both) asked with
// `memcard_probe` up to three times, again while it answers an error, no card or no answer;
// each answer kept in the record's status byte of that port, and the port's card bit set by
// any answer other than no card. s0 holds the record, s1 the mask and s2 the tries left
// across the probes; the answer stays in v0 from the probe's return to its recording.
#include "runtime/kit/translated_kit.h"
#include "translated_game/card_menu_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/memory_card_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kNoCard = 2;

// An error (1), no card (2) and no answer (4) may change on another try.
constexpr bool worth_retry(u32 answer)
{
    return answer == 1 || answer == 2 || answer == 4;
}

constexpr bool selects(u32 mask, u32 bit)
{
    return mask == 0 || (mask & bit) != 0;
}

} // namespace

// Entry: the card mask cleared; on to port 1 when port 0 is not selected.
GAME_ROUTINE(kCardProbePorts, 16, not_taken(0x80120B5C))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(2);
        r[S0] = r[A0];
        r[S1] = r[A1] & 0xFF;
        STORE8(r[S0] + kCardMask, 0);
        RUN(4);
        JUMP_IF(!selects(r[S1], 1), kCardProbeSelect1);
    NOT_TAKEN(0x80120B5C)
        RUN(4);
        r[S2] = kCardProbeTries;
        FALL_THROUGH(kCardProbePort0);
    ROUTINE_END
}

GAME_ROUTINE(kCardProbePort0, 3, 0x80120B74)
{
    ROUTINE_BEGIN
        RUN(2);
        r[A0] = 0;
        CALL(kCardProbe, 0x80120B74);
    RESUME(0x80120B74)
        RUN(1);
        FALL_THROUGH(kCardProbeAnswer0);
    ROUTINE_END
}

GAME_ROUTINE(kCardProbeAnswer0, 14, not_taken(0x80120B88), label(0x80120B94), not_taken(0x80120B9C))
{
    ROUTINE_BEGIN
        RUN(1);
        r[S2] -= 1;
        STORE8(r[S0] + kCardStatus0, r[V0]);
        RUN(2);
        GOTO_IF(r[V0] == kNoCard, 0x80120B94);
    NOT_TAKEN(0x80120B88)
        r[V1] = LOAD8U(r[S0] + kCardMask);
        RUN(1);
        STORE8(r[S0] + kCardMask, r[V1] | 1);
    LABEL(0x80120B94)
        RUN(2);
        JUMP_IF(r[S2] == 0, kCardProbeSelect1);
    NOT_TAKEN(0x80120B9C)
        RUN(5);
        JUMP_IF(worth_retry(r[V0]), kCardProbePort0);
        FALL_THROUGH(kCardProbeSelect1);
    ROUTINE_END
}

GAME_ROUTINE(kCardProbeSelect1, 7, not_taken(0x80120BC0))
{
    ROUTINE_BEGIN
        RUN(4);
        JUMP_IF(!selects(r[S1], 2), kCardProbeExit);
    NOT_TAKEN(0x80120BC0)
        RUN(3);
        r[S2] = kCardProbeTries;
        FALL_THROUGH(kCardProbePort1);
    ROUTINE_END
}

GAME_ROUTINE(kCardProbePort1, 4, 0x80120BD4)
{
    ROUTINE_BEGIN
        RUN(2);
        r[A0] = 1;
        CALL(kCardProbe, 0x80120BD4);
    RESUME(0x80120BD4)
        RUN(2);
        FALL_THROUGH(kCardProbeAnswer1);
    ROUTINE_END
}

GAME_ROUTINE(kCardProbeAnswer1, 11, not_taken(0x80120BEC), label(0x80120BF8), not_taken(0x80120C00))
{
    ROUTINE_BEGIN
        RUN(1);
        r[S2] -= 1;
        STORE8(r[S0] + kCardStatus0 + 1, r[V0]);
        RUN(2);
        GOTO_IF(r[V0] == kNoCard, 0x80120BF8);
    NOT_TAKEN(0x80120BEC)
        r[V1] = LOAD8U(r[S0] + kCardMask);
        RUN(1);
        STORE8(r[S0] + kCardMask, r[V1] | 2);
    LABEL(0x80120BF8)
        RUN(2);
        JUMP_IF(r[S2] == 0, kCardProbeExit);
    NOT_TAKEN(0x80120C00)
        RUN(2);
        JUMP_IF(worth_retry(r[V0]), kCardProbePort1);
        FALL_THROUGH(kCardProbeExit);
    ROUTINE_END
}

GAME_ROUTINE(kCardProbeExit, 8)
{
    ROUTINE_BEGIN
        RUN(1);
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}
