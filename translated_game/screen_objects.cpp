// The selection menu's screen objects: the pool (allocation from entry 1 on, the per-frame
// step of every live record through the state table, release before drawing on request or
// after drawing once the menu has closed), the set-up by variant, the panel and its creation,
// the index dispatcher's panels that act on their animation's event codes, and the highlight
// objects whose palette shows whether the menu points at them. Each takes a0 = the record.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/selection_menu_addresses.h"
#include "translated_game/second_pool_addresses.h"

using namespace kit;
using namespace game;

// ---- The pool ----

// Every live record of the 64, entry 0 included, stepped in address order; a record taken
// during the pass is stepped in it only when it lies above the one being stepped.
GAME_ROUTINE(kScreenObjsUpdate, 22, label(0x80113DB8), not_taken(0x80113DC8), 0x80113DD0, not_taken(0x80113DE8))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = kScreenPool;
    LABEL(0x80113DB8)
        r[V0] = LOAD8U(r[S0] + kObjInUse);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x80113DD0);
    NOT_TAKEN(0x80113DC8)
        r[A0] = r[S0];
        CALL_AT(kScreenObjStep, 0x80113DD0)
        RUN(6);
        r[S0] += kScreenRecordBytes;
        GOTO_IF(r[S0] < kScreenPoolEnd, 0x80113DB8);
    NOT_TAKEN(0x80113DE8)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// obj_alloc_screen: the first free record of entries 1-63, 0 when all are taken; nothing is
// marked.
GAME_ROUTINE(kObjAllocScreen, 16, label(0x80113E0C), not_taken(0x80113E1C), label(0x80113E24), label(0x80113E34))
{
    ROUTINE_BEGIN
        RUN(4);
        r[V1] = kPoolScreen.base;
        r[A1] = kPoolScreen.end();
        GOTO_IF(!(r[V1] < r[A1]), 0x80113E34);
    LABEL(0x80113E0C)
        r[V0] = LOAD8U(r[V1] + kObjInUse);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80113E24);
    NOT_TAKEN(0x80113E1C)
        RUN(2);
        r[V0] = r[V1];
        RETURN();
    LABEL(0x80113E24)
        RUN(4);
        r[V1] += kPoolScreen.record_bytes;
        GOTO_IF(r[V1] < r[A1], 0x80113E0C);
    LABEL(0x80113E34)
        RUN(2);
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}

// menu_panel_create: the panel at (188, 152) in palette 32 on draw layer 2 with the creation
// argument as its index, and the busy byte set; nothing when the pool is full.
GAME_ROUTINE(kMenuPanelCreate, 34, 0x80113E54, not_taken(0x80113E5C), label(0x80113EB0))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        CALL_AT(kObjAllocScreen, 0x80113E54)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80113EB0);
    NOT_TAKEN(0x80113E5C)
        RUN(1);
        STORE16(r[V0] + kObjXPixel, 188);
        RUN(1);
        STORE16(r[V0] + kObjYPixel, 152);
        RUN(1);
        STORE8(r[V0] + kObjPalette, 32);
        RUN(1);
        STORE8(r[V0] + kObjDrawLayer, 2);
        RUN(1);
        STORE8(r[V0] + kObjInUse, 1);
        STORE8(r[V0] + kObjParam, 0);
        STORE8(r[V0] + kObjFlip, 0);
        RUN(1);
        STORE8(r[V0] + kObjAnimBank, 17);
        STORE8(r[V0] + kObjScreenIndex, r[S0]);
        STORE8(r[V0] + kObjRelease, 0);
        STORE8(r[V0] + kObjHidden, 0);
        r[V1] = LOAD16U(kMenuVramSlot);
        RUN(1);
        STORE16(r[V0] + kObjVramSlot, r[V1]);
        STORE8(kMenu + kMenuBusy, 1);
    LABEL(0x80113EB0)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// screen_obj_step: the state routine, then release before drawing on request, else queued
