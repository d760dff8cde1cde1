// The card menu's save step (state 4) and save-done screen (state 5), and its load step
// (state 6). Each call does one frame's work: the texts on the first frame, a countdown of
// two frames so that they are seen, then the card work on the third. The steps are single
// guest routines split at their branch targets into host functions of their own, each
// entered with the registers and the frame the one before it left: s0 the record, s1 the
// port index.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/memory_card_addresses.h"
#include "translated_game/card_menu_addresses.h"
#include "translated_game/entry_copy_steps.h"
#include "translated_game/save_file_addresses.h"

using namespace kit;
using namespace game;

namespace {
// Source of both copies of the slot and of the progress that the save-done screen shows, so it has
// to keep its contents from the build until that screen has drawn.
constexpr u32 kWork = kSaveEntryWork;
// The copy loops stop when a1 equals a2 exactly, so this has to stay a multiple of 16: a1 stands
// at +16, +32 and +48, and the last word covers bytes 48 to 51 of the 52.
constexpr u32 kCopySteps = 48;  // three 16-byte steps, then the last word

// The address of a slot's entry among three of 52 bytes from `base`, as the guest forms it.
constexpr u32 slot_entry(u32 base, u32 slot)
{
    // Slot 0 gives `base` itself, slot 1 `base` + 52 and slot 2 `base` + 104. The slot is not
    // range-checked here.
    return base + slot * kSaveEntryBytes;
}
}  // namespace

// The module's screen opening (a0 still holds the record, which it does not read) and the
// screen's heading.
#define SCREEN_HEADING(heading, at_heading, at_texts)                                                          \
        RUN(2);                                                                                                \
        CALL(kModuleScreenOpen, at_heading);                                                                   \
    RESUME(at_heading)                                                                                         \
        RUN(2);                                                                                                \
        r[A0] = heading;                                                                                       \
        CALL(kModuleHeading, at_texts);                                                                        \
    RESUME(at_texts)

// A text numbered by a record byte: `base` plus the byte at `field`, no list row, at x, y.
#define SCREEN_TEXT(field, base, x, y, runs, back)                                                             \
        r[V0] = LOAD8U(r[S0] + (field));                                                                       \
        RUN(runs);                                                                                             \
        r[A0] = (r[V0] + (base)) & 0xFF;                                                                       \
        r[A1] = kTextNoRow;                                                                                    \
        r[A2] = x;                                                                                             \
        r[A3] = y;                                                                                             \
        CALL(kModuleText, back);                                                                               \
    RESUME(back)

// The texts shown and the countdown started; each frame from `count` on counts it down and
// leaves at `leave` while it runs.
#define SHOWN_THEN_COUNTDOWN(count, leave)                                                                     \
        RUN(1);                                                                                                \
        r[V0] = 1;                                                                                             \
        STORE8(r[S0] + kCardShown, r[V0]);                                                                 \
        RUN(1);                                                                                                \
        r[V0] = kStepCountdown;                                                                                \
        STORE8(r[S0] + kCardCountdown, r[V0]);                                                             \
    LABEL(count)                                                                                               \
        r[V0] = LOAD8U(r[S0] + kCardCountdown);                                                            \
        RUN(1);                                                                                                \
        r[V0] = (r[V0] - 1) & 0xFF;                                                                            \
        STORE8(r[S0] + kCardCountdown, r[V0]);                                                             \
        RUN(2);                                                                                                \
        JUMP_IF(r[V0] != 0, leave);

// The three 16-byte steps of a copy from a1 to a0 (a2 the source's end of them), unaligned
// from `odd`, in words from `words`, then the last word at `tail`.
#define COPY_STEPS(odd, odd_end, words, tail)                                                                  \
    LABEL(odd)                                                                                                 \
        UNALIGNED_STEP_LOADS()                                                                                 \
        UNALIGNED_STEP_STORES()                                                                                \
        RUN(4);                                                                                                \
        r[A1] += 16;                                                                                           \
        r[A0] += 16;                                                                                           \
        GOTO_IF(r[A1] != r[A2], odd);                                                                          \
    NOT_TAKEN(odd_end)                                                                                         \
        RUN(2);                                                                                                \
        GOTO(tail);                                                                                            \
    LABEL(words)                                                                                               \
        WORD_STEP()                                                                                            \
        RUN(4);                                                                                                \
        r[A1] += 16;                                                                                           \
        r[A0] += 16;                                                                                           \
        GOTO_IF(r[A1] != r[A2], words);                                                                        \
    LABEL(tail)                                                                                                \
        LAST_WORD()

// ---- The save step ----
// 40-byte frame: s0-s2 at +16, ra at +32.

