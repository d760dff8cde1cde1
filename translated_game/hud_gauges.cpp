// The HUD over the picture: the player's life gauge, the level gauge of the selected status
// entry with its two-digit count, a target object's life gauge and a two-digit counter. A
// gauge is a bar 16 wide standing on y = 76 (its image stretched over its height, at most 40)
// and 16x16 sprites taken from the frame's HUD cursor; every packet goes to the head of entry
// 8, so the later a packet is linked the earlier it is drawn.
#include "runtime/kit/translated_kit.h"
#include "translated_game/renderer_steps.h"

using namespace kit;
using namespace game;

namespace {

// The bar's palette word, stored only by GAUGE_BAR. The sprites take one of the constants below,
// either as it stands or as a base that a value from a table is added to.
constexpr u32 kGaugeClut = 0x7803;
// Also the base for sprite lists: byte 6 of a list entry is added to it, so 0 keeps 0x7801 and 2
// gives 0x7803, the word the bars use.
constexpr u32 kDigitClut = 0x7801;
constexpr u32 kLevelIconClut = 0x7840;
constexpr u32 kTargetIconClut = 0x7847;

// Keeps a bar within its height limit. The comparison is unsigned, which suits the callers, as
// both pass a byte loaded without sign: a life of 55 becomes 40, while 0 stays 0.
constexpr u32 clamped(u32 value)
{
    return value > kBarMost ? kBarMost : value;
}

} // namespace

// A bar in this buffer's `slot`, left x `left`, height s1: the header, then (at `fill`) its
// words and the link, which returns at `back`.
#define GAUGE_BAR(slot, left, fill, back)                                                                      \
        r[V0] = LOAD8S(kFrameIndex);                                                                           \
        RUN(4);                                                                                                \
        r[S0] = (slot) + kQuadBytes * r[V0];                                                                   \
        RUN(1);                                                                                                \
        r[A0] = r[S0];                                                                                         \
        CALL(kGpuSetFlatTexturedQuad, fill);                                                                   \
    RESUME(fill)                                                                                               \
        PACKET_COLOUR(r[S0], 128);                                                                             \
        RUN(2);                                                                                                \
        STORE16(r[S0] + 0x08, left);                                                                           \
        STORE16(r[S0] + 0x18, left);                                                                           \
        STORE16(r[S0] + 0x10, (left) + 16);                                                                    \
        STORE16(r[S0] + 0x20, (left) + 16);                                                                    \
        RUN(2);                                                                                                \
        STORE16(r[S0] + 0x0A, 76 - r[S1]);                                                                     \
        STORE16(r[S0] + 0x12, 76 - r[S1]);                                                                     \
        STORE16(r[S0] + 0x1A, 76);                                                                             \
        STORE16(r[S0] + 0x22, 76);                                                                             \
        RUN(2);                                                                                                \
        STORE8(r[S0] + 0x0C, 192);                                                                             \
        STORE8(r[S0] + 0x1C, 192);                                                                             \
        STORE8(r[S0] + 0x14, 208);                                                                             \
        STORE8(r[S0] + 0x24, 208);                                                                             \
        RUN(2);                                                                                                \
        STORE8(r[S0] + 0x0D, 96);                                                                              \
        STORE8(r[S0] + 0x15, 96);                                                                              \
        STORE8(r[S0] + 0x1D, 111);                                                                             \
        STORE8(r[S0] + 0x25, 111);                                                                             \
        RUN(1);                                                                                                \
        STORE16(r[S0] + 0x0E, kGaugeClut);                                                                     \
        RUN(1);                                                                                                \
        STORE16(r[S0] + 0x16, kHudPage);                                                                       \
        LINK_AT_ENTRY(kEntryOverlay, r[S0], back)

// A 16x16 sprite at the cursor (in s0): the header, then (at `fill`, after what the caller
// computes there) its words and the link, which returns at `back`; the cursor moves on there.
#define HUD_SPRITE_HEAD(fill)                                                                                  \
        r[S0] = LOAD32(kHudCursor);                                                                            \
        RUN(2);                                                                                                \
        r[A0] = r[S0];                                                                                         \
        CALL(kGpuSetTexturedSprite16, fill);                                                                   \
    RESUME(fill)                                                                                               \
        PACKET_COLOUR(r[S0], 128)

