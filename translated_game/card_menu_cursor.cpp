// The card menu's shared steps: the opening phase ended once the mode task has stopped, the
// cursor moved with Up and Down over a list of n + 2 entries (the port list stepping over a
// port without a card), and a prompt opened with the cursor on its first or second entry.
#include "runtime/kit/translated_kit.h"
#include "translated_game/card_menu_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/player_addresses.h"

using namespace kit;
using namespace game;

namespace {

// The port list (n = 1): port 0, port 1 and the exit entry.
constexpr u32 kPortList = 1;

} // namespace

GAME_ROUTINE(kMenuStartWhenModeIdle, 9, not_taken(0x80120C38), label(0x80120C44))
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD8U(kEffectState + kEffectRunning);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80120C44);
    NOT_TAKEN(0x80120C38)
        RUN(1);
        STORE8(r[A0] + kCardPhase, 1);
        STORE8(r[A0] + kCardShown, 0);
    LABEL(0x80120C44)
        RUN(2);
        r[V0] = 1;
        RETURN();
    ROUTINE_END
}

// t0 keeps the cursor of the entry for the last test; each step reads the cursor, the card
// mask and the button word afresh.
GAME_ROUTINE(kCardMenuCursorStep, 77, not_taken(0x80120C68), label(0x80120CB0), not_taken(0x80120CC4), label(0x80120D0C),
             label(0x80120D48), not_taken(0x80120D58), label(0x80120D78))
{
    ROUTINE_BEGIN
        RUN(1);
        r[T0] = LOAD8S(r[A0] + kCardCursor);
        RUN(1);
        r[T1] = LOAD16U(kPad1Pressed);
        RUN(3);
        GOTO_IF((r[T1] & kPadUp) == 0, 0x80120CB0);
    // Up: from the exit entry straight to port 0 when port 1 has no card; else one up, no wrap.
    NOT_TAKEN(0x80120C68)
        r[V1] = LOAD8S(r[A0] + kCardCursor);
        r[T2] = LOAD8U(r[A0] + kCardMask);
        RUN(14);
        r[T3] = (r[A1] & 0xFF) == kPortList && r[V1] == 2 && (r[T2] & 2) == 0 ? 0 : r[V1] - 1;
        STORE8_OR_RUN(r[V1] != 0, r[A0] + kCardCursor, r[T3]);
        RUN(1);
    LABEL(0x80120CB0)
        RUN(1);
        r[T1] = LOAD16U(kPad1Pressed);
        RUN(3);
        GOTO_IF((r[T1] & kPadDown) == 0, 0x80120D0C);
    // Down: from port 0 straight to the exit entry when port 1 has no card; else one down,
    // stopping at the last entry.
    NOT_TAKEN(0x80120CC4)
        r[V1] = LOAD8S(r[A0] + kCardCursor);
        r[T2] = LOAD8U(r[A0] + kCardMask);
        RUN(14);
        r[T3] = r[A1] & 0xFF;
        r[T4] = r[T3] == kPortList && r[V1] == 0 && (r[T2] & 2) == 0;
        STORE8_OR_RUN(r[T4] != 0 || static_cast<i32>(r[V1]) <= static_cast<i32>(r[T3]), r[A0] + kCardCursor,
                      r[T4] != 0 ? 2 : r[V1] + 1);
        RUN(1);
    // Port 0 without a card is never left selected, button or not.
    LABEL(0x80120D0C)
        r[V1] = LOAD8S(r[A0] + kCardCursor);
        r[T2] = LOAD8U(r[A0] + kCardMask);
        RUN(12);
        STORE8_OR_RUN((r[A1] & 0xFF) == kPortList && r[V1] == 0 && (r[T2] & 1) == 0, r[A0] + kCardCursor, 1);
    LABEL(0x80120D48)
        r[V1] = LOAD8S(r[A0] + kCardCursor);
        RUN(3);
        GOTO_IF(r[V1] == r[T0], 0x80120D78);
    NOT_TAKEN(0x80120D58)
        RUN(1);
        r[T1] = LOAD16U(kPad1Pressed);
        RUN(3);
        STORE8_OR_RUN((r[T1] & kCardUpDown) != 0, r[A0] + kCardSound, kCardSoundCursor);
        RUN(2);
        r[V0] = 1;
        RETURN();
    LABEL(0x80120D78)
        RUN(2);
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}

GAME_ROUTINE(kMenuPromptOpen, 17, 0x801212FC)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(1);
        r[A2] &= 0xFF;
        RUN(6);
        STORE8(r[A0] + kCardCursor, r[A2] == 2 ? 1 : 0);
        RUN(3);
        r[A0] = r[A1] & 0xFF;
        CALL(kModulePrompt, 0x801212FC);
    RESUME(0x801212FC)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}
