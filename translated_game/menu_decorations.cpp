// The menu screens' decorations: one whole set of screen objects made from a table of 8-byte
// entries (a full pool loses the entries it has no record for), and four per-frame routines
// that blink a decoration while the menu's selection points at it (hidden on the frame the
// timer reaches 0 and the three after, shown for the twelve before the next 0), show it
// steadily otherwise, and mark it for release when the page byte says so. The four differ
// only in the match test and the release test.
//
// The routines lie back to back, each range running to the next routine's entry; the
// instructions the steps leave over are charged with the routine's set-up and exit.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/second_pool_addresses.h"
#include "translated_game/selection_menu_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kPage = kStartSequenceRecord + kMenuPage;
constexpr u32 kFocus = kStartSequenceRecord + kMenuCursor;

// An item's one-hot bit in a mask nibble; the shift count is the item modulo 32.
constexpr bool mask_matches(u32 mask, u32 item)
{
    return (mask & 0x0F) == (1u << (item & 31));
}

} // namespace

// The blink body after a routine's match test (its first block, with its loads, ending in the
// branch to the no-match block `no`): timer, hide flag, release. The block starts in address
// order: the timer step, the show at 12, the test at 0, the hide at 0, no match, the page
// test, the release, the return.
#define DECOR_BLINK_STARTS(step, show, zero, hide, no, page, release_at, out)                               \
    not_taken(step), not_taken(show), label(zero), not_taken(hide), label(no), label(page),                \
        not_taken(release_at), label(out)
#define DECOR_BLINK_TAIL(step, show, zero, hide, no, page, release_at, out, release)                       \
    NOT_TAKEN(step)                                                                                        \
        r[V0] = LOAD8U(r[A0] + kObjBlinkTimer);                                                               \
        RUN(1);                                                                                            \
        r[V0] = (r[V0] - 1) & 0xFF;                                                                        \
        STORE8(r[A0] + kObjBlinkTimer, r[V0]);                                                                \
        RUN(3);                                                                                            \
        GOTO_IF(r[V0] != kDecorShowFrom, zero);                                                            \
    NOT_TAKEN(show)                                                                                        \
        STORE8(r[A0] + kObjHidden, 0);                                                                     \
        RUN(2);                                                                                            \
        GOTO(page);                                                                                        \
    LABEL(zero)                                                                                            \
        RUN(2);                                                                                            \
        GOTO_IF(r[V0] != 0, page);                                                                         \
    NOT_TAKEN(hide)                                                                                        \
        RUN(1);                                                                                            \
        STORE8(r[A0] + kObjHidden, 1);                                                                     \
        RUN(1);                                                                                            \
        STORE8(r[A0] + kObjBlinkTimer, kDecorBlinkPeriod);                                                    \
        RUN(2);                                                                                            \
        GOTO(page);                                                                                        \
    LABEL(no)                                                                                              \
        RUN(1);                                                                                            \
        STORE8(r[A0] + kObjBlinkTimer, kDecorBlinkPeriod);                                                    \
        STORE8(r[A0] + kObjHidden, 0);                                                                     \
    LABEL(page)                                                                                            \
        r[V0] = LOAD8U(kPage);                                                                             \
        RUN(2);                                                                                            \
        GOTO_IF(!(release), out);                                                                          \
    NOT_TAKEN(release_at)                                                                                  \
        STORE8(r[A0] + kObjRelease, 1);                                                                  \
    LABEL(out)                                                                                             \
        RUN(2);                                                                                            \
        RETURN();

// Parameter 11: the focus on 4 and the item index (signed) on the decoration's item.
GAME_ROUTINE(kDecorBlinkItem, 36, DECOR_BLINK_STARTS(0x80114D24, 0x80114D3C, 0x80114D48, 0x80114D50, 0x80114D68, 0x80114D74, 0x80114D80, 0x80114D84))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8S(kFocus);
        r[V1] = LOAD8U(r[A0] + kObjScreenIndex);
        r[T0] = LOAD8S(kStartSequenceRecord + kMenuListPos);
        RUN(7);
        GOTO_IF(!(r[V0] == 4 && r[V1] == r[T0]), 0x80114D68);
        DECOR_BLINK_TAIL(0x80114D24, 0x80114D3C, 0x80114D48, 0x80114D50, 0x80114D68, 0x80114D74, 0x80114D80, 0x80114D84, r[V0] == 0)
    ROUTINE_END
}

// Parameter 12: the focus on 2 and mask B holding the item's bit alone.
GAME_ROUTINE(kDecorBlinkMaskB, 39, DECOR_BLINK_STARTS(0x80114DC0, 0x80114DD8, 0x80114DE4, 0x80114DEC, 0x80114E04, 0x80114E10, 0x80114E1C, 0x80114E20))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8S(kFocus);
        r[V1] = LOAD8U(r[A0] + kObjScreenIndex);
        r[T0] = LOAD8U(kStartSequenceRecord + kMenuSelectorB);
        RUN(10);
        GOTO_IF(!(r[V0] == 2 && mask_matches(r[T0], r[V1])), 0x80114E04);
        DECOR_BLINK_TAIL(0x80114DC0, 0x80114DD8, 0x80114DE4, 0x80114DEC, 0x80114E04, 0x80114E10, 0x80114E1C, 0x80114E20, r[V0] == 0)
    ROUTINE_END
}