GAME_ROUTINE(kCardSaveStep, 166, not_taken(0x8011F950), not_taken(0x8011F95C), 0x8011F964, 0x8011F96C, 0x8011F98C,
             0x8011F9AC, 0x8011F9CC, label(0x8011F9DC), not_taken(0x8011F9F0), label(0x8011FA00), 0x8011FA0C,
             not_taken(0x8011FA1C), not_taken(0x8011FA28), not_taken(0x8011FA34), not_taken(0x8011FA40),
             not_taken(0x8011FA4C), label(0x8011FA54), 0x8011FA70, not_taken(0x8011FA7C), not_taken(0x8011FA8C),
             label(0x8011FAA0), label(0x8011FAB0), 0x8011FAB8, label(0x8011FAE0), not_taken(0x8011FB30),
             label(0x8011FB38), label(0x8011FB68))
{
    // Three paths, chosen by phase and shown flag. With a countdown of 2: the first frame draws
    // the texts and falls straight into the count (2 to 1); the second skips the texts, reaches 0
    // and sets phase 1; the third finds phase 1 and does the card work. State between frames lives
    // in the record, as the registers are restored on each return.
    ROUTINE_BEGIN
        RUN(16);
        // The frame opened here stays open through the jumps into the routines below;
        // `kCardSaveLeave` closes it, so the size and the offsets must change in both places
        // together.
        r[SP] -= 40;
        STORE32(r[SP] + 32, r[RA]);
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[S2]);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8S(r[S0] + kCardPort);
        r[V1] = LOAD8U(r[S0] + kCardPhase);
        RUN(3);
        // The record counts ports from 1, the card calls from 0: port 1 gives index 0, port 2
        // index 1. s1 is kept across the calls because the status read, the listing and the write
        // need it.
        r[S1] = r[V0] - 1;
        GOTO_IF(r[V1] != 0, 0x8011FA00);
    NOT_TAKEN(0x8011F950)
        r[V0] = LOAD8U(r[S0] + kCardShown);
        RUN(2);
        // The shown flag keeps the texts from being issued again while the countdown runs.
        GOTO_IF(r[V0] != 0, 0x8011F9DC);
    NOT_TAKEN(0x8011F95C)
        SCREEN_HEADING(kHeadingSaving, 0x8011F964, 0x8011F96C)
        SCREEN_TEXT(kCardPort, kTextPortBase, 160, 56, 7, 0x8011F98C)
        SCREEN_TEXT(kCardSlot, kTextSlotBase, 160, 80, 7, 0x8011F9AC)
        // The slot's primary entry as it stands before the save.
        r[V0] = LOAD8S(r[S0] + kCardSlot);
        RUN(7);
        // This shows what the save is about to replace; the work entry is not built until the card
        // has passed its tests.
        r[A0] = slot_entry(kSavePrimaries, r[V0]);
        r[A1] = 0;
        CALL(kModuleEntryShow, 0x8011F9CC);
    RESUME(0x8011F9CC)
        SHOWN_THEN_COUNTDOWN(0x8011F9DC, kCardSaveLeave)
    NOT_TAKEN(0x8011F9F0)
        RUN(1);
        // Phase 1 sends the next call to the card work. The shown flag is cleared here because the
        // save step's exits clear only the phase, and the state that follows shares the same byte.
        r[V0] = 1;
        STORE8(r[S0] + kCardPhase, r[V0]);
        RUN(1);
        STORE8(r[S0] + kCardShown, 0);
        JUMP(kCardSaveLeave);
    // The card work: the probe of the chosen port, then its status.
    LABEL(0x8011FA00)
        r[A1] = LOAD8U(r[S0] + kCardPort);
        // The port number serves as the probe's mask without conversion: 1 selects port 0 and 2
        // selects port 1. A 0 would select both.
        RUN(2);
        r[A0] = r[S0];
        CALL(kCardProbePorts, 0x8011FA0C);
    RESUME(0x8011FA0C)
        RUN(1);
        // The probe filled only the chosen port's status byte, so the index has to match the mask
        // passed above.
        r[V1] = LOAD8U(r[S0] + r[S1] + kCardStatus0);
        RUN(2);
        // A ready card skips the listing, so the write uses the found flag as it already stands.
        GOTO_IF(r[V1] == kProbeReady, 0x8011FAB0);
    NOT_TAKEN(0x8011FA1C)
        RUN(3);
        GOTO_IF(r[V1] == kProbeNewReady, 0x8011FA54);
    NOT_TAKEN(0x8011FA28)
        RUN(3);
        // v0 is loaded before the test because `kCardSaveExitState` stores it as the new state.
        // When the branch is not taken, the later exits load v0 afresh.
        r[V0] = kStateNoCardChoice;
        JUMP_IF(r[V1] == kProbeNoCard, kCardSaveExitState);
    NOT_TAKEN(0x8011FA34)
        RUN(3);
        JUMP_IF(r[V1] == kProbeUnformatted, kCardSaveExitFormat);
    NOT_TAKEN(0x8011FA40)
        RUN(3);
        JUMP_IF(r[V1] == kProbeNewUnformatted, kCardSaveExitFormat);
    NOT_TAKEN(0x8011FA4C)
        RUN(2);
        // Reached by the answers not tested above, a probe error or a missing answer among them.
        // They end with the same message as a failed write.
        r[V0] = kStateMessageError;
        JUMP(kCardSaveExitError);
    // A new card is listed first: the found flag for the write, and the room for a new file.
    LABEL(0x8011FA54)
        RUN(7);
        r[A0] = r[S1];
        r[A1] = kCardFileName;
        r[A2] = kCardDirResult;
        CALL(kCardDirList, 0x8011FA70);
    RESUME(0x8011FA70)
        r[V0] = LOAD16U(kCardDirFound);
        RUN(2);
        // The two room tests below matter only when the file is not on the card yet.
        GOTO_IF(r[V0] != 0, 0x8011FAB0);
    NOT_TAKEN(0x8011FA7C)
        r[V0] = LOAD16U(kCardDirFiles);
        RUN(3);
        // The limits differ at equality: a file count equal to `kCardFullFiles` is already full,
        // while a byte count equal to `kCardRoomBytes` still passes.
        GOTO_IF(r[V0] >= kCardFullFiles, 0x8011FAA0);
    NOT_TAKEN(0x8011FA8C)
        r[V0] = LOAD32(kCardDirBytes);
        RUN(4);
        GOTO_IF(r[V0] <= kCardRoomBytes, 0x8011FAB0);
    LABEL(0x8011FAA0)
        RUN(1);
        // v0 carries two values in turn: the state has to be stored before v0 is reloaded with the
        // message number, which `kCardSaveExitMessage` stores.
        r[V0] = kStateMessage;
        STORE8(r[S0] + kCardState, r[V0]);
        RUN(2);
        r[V0] = kMessageCardFull;
        JUMP(kCardSaveExitMessage);
    LABEL(0x8011FAB0)
        RUN(2);
        // The build comes after the card and room tests, so a save turned away by them leaves the
        // slot's two copies in the image untouched.
        CALL(kSaveEntryBuild, 0x8011FAB8);
    // The new entry into the slot's primary copy.
    RESUME(0x8011FAB8)
        r[V0] = LOAD8S(r[S0] + kCardSlot);
        RUN(9);
        // a0 is the destination, a1 the source and a2 the source's end for the 16-byte steps. The
        // slot is loaded again because v0 does not survive the call.
        r[A0] = slot_entry(kSavePrimaries, r[V0]);
        r[A1] = kWork;
        r[A2] = kWork + kCopySteps;
        // The aligned loop moves whole words and the other one pairs of partial loads and stores;
        // both copy the same 48 bytes and meet at the last word.
        GOTO_IF(BOTH_ALIGNED(), 0x8011FB38);
        COPY_STEPS(0x8011FAE0, 0x8011FB30, 0x8011FB38, 0x8011FB68)
        RUN(2);
        FALL_THROUGH(kCardSaveBackup);
    ROUTINE_END
}

