// The debug menu's pages that move a cursor over a list and change bytes in place: the page
// list (the other five pages chosen by Square), the switch page (the seven status-line
// switches toggled), the sound test page (a sound number chosen, its tone attribute byte
// moved, the sound played) and the flag and slot pages (the game's flag bytes toggled, the
// eight slot numbers stepped so that no two slots hold one number). Each reads the buttons
// newly pressed on the second pad once a frame, prints its lines through the GPU library's
// formatted print and leaves the cursor cell for the driver's box. Byte arithmetic wraps
// (0 less one is 255) and every cursor wraps both ways.
#include "runtime/kit/translated_kit.h"
#include "translated_game/debug_screen_addresses.h"
#include "translated_game/debug_screen_steps.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/gpu_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/player_addresses.h"

using namespace kit;
using namespace game;

// The cursor byte moved by Up (one less) and then Down (one more) in the pressed word `w`,
// the blocks at `down` and `after` (after Up's and after Down's tests).
#define UP_THEN_DOWN(w, down_test, down, after_test, after)                                                \
        RUN(3);                                                                                            \
        GOTO_IF((r[w] & kPadUp) == 0, down);                                                               \
    NOT_TAKEN(down_test)                                                                                   \
        r[V0] = LOAD8U(kDebugCursor);                                                                      \
        RUN(2);                                                                                            \
        STORE8(kDebugCursor, r[V0] - 1);                                                                   \
    LABEL(down)                                                                                            \
        RUN(3);                                                                                            \
        GOTO_IF((r[w] & kPadDown) == 0, after);                                                            \
    NOT_TAKEN(after_test)                                                                                  \
        r[V0] = LOAD8U(kDebugCursor);                                                                      \
        RUN(2);                                                                                            \
        STORE8(kDebugCursor, r[V0] + 1);                                                                   \
    LABEL(after)

// The cursor read signed: `rows` or more becomes 0, then (read again) a negative value the
// last row, rows - 1.
#define WRAP_CURSOR(rows, high_test, low, low_test, done)                                                  \
        r[V0] = LOAD8S(kDebugCursor);                                                                      \
        RUN(4);                                                                                            \
        GOTO_IF(static_cast<i32>(r[V0]) < static_cast<i32>(rows), low);                                    \
    NOT_TAKEN(high_test)                                                                                   \
        STORE8(kDebugCursor, 0);                                                                           \
    LABEL(low)                                                                                             \
        r[V0] = LOAD8S(kDebugCursor);                                                                      \
        RUN(3);                                                                                            \
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, done);                                                       \
    NOT_TAKEN(low_test)                                                                                    \
        RUN(1);                                                                                            \
        r[V0] = (rows) - 1;                                                                                \
        STORE8(kDebugCursor, r[V0]);                                                                       \
    LABEL(done)

// ---- Page list ----

// debug_page_list: the six lines, the cursor over the five entries; on into the Square test
// that leaves for debug_page_list_choose or, without Square, debug_page_list_box.
GAME_ROUTINE(kDebugPageList, 65, 0x80134FB4, 0x80134FC0, 0x80134FCC, 0x80134FD8, 0x80134FE4, 0x80134FF0,
             not_taken(0x80135004), label(0x80135014), not_taken(0x80135020), label(0x80135030),
             not_taken(0x80135044), label(0x80135048), not_taken(0x80135058), label(0x80135060))
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        PRINT_FORMAT(kPageListFormats, 0x80134FB4);
    RESUME(0x80134FB4)
        PRINT_FORMAT(kPageListFormats + 12, 0x80134FC0);
    RESUME(0x80134FC0)
        PRINT_FORMAT(kPageListFormats + 24, 0x80134FCC);
    RESUME(0x80134FCC)
        PRINT_FORMAT(kPageListFormats + 36, 0x80134FD8);
    RESUME(0x80134FD8)
        PRINT_FORMAT(kPageListFormats + 48, 0x80134FE4);
    RESUME(0x80134FE4)
        PRINT_FORMAT(kPageListFormats + 60, 0x80134FF0);
    RESUME(0x80134FF0)
        RUN(1);
        r[T0] = LOAD16U(kPad2Pressed);
        UP_THEN_DOWN(T0, 0x80135004, 0x80135014, 0x80135020, 0x80135030)
        WRAP_CURSOR(kPageListEntries, 0x80135044, 0x80135048, 0x80135058, 0x80135060)
        RUN(17);
        r[V0] = r[T0] & kPadSquare;
        // The delay slot is the first word of the Square path, which the way without Square
        // skips.
        DELAY_IN_NEXT(RUN(1));
        JUMP_IF(r[V0] == 0, kDebugPageListBox);
    ROUTINE_END
}

