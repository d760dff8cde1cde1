// The front sequence's purchase screen (its state 4): a phase handler from `shop_phase_table`
// a frame. The set-up places the screen's sprites and the grid of 18 entries; the selection
// moves the grid cursor over two pages, printing each entry's message, and tries the entry
// under it on Cross; the confirmation asks yes or no and makes the purchase; the pause after
// it returns to the selection. s0 holds the record (s3 in the set-up); the entries inside a
// routine share its frame.
#include "runtime/kit/translated_kit.h"
#include "translated_game/front_sequence_addresses.h"
#include "translated_game/front_sequence_steps.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/player_addresses.h"
#include "translated_game/sequence_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kCurrencyCount = kProgressRecord;          // signed half-word
constexpr u32 kProgressLevel = kStageVars + kProgressPhase;
constexpr u32 kShopRows = kShopItemTable & 0xFFFF0000;  // the rows' addresses are built from here

// Where a purchase may write: an entry of `id_list`. The search gives 0 when all eight hold
// other ids, and the game would then write at address 0.
constexpr bool in_id_list(u32 address)
{
    return address - kIdList < kIdListEntries;
}

} // namespace

// Before the grid entry that starts a row: the row's first place.
#define SHOP_ROW_START(entry, x, y, not_taken_at, next)                                                   \
    RUN(3);                                                                                                \
    GOTO_IF(r[S0] != (entry), next);                                                                       \
    NOT_TAKEN(not_taken_at)                                                                                \
    RUN(2);                                                                                                \
    r[S1] = (x);                                                                                           \
    r[S2] = (y);                                                                                           \
    LABEL(next)

// Back to the selection: message 2, the grid cursor kept over the confirmation restored.
#define SHOP_BACK_TO_SELECTION(ret)                                                                        \
    RUN(2);                                                                                                \
    r[A0] = kShopMessage;                                                                                  \
    CALL(kSeqMessagePrint, ret);                                                                           \
    RESUME(ret)                                                                                            \
    r[V1] = LOAD8U(r[S0] + kShopSavedCursor);                                                              \
    STORE8(r[S0] + kSeqMessageFlag, r[V0]);                                                                \
    RUN(1);                                                                                                \
    r[V0] = 1;                                                                                             \
    STORE8(r[S0] + kSeqPhase, r[V0]);                                                                      \
    STORE8(r[S0] + kSeqSubPhase, 0);                                                                       \
    STORE8(r[S0] + kShopSavedCursor, 0);                                                                   \
    STORE8(r[S0] + kSeqCursor, r[V1]);

// State 4: the phase's handler from the table, a0 kept.
GAME_ROUTINE(kShopRunPhase, 15, 0x8011E680)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V0] = LOAD8U(r[A0] + kSeqPhase);
        RUN(4);
        r[V0] = LOAD32(kShopPhaseTable + 4 * r[V0]);
        RUN(3);
        CALL(r[V0], 0x8011E680);
    RESUME(0x8011E680)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// Phase 0: message 2, the screen's sprites (the page-1 sprite from `progress_level` 3 on) and