// unless hidden and released after drawing once the menu's active byte is 0.
GAME_ROUTINE(kScreenObjStep, 39, 0x80114018, not_taken(0x80114028), not_taken(0x80114038), 0x80114040,
             label(0x80114050), 0x80114058)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(8);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(2);
        r[V0] = LOAD32(kScreenStateTable + 4 * r[V0]);
        RUN(3);
        CALL(r[V0], 0x80114018);
    RESUME(0x80114018)
        r[V0] = LOAD8U(r[S0] + kObjRelease);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80114050);
    NOT_TAKEN(0x80114028)
        r[V0] = LOAD8U(r[S0] + kObjHidden);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80114040);
    NOT_TAKEN(0x80114038)
        r[A0] = r[S0];
        CALL_AT(kObjDrawQueue, 0x80114040)
        r[V0] = LOAD8U(kMenu + kMenuActive);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80114058);
    LABEL(0x80114050)
        r[A0] = r[S0];
        CALL_AT(kObjFree, 0x80114058)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- Set-up by variant ----

// screen_obj_setup: the state on by one, then by the variant v (+7) and the index n (+56) an
// animation, a palette change or a release (or both: variants 4 and 5 start their animation
// even when they release). v is in v1, n in a1, the animation number goes to a1 for the call.
// The unavailable entry's test reads `menu_avail_table` at + 4 (n - 1).
#define AVAIL(n) (kMenuAvailTable + 4 * ((n) - 1))
#define VARIANT_TEST(v_cond, at, to)                                                                            \
    RUN(3);                                                                                                    \
    GOTO_IF(v_cond, to);                                                                                       \
    NOT_TAKEN(at)