// The same entry into the slot's backup copy, the slot read again.
GAME_ROUTINE(kCardSaveBackup, 11)
{
    // The copy is taken from the work entry again, not from the primary. It stops after 48 bytes
    // here: both loops below leave a0 and a1 advanced by 48, and `kCardSaveWrite` moves the last
    // word from there.
    ROUTINE_BEGIN
        r[V0] = LOAD8S(r[S0] + kCardSlot);
        RUN(10);
        r[A0] = slot_entry(kSaveBackups, r[V0]);
        r[A1] = kWork;
        r[A2] = kWork + kCopySteps;
        JUMP_IF(BOTH_ALIGNED(), kCardSaveBackupWords);
        FALL_THROUGH(kCardSaveBackupOddFirst);
    ROUTINE_END
}

GAME_ROUTINE(kCardSaveBackupOddFirst, 7)
{
    // Each lwl/lwr pair builds one little-endian word from an unaligned address. With a1 one byte
    // past a word boundary, lwl at +3 brings the top byte and lwr at +0 the lower three. t3 gets
    // only its lwl half here; the other half is the first load of the next routine, so t3 must
    // pass between them unchanged.
    ROUTINE_BEGIN
        OP(lwl, T0, A1, 3);
        OP(lwr, T0, A1, 0);
        OP(lwl, T1, A1, 7);
        OP(lwr, T1, A1, 4);
        OP(lwl, T2, A1, 11);
        OP(lwr, T2, A1, 8);
        OP(lwl, T3, A1, 15);
        FALL_THROUGH(kCardSaveBackupOddSecond);
    ROUTINE_END
}

