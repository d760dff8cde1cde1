// The card menu's format step (state 16): the texts shown and two frames let pass, then both
// ports probed and the chosen port's card formatted with up to three tries of the kernel's
// format call, in one frame; on to the format-done page or, with no card in that port or
// three failures, the format-failed page. s0 holds the record and s1 the tries left.
#include "runtime/kit/translated_kit.h"
#include "translated_game/card_menu_addresses.h"
#include "translated_game/card_menu_steps.h"
#include "translated_game/guest_frames.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kPageFormatting = 14;

} // namespace

GAME_ROUTINE(kCardFormatStep, 75, not_taken(0x801205BC), not_taken(0x801205CC), 0x801205D4, 0x801205E0, 0x801205FC,
             label(0x8012060C), not_taken(0x80120624), label(0x80120638), 0x80120644, not_taken(0x80120658),
             label(0x8012065C), 0x80120678, not_taken(0x80120680), label(0x8012069C), label(0x801206A8))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kCardPhase);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80120638);
    NOT_TAKEN(0x801205BC)
        r[V0] = LOAD8U(r[S0] + kCardShown);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8012060C);
    NOT_TAKEN(0x801205CC)
        CARD_SCREEN_OPEN(0x801205D4);
    RESUME(0x801205D4)
        CARD_HEADING(kPageFormatting, 0x801205E0);
    RESUME(0x801205E0)
        r[V0] = LOAD8U(r[S0] + kCardPort);
        CARD_TEXT((r[V0] + 6) & 0xFF, kModuleNoRow, 176, 56, 0x801205FC);
    RESUME(0x801205FC)
        RUN(1);
        STORE8(r[S0] + kCardShown, 1);
        RUN(1);
        STORE8(r[S0] + kCardCountdown, kCardStepFrames);
    // The texts stay up for two frames before the card is touched.
    LABEL(0x8012060C)
        r[V0] = LOAD8U(r[S0] + kCardCountdown);
        RUN(2);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kCardCountdown, r[V0]);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801206A8);
    NOT_TAKEN(0x80120624)
        RUN(1);
        STORE8(r[S0] + kCardPhase, 1);
        STORE8(r[S0] + kCardShown, 0);
        RUN(2);
        GOTO(0x801206A8);
    LABEL(0x80120638)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 0;
        CALL(kCardProbePorts, 0x80120644);
    // Only the card bit counts: a port that answered anything but no card is formatted.
    RESUME(0x80120644)
        r[V0] = LOAD8U(r[S0] + kCardMask);
        r[V1] = LOAD8S(r[S0] + kCardPort);
        RUN(3);
        GOTO_IF((r[V0] & r[V1]) == 0, 0x8012069C);
    NOT_TAKEN(0x80120658)
        RUN(1);
        r[S1] = kCardFormatTries;
    LABEL(0x8012065C)
        r[V1] = LOAD8S(r[S0] + kCardPort);
        RUN(6);
        r[A0] = r[V1] == 1 ? kCardDevicePort0 : kCardDevicePort1;
        r[S1] -= 1;
        CALL(kFormatDeviceStub, 0x80120678);
    RESUME(0x80120678)
        RUN(2);
        GOTO_IF(r[S1] != 0 && r[V0] == 0, 0x8012065C);
    NOT_TAKEN(0x80120680)
        RUN(3);
        STORE8(r[S0] + kCardState, r[V0] != 0 ? kCardStateFormatDone : kCardStateFormatFailed);
        STORE8(r[S0] + kCardPhase, 0);
        RUN(2);
        GOTO(0x801206A8);
    LABEL(0x8012069C)
        RUN(1);
        STORE8(r[S0] + kCardState, kCardStateFormatFailed);
        STORE8(r[S0] + kCardPhase, 0);
    LABEL(0x801206A8)
        RUN(1);
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}