// the grid: s0 the entry, s1 and s2 its place, the parameter its id (OR 0x80 on page 1).
GAME_ROUTINE(kShopSetup, 73, 0x8011E6B4, 0x8011E6CC, 0x8011E6E0, 0x8011E6F4, 0x8011E708, not_taken(0x8011E720),
             0x8011E734, label(0x8011E740), not_taken(0x8011E74C), label(0x8011E754), not_taken(0x8011E760),
             label(0x8011E768), not_taken(0x8011E774), label(0x8011E77C), 0x8011E7A4)
{
    ROUTINE_BEGIN
        OPEN_FRAME(40, 4);
        RUN(1);
        r[S3] = r[A0];
        RUN(2);
        r[A0] = kShopMessage;
        CALL(kSeqMessagePrint, 0x8011E6B4);
    RESUME(0x8011E6B4)
        STORE8(r[S3] + kSeqMessageFlag, r[V0]);
        FRONT_FX_SPAWN(10, 0, 152, 162, 0x8011E6CC)
        FRONT_FX_SPAWN(7, 0, 166, 165, 0x8011E6E0)
        FRONT_FX_SPAWN(9, 0, 296, 160, 0x8011E6F4)
        FRONT_FX_SPAWN(1, 0, 48, 183, 0x8011E708)
        RUN(1);
        r[V0] = LOAD8U(kProgressLevel);
        RUN(4);
        GOTO_IF(r[V0] < kShopOpenLevel, 0x8011E734);
    NOT_TAKEN(0x8011E720)
        FRONT_FX_SPAWN(2, 0, 192, 194, 0x8011E734)
        RUN(3);
        r[S0] = 0;
        r[S1] = 48;
        r[S2] = 183;
    LABEL(0x8011E740)
        SHOP_ROW_START(5, 48, 204, 0x8011E74C, 0x8011E754)
        SHOP_ROW_START(10, 64, 183, 0x8011E760, 0x8011E768)
        SHOP_ROW_START(14, 64, 204, 0x8011E774, 0x8011E77C)
        RUN(2);
        r[A1] = LOAD8U(kShopItemTable + 2 * r[S0]);
        RUN(7);
        r[A1] |= r[S0] >= kShopPageOneFrom ? 0x80 : 0;
        r[A0] = 5;
        r[A2] = sext16(r[S1] & 0xFFFF);
        r[A3] = r[S2];
        CALL(kSeqFxSpawn, 0x8011E7A4);
    RESUME(0x8011E7A4)
        RUN(4);
        r[S0] += 1;
        const bool more = static_cast<i32>(r[S0]) < static_cast<i32>(kShopEntries);
        r[S1] += 32;
        GOTO_IF(more, 0x8011E740);
        FALL_THROUGH(kShopSetupDone);
    ROUTINE_END
}

// The cursor on entry 5 of page 0, and the selection next.
GAME_ROUTINE(kShopSetupDone, 13)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = kShopLeaveEntry;
        STORE8(r[S3] + kSeqCursor, r[V0]);
        STORE8(r[S3] + kSeqPage, 0);
        RUN(1);
        r[V0] = 1;
        STORE8(r[S3] + kSeqPhase, r[V0]);
        CLOSE_FRAME(40, 4);
    ROUTINE_END
}