GAME_ROUTINE(kCardSaveBackupOddSecond, 14, not_taken(0x8011FBF8))
{
    // Completes t3 before the four words are stored; storing earlier would write a half-loaded
    // word.
    ROUTINE_BEGIN
        OP(lwr, T3, A1, 12);
        UNALIGNED_STEP_STORES()
        RUN(3);
        r[A1] += 16;
        r[A0] += 16;
        // Goes back to the first half, where the loads of the next 16 bytes begin. After the third
        // pass the jump below skips the aligned loop, which would copy past the entry.
        JUMP_IF(r[A1] != r[A2], kCardSaveBackupOddFirst);
    NOT_TAKEN(0x8011FBF8)
        RUN(2);
        JUMP(kCardSaveWrite);
    ROUTINE_END
}

GAME_ROUTINE(kCardSaveBackupWords, 11)
{
    // Loops on itself until a1 reaches a2, then runs on into the write, which expects both
    // pointers at the last word.
    ROUTINE_BEGIN
        WORD_STEP()
        RUN(3);
        r[A1] += 16;
        r[A0] += 16;
        JUMP_IF(r[A1] != r[A2], kCardSaveBackupWords);
        FALL_THROUGH(kCardSaveWrite);
    ROUTINE_END
}

// The last word, then up to three writes of the whole file (s2 counts them), the found flag
// read again for each; the first that gives the descriptor's size ends them.
GAME_ROUTINE(kCardSaveWrite, 28, label(0x8011FC58), 0x8011FC70, not_taken(0x8011FC80), not_taken(0x8011FC8C),
             label(0x8011FC94))
{
    // Moves bytes 48 to 51 of the backup first, through the a0 and a1 that either loop left. The
    // write must come after this word, or the card would get an incomplete backup copy.
    ROUTINE_BEGIN
        LAST_WORD()
        RUN(7);
        r[S2] = 0;
    LABEL(0x8011FC58)
        r[A2] = LOAD16U(kCardDirFound);
        RUN(5);
        // The argument registers are set again on each pass because a call need not preserve them;
        // s1 and s2 do survive it.
        r[A0] = r[S1];
        r[A1] = kCardFileDesc;
        CALL(kCardFileWrite, 0x8011FC70);
    RESUME(0x8011FC70)
        r[V1] = LOAD32(kCardFileDescSize);
        RUN(3);
        // Counted before the result is judged, so s2 is the number of writes made. With a limit of
        // 3, failures at 1 and 2 go round again and a failure at 3 gives up.
        r[S2] += 1;
        // Only an answer equal to the full size is a success; a shorter count is tried again like
        // an outright failure.
        GOTO_IF(r[V0] == r[V1], 0x8011FC94);
    NOT_TAKEN(0x8011FC80)
        RUN(3);
        GOTO_IF(r[S2] < kCardTries, 0x8011FC58);
    NOT_TAKEN(0x8011FC8C)
        RUN(2);
        // The image in memory keeps the new entry in both copies even though the card did not take
        // it.
        r[V0] = kStateMessageError;
        JUMP(kCardSaveExitError);
    LABEL(0x8011FC94)
        RUN(2);
        JUMP(kCardSaveExitDone);
    ROUTINE_END
}

// ---- The save step's exits ----

GAME_ROUTINE(kCardSaveExitMessage, 3)
{
    // The caller has already stored the state; v0 holds the message number on entry.
    ROUTINE_BEGIN
        STORE8(r[S0] + kCardPhase, 0);
        RUN(1);
        STORE8(r[S0] + kCardMessage, r[V0]);
        JUMP(kCardSaveLeave);
    ROUTINE_END
}

GAME_ROUTINE(kCardSaveExitDone, 3)
{
    // Goes through the phase clear because the save-done screen draws its texts only when it finds
    // phase 0.
    ROUTINE_BEGIN
        RUN(2);
        r[V0] = kStateSaveDone;
        STORE8(r[S0] + kCardState, r[V0]);
        JUMP(kCardSavePhaseClear);
    ROUTINE_END
}

GAME_ROUTINE(kCardSaveExitState, 2)
{
    // v0 must hold the new state on entry.
    ROUTINE_BEGIN
        RUN(1);
        STORE8(r[S0] + kCardState, r[V0]);
        JUMP(kCardSavePhaseClear);
    ROUTINE_END
}

GAME_ROUTINE(kCardSaveExitFormat, 1)
{
    // Shared by both unformatted answers, whether or not the card is new.
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = kStateFormatOffer;
        FALL_THROUGH(kCardSaveExitV0);
    ROUTINE_END
}