// Parameter 13: no special object and no status byte, the focus on 1, mask A on the item.
GAME_ROUTINE(kDecorBlinkMaskA, 46, DECOR_BLINK_STARTS(0x80114E78, 0x80114E90, 0x80114E9C, 0x80114EA4, 0x80114EBC, 0x80114EC8, 0x80114ED4, 0x80114ED8))
{
    ROUTINE_BEGIN
        r[T1] = LOAD8U(kObjFixed96);
        r[T2] = LOAD8U(kExitRequest);
        r[V0] = LOAD8S(kFocus);
        r[V1] = LOAD8U(r[A0] + kObjScreenIndex);
        r[T0] = LOAD8U(kStartSequenceRecord + kMenuSelectorA);
        RUN(15);
        GOTO_IF(!(r[T1] == 0 && r[T2] == 0 && r[V0] == 1 && mask_matches(r[T0], r[V1])), 0x80114EBC);
        DECOR_BLINK_TAIL(0x80114E78, 0x80114E90, 0x80114E9C, 0x80114EA4, 0x80114EBC, 0x80114EC8, 0x80114ED4, 0x80114ED8, r[V0] == 0)
    ROUTINE_END
}

// Parameter 14: the item equal to the focus (signed); released on any page but 0.
GAME_ROUTINE(kDecorBlinkFocus, 30, DECOR_BLINK_STARTS(0x80114EF0, 0x80114F08, 0x80114F14, 0x80114F1C, 0x80114F34, 0x80114F40, 0x80114F4C, 0x80114F50))
{
    ROUTINE_BEGIN
        r[V1] = LOAD8U(r[A0] + kObjScreenIndex);
        r[V0] = LOAD8S(kFocus);
        RUN(2);
        GOTO_IF(r[V0] != r[V1], 0x80114F34);
        DECOR_BLINK_TAIL(0x80114EF0, 0x80114F08, 0x80114F14, 0x80114F1C, 0x80114F34, 0x80114F40, 0x80114F4C, 0x80114F50, r[V0] != 0)
    ROUTINE_END
}

// menu_decor_create: s0 the entry, s1 the entries left, s2 the record; the set by a0's low
// byte (0, 1, any other).
GAME_ROUTINE(kMenuDecorCreate, 73, label(0x80114FD0), 0x80114FD8, not_taken(0x80114FE0), label(0x8011504C),
             not_taken(0x80115060))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(25);
        r[A0] &= 0xFF;
        r[S0] = r[A0] == 0 ? kMenuDecorSet0 : r[A0] == 1 ? kMenuDecorSet1 : kMenuDecorSetOther;
        r[S1] = r[A0] == 0 ? kMenuDecorCount0 : r[A0] == 1 ? kMenuDecorCount1 : kMenuDecorCountOther;
    LABEL(0x80114FD0)
        RUN(2);
        CALL(kObjAllocScreen, 0x80114FD8);
    RESUME(0x80114FD8)
        RUN(2);
        r[S2] = r[V0];
        GOTO_IF(r[V0] == 0, 0x8011504C);
    NOT_TAKEN(0x80114FE0)
        RUN(1);
        STORE8(r[S2] + kObjInUse, 1);
        r[V0] = LOAD8U(r[S0] + 0);
        RUN(1);
        STORE8(r[S2] + kObjParam, r[V0]);
        r[V0] = LOAD16U(r[S0] + 4);
        STORE16(r[S2] + kObjXPixel, r[V0]);
        r[V0] = LOAD16U(r[S0] + 6);
        STORE16(r[S2] + kObjYPixel, r[V0]);
        STORE8(r[S2] + kObjFlip, 0);
        r[V0] = LOAD8U(r[S0] + 3);
        RUN(1);
        STORE8(r[S2] + kObjPalette, r[V0] + kMenuDecorPaletteAdd);
        RUN(1);
        STORE8(r[S2] + kObjAnimBank, kMenuDecorBank);
        r[V0] = LOAD8U(r[S0] + 1);
        STORE8(r[S2] + kObjDrawLayer, r[V0]);
        r[V0] = LOAD16U(kMenuVramSlot);
        STORE16(r[S2] + kObjVramSlot, r[V0]);
        RUN(1);
        STORE8(r[S2] + kObjBlinkTimer, 1);
        STORE8(r[S2] + kObjRelease, 0);
        STORE8(r[S2] + kObjHidden, 0);
        r[V0] = LOAD8U(r[S2] + kObjPalette);
        STORE8(r[S2] + kObjPaletteCopy, r[V0]);
        r[V0] = LOAD8U(r[S0] + 2);
        STORE8(r[S2] + kObjScreenIndex, r[V0]);
    LABEL(0x8011504C)
        RUN(5);
        r[S0] += kMenuDecorEntryBytes;
        r[S1] -= 1;
        GOTO_IF(r[S1] != 0, 0x80114FD0);
    NOT_TAKEN(0x80115060)
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}