// Phase 1: a0 the newly pressed word for the whole frame, a1 the cursor as the frame found
// it, s1 the sound to play at its end. Triangle, or Cross on entry 5, leaves to the menu;
// Cross elsewhere tests the id and price left in +8 and +9 and opens the confirmation; else
// Up, Down, Left and Right in turn, each on the cursor as the one before left it (Up from
// the frame's cursor), then the entries after.
GAME_ROUTINE(kShopSelect, 136, not_taken(0x8011E814), not_taken(0x8011E820), not_taken(0x8011E834), 0x8011E83C,
             not_taken(0x8011E848), 0x8011E854, label(0x8011E860), not_taken(0x8011E878), 0x8011E884, label(0x8011E890),
             label(0x8011E8A0), label(0x8011E8B8), not_taken(0x8011E8C8), not_taken(0x8011E8D8), not_taken(0x8011E8E0),
             label(0x8011E8EC), not_taken(0x8011E8F4), label(0x8011E900), not_taken(0x8011E90C), not_taken(0x8011E920),
             not_taken(0x8011E928), label(0x8011E934), not_taken(0x8011E93C), label(0x8011E944), not_taken(0x8011E950),
             not_taken(0x8011E960), label(0x8011E970), not_taken(0x8011E978), label(0x8011E988), not_taken(0x8011E990),
             not_taken(0x8011E998), label(0x8011E9A0), not_taken(0x8011E9AC), not_taken(0x8011E9BC),
             not_taken(0x8011E9D4), label(0x8011E9DC), not_taken(0x8011E9E8), not_taken(0x8011EA00), label(0x8011EA04))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(2);
        r[S0] = r[A0];
        r[A0] = LOAD16U(kPad1Pressed);
        RUN(4);
        r[S1] = 0;
        GOTO_IF((r[A0] & (kPadTriangle | kPadCross)) == 0, 0x8011E8B8);
    NOT_TAKEN(0x8011E814)
        RUN(3);
        GOTO_IF((r[A0] & kPadTriangle) != 0, 0x8011E8A0);
    NOT_TAKEN(0x8011E820)
        r[V0] = LOAD8U(r[S0] + kSeqCursor);
        RUN(4);
        GOTO_IF(r[V0] == kShopLeaveEntry, 0x8011E8A0);
    NOT_TAKEN(0x8011E834)
        RUN(1);
        r[A0] = LOAD8U(r[S0] + kSeqItemId);
        CALL(kIdListFind, 0x8011E83C);
    RESUME(0x8011E83C)
        RUN(3);
        GOTO_IF(r[V0] != kIdListHasIt, 0x8011E860);
    NOT_TAKEN(0x8011E848)
        RUN(3);
        r[S1] = kSoundRefused;
        r[A0] = kShopOwnedMessage;
        CALL(kSeqMessagePrint, 0x8011E854);
    RESUME(0x8011E854)
        STORE8(r[S0] + kSeqMessageFlag, r[V0]);
        RUN(2);
        JUMP(kShopSelectExit);
    // The count is signed: a negative one refuses every price.
    LABEL(0x8011E860)
        RUN(1);
        r[V0] = LOAD16S(kCurrencyCount);
        r[V1] = LOAD8U(r[S0] + kSeqPrice);
        RUN(3);
        GOTO_IF(!(static_cast<i32>(r[V0]) < static_cast<i32>(r[V1])), 0x8011E890);
    NOT_TAKEN(0x8011E878)
        RUN(3);
        r[S1] = kSoundRefused;
        r[A0] = kShopPoorMessage;
        CALL(kSeqMessagePrint, 0x8011E884);
    RESUME(0x8011E884)
        STORE8(r[S0] + kSeqMessageFlag, r[V0]);
        RUN(2);
        JUMP(kShopSelectExit);
    LABEL(0x8011E890)
        RUN(1);
        r[V0] = 2;
        STORE8(r[S0] + kSeqPhase, r[V0]);
        RUN(1);
        STORE8(r[S0] + kSeqSubPhase, 0);
        JUMP(kShopSelectExit);
    LABEL(0x8011E8A0)
        RUN(2);
        r[S1] = kSoundLeave;
        r[V0] = kFrontMenuState;
        STORE8(r[S0] + kSeqState, r[V0]);
        STORE8(r[S0] + kSeqCursor, 0);
        RUN(1);
        STORE8(r[S0] + kSeqPhase, 0);
        JUMP(kShopSelectExit);
    // Up: from the frame's cursor, a row up on its page.
    LABEL(0x8011E8B8)
        r[A1] = LOAD8U(r[S0] + kSeqCursor);
        RUN(3);
        GOTO_IF((r[A0] & kPadUp) == 0, 0x8011E900);
    NOT_TAKEN(0x8011E8C8)
        r[V0] = LOAD8U(r[S0] + kSeqPage);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8011E8EC);
    NOT_TAKEN(0x8011E8D8)
        RUN(2);
        GOTO_IF(r[A1] < 5, 0x8011E900);
    NOT_TAKEN(0x8011E8E0)
        RUN(2);
        STORE8(r[S0] + kSeqCursor, r[A1] - 5);
        GOTO(0x8011E900);
    LABEL(0x8011E8EC)
        RUN(2);
        GOTO_IF(r[A1] < 14, 0x8011E900);
    NOT_TAKEN(0x8011E8F4)
        RUN(2);
        STORE8(r[S0] + kSeqCursor, r[A1] - 4);
    // Down: a row down on its page.
    LABEL(0x8011E900)
        RUN(3);
        GOTO_IF((r[A0] & kPadDown) == 0, 0x8011E944);
    NOT_TAKEN(0x8011E90C)
        r[V1] = LOAD8U(r[S0] + kSeqPage);
        r[V0] = LOAD8U(r[S0] + kSeqCursor);
        RUN(3);
        GOTO_IF(r[V1] != 0, 0x8011E934);
    NOT_TAKEN(0x8011E920)
        RUN(2);
        GOTO_IF(r[V0] >= 5, 0x8011E944);
    NOT_TAKEN(0x8011E928)
        RUN(2);
        STORE8(r[S0] + kSeqCursor, r[V0] + 5);
        GOTO(0x8011E944);
    LABEL(0x8011E934)
        RUN(2);
        GOTO_IF(r[V0] >= 14, 0x8011E944);
    NOT_TAKEN(0x8011E93C)
        RUN(1);
        STORE8(r[S0] + kSeqCursor, r[V0] + 4);
    // Left: from the first column of page 1 back to the last of page 0; none past entries 0 and 5.
    LABEL(0x8011E944)
        RUN(3);
        GOTO_IF((r[A0] & kPadLeft) == 0, 0x8011E9A0);
    NOT_TAKEN(0x8011E950)
        r[V1] = LOAD8U(r[S0] + kSeqCursor);
        RUN(3);
        GOTO_IF(r[V1] != 10, 0x8011E970);
    NOT_TAKEN(0x8011E960)
        RUN(1);
        STORE8(r[S0] + kSeqCursor, 4);
        RUN(1);
        STORE8(r[S0] + kSeqPage, 0);
        GOTO(0x8011E9A0);
    LABEL(0x8011E970)
        RUN(2);
        GOTO_IF(r[V1] != 14, 0x8011E988);
    NOT_TAKEN(0x8011E978)
        RUN(1);
        STORE8(r[S0] + kSeqCursor, 9);
        RUN(1);
        STORE8(r[S0] + kSeqPage, 0);
        GOTO(0x8011E9A0);
    LABEL(0x8011E988)
        RUN(2);
        GOTO_IF(r[V1] == 0, 0x8011E9A0);
    NOT_TAKEN(0x8011E990)
        RUN(2);
        GOTO_IF(r[V1] == kShopLeaveEntry, 0x8011E9A0);
    NOT_TAKEN(0x8011E998)
        RUN(1);
        STORE8(r[S0] + kSeqCursor, r[V1] - 1);
    // Right: from the last column of page 0 onto page 1 once `progress_level` has opened it.
    LABEL(0x8011E9A0)
        RUN(3);
        JUMP_IF((r[A0] & kPadRight) == 0, kShopMoved);
    NOT_TAKEN(0x8011E9AC)
        r[V1] = LOAD8U(r[S0] + kSeqCursor);
        RUN(3);
        GOTO_IF(r[V1] != 4, 0x8011E9DC);
    NOT_TAKEN(0x8011E9BC)
        RUN(1);
        r[V0] = LOAD8U(kProgressLevel);
        RUN(4);
        const bool closed = r[V0] < kShopOpenLevel;
        r[V0] = r[A1] & 0xFF;
        JUMP_IF(closed, kShopMoveSound);
    NOT_TAKEN(0x8011E9D4)
        RUN(2);
        r[V0] = kShopPageOneFrom;
        GOTO(0x8011EA04);
    LABEL(0x8011E9DC)
        RUN(3);
        const bool other = r[V1] != 9;
        r[V0] = 13;
        JUMP_IF(other, kShopRightStep);
    NOT_TAKEN(0x8011E9E8)
        RUN(1);
        r[V0] = LOAD8U(kProgressLevel);
        RUN(4);
        JUMP_IF(r[V0] < kShopOpenLevel, kShopMoved);
    NOT_TAKEN(0x8011EA00)
        RUN(1);
        r[V0] = 14;
    LABEL(0x8011EA04)
        STORE8(r[S0] + kSeqCursor, r[V0]);
        FALL_THROUGH(kShopPageOne);
    ROUTINE_END
}