GAME_ROUTINE(kCardSaveExitV0, 2)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE8(r[S0] + kCardState, r[V0]);
        JUMP(kCardSavePhaseClear);
    ROUTINE_END
}

GAME_ROUTINE(kCardSaveExitError, 3)
{
    // v0 arrives as the state and is then reused for the message, so the first store has to stay
    // ahead of the reload.
    ROUTINE_BEGIN
        STORE8(r[S0] + kCardState, r[V0]);
        RUN(1);
        r[V0] = kMessageWriteFailed;
        STORE8(r[S0] + kCardMessage, r[V0]);
        FALL_THROUGH(kCardSavePhaseClear);
    ROUTINE_END
}

GAME_ROUTINE(kCardSavePhaseClear, 1)
{
    // The phase byte is shared by the menu's states, so the next one would start in the middle of
    // its work if a 1 were left here.
    ROUTINE_BEGIN
        STORE8(r[S0] + kCardPhase, 0);
        FALL_THROUGH(kCardSaveLeave);
    ROUTINE_END
}

GAME_ROUTINE(kCardSaveLeave, 8)
{
    // Frames that are still counting down come here directly and keep phase, shown flag and
    // countdown as they are; finished steps arrive after their stores. sp must be where the entry
    // left it.
    ROUTINE_BEGIN
        r[RA] = LOAD32(r[SP] + 32);
        r[S2] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(4);
        r[SP] += 40;
        RETURN();
    ROUTINE_END
}

// ---- The save-done screen ----
// The texts with the progress just saved, then any button but the directions leaves the
// menu with sound 63. 24-byte frame: s0 at +16, ra at +20.
GAME_ROUTINE(kCardSaveDone, 48, not_taken(0x8011FD1C), 0x8011FD24, 0x8011FD2C, 0x8011FD48, 0x8011FD64, 0x8011FD74,
             label(0x8011FD80), not_taken(0x8011FD90), label(0x8011FDA4))
{
    // Phase 0 draws and sets phase 1; later frames only read the buttons. The drawing frame
    // returns without looking at the pad, so a press on that frame does not close the screen.
    ROUTINE_BEGIN
        RUN(3);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        STORE32(r[SP] + 16, r[S0]);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kCardPhase);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8011FD80);
    NOT_TAKEN(0x8011FD1C)
        SCREEN_HEADING(kHeadingSaved, 0x8011FD24, 0x8011FD2C)
        SCREEN_TEXT(kCardPort, kTextPortBase, 160, 56, 6, 0x8011FD48)
        SCREEN_TEXT(kCardSlot, kTextSlotBase, 160, 80, 6, 0x8011FD64)
        RUN(4);
        // The work entry still holds what was just copied into the slot, so it is shown without
        // reading the image or the card.
        r[A0] = kWork;
        r[A1] = 0;
        CALL(kModuleEntryShow, 0x8011FD74);
    RESUME(0x8011FD74)
        RUN(2);
        r[V0] = 1;
        STORE8(r[S0] + kCardPhase, r[V0]);
        GOTO(0x8011FDA4);
    LABEL(0x8011FD80)
        r[V0] = LOAD16U(kPad1Pressed);
        RUN(3);
        // One matching bit is enough; without one the screen stays up and the record is unchanged.
        GOTO_IF((r[V0] & kSaveDoneButtons) == 0, 0x8011FDA4);
    NOT_TAKEN(0x8011FD90)
        RUN(1);
        r[V0] = kStateLeave;
        STORE8(r[S0] + kCardState, r[V0]);
        // `kCardMenuLeave` starts its closing mode only at phase 0. If the 1 stayed, it would go
        // straight to waiting for a mode it had never started.
        STORE8(r[S0] + kCardPhase, 0);
        RUN(1);
        r[V0] = kSaveDoneSound;
        // Only left in the record: `kCardMenuRun` plays it at the end of this same frame and then
        // clears the byte.
        STORE8(r[S0] + kCardSound, r[V0]);
    LABEL(0x8011FDA4)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// ---- The load step ----
// 48-byte frame: s0-s4 at +16, ra at +40; s2 the buffer address (read again at every call),
// s3 the lost-entry flag of this call, s4 the tries and then the slot's primary copy.