// Goes after HUD_SPRITE_HEAD, which leaves the packet in s0. The arguments are evaluated after the
// header call has returned, so anything they read has to survive that call: callers keep such
// values in s registers or load them between the two halves. The cursor moves only once the packet
// is linked, so the next sprite starts right behind this one.
#define HUD_SPRITE_WORDS(back, n, x, y, u, v, clut)                                                            \
        RUN(n);                                                                                                \
        STORE16(r[S0] + 8, x);                                                                                 \
        STORE16(r[S0] + 10, y);                                                                                \
        STORE8(r[S0] + 12, u);                                                                                 \
        STORE8(r[S0] + 13, v);                                                                                 \
        STORE16(r[S0] + 14, clut);                                                                             \
        LINK_AT_ENTRY(kEntryOverlay, r[S0], back);                                                             \
    RESUME(back)                                                                                               \
        RUN(1);                                                                                                \
        STORE32(kHudCursor, r[S0] + kHudSpriteBytes)

// The two halves in one, for sprites whose words need nothing loaded after the header call. It
// expands to several statements with resume points among them, so it can't stand as the unbraced
// body of a condition.
#define HUD_SPRITE(fill, back, n, x, y, u, v, clut)                                                            \
        HUD_SPRITE_HEAD(fill);                                                                                 \
        HUD_SPRITE_WORDS(back, n, x, y, u, v, clut)

// hud_sprite_list_draw: s0 the entry, s1 the packet; the cursor written back once at the end.
GAME_ROUTINE(kHudSpriteListDraw, 43, 0x800FAE04, 0x800FAE0C, 0x800FAE54, label(0x800FAE6C))
{
    // An entry holds x and y as halfwords at 0 and 2, u, v and a palette offset as bytes at 4, 5
    // and 6, and the end mark at 7. Entries are linked in list order, so where two sprites overlap
    // the earlier entry is drawn over the later one.
    ROUTINE_BEGIN
        RENDER_FRAME_SAVE;
        RUN(2);
        r[S0] = r[A0];
        // The shared cursor stays at the first packet while s1 runs ahead, so nothing else may
        // take a packet from it until the loop is done.
        r[S1] = LOAD32(kHudCursor);
        r[V0] = LOAD8U(r[S0] + 7);
        RUN(3);
        // The mark is tested before an entry is used: the entry that carries it is not drawn, and
        // a list that starts with it leaves the cursor where it was.
        GOTO_IF(r[V0] == kSpriteListEnd, 0x800FAE6C);
    // Top of the loop, entered from the first test and again from the one at the bottom.
    RESUME(0x800FAE04)
        RUN(2);
        r[A0] = r[S1];
        CALL(kGpuSetTexturedSprite16, 0x800FAE0C);
    // The entry is read only after the header call, since t registers are not kept across calls;
    // s0 and s1 are.
    RESUME(0x800FAE0C)
        r[T0] = LOAD16U(r[S0] + 0);
        r[T1] = LOAD16U(r[S0] + 2);
        r[T2] = LOAD8U(r[S0] + 4);
        r[T3] = LOAD8U(r[S0] + 5);
        r[T4] = LOAD8U(r[S0] + 6);
        PACKET_COLOUR(r[S1], 128);
        STORE16(r[S1] + 8, r[T0]);
        STORE16(r[S1] + 10, r[T1]);
        STORE8(r[S1] + 12, r[T2]);
        STORE8(r[S1] + 13, r[T3]);
        RUN(1);
        STORE16(r[S1] + 14, kDigitClut + r[T4]);
        LINK_AT_ENTRY(kEntryOverlay, r[S1], 0x800FAE54);
    RESUME(0x800FAE54)
        RUN(2);
        // Packet and entry step on together, each by its own size, and the mark then read belongs
        // to the next entry.
        r[S1] += kHudSpriteBytes;
        r[S0] += kSpriteEntryBytes;
        r[V0] = LOAD8U(r[S0] + 7);
        RUN(3);
        GOTO_IF(r[V0] != kSpriteListEnd, 0x800FAE04);
    // Both exits meet here, so the sprites of the next caller follow the last packet of this list.
    LABEL(0x800FAE6C)
        STORE32(kHudCursor, r[S1]);
        RENDER_FRAME_RETURN;
    ROUTINE_END
}