GAME_ROUTINE(kShopPageOne, 3)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] = 1;
        STORE8(r[S0] + kSeqPage, r[V0]);
        JUMP(kShopMoved);
    ROUTINE_END
}

// Right inside a row: none past the last column (13 on page 1, 17 on its lower row).
GAME_ROUTINE(kShopRightStep, 8, not_taken(0x8011EA1C), not_taken(0x8011EA28))
{
    ROUTINE_BEGIN
        RUN(2);
        JUMP_IF(r[V1] == r[V0], kShopMoved);
    NOT_TAKEN(0x8011EA1C)
        RUN(3);
        r[V0] = 17;
        JUMP_IF(r[V1] == r[V0], kShopMoved);
    NOT_TAKEN(0x8011EA28)
        RUN(1);
        STORE8(r[S0] + kSeqCursor, r[V1] + 1);
        RUN(1);
        FALL_THROUGH(kShopMoved);
    ROUTINE_END
}

GAME_ROUTINE(kShopMoved, 2)
{
    ROUTINE_BEGIN
        r[V1] = LOAD8U(r[S0] + kSeqCursor);
        RUN(1);
        r[V0] = r[A1];
        FALL_THROUGH(kShopMoveSound);
    ROUTINE_END
}

// A move sounds 20; at the entry's row of `shop_item_table`.
GAME_ROUTINE(kShopMoveSound, 5, not_taken(0x8011EA44), label(0x8011EA48))
{
    ROUTINE_BEGIN
        RUN(2);
        const bool same = r[V1] == r[V0];
        r[V0] = r[V1] << 1;
        GOTO_IF(same, 0x8011EA48);
    NOT_TAKEN(0x8011EA44)
        RUN(1);
        r[S1] = kSoundCursor;
    LABEL(0x8011EA48)
        RUN(2);
        r[AT] = kShopRows + r[V0];
        FALL_THROUGH(kShopEntryUpdate);
    ROUTINE_END
}