GAME_ROUTINE(kCardLoadStep, 133, not_taken(0x8011FE38), not_taken(0x8011FE44), 0x8011FE4C, 0x8011FE54, 0x8011FE74,
             label(0x8011FE84), not_taken(0x8011FE98), label(0x8011FEA8), 0x8011FEB8, not_taken(0x8011FEC8),
             not_taken(0x8011FED4), not_taken(0x8011FEE0), not_taken(0x8011FEEC), not_taken(0x8011FEF8),
             not_taken(0x8011FF04), label(0x8011FF0C), 0x8011FF28, not_taken(0x8011FF34), 0x8011FF3C,
             not_taken(0x8011FF48), not_taken(0x8011FF58), label(0x8011FF6C), label(0x8011FF84), label(0x8011FF88),
             0x8011FF9C, not_taken(0x8011FFAC), not_taken(0x8011FFB8), not_taken(0x8011FFC4))
{
    // Runs on the same three-frame scheme as the save step. The card work then goes probe,
    // listing, read with retries, check of the slots and choice of the next state; where the file
    // is missing, a fresh image replaces the read and the check.
    ROUTINE_BEGIN
        RUN(20);
        r[SP] -= 48;
        STORE32(r[SP] + 40, r[RA]);
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 28, r[S3]);
        STORE32(r[SP] + 32, r[S4]);
        RUN(1);
        r[S0] = r[A0];
        r[S2] = LOAD32(kCardFileDesc + kCardReqBuffer);
        RUN(1);
        // Cleared before the paths divide, because `kCardLoadFinish` tests it even when no slot
        // was checked, as after a fresh image.
        r[S3] = 0;
        r[V1] = LOAD8U(r[S0] + kCardPhase);
        RUN(2);
        GOTO_IF(r[V1] != 0, 0x8011FEA8);
    NOT_TAKEN(0x8011FE38)
        r[V0] = LOAD8U(r[S0] + kCardShown);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8011FE84);
    NOT_TAKEN(0x8011FE44)
        SCREEN_HEADING(kHeadingChecking, 0x8011FE4C, 0x8011FE54)
        SCREEN_TEXT(kCardPort, kTextPortBase, 208, 88, 7, 0x8011FE74)
        SHOWN_THEN_COUNTDOWN(0x8011FE84, kCardLoadLeave)
    NOT_TAKEN(0x8011FE98)
        RUN(1);
        // Leaves through the shown clear and not the phase clear just before it: that one would
        // put the phase back to 0, and the countdown would repeat without ever reaching the card.
        r[V0] = 1;
        STORE8(r[S0] + kCardPhase, r[V0]);
        RUN(2);
        JUMP(kCardLoadShownClear);
    LABEL(0x8011FEA8)
        r[A1] = LOAD8U(r[S0] + kCardPort);
        RUN(3);
        // The same byte is used in two ways: unsigned in a1 as the probe's mask, and less 1 in s1
        // as the port index.
        r[S1] = sext8(r[A1]) - 1;
        r[A0] = r[S0];
        CALL(kCardProbePorts, 0x8011FEB8);
    RESUME(0x8011FEB8)
        RUN(1);
        r[V1] = LOAD8U(r[S0] + r[S1] + kCardStatus0);
        RUN(2);
        GOTO_IF(r[V1] == kProbeReady, 0x8011FF0C);
    NOT_TAKEN(0x8011FEC8)
        RUN(3);
        // Unlike the save step, an error and a missing answer are tested by name here, because the
        // answers left over at the end are not failures but a reason to start over.
        JUMP_IF(r[V1] == kProbeError, kCardLoadError);
    NOT_TAKEN(0x8011FED4)
        RUN(3);
        JUMP_IF(r[V1] == kProbeNoAnswer, kCardLoadError);
    NOT_TAKEN(0x8011FEE0)
        RUN(3);
        JUMP_IF(r[V1] == kProbeNoCard, kCardLoadNoCard);
    NOT_TAKEN(0x8011FEEC)
        RUN(3);
        // v0 carries the state to `kCardLoadExitV0`, which stores it; the same offer is made in
        // the save and the load menu.
        r[V0] = kStateFormatOffer;
        JUMP_IF(r[V1] == kProbeUnformatted, kCardLoadExitV0);
    NOT_TAKEN(0x8011FEF8)
        RUN(3);
        r[V0] = kStateFormatOffer;
        JUMP_IF(r[V1] == kProbeNewUnformatted, kCardLoadExitV0);
    // Anything else (a new card, a request that failed to start): start over.
    NOT_TAKEN(0x8011FF04)
        RUN(2);
        // The state is left as it is, so the next frame finds phase 0 and no texts shown: it draws
        // the screen, counts down and probes again.
        JUMP(kCardLoadPhaseClear);
    LABEL(0x8011FF0C)
        RUN(7);
        r[A0] = r[S1];
        r[A1] = kCardFileName;
        r[A2] = kCardDirResult;
        CALL(kCardDirList, 0x8011FF28);
    RESUME(0x8011FF28)
        r[V0] = LOAD16U(kCardDirFound);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8011FF84);
    // No save file: a fresh image, and in the save menu room for it on the card.
    NOT_TAKEN(0x8011FF34)
        RUN(2);
        // From here the image holds fresh data in place of a read, and the slot check is passed
        // over.
        r[A0] = r[S1];
        CALL(kSaveImageFresh, 0x8011FF3C);
    RESUME(0x8011FF3C)
        r[V0] = LOAD8S(r[S0] + kCardMode);
        RUN(2);
        JUMP_IF(r[V0] != 0, kCardLoadFinish);
    NOT_TAKEN(0x8011FF48)
        r[V0] = LOAD16U(kCardDirFiles);
        RUN(3);
        // The same limits as in the save step, tested here so that a full card is reported before
        // the slot list opens.
        GOTO_IF(r[V0] >= kCardFullFiles, 0x8011FF6C);
    NOT_TAKEN(0x8011FF58)
        r[V0] = LOAD32(kCardDirBytes);
        RUN(4);
        JUMP_IF(r[V0] <= kCardRoomBytes, kCardLoadFinish);
    LABEL(0x8011FF6C)
        RUN(1);
        r[V0] = kStateMessage;
        STORE8(r[S0] + kCardState, r[V0]);
        RUN(1);
        r[V0] = kMessageCardFull;
        STORE8(r[S0] + kCardMessage, r[V0]);
        RUN(2);
        JUMP(kCardLoadPhaseClear);
    LABEL(0x8011FF84)
        RUN(1);
        // s4 counts reads only until the check begins, which reuses the register as its slot
        // pointer.
        r[S4] = 0;
    LABEL(0x8011FF88)
        RUN(5);
        r[A0] = r[S1];
        r[A1] = kCardFileDesc;
        CALL(kCardFileRead, 0x8011FF9C);
    RESUME(0x8011FF9C)
        r[V1] = LOAD32(kCardFileDescSize);
        RUN(3);
        r[S4] += 1;
        // A complete read goes straight to the check; a short one is tried again while tries
        // remain.
        JUMP_IF(r[V0] == r[V1], kCardLoadCheck);
    NOT_TAKEN(0x8011FFAC)
        RUN(3);
        GOTO_IF(r[S4] < kCardTries, 0x8011FF88);
    // A short read still counts: the check decides on each slot; nothing read is an error.
    NOT_TAKEN(0x8011FFB8)
        RUN(3);
        // Only the answer of the last try is judged here: if the earlier tries were short and the
        // last gives 0, the load ends as an error.
        JUMP_IF(r[V0] != 0, kCardLoadCheck);
    NOT_TAKEN(0x8011FFC4)
        RUN(2);
        JUMP(kCardLoadError);
    ROUTINE_END
}