GAME_ROUTINE(kScreenObjSetup, 292, not_taken(0x80114278), not_taken(0x80114284), not_taken(0x80114290),
             not_taken(0x8011429C), not_taken(0x801142A8), not_taken(0x801142B4), not_taken(0x801142C0),
             not_taken(0x801142CC), not_taken(0x801142D8), not_taken(0x801142E4), not_taken(0x801142F0),
             not_taken(0x801142FC), not_taken(0x80114308), not_taken(0x80114318), label(0x80114328), label(0x80114334),
             label(0x80114340), not_taken(0x80114350), label(0x8011435C), label(0x80114364), label(0x80114374),
             not_taken(0x80114380), label(0x80114388), not_taken(0x80114394), label(0x801143A0), label(0x801143AC),
             not_taken(0x801143B8), label(0x801143C0), label(0x801143C8), label(0x801143F0), label(0x801143F8),
             label(0x80114400), not_taken(0x80114410), label(0x80114438), not_taken(0x80114440), label(0x80114450),
             not_taken(0x80114488), label(0x80114498), not_taken(0x801144A8), label(0x801144B8), not_taken(0x801144C8),
             label(0x801144D8), label(0x801144E0), 0x801144E8)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        STORE8(r[S0] + kObjSubState, 0);
        STORE8(r[S0] + kObjByte3, 0);
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(1);
        STORE8(r[S0] + kObjState, r[V0] + 1);
        r[V1] = LOAD8U(r[S0] + kObjParam);
        r[A1] = LOAD8U(r[S0] + kObjScreenIndex);
        RUN(120);
        GOTO_IF(r[V1] >= 15, 0x801144E8);
    NOT_TAKEN(0x80114278)
        VARIANT_TEST(r[V1] == 0, 0x80114284, 0x80114328)
        VARIANT_TEST(r[V1] == 1, 0x80114290, 0x80114334)
        VARIANT_TEST(r[V1] == 2, 0x8011429C, 0x80114340)
        VARIANT_TEST(r[V1] == 3, 0x801142A8, 0x80114364)
        VARIANT_TEST(r[V1] == 4, 0x801142B4, 0x80114374)
        VARIANT_TEST(r[V1] == 5, 0x801142C0, 0x801143AC)
        VARIANT_TEST(r[V1] == 6, 0x801142CC, 0x801143C8)
        VARIANT_TEST(r[V1] >= 7 && r[V1] <= 9, 0x801142D8, 0x801143F0)
        VARIANT_TEST(r[V1] == 10, 0x801142E4, 0x801143F8)
        VARIANT_TEST(r[V1] == 11, 0x801142F0, 0x80114400)
        VARIANT_TEST(r[V1] == 12, 0x801142FC, 0x80114438)
        VARIANT_TEST(r[V1] == 13, 0x80114308, 0x80114498)
        // Variant 14: the entry's image when it is available.
        r[V0] = LOAD8U(AVAIL(r[A1]));
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x801144D8);
    NOT_TAKEN(0x80114318)
        RUN(1);
        STORE8(r[S0] + kObjAnimChoice, r[A1] + 52);
        RUN(2);
        r[A1] = (r[A1] + 52) & 0xFF;
        GOTO(0x801144E0);
    LABEL(0x80114328)
        RUN(3);
        r[A1] = r[A1] != 0 ? 1 : 0;
        GOTO(0x801144E0);
    LABEL(0x80114334)
        RUN(3);
        r[A1] = 2 * r[A1] + 7;
        GOTO(0x801144E0);
    // Variant 2: the palette one lower on the entry under the cursor.
    LABEL(0x80114340)
        r[V0] = LOAD8S(kMenu + kMenuCursor);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) != static_cast<i32>(r[A1]), 0x8011435C);
    NOT_TAKEN(0x80114350)
        r[V0] = LOAD8U(r[S0] + kObjPalette);
        RUN(1);
        STORE8(r[S0] + kObjPalette, r[V0] - 1);
    LABEL(0x8011435C)
        RUN(2);
        r[A1] = 2;
        GOTO(0x801144E0);
    LABEL(0x80114364)
        r[V0] = LOAD8U(kMenu + kMenuAvailFlag);
        RUN(3);
        r[A1] = (r[A1] == 3 && r[V0] == 0) ? 51 : 2 * r[A1] + 9;
        GOTO(0x801144E0);
    // Variant 4: released when unavailable, the palette one higher under the cursor.
    LABEL(0x80114374)
        r[V0] = LOAD8U(AVAIL(r[A1]));
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80114388);
    NOT_TAKEN(0x80114380)
        RUN(1);
        STORE8(r[S0] + kObjRelease, 1);
    LABEL(0x80114388)
        r[V0] = LOAD8S(kMenu + kMenuCursor);
        RUN(2);
        GOTO_IF(static_cast<i32>(r[V0]) != static_cast<i32>(r[A1]), 0x801143A0);
    NOT_TAKEN(0x80114394)
        r[V0] = LOAD8U(r[S0] + kObjPalette);
        RUN(1);
        STORE8(r[S0] + kObjPalette, r[V0] + 1);
    LABEL(0x801143A0)
        RUN(3);
        r[A1] = r[A1] < 3 ? 2 * r[A1] + 89 : 2 * r[A1] + 17;
        GOTO(0x801144E0);
    LABEL(0x801143AC)
        r[V0] = LOAD8U(AVAIL(r[A1]));
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801143C0);
    NOT_TAKEN(0x801143B8)
        RUN(1);
        STORE8(r[S0] + kObjRelease, 1);
    LABEL(0x801143C0)
        RUN(2);
        r[A1] = 4;
        GOTO(0x801144E0);
    // Variant 6: one decimal digit of the signed value (quotient toward zero, remainder with
    // the value's sign) or of the digit byte, held to 9.
    LABEL(0x801143C8)
        r[V0] = LOAD8U(kHudIconColumn);
        r[V1] = LOAD16S(kDigitValue);
        RUN(8);
        {
            const i32 value = static_cast<i16>(r[V1]);
            i32 d;
            if (r[A1] == 0)
                d = r[V0] < 10 ? static_cast<i32>(r[V0]) : 9;
            else if (r[A1] == 1)
                d = value / 10;
            else
                d = value % 10;
            r[A1] = static_cast<u32>(d + 39);
        }
        GOTO(0x801144E0);
    LABEL(0x801143F0)
        RUN(2);
        r[A1] = 2;
        GOTO(0x801144E0);
    LABEL(0x801143F8)
        RUN(2);
        r[A1] = 49;
        GOTO(0x801144E0);
    // Variant 11: the slot's value s picks the animation and shifts the palette.
    LABEL(0x80114400)
        r[V0] = LOAD8U(kSlotBytes + r[A1]);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x801144D8);
    NOT_TAKEN(0x80114410)
        RUN(1);
        STORE8(r[S0] + kObjAnimChoice, r[V0] + 62);
        r[V1] = LOAD8U(kSlotPaletteOffsets + r[V0]);
        r[A2] = LOAD8U(r[S0] + kObjPalette);
        RUN(1);
        STORE8(r[S0] + kObjPalette, r[A2] + r[V1]);
        STORE8(r[S0] + kObjPaletteCopy, r[A2] + r[V1]);
        r[A1] = LOAD8U(r[S0] + kObjAnimChoice);
        RUN(2);
        GOTO(0x801144E0);
    // Variant 12: index 0 its own image; else the first slot holding n + 10.
    LABEL(0x80114438)
        RUN(2);
        GOTO_IF(r[A1] != 0, 0x80114450);
    NOT_TAKEN(0x80114440)
        RUN(1);
        STORE8(r[S0] + kObjAnimChoice, 85);
        RUN(2);
        r[A1] = 85;
        GOTO(0x801144E0);
    LABEL(0x80114450)
        {
            u32 slots[kSlotCount];
            REPEAT(8, LOAD_SLOT)
            RUN(6);
            r[V0] = 0;
            for (const u32 s : slots)
                if (s == r[A1] + 10)
                    r[V0] = 1;
        }
        GOTO_IF(r[V0] == 0, 0x801144D8);
    NOT_TAKEN(0x80114488)
        RUN(1);
        STORE8(r[S0] + kObjAnimChoice, r[A1] + 72);
        RUN(2);
        r[A1] = (r[A1] + 72) & 0xFF;
        GOTO(0x801144E0);
    // Variant 13: the four-way flag's image, else the flag byte's with palette 12, else none.
    LABEL(0x80114498)
        r[V0] = LOAD8U(kFourWayFlags + r[A1]);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x801144B8);
    NOT_TAKEN(0x801144A8)
        RUN(1);
        STORE8(r[S0] + kObjAnimChoice, r[A1] + 81);
        RUN(2);
        r[A1] = (r[A1] + 81) & 0xFF;
        GOTO(0x801144E0);
    LABEL(0x801144B8)
        r[V0] = LOAD8U(kFourWayAny + r[A1]);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x801144D8);
    NOT_TAKEN(0x801144C8)
        RUN(1);
        STORE8(r[S0] + kObjPalette, 12);
        RUN(2);
        r[A1] = r[A1] + 87;
        GOTO(0x801144E0);
    LABEL(0x801144D8)
        RUN(1);
        STORE8(r[S0] + kObjRelease, 1);
        GOTO(0x801144E8);
    LABEL(0x801144E0)
        r[A0] = r[S0];
        CALL_AT(kObjAnimSet, 0x801144E8)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- Panels ----