// The entry's id and price kept in +8 and +9; after a direction press its message: 2 for an
// empty entry, else its id + 8.
GAME_ROUTINE(kShopEntryUpdate, 24, not_taken(0x8011EA90), not_taken(0x8011EAA0), label(0x8011EAA4), 0x8011EAAC)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD8U(r[AT] + (kShopItemTable & 0xFFFF));
        r[V1] = LOAD8U(r[AT] + (kShopItemTable & 0xFFFF) + 1);
        RUN(1);
        STORE8(r[S0] + kSeqItemId, r[V0]);
        STORE8(r[S0] + kSeqPrice, r[V1]);
        RUN(10);
        JUMP_IF((r[A0] & kPadAnyDirection) == 0, kShopSelectExit);
    NOT_TAKEN(0x8011EA90)
        r[V1] = LOAD8U(r[S0] + kSeqItemId);
        RUN(3);
        r[A0] = kShopMessage;
        GOTO_IF(r[V1] == kShopNoItem, 0x8011EAA4);
    NOT_TAKEN(0x8011EAA0)
        RUN(1);
        r[A0] = (r[V1] + kShopItemMessageBase) & 0xFF;
    LABEL(0x8011EAA4)
        RUN(2);
        CALL(kSeqMessagePrint, 0x8011EAAC);
    RESUME(0x8011EAAC)
        STORE8(r[S0] + kSeqMessageFlag, r[V0]);
        FALL_THROUGH(kShopSelectExit);
    ROUTINE_END
}