// Links the bar, then the icon, then the fixed list, so the bar is drawn over the other two where
// they overlap. The bar has a packet of its own for each buffer; the icon and the list take theirs
// from the cursor.
GAME_ROUTINE(kHudLifeGaugeDraw, 76, 0x800FA6E4, 0x800FA770, 0x800FA784, 0x800FA7B8, 0x800FA7C8)
{
    ROUTINE_BEGIN
        RENDER_FRAME_SAVE;
        r[V0] = LOAD8U(kPlayerLife);
        RUN(3);
        // The height is the life itself, a pixel a point: 25 puts the top edge at 76 - 25 = 51. At
        // 0 both edges lie on 76, and the packet is linked all the same.
        r[S1] = clamped(r[V0]);
        GAUGE_BAR(kGaugeLifePacket, 10, 0x800FA6E4, 0x800FA770);
    RESUME(0x800FA770)
        r[V0] = LOAD8U(kHudIconColumn);
        RUN(1);
        // The bar is finished with s1, so it now carries the icon's u across the header call.
        // Columns are 16 texels wide and u is a byte: column 3 gives 48, and column 16 would wrap
        // to 0.
        r[S1] = (r[V0] * 16) & 0xFF;
        HUD_SPRITE(0x800FA784, 0x800FA7B8, 1, 30, 83, r[S1], 64, kDigitClut);
        RUN(2);
        r[A0] = kHudLifeList;
        CALL(kHudSpriteListDraw, 0x800FA7C8);
    RESUME(0x800FA7C8)
        RENDER_FRAME_RETURN;
    ROUTINE_END
}

// Same order as the player's gauge, at the right of the picture and with a fixed icon. A target
// has to be set before this runs, because its pointer is followed straight to the life byte.
GAME_ROUTINE(kHudTargetGaugeDraw, 76, 0x800FAA94, 0x800FAB20, 0x800FAB30, 0x800FAB64, 0x800FAB74)
{
    ROUTINE_BEGIN
        RENDER_FRAME_SAVE;
        r[V0] = LOAD32(kHudTarget);
        r[V0] = LOAD8U(r[V0] + kObjLife);
        RUN(3);
        r[S1] = clamped(r[V0]);
        // The bar spans x 286 to 302; its packet slot is separate from the player's, so both
        // gauges can be linked in one frame.
        GAUGE_BAR(kGaugeTargetPacket, 286, 0x800FAA94, 0x800FAB20);
    RESUME(0x800FAB20)
        RUN(1);
        HUD_SPRITE(0x800FAB30, 0x800FAB64, 1, 289, 83, 240, 160, kTargetIconClut);
        RUN(2);
        r[A0] = kHudTargetList;
        CALL(kHudSpriteListDraw, 0x800FAB74);
    RESUME(0x800FAB74)
        RENDER_FRAME_RETURN;
    ROUTINE_END
}

// The counter in s1, at most 99.
GAME_ROUTINE(kHudCounterDraw, 58, 0x800FAC44, 0x800FAC80, 0x800FAC94, 0x800FACD0, 0x800FACE0)
{
    ROUTINE_BEGIN
        RENDER_FRAME_SAVE;
        r[V0] = LOAD8U(kHudCounter);
        RUN(6);
        // The cap keeps both digits within 0 to 9, and so within the ten digit cells: 120 is shown
        // as 99.
        r[S1] = r[V0] >= 100 ? 99 : r[V0];
        // Each digit picks a 16-texel cell: 47 gives u 64 for the 4 and 112 for the 7. The tens
        // are drawn even when zero, so 7 reads 07. The sprites stand 5 pixels apart and overlap;
        // the tens, linked first, are drawn on top.
        HUD_SPRITE(0x800FAC44, 0x800FAC80, 3, 17, 97, (16 * (r[S1] / 10)) & 0xFF, 80, kDigitClut);
        HUD_SPRITE(0x800FAC94, 0x800FACD0, 3, 22, 97, (16 * (r[S1] % 10)) & 0xFF, 80, kDigitClut);
        RUN(2);
        r[A0] = kHudCounterList;
        CALL(kHudSpriteListDraw, 0x800FACE0);
    RESUME(0x800FACE0)
        RENDER_FRAME_RETURN;
    ROUTINE_END
}