// The page-contents panel: nothing while the hold byte is set; event 1 creates the page's
// decoration set (1 on page 0, 2 on page 1) with sound 18, event 2 ends the busy state and
// asks for release.
GAME_ROUTINE(kPageContents, 33, not_taken(0x80114594), 0x8011459C, not_taken(0x801145AC), 0x801145BC, 0x801145C4,
             label(0x801145CC), not_taken(0x801145D4), label(0x801145E4))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(kMenu + kMenuHold);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x801145E4);
    NOT_TAKEN(0x80114594)
        CALL_AT(kObjAnimStep, 0x8011459C)
        r[V1] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(3);
        GOTO_IF(r[V1] != 1, 0x801145CC);
    NOT_TAKEN(0x801145AC)
        r[V0] = LOAD8U(kMenu + kMenuPage);
        RUN(1);
        r[A0] = (r[V0] + 1) & 0xFF;
        CALL_AT(kMenuDecorCreate, 0x801145BC)
        r[A0] = kMenuPageSound;
        CALL_AT(kSfxPlay, 0x801145C4)
        RUN(2);
        GOTO(0x801145E4);
    LABEL(0x801145CC)
        RUN(2);
        GOTO_IF(r[V1] != 2, 0x801145E4);
    NOT_TAKEN(0x801145D4)
        RUN(1);
        STORE8(kMenu + kMenuBusy, 0);
        RUN(1);
        STORE8(r[S0] + kObjRelease, 1);
    LABEL(0x801145E4)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// The page-turn object: sound 19 on event 1; on event 2 the other page (page byte and
