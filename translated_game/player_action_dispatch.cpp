// One frame of the player's saved action state (+142..+144) run through the ordinary action
// handlers with a pad word the caller makes, for the script states and exit steps that keep
// the player in a state of their own while it walks, jumps or stands as under that input.
// The action state and the frame's pad words are kept in the frame and put back after the
// handler; +96 is the saved state's own pad history.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/player_addresses.h"

using namespace kit;
using namespace game;

namespace {

// The held and newly pressed words of the frame, kept above the saved registers.
constexpr u32 kKeptPrevious = 44, kKeptPressed = 46;

// The saved states whose handlers run this routine again (the script states) would copy the
// same state once more and never end, and an index past the table would dispatch a word of
// other data: those frames run no handler and leave the state as it is.
constexpr bool runnable(u32 state)
{
    return state < kPlayerActionStateCount && state != 13 && state != 14 && state != 17;
}

} // namespace

// player_state_run: s0 the player, s1 the pad word's low half, s2-s4 the action state, s5 the
// held word.
GAME_ROUTINE(kPlayerStateRun, 62, not_taken(0x8010F28C), 0x8010F2A0)
{
    ROUTINE_BEGIN
        OPEN_FRAME(48, 6);
        RUN(2);
        r[S0] = r[A0];
        r[S1] = r[A1] & 0xFFFF;
        r[S2] = LOAD8U(r[S0] + kPlayerState);
        r[S3] = LOAD8U(r[S0] + kPlayerSubState);
        r[S4] = LOAD8U(r[S0] + kPlayerSubState2);
        r[S5] = LOAD16U(r[S0] + kPlayerPadHeld);
        r[V0] = LOAD16U(r[S0] + kPlayerPadPrevious);
        r[V1] = LOAD16U(r[S0] + kPlayerPadPressed);
        STORE16(r[SP] + kKeptPrevious, r[V0]);
        STORE16(r[SP] + kKeptPressed, r[V1]);
        r[V0] = LOAD16U(r[S0] + kPlayerSavedPadPrevious);
        STORE16(r[S0] + kPlayerPadHeld, r[S1]);
        STORE16(r[S0] + kPlayerPadPrevious, r[V0]);
        RUN(2);
        r[V1] = (r[V0] ^ r[S1]) & r[S1];
        STORE16(r[S0] + kPlayerPadPressed, r[V1]);
        STORE16(r[S0] + kPlayerSavedPadPrevious, r[S1]);
        r[T0] = LOAD8U(r[S0] + kPlayerSavedState);
        STORE8(r[S0] + kPlayerState, r[T0]);
        r[T1] = LOAD8U(r[S0] + kPlayerSavedSubState);
        STORE8(r[S0] + kPlayerSubState, r[T1]);
        r[T2] = LOAD8U(r[S0] + kPlayerSavedSubState2);
        STORE8(r[S0] + kPlayerSubState2, r[T2]);
        RUN(2);
        GOTO_IF(!runnable(r[T0]), 0x8010F2A0);
    NOT_TAKEN(0x8010F28C)
        RUN(2);
        r[V0] = LOAD32(kPlayerActionStates + 4 * r[T0]);
        RUN(2);
        r[A0] = r[S0];
        CALL(r[V0], 0x8010F2A0);
    RESUME(0x8010F2A0)
        r[V0] = LOAD8U(r[S0] + kPlayerState);
        STORE8(r[S0] + kPlayerSavedState, r[V0]);
        r[V0] = LOAD8U(r[S0] + kPlayerSubState);
        STORE8(r[S0] + kPlayerSavedSubState, r[V0]);
        r[V0] = LOAD8U(r[S0] + kPlayerSubState2);
        STORE8(r[S0] + kPlayerSavedSubState2, r[V0]);
        STORE8(r[S0] + kPlayerState, r[S2]);
        STORE8(r[S0] + kPlayerSubState, r[S3]);
        STORE8(r[S0] + kPlayerSubState2, r[S4]);
        STORE16(r[S0] + kPlayerPadHeld, r[S5]);
        r[V0] = LOAD16U(r[SP] + kKeptPrevious);
        STORE16(r[S0] + kPlayerPadPrevious, r[V0]);
        r[V1] = LOAD16U(r[SP] + kKeptPressed);
        STORE16(r[S0] + kPlayerPadPressed, r[V1]);
        CLOSE_FRAME(48, 6);
    ROUTINE_END
}