GAME_ROUTINE(kShopSelectExit, 10, not_taken(0x8011EAB8), 0x8011EAC0)
{
    ROUTINE_BEGIN
        RUN(2);
        GOTO_IF(r[S1] == 0, 0x8011EAC0);
    NOT_TAKEN(0x8011EAB8)
        RUN(2);
        r[A0] = r[S1];
        CALL(kSfxPlay, 0x8011EAC0);
    RESUME(0x8011EAC0)
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// Phase 2. Its first frame places the yes/no sprites, prints message 3 and keeps the grid
// cursor in +12 with the cursor on yes; later frames go to the answer.
GAME_ROUTINE(kShopConfirm, 32, not_taken(0x8011EAF4), 0x8011EB08, 0x8011EB1C, 0x8011EB30, 0x8011EB38, label(0x8011EB54))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        r[V0] = LOAD8U(r[A0] + kSeqSubPhase);
        RUN(3);
        r[S0] = r[A0];
        GOTO_IF(r[V0] != 0, 0x8011EB54);
    NOT_TAKEN(0x8011EAF4)
        FRONT_FX_SPAWN(11, 21, 184, 180, 0x8011EB08)
        FRONT_FX_SPAWN(11, 22, 184, 196, 0x8011EB1C)
        FRONT_FX_SPAWN(0, 1, 52, 183, 0x8011EB30)
        RUN(2);
        r[A0] = kShopConfirmMessage;
        CALL(kSeqMessagePrint, 0x8011EB38);
    RESUME(0x8011EB38)
        r[V1] = LOAD8U(r[S0] + kSeqCursor);
        STORE8(r[S0] + kSeqMessageFlag, r[V0]);
        STORE8(r[S0] + kSeqCursor, 0);
        RUN(1);
        r[V0] = 1;
        STORE8(r[S0] + kSeqSubPhase, r[V0]);
        RUN(1);
        STORE8(r[S0] + kShopSavedCursor, r[V1]);
        JUMP(kShopConfirmExit);
    LABEL(0x8011EB54)
        RUN(1);
        r[V1] = kPad1Pressed & 0xFFFF0000;
        FALL_THROUGH(kShopAnswer);
    ROUTINE_END
}

// The answer: Triangle, or Cross on no, cancels back to the selection with the grid cursor
// restored; Cross on yes buys (the entry after); else Up and Down.
GAME_ROUTINE(kShopAnswer, 24, not_taken(0x8011EB6C), not_taken(0x8011EB74), label(0x8011EB84), 0x8011EB8C, 0x8011EBB0)
{
    ROUTINE_BEGIN
        r[V1] = LOAD16U(r[V1] + (kPad1Pressed & 0xFFFF));
        RUN(2);
        r[V0] = r[V1] & kPadTriangle;
        RUN(2);
        const bool cancel = r[V0] != 0;
        r[V0] = r[V1] & kPadCross;
        GOTO_IF(cancel, 0x8011EB84);
    NOT_TAKEN(0x8011EB6C)
        RUN(2);
        const bool cross = r[V0] != 0;
        r[V0] = r[V1] & kPadUp;
        JUMP_IF(!cross, kShopUpTest);
    NOT_TAKEN(0x8011EB74)
        r[A0] = LOAD8U(r[S0] + kSeqCursor);
        RUN(3);
        r[V0] = kPadCross;
        JUMP_IF(r[A0] == 0, kShopYes);
    LABEL(0x8011EB84)
        SHOP_BACK_TO_SELECTION(0x8011EB8C)
        RUN(2);
        r[A0] = kSoundLeave;
        CALL(kSfxPlay, 0x8011EBB0);
    RESUME(0x8011EBB0)
        RUN(2);
        JUMP(kShopConfirmExit);
    ROUTINE_END
}