// sub-state), both overlay records toggled, and the object turned into the page-contents
// panel (index 0, animation 0).
GAME_ROUTINE(kPageTurn, 42, 0x80114628, not_taken(0x80114638), 0x80114640, label(0x80114648), not_taken(0x80114654),
             0x8011468C)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(7);
        r[S0] = r[A0];
        CALL_AT(kObjAnimStep, 0x80114628)
        r[V1] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(3);
        GOTO_IF(r[V1] != 1, 0x80114648);
    NOT_TAKEN(0x80114638)
        r[A0] = kMenuPanelSound;
        CALL_AT(kSfxPlay, 0x80114640)
        RUN(2);
        GOTO(0x8011468C);
    LABEL(0x80114648)
        RUN(3);
        GOTO_IF(r[V1] != 2, 0x8011468C);
    NOT_TAKEN(0x80114654)
        STORE8(kMenu + kMenuStep, 0);
        r[V0] = LOAD8U(kMenu + kMenuPage);
        RUN(1);
        STORE8(kMenu + kMenuPage, r[V0] ^ 1);
        STORE8(kMenu + kMenuSubState, r[V0] ^ 1);
        r[V0] = LOAD8U(kPlaneRecord0 + kPlaneRecordBytes);
        RUN(1);
        STORE8(kPlaneRecord0 + kPlaneRecordBytes, r[V0] ^ 1);
        r[V0] = LOAD8U(kPlaneRecord0 + 2 * kPlaneRecordBytes);
        RUN(1);
        STORE8(kPlaneRecord0 + 2 * kPlaneRecordBytes, r[V0] ^ 1);
        STORE8(r[S0] + kObjScreenIndex, 0);
        r[A0] = r[S0];
        r[A1] = 0;
        CALL_AT(kObjAnimSet, 0x8011468C)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// The page-toggle panel: event 1 flips the page byte, event 2 ends the busy state.
GAME_ROUTINE(kPageToggle, 26, 0x801146C4, not_taken(0x801146D4), label(0x801146E0), not_taken(0x801146EC),
             label(0x801146F4))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(4);
        r[S0] = r[A0];
        CALL_AT(kObjAnimStep, 0x801146C4)
        r[V1] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(3);
        GOTO_IF(r[V1] != 1, 0x801146E0);
    NOT_TAKEN(0x801146D4)
        r[V0] = LOAD8U(kMenu + kMenuPage);
        RUN(1);
        STORE8(kMenu + kMenuPage, r[V0] ^ 1);
    LABEL(0x801146E0)
        RUN(3);
        GOTO_IF(r[V1] != 2, 0x801146F4);
    NOT_TAKEN(0x801146EC)
        RUN(1);
        STORE8(kMenu + kMenuBusy, 0);
    LABEL(0x801146F4)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Animation only.
GAME_ROUTINE(kAnimationOnly, 8, 0x80114AE0)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(2);
        CALL(kObjAnimStep, 0x80114AE0);
    RESUME(0x80114AE0)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// The description panel: its animation runs only while the busy byte is set; event 1 ends
// the busy state, prints the message of the list position's slot in the menu's window and
// starts animation 50; on page 0, or on event 2 as it then reads, it ends the busy state and
// asks for release.
GAME_ROUTINE(kDescriptionPanel, 48, not_taken(0x80114C74), 0x80114C7C, not_taken(0x80114C8C), 0x80114CB4, 0x80114CBC,
             not_taken(0x80114CCC), label(0x80114CDC), label(0x80114CE8))
{
    ROUTINE_BEGIN
        OPEN_ARGS_FRAME();
        RUN(7);
        r[S0] = r[A0];
        r[V0] = LOAD8U(kMenu + kMenuBusy);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x80114C7C);
    NOT_TAKEN(0x80114C74)
        r[A0] = r[S0];
        CALL_AT(kObjAnimStep, 0x80114C7C)
        r[V0] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(3);
        GOTO_IF(r[V0] != 1, 0x80114CBC);
    NOT_TAKEN(0x80114C8C)
        STORE8(kMenu + kMenuBusy, 0);
        r[V0] = LOAD8S(kMenu + kMenuListPos);
        r[V1] = LOAD8U(kSlotBytes + static_cast<i32>(static_cast<i8>(r[V0])));
        RUN(4);
        r[A0] = kMessageTable;
        r[A1] = (r[V1] - 1) & 0xFF;
        r[A2] = 13;
        r[A3] = 92;
        STORE32(r[SP] + 16, 32);
        CALL_AT(kMessagePrint, 0x80114CB4)
        r[A0] = r[S0];
        r[A1] = 50;
        CALL_AT(kObjAnimSet, 0x80114CBC)
        r[V0] = LOAD8U(kMenu + kMenuPage);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x80114CDC);
    NOT_TAKEN(0x80114CCC)
        r[V0] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(3);
        GOTO_IF(r[V0] != 2, 0x80114CE8);
    LABEL(0x80114CDC)
        RUN(1);
        STORE8(kMenu + kMenuBusy, 0);
        STORE8(r[S0] + kObjRelease, 1);
    LABEL(0x80114CE8)
        CLOSE_ARGS_FRAME();
    ROUTINE_END
}