// hud_level_bar_draw(height, tens, ones): s1 the height, s2 and s3 the digits. 40-byte frame:
// s0 +0x10, s1 +0x14, s2 +0x18, s3 +0x1C, ra +0x20.
GAME_ROUTINE(kHudLevelBarDraw, 93, 0x800FAEFC, 0x800FAF88, 0x800FAF94, 0x800FAFC8, 0x800FAFDC, 0x800FB010)
{
    ROUTINE_BEGIN
        RUN(1);
        // The frame is written out here because s2 and s3 need saving too. The caller relies on s1
        // coming back unchanged, as it still holds the selected entry there.
        r[SP] -= 40;
        STORE32(r[SP] + 0x10, r[S0]);
        STORE32(r[SP] + 0x14, r[S1]);
        STORE32(r[SP] + 0x18, r[S2]);
        STORE32(r[SP] + 0x1C, r[S3]);
        STORE32(r[SP] + 0x20, r[RA]);
        RUN(3);
        // The arguments count as signed halfwords and move to s registers, since the digits are
        // needed after several calls. The height is not limited here; the caller has already done
        // that.
        r[S1] = sext16(r[A0]);
        r[S2] = sext16(r[A1]);
        r[S3] = sext16(r[A2]);
        GAUGE_BAR(kGaugeLevelPacket, 20, 0x800FAEFC, 0x800FAF88);
    RESUME(0x800FAF88)
        HUD_SPRITE(0x800FAF94, 0x800FAFC8, 1, 5, 11, (16 * r[S2]) & 0xFF, 80, kDigitClut);
        HUD_SPRITE(0x800FAFDC, 0x800FB010, 1, 10, 11, (16 * r[S3]) & 0xFF, 80, kDigitClut);
        // The registers are reloaded before the stack pointer moves back, as their offsets count
        // from the lowered one.
        r[RA] = LOAD32(r[SP] + 0x20);
        r[S3] = LOAD32(r[SP] + 0x1C);
        r[S2] = LOAD32(r[SP] + 0x18);
        r[S1] = LOAD32(r[SP] + 0x14);
        r[S0] = LOAD32(r[SP] + 0x10);
        RUN(2);
        r[SP] += 40;
        RETURN();
    ROUTINE_END
}

// The selected entry in s1. The level is 8.8 with its whole part rounded up; the count is the
// level over the entry's unit, rounded up (a unit of 0 divides as the R3000 does).
GAME_ROUTINE(kHudLevelGaugeDraw, 68, not_taken(0x800FA884), 0x800FA904, 0x800FA910, 0x800FA950, 0x800FA960)
{
    ROUTINE_BEGIN
        RENDER_FRAME_SAVE;
        r[S1] = LOAD8U(kHudSelectedEntry);
        RUN(3);
        // Entry 0 means nothing is selected: no bar, digits, icon or list.
        GOTO_IF(r[S1] == 0, 0x800FA960);
    NOT_TAKEN(0x800FA884)
        r[T0] = LOAD16U(kStatusBarEntries + kStatusBarEntryBytes * r[S1] + 2);
        r[T1] = LOAD8S(kStatusBarEntries + kStatusBarEntryBytes * r[S1] + 3);
        r[V0] = LOAD8U(kStatusBarEntries + kStatusBarEntryBytes * r[S1] + 2);
        RUN(4);
        // A level of 0x0C80, 12.5, gives a bar of 13; 0x0C00 stays at 12.
        r[T1] += r[V0] != 0 ? 1 : 0;
        RUN(4);
        // Bar and level are capped together, so the count below matches a full bar: 0x2880 rounds
        // up to 41 and becomes a height of 40 with a level of 0x2800.
        if (static_cast<i32>(sext16(r[T1])) > static_cast<i32>(kBarMost)) {
            r[T1] = kBarMost;
            r[T0] = kBarMost << 8;
        }
        r[V0] = LOAD32(kHudUnitTablePtr);
        r[V1] = LOAD16S(r[V0] + 2 * r[S1]);
        RUN(2);
        // The division uses the full 8.8 level, not the rounded height. With a unit of 256, 0x0C80
        // is 3200 / 256 = 12, remainder 128.
        DIV(sext16(r[T0]), r[V1]);
        RUN(1);
        r[T2] = MFLO();
        r[T3] = MFHI();
        RUN(3);
        // Any remainder adds one, so 12 becomes 13. For a unit of 0 and a positive level the R3000
        // leaves -1 as quotient and the level as remainder, which makes the count 0.
        r[T2] += r[T3] != 0 ? 1 : 0;
        RUN(1);
        // Splits the count into the bar routine's tens and ones: 13 gives 1 and 13 - 10 * 1 = 3.
        DIV(sext16(r[T2]), 10);
        RUN(1);
        r[A1] = MFLO();
        RUN(3);
        r[A2] = sext16(r[T2]) - 10 * r[A1];
        RUN(3);
        r[A0] = r[T1];
        CALL(kHudLevelBarDraw, 0x800FA904);
    RESUME(0x800FA904)
        HUD_SPRITE_HEAD(0x800FA910);
        // Loaded between the two halves because v0 would not outlast the header call. The entry
        // number picks the icon's column, entry 3 at u 48, and the table gives its offset from the
        // base palette.
        r[V0] = LOAD16U(kHudLevelIconCluts + 2 * r[S1]);
        HUD_SPRITE_WORDS(0x800FA950, 3, 26, 13, (16 * r[S1]) & 0xFF, 96, kLevelIconClut + r[V0]);
        RUN(2);
        r[A0] = kHudLevelList;
        CALL(kHudSpriteListDraw, 0x800FA960);
    RESUME(0x800FA960)
        RENDER_FRAME_RETURN;
    ROUTINE_END
}