// The three slots: a damaged primary from a good backup, or marked lost (0x8000, its data
// kept) when both are damaged. Nothing goes back to the card.
GAME_ROUTINE(kCardLoadCheck, 63, label(0x8011FFD4), 0x8011FFDC, not_taken(0x8011FFE4), 0x8011FFF0,
             not_taken(0x80120000), label(0x8012000C), not_taken(0x8012005C), label(0x80120064), label(0x80120094),
             label(0x801200AC), label(0x801200B8))
{
    ROUTINE_BEGIN
        RUN(2);
        // s4 walks the primaries behind the header in steps of 52 bytes: +0, +52 and +104, ending
        // at +156 for three slots. s2 stays at the buffer's start because the end test is worked
        // out from it.
        r[S4] = r[S2] + kSaveHeaderBytes;
    LABEL(0x8011FFD4)
        RUN(2);
        r[A0] = r[S4];
        CALL(kSaveEntryCheck, 0x8011FFDC);
    RESUME(0x8011FFDC)
        RUN(2);
        // 0 means the entry passed. Its backup is then not looked at.
        GOTO_IF(r[V0] == 0, 0x801200B8);
    NOT_TAKEN(0x8011FFE4)
        RUN(3);
        // A slot's backup lies at one fixed distance from its primary, so the same offset serves
        // all three.
        r[A0] = r[S4] + kSaveBackupOffset;
        CALL(kSaveEntryCheck, 0x8011FFF0);
    RESUME(0x8011FFF0)
        RUN(4);
        // Set before the branch because both outcomes need a0: the copy as its destination, the
        // lost mark as the entry to be marked.
        r[A0] = r[S4];
        r[A1] = r[S4] + kSaveBackupOffset;
        GOTO_IF(r[V0] != 0, 0x801200AC);
    NOT_TAKEN(0x80120000)
        RUN(3);
        r[A2] = r[A1] + kCopySteps;
        GOTO_IF(BOTH_ALIGNED(), 0x80120064);
        COPY_STEPS(0x8012000C, 0x8012005C, 0x80120064, 0x80120094)
        RUN(2);
        GOTO(0x801200B8);
    LABEL(0x801200AC)
        RUN(1);
        // Bit 15 alone, with the 15 check bits at 0: the pattern that `kCardMenuOpen` treats as no
        // progress when it finds it in the work entry. Only the primary is marked.
        STORE16(r[A0] + kSaveEntryCheckWord, kSaveEntryLost);
        RUN(1);
        // Never cleared inside the loop, so a single lost slot is enough to bring up the message,
        // whatever the later slots give.
        r[S3] = 1;
    LABEL(0x801200B8)
        RUN(4);
        r[S4] += kSaveEntryBytes;
        GOTO_IF(r[S4] != r[S2] + kSaveHeaderBytes + kSaveSlots * kSaveEntryBytes, 0x8011FFD4);
        FALL_THROUGH(kCardLoadFinish);
    ROUTINE_END
}