// ---- Highlights ----

// The static family: palette `on` when the menu value equals the index byte, else `off`, and
// the animation stepped (both skipped while the busy byte is set, for the members that test
// it); release asked on the page that `RELEASE(page)` names. `VALUE()` loads the compared
// value into v0 as a signed integer. From the value's load: the palette, the step (returning
// at `after`), the page test and the release.
#define MARK_BODY(after, page_nt, close, VALUE, on, off, RELEASE)                                              \
    r[V0] = VALUE();                                                                                           \
    r[V1] = LOAD8U(r[S0] + kObjScreenIndex);                                                                   \
    RUN(3);                                                                                                    \
    STORE8(r[S0] + kObjPalette, static_cast<i32>(r[V0]) == static_cast<i32>(r[V1]) ? (on) : (off));           \
    r[A0] = r[S0];                                                                                             \
    CALL_AT(kObjAnimStep, after)                                                                               \
    r[V0] = LOAD8U(kMenu + kMenuPage);                                                                         \
    RUN(3);                                                                                                    \
    GOTO_IF(!RELEASE(r[V0]), close);                                                                           \
    NOT_TAKEN(page_nt)                                                                                         \
    RUN(1);                                                                                                    \
    STORE8(r[S0] + kObjRelease, 1);                                                                            \
    LABEL(close)                                                                                               \
    CLOSE_FRAME(24, 1);
#define MARK_WITH_BUSY(entry, step, after, page_nt, close, slack, VALUE, on, off, RELEASE)                      \
    GAME_ROUTINE(entry, 31, not_taken(step), after, not_taken(page_nt), label(close))                           \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            OPEN_FRAME(24, 1);                                                                                 \
            RUN(slack);                                                                                        \
            r[S0] = r[A0];                                                                                     \
            r[V0] = LOAD8U(kMenu + kMenuBusy);                                                                 \
            RUN(3);                                                                                            \
            GOTO_IF(r[V0] != 0, after);                                                                        \
        NOT_TAKEN(step)                                                                                        \
            MARK_BODY(after, page_nt, close, VALUE, on, off, RELEASE)                                          \
        ROUTINE_END                                                                                            \
    }
#define MARK(entry, span, after, page_nt, close, slack, VALUE, on, off, RELEASE)                               \
    GAME_ROUTINE(entry, span, after, not_taken(page_nt), label(close))                                         \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            OPEN_FRAME(24, 1);                                                                                 \
            RUN(slack);                                                                                        \
            r[S0] = r[A0];                                                                                     \
            MARK_BODY(after, page_nt, close, VALUE, on, off, RELEASE)                                          \
        ROUTINE_END                                                                                            \
    }
#define CURSOR_VALUE() static_cast<u32>(static_cast<i32>(LOAD8S(kMenu + kMenuCursor)))
#define SELECTOR_A_VALUE() (LOAD8U(kMenu + kMenuSelectorA) & 0x0F)
#define SELECTOR_B_VALUE() (LOAD8U(kMenu + kMenuSelectorB) & 0x0F)
#define LIST_VALUE() static_cast<u32>(static_cast<i32>(LOAD8S(kMenu + kMenuListPos)))
#define ON_PAGE_ONE(page) ((page) != 0)
#define ON_PAGE_ZERO(page) ((page) == 0)

MARK_WITH_BUSY(kCursorMarkA, 0x80114808, 0x80114828, 0x80114838, 0x80114840, 5, CURSOR_VALUE, 39, 40, ON_PAGE_ONE)
MARK_WITH_BUSY(kCursorMarkB, 0x80114978, 0x80114998, 0x801149A8, 0x801149B0, 5, CURSOR_VALUE, 37, 36, ON_PAGE_ONE)
MARK(kSelectorMarkA, 28, 0x80114B34, 0x80114B44, 0x80114B4C, 6, SELECTOR_A_VALUE, 39, 40, ON_PAGE_ZERO)
MARK(kSelectorMarkB, 28, 0x80114BA4, 0x80114BB4, 0x80114BBC, 6, SELECTOR_B_VALUE, 39, 40, ON_PAGE_ZERO)
MARK(kSlotMark, 27, 0x80114C10, 0x80114C20, 0x80114C28, 5, LIST_VALUE, 39, 40, ON_PAGE_ZERO)