// The purchase: the item listed in the first empty entry of `id_list` (none is written when
// the list has no entry for it), the flags rebuilt, the price paid, two sounds and the pause.
GAME_ROUTINE(kShopYes, 26, not_taken(0x8011EBC0), 0x8011EBC8, 0x8011EBDC, 0x8011EC0C, 0x8011EC14)
{
    ROUTINE_BEGIN
        RUN(2);
        const bool cross = r[V0] != 0;
        r[V0] = r[V1] & kPadUp;
        JUMP_IF(!cross, kShopUpTest);
    NOT_TAKEN(0x8011EBC0)
        RUN(1);
        r[A0] = LOAD8U(r[S0] + kSeqItemId);
        CALL(kIdListFind, 0x8011EBC8);
    RESUME(0x8011EBC8)
        r[V1] = LOAD8U(r[S0] + kSeqItemId);
        RUN(1);
        STORE8_OR_RUN(in_id_list(r[V0]), r[V0], (r[V1] + 1) & 0xFF);
        RUN(2);
        CALL(kItemFlagsBuild, 0x8011EBDC);
    RESUME(0x8011EBDC)
        RUN(1);
        r[V0] = LOAD16U(kCurrencyCount);
        r[V1] = LOAD8U(r[S0] + kSeqPrice);
        RUN(2);
        STORE16(kCurrencyCount, (r[V0] - r[V1]) & 0xFFFF);
        RUN(1);
        r[V0] = kShopPauseFrames;
        STORE8(r[S0] + kSeqCountdown, r[V0]);
        RUN(1);
        r[V0] = 3;
        STORE8(r[S0] + kSeqPhase, r[V0]);
        RUN(2);
        r[A0] = kSoundBought;
        CALL(kSfxPlay, 0x8011EC0C);
    RESUME(0x8011EC0C)
        RUN(2);
        r[A0] = kSoundBoughtSecond;
        CALL(kSfxPlay, 0x8011EC14);
    RESUME(0x8011EC14)
        RUN(3);
        JUMP(kShopConfirmExit);
    ROUTINE_END
}

GAME_ROUTINE(kShopUpTest, 6, not_taken(0x8011EC28))
{
    ROUTINE_BEGIN
        RUN(2);
        JUMP_IF(r[V0] == 0, kShopDownLoad);
    NOT_TAKEN(0x8011EC28)
        r[V0] = LOAD8U(r[S0] + kSeqCursor);
        RUN(3);
        JUMP_IF(r[V0] == 0, kShopDownLoad);
        FALL_THROUGH(kShopUpToYes);
    ROUTINE_END
}

GAME_ROUTINE(kShopUpToYes, 1)
{
    ROUTINE_BEGIN
        STORE8(r[S0] + kSeqCursor, 0);
        FALL_THROUGH(kShopDownLoad);
    ROUTINE_END
}

GAME_ROUTINE(kShopDownLoad, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = kPad1Pressed & 0xFFFF0000;
        FALL_THROUGH(kShopDownTest);
    ROUTINE_END
}

// Down, the word read again, moves to no.
GAME_ROUTINE(kShopDownTest, 10, not_taken(0x8011EC54), not_taken(0x8011EC64))
{
    ROUTINE_BEGIN
        r[V0] = LOAD16U(r[V0] + (kPad1Pressed & 0xFFFF));
        RUN(4);
        JUMP_IF((r[V0] & kPadDown) == 0, kShopConfirmExit);
    NOT_TAKEN(0x8011EC54)
        r[V0] = LOAD8U(r[S0] + kSeqCursor);
        RUN(3);
        const bool on_no = r[V0] != 0;
        r[V0] = 1;
        JUMP_IF(on_no, kShopConfirmExit);
    NOT_TAKEN(0x8011EC64)
        STORE8(r[S0] + kSeqCursor, r[V0]);
        FALL_THROUGH(kShopConfirmExit);
    ROUTINE_END
}

GAME_ROUTINE(kShopConfirmExit, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Phase 3: 48 frames, then message 2 and the selection with the grid cursor restored.
GAME_ROUTINE(kShopPause, 26, not_taken(0x8011ECAC), 0x8011ECB4, label(0x8011ECD0))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kSeqCountdown);
        RUN(2);
        STORE8(r[S0] + kSeqCountdown, r[V0] - 1);
        r[V0] = LOAD8U(r[S0] + kSeqCountdown);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8011ECD0);
    NOT_TAKEN(0x8011ECAC)
        SHOP_BACK_TO_SELECTION(0x8011ECB4)
    LABEL(0x8011ECD0)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