GAME_ROUTINE(kCardLoadFinish, 12, not_taken(0x801200D0), label(0x801200E4))
{
    ROUTINE_BEGIN
        RUN(2);
        // Also reached without the check, after a fresh image; s3 is then still 0 and the slot
        // list follows.
        GOTO_IF(r[S3] == 0, 0x801200E4);
    NOT_TAKEN(0x801200D0)
        RUN(1);
        // A lost slot leads to this state in both modes, unlike a read error, which chooses its
        // state by the mode.
        r[V0] = kStateMessageLoad;
        STORE8(r[S0] + kCardState, r[V0]);
        RUN(2);
        r[V0] = kMessageSlotLost;
        STORE8(r[S0] + kCardMessage, r[V0]);
        JUMP(kCardLoadPhaseClear);
    LABEL(0x801200E4)
        r[V0] = LOAD8S(r[S0] + kCardMode);
        RUN(3);
        // Mode 0 is the save menu and any other value the load menu.
        r[V1] = r[V0] != 0 ? kStateSlotsLoad : kStateSlotsSave;
        STORE8(r[S0] + kCardState, r[V1]);
        JUMP(kCardLoadPhaseClear);
    ROUTINE_END
}

GAME_ROUTINE(kCardLoadNoCard, 5)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8S(r[S0] + kCardMode);
        RUN(4);
        // The save menu gets the same choice that the save step gives when the card is missing;
        // the load menu gets a notice instead.
        r[V1] = r[V0] != 0 ? kStateNoCardNotice : kStateNoCardChoice;
        FALL_THROUGH(kCardLoadExitV1);
    ROUTINE_END
}

GAME_ROUTINE(kCardLoadExitV1, 2)
{
    // v1 must hold the new state on entry.
    ROUTINE_BEGIN
        RUN(1);
        STORE8(r[S0] + kCardState, r[V1]);
        JUMP(kCardLoadPhaseClear);
    ROUTINE_END
}

GAME_ROUTINE(kCardLoadError, 9)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8S(r[S0] + kCardMode);
        RUN(4);
        // The mode decides which state shows the message; the message itself is the same for both.
        // v0 is free for it once v1 has been chosen.
        r[V1] = r[V0] != 0 ? kStateMessageLoad : kStateMessageError;
        STORE8(r[S0] + kCardState, r[V1]);
        RUN(2);
        r[V0] = kMessageReadFailed;
        STORE8(r[S0] + kCardMessage, r[V0]);
        JUMP(kCardLoadPhaseClear);
    ROUTINE_END
}

GAME_ROUTINE(kCardLoadExitV0, 1)
{
    ROUTINE_BEGIN
        STORE8(r[S0] + kCardState, r[V0]);
        FALL_THROUGH(kCardLoadPhaseClear);
    ROUTINE_END
}

GAME_ROUTINE(kCardLoadPhaseClear, 1)
{
    // State changes of this step pass through here, and so does a start over with the state
    // unchanged. It has to run on into the shown clear, so that the next screen draws its texts.
    ROUTINE_BEGIN
        STORE8(r[S0] + kCardPhase, 0);
        FALL_THROUGH(kCardLoadShownClear);
    ROUTINE_END
}

GAME_ROUTINE(kCardLoadShownClear, 1)
{
    // Entered in two ways: from the end of the countdown with phase 1 kept, or from the phase
    // clear with phase 0.
    ROUTINE_BEGIN
        STORE8(r[S0] + kCardShown, 0);
        FALL_THROUGH(kCardLoadLeave);
    ROUTINE_END
}

GAME_ROUTINE(kCardLoadLeave, 11)
{
    // Closes the frame opened by `kCardLoadStep`, with the same offsets. The lost flag and the
    // tries end with this call; what the next frame needs is in the record.
    ROUTINE_BEGIN
        r[RA] = LOAD32(r[SP] + 40);
        r[S4] = LOAD32(r[SP] + 32);
        r[S3] = LOAD32(r[SP] + 28);
        r[S2] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(5);
        r[SP] += 48;
        RETURN();
    ROUTINE_END
}