// The page tab: chosen while the cursor is 0, its index is the page and the menu is not
// leaving; palette 45 for the first 30 chosen frames, then 12 frames of 44 and 18 of 45 in
// turn; 44 and the blink reset when not chosen. a2 holds the countdown.
GAME_ROUTINE(kPageTab, 52, not_taken(0x8011473C), label(0x80114750), not_taken(0x80114760), label(0x8011477C),
             not_taken(0x80114794), label(0x801147A4), not_taken(0x801147B0), label(0x801147BC), 0x801147C4)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8S(kMenu + kMenuCursor);
        r[V1] = LOAD8U(r[S0] + kObjScreenIndex);
        r[A0] = LOAD8U(kMenu + kMenuPage);
        r[A1] = LOAD8U(kMenu + kMenuState);
        RUN(5);
        GOTO_IF(r[V0] == 0 && r[V1] == r[A0] && r[A1] != 2, 0x80114750);
    NOT_TAKEN(0x8011473C)
        RUN(1);
        STORE8(r[S0] + kObjPalette, 44);
        STORE8(r[S0] + kObjSubState, 0);
        RUN(2);
        GOTO(0x801147BC);
    LABEL(0x80114750)
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8011477C);
    NOT_TAKEN(0x80114760)
        RUN(1);
        STORE8(r[S0] + kObjPalette, 45);
        RUN(1);
        STORE8(r[S0] + kObjBlinkTimer, 30);
        STORE8(r[S0] + kObjSubState, r[V0] + 1);
        RUN(2);
        GOTO(0x801147BC);
    LABEL(0x8011477C)
        r[A2] = LOAD8U(r[S0] + kObjBlinkTimer);
        RUN(1);
        r[A2] = (r[A2] - 1) & 0xFF;
        STORE8(r[S0] + kObjBlinkTimer, r[A2]);
        RUN(3);
        GOTO_IF(r[A2] != 18, 0x801147A4);
    NOT_TAKEN(0x80114794)
        RUN(1);
        STORE8(r[S0] + kObjPalette, 45);
        RUN(2);
        GOTO(0x801147BC);
    LABEL(0x801147A4)
        RUN(3);
        GOTO_IF(r[A2] != 0, 0x801147BC);
    NOT_TAKEN(0x801147B0)
        RUN(1);
        STORE8(r[S0] + kObjPalette, 44);
        STORE8(r[S0] + kObjBlinkTimer, 30);
    LABEL(0x801147BC)
        r[A0] = r[S0];
        CALL_AT(kObjAnimStep, 0x801147C4)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// The blinking entry: the same blink with palettes 4i + 33 (lit) and 4i + 32 (dim) for index
// i, and release on page 0. a1 holds i, a2 the countdown.
GAME_ROUTINE(kBlinkingEntry, 61, not_taken(0x8011488C), label(0x801148A4), not_taken(0x801148B4), label(0x801148D4),
             not_taken(0x801148EC), label(0x801148FC), not_taken(0x80114908), label(0x80114914), 0x8011491C,
             not_taken(0x8011492C), label(0x80114934))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8S(kMenu + kMenuCursor);
        r[A1] = LOAD8U(r[S0] + kObjScreenIndex);
        RUN(8);
        GOTO_IF(static_cast<i32>(r[V0]) == static_cast<i32>(r[A1]), 0x801148A4);
    NOT_TAKEN(0x8011488C)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 0);
        RUN(1);
        STORE8(r[S0] + kObjPalette, (4 * r[A1] + 32) & 0xFF);
        RUN(2);
        GOTO(0x80114914);
    LABEL(0x801148A4)
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x801148D4);
    NOT_TAKEN(0x801148B4)
        RUN(1);
        STORE8(r[S0] + kObjBlinkTimer, 30);
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
        RUN(1);
        STORE8(r[S0] + kObjPalette, (4 * r[A1] + 33) & 0xFF);
        RUN(2);
        GOTO(0x80114914);
    LABEL(0x801148D4)
        r[A2] = LOAD8U(r[S0] + kObjBlinkTimer);
        RUN(1);
        r[A2] = (r[A2] - 1) & 0xFF;
        STORE8(r[S0] + kObjBlinkTimer, r[A2]);
        RUN(3);
        GOTO_IF(r[A2] != 18, 0x801148FC);
    NOT_TAKEN(0x801148EC)
        RUN(1);
        STORE8(r[S0] + kObjPalette, (4 * r[A1] + 33) & 0xFF);
        RUN(2);
        GOTO(0x80114914);
    LABEL(0x801148FC)
        RUN(3);
        GOTO_IF(r[A2] != 0, 0x80114914);
    NOT_TAKEN(0x80114908)
        RUN(1);
        STORE8(r[S0] + kObjBlinkTimer, 30);
        STORE8(r[S0] + kObjPalette, (4 * r[A1] + 32) & 0xFF);
    LABEL(0x80114914)
        r[A0] = r[S0];
        CALL_AT(kObjAnimStep, 0x8011491C)
        r[V0] = LOAD8U(kMenu + kMenuPage);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80114934);
    NOT_TAKEN(0x8011492C)
        RUN(1);
        STORE8(r[S0] + kObjRelease, 1);
    LABEL(0x80114934)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// The animated entry: with the busy byte clear, +3 marked, then by the event read on entry:
// chosen and event 1 counts the arrival, clears the message flag and starts animation 6;
// losing the choice after an arrival starts animation 4 at entry 8; otherwise the animation
// steps (an unchosen entry on event 1 clearing the message flag first). Release on page 1.
// v1 holds the event.
GAME_ROUTINE(kAnimatedEntry, 67, not_taken(0x801149F8), not_taken(0x80114A08), label(0x80114A10), not_taken(0x80114A28),
             not_taken(0x80114A30), 0x80114A4C, label(0x80114A54), 0x80114A5C, label(0x80114A64), not_taken(0x80114A74),
             0x80114A84, label(0x80114A8C), not_taken(0x80114A94), label(0x80114A9C), 0x80114AA4, not_taken(0x80114AB4),
             label(0x80114ABC))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(6);
        r[S0] = r[A0];
        r[V0] = LOAD8U(kMenu + kMenuBusy);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80114AA4);
    NOT_TAKEN(0x801149F8)
        r[V0] = LOAD8U(r[S0] + kObjByte3);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80114A10);
    NOT_TAKEN(0x80114A08)
        RUN(1);
        STORE8(r[S0] + kObjByte3, 1);
    LABEL(0x80114A10)
        r[V1] = LOAD8U(r[S0] + kObjFrameParam);
        r[V0] = LOAD8S(kMenu + kMenuCursor);
        r[A1] = LOAD8U(r[S0] + kObjScreenIndex);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) != static_cast<i32>(r[A1]), 0x80114A64);
    NOT_TAKEN(0x80114A28)
        RUN(2);
        GOTO_IF(r[V1] != 1, 0x80114A54);
    NOT_TAKEN(0x80114A30)
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(1);
        STORE8(r[S0] + kObjSubState, r[V0] + 1);
        RUN(1);
        STORE8(kMenu + kMenuMessage, 0);
        r[A0] = r[S0];
        r[A1] = 6;
        CALL_AT(kObjAnimSet, 0x80114A4C)
        RUN(2);
        GOTO(0x80114AA4);
    LABEL(0x80114A54)
        r[A0] = r[S0];
        CALL_AT(kObjAnimStep, 0x80114A5C)
        RUN(2);
        GOTO(0x80114AA4);
    LABEL(0x80114A64)
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x80114A8C);
    NOT_TAKEN(0x80114A74)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 0);
        r[A0] = r[S0];
        r[A1] = 4;
        r[A2] = 8;
        CALL_AT(kObjAnimSetAt, 0x80114A84)
        RUN(2);
        GOTO(0x80114AA4);
    LABEL(0x80114A8C)
        RUN(2);
        GOTO_IF(r[V1] != 1, 0x80114A9C);
    NOT_TAKEN(0x80114A94)
        RUN(1);
        STORE8(kMenu + kMenuMessage, 0);
    LABEL(0x80114A9C)
        r[A0] = r[S0];
        CALL_AT(kObjAnimStep, 0x80114AA4)
        r[V0] = LOAD8U(kMenu + kMenuPage);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x80114ABC);
    NOT_TAKEN(0x80114AB4)
        RUN(1);
        STORE8(r[S0] + kObjRelease, 1);
    LABEL(0x80114ABC)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