// The branch's delay slot: nothing, then on into the choice.
GAME_ROUTINE(kDebugPageListSlot, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        FALL_THROUGH(kDebugPageListChoose);
    ROUTINE_END
}

// Square: the entry's page (entries 0-4 are pages 1-5), the cursor back to 0.
GAME_ROUTINE(kDebugPageListChoose, 7)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD8U(kDebugCursor);
        RUN(2);
        STORE8(kDebugPage, r[V0] + 1);
        RUN(1);
        STORE8(kDebugCursor, 0);
        FALL_THROUGH(kDebugPageListBox);
    ROUTINE_END
}

// The box on column 0, two rows below the cursor; the frame closed.
GAME_ROUTINE(kDebugPageListBox, 11)
{
    ROUTINE_BEGIN
        STORE8(kDebugBoxColumn, 0);
        r[V0] = LOAD8U(kDebugCursor);
        RUN(4);
        STORE8(kDebugBoxRow, r[V0] + 2);
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// ---- Switch page ----

// One switch's two prints: its mark (on for any non-zero byte) and its label.
#define SWITCH_LINES(i, mark, label_print, next)                                                           \
    RESUME(mark)                                                                                           \
        RUN(1);                                                                                            \
        r[V0] = LOAD8U(kDebugSwitches + (i));                                                              \
        RUN(10);                                                                                           \
        r[A0] = r[V0] != 0 ? kSwitchOnMark : kSwitchOffMark;                                               \
        CALL(kGpuPrint, label_print);                                                                      \
    RESUME(label_print)                                                                                    \
        PRINT_FORMAT(kSwitchLabels + 8 * (i), next);

// debug_switch_page: eight rows, the last the way back; Square toggles a switch (XOR 1, so a
// byte of 2 becomes 3 and is still on). Then the title and, per switch, its mark and label.
GAME_ROUTINE(kDebugSwitchPage, 158, not_taken(0x8013510C), label(0x8013511C), not_taken(0x80135128),
             label(0x80135138), not_taken(0x80135150), not_taken(0x80135164), label(0x8013517C),
             label(0x80135198), 0x801351A4, 0x801351D4, 0x801351E0, 0x80135210, 0x8013521C, 0x8013524C,
             0x80135258, 0x80135288, 0x80135294, 0x801352C4, 0x801352D0, 0x80135300, 0x8013530C, 0x8013533C,
             0x80135348)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(1);
        r[T0] = LOAD16U(kPad2Pressed);
        UP_THEN_DOWN(T0, 0x8013510C, 0x8013511C, 0x80135128, 0x80135138)
        r[V0] = LOAD8U(kDebugCursor);
        RUN(2);
        STORE8(kDebugCursor, r[V0] & 7);
        RUN(2);
        r[V1] = r[V0] & 7;
        GOTO_IF((r[T0] & kPadSquare) == 0, 0x80135198);
    NOT_TAKEN(0x80135150)
        RUN(5);
        GOTO_IF(r[V1] != 7, 0x8013517C);
    NOT_TAKEN(0x80135164)
        STORE8(kDebugPage, 0);
        STORE8(kDebugCursor, 0);
        RUN(4);
        GOTO(0x80135198);
    LABEL(0x8013517C)
        RUN(2);
        r[V1] += kDebugSwitches;
        r[V0] = LOAD8U(r[V1]);
        RUN(3);
        STORE8(r[V1], r[V0] ^ 1);
    LABEL(0x80135198)
        PRINT_FORMAT(kSwitchPageTitle, 0x801351A4);
    SWITCH_LINES(0, 0x801351A4, 0x801351D4, 0x801351E0)
    SWITCH_LINES(1, 0x801351E0, 0x80135210, 0x8013521C)
    SWITCH_LINES(2, 0x8013521C, 0x8013524C, 0x80135258)
    SWITCH_LINES(3, 0x80135258, 0x80135288, 0x80135294)
    SWITCH_LINES(4, 0x80135294, 0x801352C4, 0x801352D0)
    SWITCH_LINES(5, 0x801352D0, 0x80135300, 0x8013530C)
    SWITCH_LINES(6, 0x8013530C, 0x8013533C, 0x80135348)
    RESUME(0x80135348)
        STORE8(kDebugBoxColumn, 0);
        r[V0] = LOAD8U(kDebugCursor);
        RUN(1);
        STORE8(kDebugBoxRow, r[V0]);
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// ---- Sound test page ----

// A sound test condition: the button newly pressed, or it and Cross both held (the held word
// read afresh), on at `yes`; else on at `no`.
#define PRESSED_OR_HELD_WITH_CROSS(button, held_test, yes, no)                                             \
        RUN(1);                                                                                            \
        r[V0] = LOAD16U(kPad2Pressed);                                                                     \
        RUN(3);                                                                                            \
        GOTO_IF((r[V0] & (button)) != 0, yes);                                                             \
    NOT_TAKEN(held_test)                                                                                   \
        RUN(1);                                                                                            \
        r[V0] = LOAD16U(kPad2Held);                                                                        \
        RUN(5);                                                                                            \
        GOTO_IF((r[V0] & ((button) | kPadCross)) != ((button) | kPadCross), no);

// debug_sound_page: s0 the sound's definition, s1 its group, s2 its tone attribute record,
// s3-s6 the priority, last value, program and tone shown.
GAME_ROUTINE(kDebugSoundPage, 213, not_taken(0x80135778), label(0x80135794), label(0x801357A4),
             not_taken(0x801357B8), label(0x801357D4), label(0x801357E4), not_taken(0x801357F4), 0x80135804,
             not_taken(0x80135818), label(0x80135828), not_taken(0x8013584C), not_taken(0x80135874), 0x80135888,
             label(0x80135890), 0x801358A4, not_taken(0x801358F4), 0x80135908, label(0x80135910), 0x80135924,
             not_taken(0x80135958), label(0x80135974), not_taken(0x80135990), label(0x80135994),
             not_taken(0x801359A8), label(0x801359C4), not_taken(0x801359E0), label(0x801359E8), 0x801359FC,
             0x80135A0C, 0x80135A1C, 0x80135A2C, 0x80135A3C, not_taken(0x80135A50), 0x80135A60)
{
    ROUTINE_BEGIN
        OPEN_FRAME(48, 7);
        STORE8(kDebugBoxColumn, 0);
        STORE8(kDebugBoxRow, 0);
        PRESSED_OR_HELD_WITH_CROSS(kPadUp, 0x80135778, 0x80135794, 0x801357A4)
    LABEL(0x80135794)
        r[V0] = LOAD8U(kDebugValue);
        RUN(2);
        STORE8(kDebugValue, r[V0] - 1);
    LABEL(0x801357A4)
        PRESSED_OR_HELD_WITH_CROSS(kPadDown, 0x801357B8, 0x801357D4, 0x801357E4)
    LABEL(0x801357D4)
        r[V0] = LOAD8U(kDebugValue);
        RUN(2);
        STORE8(kDebugValue, r[V0] + 1);
    LABEL(0x801357E4)
        r[V0] = LOAD8U(kDebugValue);
        RUN(3);
        GOTO_IF(r[V0] != 255, 0x80135828);
    NOT_TAKEN(0x801357F4)
        RUN(4);
        r[A0] = kLeaveLabel;
        r[A1] = 255;
        CALL(kGpuPrint, 0x80135804);
    RESUME(0x80135804)
        RUN(1);
        r[V0] = LOAD16U(kPad2Pressed);
        RUN(3);
        GOTO_IF((r[V0] & kPadSquare) == 0, 0x80135A60);
    NOT_TAKEN(0x80135818)
        STORE8(kDebugPage, 0);
        STORE8(kDebugValue, 0);
        RUN(2);
        GOTO(0x80135A60);
    // The definition: the first table's entry; a sound of a group takes the second table's
    // entry instead, shown only while that group is the one loaded.
    LABEL(0x80135828)
        r[V0] = LOAD8U(kDebugValue);
        RUN(3);
        r[S0] = kSfxDefs + kSfxDefBytes * r[V0];
        r[V1] = LOAD8U(r[S0] + kSfxDefTag);
        RUN(4);
        r[S1] = r[V1] & kSfxTagMask;
        GOTO_IF(r[S1] == 0, 0x80135890);
    NOT_TAKEN(0x8013584C)
        RUN(3);
        r[S0] = kSfxMusicDefs + kSfxDefBytes * r[V0];
        r[V1] = LOAD8U(r[S0] + kSfxDefTag);
        RUN(2);
        r[S1] = r[V1] & kSfxTagMask;
        r[V1] = LOAD8U(kBgmTag);
        RUN(3);
        GOTO_IF(r[S1] == r[V1], 0x80135890);
    NOT_TAKEN(0x80135874)
        r[A1] = LOAD8U(kDebugValue);
        RUN(4);
        r[A0] = kSoundPageOtherGroup;
        CALL(kGpuPrint, 0x80135888);
    RESUME(0x80135888)
        RUN(2);
        GOTO(0x80135A60);
    LABEL(0x80135890)
        r[A1] = LOAD8U(kDebugValue);
        RUN(4);
        r[A0] = kSoundPageNumber;
        CALL(kGpuPrint, 0x801358A4);
    RESUME(0x801358A4)
        r[V0] = LOAD8U(r[S0] + kSfxDefProgram);
        RUN(4);
        r[S5] = r[V0] & kSfxProgramMask;
        r[V0] = LOAD8U(r[S0] + kSfxDefPriority);
        RUN(6);
        r[S6] = r[V0] >> 4;
        r[S3] = r[V0] & kSfxPriorityMask;
        r[V0] = LOAD8U(r[S0] + kSfxDefVoice);
        RUN(4);
        r[S4] = r[V0] & kSfxVoiceMask;
        RUN(3);
        GOTO_IF(r[S1] != 0, 0x80135910);
    NOT_TAKEN(0x801358F4)
        RUN(5);
        r[A0] = kSoundPageFirstBank;
        r[S2] = kSfxBankHeader;
        CALL(kGpuPrint, 0x80135908);
    RESUME(0x80135908)
        RUN(2);
        GOTO(0x80135924);
    LABEL(0x80135910)
        RUN(5);
        r[A0] = kSoundPageSecondBank;
        r[S2] = kBgmBankHeader;
        CALL(kGpuPrint, 0x80135924);
    // Left and Right keep the tone attribute byte within 0-127 from inside that range; a byte
    // above it moves by one without being pulled back.
    RESUME(0x80135924)
        RUN(8);
        r[S2] += kToneAttributes + kProgramToneBytes * r[S5] + kToneAttributeBytes * r[S6];
        PRESSED_OR_HELD_WITH_CROSS(kPadLeft, 0x80135958, 0x80135974, 0x80135994)
    LABEL(0x80135974)
        r[V0] = LOAD8U(r[S2] + kToneAttributeStepped);
        RUN(2);
        STORE8(r[S2] + kToneAttributeStepped, r[V0] - 1);
        RUN(3);
        GOTO_IF(((r[V0] - 1) & 0xFF) != 255, 0x80135994);
    NOT_TAKEN(0x80135990)
        STORE8(r[S2] + kToneAttributeStepped, 0);
    LABEL(0x80135994)
        PRESSED_OR_HELD_WITH_CROSS(kPadRight, 0x801359A8, 0x801359C4, 0x801359E8)
    LABEL(0x801359C4)
        r[V0] = LOAD8U(r[S2] + kToneAttributeStepped);
        RUN(2);
        STORE8(r[S2] + kToneAttributeStepped, r[V0] + 1);
        RUN(3);
        GOTO_IF(((r[V0] + 1) & 0xFF) != 128, 0x801359E8);
    NOT_TAKEN(0x801359E0)
        RUN(1);
        STORE8(r[S2] + kToneAttributeStepped, 127);
    LABEL(0x801359E8)
        r[A1] = LOAD8U(r[S2] + kToneAttributeStepped);
        RUN(4);
        r[A0] = kSoundPageFields;
        CALL(kGpuPrint, 0x801359FC);
    RESUME(0x801359FC)
        RUN(4);
        r[A0] = kSoundPageFields + 12;
        r[A1] = r[S3];
        CALL(kGpuPrint, 0x80135A0C);
    RESUME(0x80135A0C)
        RUN(4);
        r[A0] = kSoundPageFields + 24;
        r[A1] = r[S4];
        CALL(kGpuPrint, 0x80135A1C);
    RESUME(0x80135A1C)
        RUN(4);
        r[A0] = kSoundPageFields + 36;
        r[A1] = r[S5];
        CALL(kGpuPrint, 0x80135A2C);
    RESUME(0x80135A2C)
        RUN(4);
        r[A0] = kSoundPageFields + 48;
        r[A1] = r[S6];
        CALL(kGpuPrint, 0x80135A3C);
    RESUME(0x80135A3C)
        RUN(1);
        r[V0] = LOAD16U(kPad2Pressed);
        RUN(3);
        GOTO_IF((r[V0] & kPadSquare) == 0, 0x80135A60);
    NOT_TAKEN(0x80135A50)
        r[A0] = LOAD8U(kDebugValue);
        RUN(3);
        CALL(kSfxPlay, 0x80135A60);
    RESUME(0x80135A60)
        CLOSE_FRAME(48, 7);
    ROUTINE_END
}


// ---- Flag and slot pages ----

// Line i of the flag page: the number's word and the flag byte i (six instructions).
#define FLAG_LINE(i, ret)                                                                                  \
        r[A1] = LOAD32(kDebugWordTable + 4 * (i));                                                         \
        r[A2] = LOAD8U(kItemFlags + (i));                                                             \
        RUN(4);                                                                                            \
        r[A0] = kFlagLineFormat;                                                                           \
        CALL(kGpuPrint, ret);
// Slot k's line: the word of the number the slot holds (ten instructions).
#define SLOT_LINE(k, ret)                                                                                  \
        RUN(1);                                                                                            \
        r[V0] = LOAD8U(kSlotBytes + (k));                                                              \
        RUN(4);                                                                                            \
        r[A1] = LOAD32(kDebugWordTable + 4 * r[V0]);                                                       \
        RUN(3);                                                                                            \
        r[A0] = kSlotLineFormats + 12 * (k);                                                               \
        CALL(kGpuPrint, ret);

// The closing block both pages print: four lines with the bytes at `bytes` +0 to +3, then a
// line without a value; on at `next`.
#define CLOSING_LINES(bytes, l1, l2, l3, l4, next)                                                         \
        r[A1] = LOAD8U((bytes) + 0);                                                                       \
        RUN(4);                                                                                            \
        r[A0] = kClosingFormats;                                                                           \
        CALL(kGpuPrint, l1);                                                                               \
    RESUME(l1)                                                                                             \
        r[A1] = LOAD8U((bytes) + 1);                                                                       \
        RUN(4);                                                                                            \
        r[A0] = kClosingFormats + 12;                                                                      \
        CALL(kGpuPrint, l2);                                                                               \
    RESUME(l2)                                                                                             \
        r[A1] = LOAD8U((bytes) + 2);                                                                       \
        RUN(4);                                                                                            \
        r[A0] = kClosingFormats + 24;                                                                      \
        CALL(kGpuPrint, l3);                                                                               \
    RESUME(l3)                                                                                             \
        r[A1] = LOAD8U((bytes) + 3);                                                                       \
        RUN(4);                                                                                            \
        r[A0] = kClosingFormats + 36;                                                                      \
        CALL(kGpuPrint, l4);                                                                               \
    RESUME(l4)                                                                                             \
        RUN(3);                                                                                            \
        r[A0] = kClosingFormats + 48;                                                                      \
        CALL(kGpuPrint, next);

// debug_flag_page: 22 rows, the last the way back; Square sets a flag of 0 to 1 and any other
// value to 0. 
GAME_ROUTINE(kDebugFlagPage, 186, not_taken(0x80135AAC), label(0x80135ABC), not_taken(0x80135AC8), label(0x80135AD8),
             not_taken(0x80135AEC), label(0x80135AF0), not_taken(0x80135B00), label(0x80135B08),
             not_taken(0x80135B14), not_taken(0x80135B28), label(0x80135B38), label(0x80135B5C), 0x80135B74,
             0x80135B8C, 0x80135BA4, 0x80135BBC, 0x80135BD4, 0x80135BEC, 0x80135C04, 0x80135C1C, 0x80135C34,
             0x80135C4C, 0x80135C64, 0x80135C7C, 0x80135C94, 0x80135CAC, 0x80135CC4, 0x80135CDC, 0x80135CF4,
             0x80135D08, 0x80135D1C, 0x80135D30, 0x80135D44, 0x80135D50)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[T0] = LOAD16U(kPad2Pressed);
        UP_THEN_DOWN(T0, 0x80135AAC, 0x80135ABC, 0x80135AC8, 0x80135AD8)
        WRAP_CURSOR(kDebugFlagRows, 0x80135AEC, 0x80135AF0, 0x80135B00, 0x80135B08)
        RUN(3);
        GOTO_IF((r[T0] & kPadSquare) == 0, 0x80135B5C);
    NOT_TAKEN(0x80135B14)
        r[V1] = LOAD8U(kDebugCursor);
        RUN(4);
        GOTO_IF(r[V1] != kDebugFlagRows - 1, 0x80135B38);
    NOT_TAKEN(0x80135B28)
        STORE8(kDebugCursor, 0);
        STORE8(kDebugPage, 0);
        RUN(2);
        GOTO(0x80135B5C);
    LABEL(0x80135B38)
        RUN(4);
        r[V1] += kItemFlags + 1;
        r[V0] = LOAD8U(r[V1]);
        RUN(3);
        STORE8(r[V1], r[V0] == 0 ? 1 : 0);
    LABEL(0x80135B5C)
        FLAG_LINE(1, 0x80135B74)
    RESUME(0x80135B74)
        FLAG_LINE(2, 0x80135B8C)
    RESUME(0x80135B8C)
        FLAG_LINE(3, 0x80135BA4)
    RESUME(0x80135BA4)
        FLAG_LINE(4, 0x80135BBC)
    RESUME(0x80135BBC)
        FLAG_LINE(5, 0x80135BD4)
    RESUME(0x80135BD4)
        FLAG_LINE(6, 0x80135BEC)
    RESUME(0x80135BEC)
        FLAG_LINE(7, 0x80135C04)
    RESUME(0x80135C04)
        FLAG_LINE(8, 0x80135C1C)
    RESUME(0x80135C1C)
        FLAG_LINE(9, 0x80135C34)
    RESUME(0x80135C34)
        FLAG_LINE(10, 0x80135C4C)
    RESUME(0x80135C4C)
        FLAG_LINE(11, 0x80135C64)
    RESUME(0x80135C64)
        FLAG_LINE(12, 0x80135C7C)
    RESUME(0x80135C7C)
        FLAG_LINE(13, 0x80135C94)
    RESUME(0x80135C94)
        FLAG_LINE(14, 0x80135CAC)
    RESUME(0x80135CAC)
        FLAG_LINE(15, 0x80135CC4)
    RESUME(0x80135CC4)
        FLAG_LINE(16, 0x80135CDC)
    RESUME(0x80135CDC)
        FLAG_LINE(17, 0x80135CF4)
    RESUME(0x80135CF4)
        CLOSING_LINES(kItemFlags + 18, 0x80135D08, 0x80135D1C, 0x80135D30, 0x80135D44, 0x80135D50)
    RESUME(0x80135D50)
        STORE8(kDebugBoxColumn, 0);
        r[V0] = LOAD8U(kDebugCursor);
        RUN(1);
        STORE8(kDebugBoxRow, r[V0]);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// debug_slot_page: the pressed word into a0, the frame, on into the body.
GAME_ROUTINE(kDebugSlotPage, 5)
{
    ROUTINE_BEGIN
        RUN(1);
        r[A0] = LOAD16U(kPad2Pressed);
        OPEN_FRAME(24, 1);
        FALL_THROUGH(kDebugSlotPageBody);
    ROUTINE_END
}

// The slot page's body, with the pressed word in a0 (kept in s0): 13 rows (the eight slots,
// four flags, the way back). Left and Right step a slot to the next number no slot holds,
// Left first when both are pressed.
GAME_ROUTINE(kDebugSlotPageBody, 197, not_taken(0x80135DA4), label(0x80135DB4), not_taken(0x80135DC0),
             label(0x80135DD0), not_taken(0x80135DE4), label(0x80135DE8), not_taken(0x80135DF8), label(0x80135E00),
             not_taken(0x80135E14), not_taken(0x80135E20), label(0x80135E30), not_taken(0x80135E44),
             not_taken(0x80135E50), label(0x80135E5C), not_taken(0x80135E68), label(0x80135E6C), 0x80135E94,
             label(0x80135EB4), not_taken(0x80135EC0), label(0x80135EDC), 0x80135F04, 0x80135F2C, 0x80135F54,
             0x80135F7C, 0x80135FA4, 0x80135FCC, 0x80135FF4, 0x8013601C, 0x80136030, 0x80136044, 0x80136058,
             0x8013606C, 0x80136078)
{
    ROUTINE_BEGIN
        RUN(4);
        r[S0] = r[A0];
        UP_THEN_DOWN(S0, 0x80135DA4, 0x80135DB4, 0x80135DC0, 0x80135DD0)
        WRAP_CURSOR(kDebugSlotRows, 0x80135DE4, 0x80135DE8, 0x80135DF8, 0x80135E00)
        r[V1] = LOAD8U(kDebugCursor);
        RUN(4);
        GOTO_IF(r[V1] != kDebugSlotRows - 1, 0x80135E30);
    NOT_TAKEN(0x80135E14)
        RUN(3);
        GOTO_IF((r[S0] & kPadSquare) == 0, 0x80135EDC);
    NOT_TAKEN(0x80135E20)
        STORE8(kDebugCursor, 0);
        STORE8(kDebugPage, 0);
        RUN(2);
        GOTO(0x80135EDC);
    LABEL(0x80135E30)
        RUN(5);
        GOTO_IF(r[V1] >= kSlotCount, 0x80135EB4);
    NOT_TAKEN(0x80135E44)
        RUN(3);
        GOTO_IF((r[S0] & kPadLeft) == 0, 0x80135E5C);
    NOT_TAKEN(0x80135E50)
        RUN(3);
        r[A1] = 255;
        GOTO(0x80135E6C);
    LABEL(0x80135E5C)
        RUN(3);
        GOTO_IF((r[S0] & kPadRight) == 0, 0x80135EDC);
    NOT_TAKEN(0x80135E68)
        RUN(1);
        r[A1] = 1;
    LABEL(0x80135E6C)
        RUN(4);
        r[A0] = LOAD8U(kSlotBytes + r[V1]);
        RUN(5);
        CALL(kSlotValueStep, 0x80135E94);
    RESUME(0x80135E94)
        r[V1] = LOAD8U(kDebugCursor);
        RUN(2);
        STORE8(kSlotBytes + r[V1], r[V0]);
        RUN(4);
        GOTO(0x80135EDC);
    LABEL(0x80135EB4)
        RUN(3);
        GOTO_IF((r[S0] & kPadSquare) == 0, 0x80135EDC);
    NOT_TAKEN(0x80135EC0)
        RUN(2);
        r[V1] += kProgressRecord + 8;
        r[V0] = LOAD8U(r[V1]);
        RUN(3);
        STORE8(r[V1], r[V0] == 0 ? 1 : 0);
    LABEL(0x80135EDC)
        SLOT_LINE(0, 0x80135F04)
    RESUME(0x80135F04)
        SLOT_LINE(1, 0x80135F2C)
    RESUME(0x80135F2C)
        SLOT_LINE(2, 0x80135F54)
    RESUME(0x80135F54)
        SLOT_LINE(3, 0x80135F7C)
    RESUME(0x80135F7C)
        SLOT_LINE(4, 0x80135FA4)
    RESUME(0x80135FA4)
        SLOT_LINE(5, 0x80135FCC)
    RESUME(0x80135FCC)
        SLOT_LINE(6, 0x80135FF4)
    RESUME(0x80135FF4)
        SLOT_LINE(7, 0x8013601C)
    RESUME(0x8013601C)
        CLOSING_LINES(kProgressRecord + 16, 0x80136030, 0x80136044, 0x80136058, 0x8013606C, 0x80136078)
    RESUME(0x80136078)
        STORE8(kDebugBoxColumn, 0);
        r[V0] = LOAD8U(kDebugCursor);
        RUN(1);
        STORE8(kDebugBoxRow, r[V0]);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
