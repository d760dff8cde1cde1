// The full-screen transitions and their quad builders. Each entry routine is called once a
// frame by the effect task with the effect record; it rebuilds every packet of its frame from
// the record's counter in the current half of the primitive area (the other half may still
// be drawn), links them into entry 9 of the frame's ordering table and advances the counter;
// it returns 1 on its last frame. Most entries are a thin pair around one drawing core that
// takes a progress value: the closing entry passes the counter, the opening one a mirrored
// value. Colours come from the record's bytes +3..+5, except the shutter's black wedges.
#include "runtime/kit/translated_kit.h"
#include "translated_game/screen_transition_addresses.h"

using namespace kit;
using namespace game;

namespace {

// A coordinate as the packet keeps it: the low 16 bits of the value worked out.
constexpr u32 c16(i32 value)
{
    // A negative coordinate becomes its two's complement half: the -16 that the shutter's top band
    // gives at step 0 is stored as 0xFFF0. The cast to u32 comes before the mask, so the mask
    // works on an unsigned value and the result stays within 0xFFFF.
    return static_cast<u32>(value) & 0xFFFF;
}

// The current half of the primitive area, from `draw_buffer_index` as loaded (sign-extended).
constexpr u32 prim_half(u32 index)
{
    // The shift by 10 is a multiplication by kEffectPrimHalf written out, so the two must change
    // together: index 0 gives 0x80155654 and index 1 gives 0x80155A54. The packets of one frame
    // have to fit in these 1024 bytes; the largest set built here is the spiral's 19 quads, 19 *
    // 24 = 456 bytes.
    return kEffectPrimArea + (index << 10);
}

// The strips of the wipes: S = (p >> 1) * 16, the front moving 16 pixels for two steps, and
// strip i (0-7) 2i + (p & 1) wide.
constexpr i32 strip_front(u32 p)
{
    // Bit 0 of p is dropped here and comes back as the extra pixel in strip_width, so the front
    // rests on odd steps while the strips widen: p = 4 and p = 5 both give 32, p = 6 gives 48. The
    // shift is unsigned, so a negative progress would turn into a huge front; the callers keep p
    // at 0 or above.
    return static_cast<i32>((p >> 1) * 16);
}

// Seen at a fixed place on the screen, a strip grows by one pixel a step. At p = 4 strip 1 is 2
// wide and at p = 5 it is 3; at p = 6 the front has moved 16 pixels, the same place now belongs to
// strip 2, and its width is 4. At i = 8 the formula would give 16, the full spacing of the strips,
// which is where the solid block takes over.
constexpr i32 strip_width(u32 p, u32 i)
{
    // The widest case is strip 7 on an odd step, 2 * 7 + 1 = 15 pixels against a spacing of 16, so
    // neighbouring strips do not touch. Strip 0 has no width on even steps, yet its packet is
    // still built and linked.
    return static_cast<i32>(2 * i + (p & 1));
}

} // namespace

// The eight vertex halves of the quad at q: x0, y0, x1, y1, x2, y2, x3, y3.
#define PUT_QUAD(q, x0, y0, x1, y1, x2, y2, x3, y3)                                                                    \
    STORE16((q) + kPacketVertex + 0, c16(x0));                                                                         \
    STORE16((q) + kPacketVertex + 2, c16(y0));                                                                         \
    STORE16((q) + kPacketVertex + 4, c16(x1));                                                                         \
    STORE16((q) + kPacketVertex + 6, c16(y1));                                                                         \
    STORE16((q) + kPacketVertex + 8, c16(x2));                                                                         \
    STORE16((q) + kPacketVertex + 10, c16(y2));                                                                        \
    STORE16((q) + kPacketVertex + 12, c16(x3));                                                                        \
    STORE16((q) + kPacketVertex + 14, c16(y3));

// The packet at q linked after entry 9 of the frame being built (the frame's record read
// anew), coming back at ret.
#define LINK_PACKET(q, ret)                                                                                            \
    r[V0] = LOAD32(kFrameCurrent);                                                                                     \
    RUN(3);                                                                                                            \
    r[A0] = r[V0] + kEffectLinkEntry;                                                                                 \
    r[A1] = (q);                                                                                                       \
    CALL(kGpuLinkPacket, ret);

// The record's colour bytes into the packet at q.
#define COPY_COLOUR(q, record)                                                                                         \
    r[V0] = LOAD8U((record) + kEffectRed);                                                                             \
    STORE8((q) + kPacketColour + 0, r[V0]);                                                                            \
    r[V0] = LOAD8U((record) + kEffectGreen);                                                                           \
    STORE8((q) + kPacketColour + 1, r[V0]);                                                                            \
    r[V0] = LOAD8U((record) + kEffectBlue);                                                                            \
    STORE8((q) + kPacketColour + 2, r[V0]);

// ---- Quad builders ----

// effect_quarters_draw(a0 packets, a1 record): four quads tiling 320 x 256 in quarters, each
// built and linked at once (s0 the packets, s1 the record, s2 the quarter, s3 its packet).
GAME_ROUTINE(kEffectQuartersDraw, 57, label(kQuartersLoop), kQuartersAfterHeader, kQuartersAfterLink,
             not_taken(kQuartersDone))
{
    // The RUN arguments plus one for each load and store add up to the distance in words between
    // the labels. Up to kQuartersLoop that is 1 + 5 + 3 = 9, the `4 * 9` in that label's address,
    // and the whole routine comes to the 57 in its heading. Keep these sums when a load, a store
    // or a RUN is moved.
    ROUTINE_BEGIN
        RUN(1);
        // The registers are saved from sp + 16 upwards because the MIPS calling convention leaves
        // the lowest 16 bytes of a frame to the routines called from here, as home for their four
        // argument registers.
        r[SP] -= 40;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 28, r[S3]);
        STORE32(r[SP] + 32, r[RA]);
        RUN(3);
        // The arguments move to saved registers before the first call: both calls in the loop load
        // a0 anew and the linking overwrites a1 as well, while the packet base and the record are
        // needed for all four quarters.
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = 0;
    LABEL(kQuartersLoop)
        RUN(6);
        // The packet address is worked out from the index on each pass, so s0 stays at the first
        // packet. For quarter 2 it is s0 + 48.
        r[S3] = r[S0] + kFlatQuadBytes * r[S2];
        r[A0] = r[S3];
        CALL(kGpuSetFlatQuad, kQuartersAfterHeader);
    RESUME(kQuartersAfterHeader)
        COPY_COLOUR(r[S3], r[S1])
        RUN(13);
        {
            // Bit 0 of the quarter selects the column and bit 1 the row. The row bit is worth 2
            // when set, hence the factor 64: quarter 1 starts at (160, 0), quarter 2 at (0, 128)
            // and quarter 3 at (160, 128).
            const i32 x = 160 * static_cast<i32>(r[S2] & 1), y = 64 * static_cast<i32>(r[S2] & 2);
            // The vertex order is top-left, top-right, bottom-left, bottom-right, and the pinwheel
            // stages rely on it when they move single corners by number. The lower quarters reach
            // row 256, 16 rows beyond the 240 visible ones, so the centre of the pattern lies at
            // (160, 128) and not at the middle of the screen.
            PUT_QUAD(r[S3], x, y, x + 160, y, x, y + 128, x + 160, y + 128)
        }
        // The quarter is linked before its caller has finished with it. That works for the
        // pinwheel because it later changes coordinates in place, from offset 8 of the packet on,
        // and leaves the packet's first word and its address alone.
        LINK_PACKET(r[S3], kQuartersAfterLink)
    RESUME(kQuartersAfterLink)
        RUN(4);
        // The index is held as a byte. The mask has no effect on the values 0 to 4 that occur
        // here, but it is part of what s2 holds at the test below.
        r[S2] = (r[S2] + 1) & 0xFF;
        GOTO_IF(r[S2] < 4, kQuartersLoop);
    NOT_TAKEN(kQuartersDone)
        r[RA] = LOAD32(r[SP] + 32);
        // The saved registers have to come back as they were: the pinwheel entry keeps the record
        // in s0 and the packets in s1 across this call and uses both straight afterwards to move
        // the corners.
        r[S3] = LOAD32(r[SP] + 28);
        r[S2] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 40;
        // No result is set up for the caller. The pinwheel entry loads v0 anew from the record's
        // counter after the return.
        RETURN();
    ROUTINE_END
}

// effect_quads_init(a0 packets, a1 record, a2 count): headers and colours of a2 quads, no
// coordinates, nothing linked (s0 the packet, s1 the record, s2 the count, s3 the index).
GAME_ROUTINE(kEffectQuadsInit, 36, label(kQuadsInitLoop), kQuadsInitAfterHeader, label(kQuadsInitDone))
{
    // This builder serves the cores that work out their own coordinates. It leaves the vertex
    // halves as the last use of this half left them, so a caller must write all eight halves of a
    // quad before linking it.
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 40;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 28, r[S3]);
        STORE32(r[SP] + 32, r[RA]);
        RUN(6);
        // s0 doubles as the moving packet pointer, so the base address is lost during the loop.
        // Callers still find it in their own s0, because the epilogue restores that register.
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = r[A2];
        r[S3] = 0;
        // The loop tests its condition at the bottom, so a count of 0 must be caught here; without
        // this branch one packet would be written for an empty request. The callers in this code
        // pass 4, 9, 16, 18 and 19.
        GOTO_IF(r[S2] == 0, kQuadsInitDone);
    LABEL(kQuadsInitLoop)
        RUN(2);
        r[A0] = r[S0];
        // The header call is made for each packet on each frame, so nothing in a packet's header
        // or colour depends on what another effect left in the same memory. The colour is copied
        // after the call returns.
        CALL(kGpuSetFlatQuad, kQuadsInitAfterHeader);
    RESUME(kQuadsInitAfterHeader)
        COPY_COLOUR(r[S0], r[S1])
        RUN(9);
        r[S3] += 1;
        r[S0] += kFlatQuadBytes;
        // Both sides are unsigned. With a count of 4 the body runs for indices 0 to 3 and s0 ends
        // 96 bytes past the first packet.
        GOTO_IF(r[S3] < r[S2], kQuadsInitLoop);
    LABEL(kQuadsInitDone)
        r[RA] = LOAD32(r[SP] + 32);
        r[S3] = LOAD32(r[SP] + 28);
        r[S2] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 40;
        RETURN();
    ROUTINE_END
}

// ---- Pinwheel ----
// The four quarters drawn whole, then (v0 the counter c, t0 = 4c, t1 = 5c, s1 the packets)
// the corners the stage moves. At c = 32 the first stage hands over to the second with the
// counter at 0; the second ends the transition.
#define PINWHEEL(entry, back, stage0, stage0_end, stage1, stage1_end, ret0, done, STAGE0, STAGE1)                      \
    GAME_ROUTINE(entry, 75, back, not_taken(stage0), not_taken(stage0_end), label(stage1),                             \
                 not_taken(stage1_end), label(ret0), label(done))                                                      \
    {                                                                                                                  \
        ROUTINE_BEGIN                                                                                                  \
            RUN(1);                                                                                                    \
            r[SP] -= 32;                                                                                               \
            STORE32(r[SP] + 16, r[S0]);                                                                                \
            STORE32(r[SP] + 20, r[S1]);                                                                                \
            STORE32(r[SP] + 24, r[RA]);                                                                                \
            RUN(1);                                                                                                    \
            r[S0] = r[A0];                                                                                             \
            r[V0] = LOAD8S(kFrameIndex);                                                                               \
            RUN(4);                                                                                                    \
            r[S1] = prim_half(r[V0]);                                                                                  \
            r[A0] = r[S1];                                                                                             \
            r[A1] = r[S0];                                                                                             \
            CALL(kEffectQuartersDraw, back);                                                                           \
        RESUME(back)                                                                                                   \
            r[V0] = LOAD16U(r[S0] + kEffectFrame);                                                                     \
            RUN(2);                                                                                                    \
            STORE16(r[S0] + kEffectFrame, r[V0] + 1);                                                                  \
            RUN(1);                                                                                                    \
            r[V0] = (r[V0] + 1) & 0xFFFF;                                                                              \
            r[V1] = LOAD8U(r[S0] + kEffectPhase);                                                                      \
            RUN(16);                                                                                                   \
            r[T0] = 4 * r[V0];                                                                                         \
            r[T1] = 5 * r[V0];                                                                                         \
            GOTO_IF(r[V1] != 0, stage1);                                                                               \
        NOT_TAKEN(stage0)                                                                                              \
            RUN(3);                                                                                                    \
            STAGE0()                                                                                                   \
            RUN(3);                                                                                                    \
            GOTO_IF(r[V0] != kPinwheelFrames, ret0);                                                                   \
        NOT_TAKEN(stage0_end)                                                                                          \
            RUN(1);                                                                                                    \
            STORE8(r[S0] + kEffectPhase, 1);                                                                           \
            STORE16(r[S0] + kEffectFrame, 0);                                                                          \
            RUN(2);                                                                                                    \
            GOTO(ret0);                                                                                                \
        LABEL(stage1)                                                                                                  \
            RUN(5);                                                                                                    \
            STAGE1()                                                                                                   \
            RUN(3);                                                                                                    \
            GOTO_IF(r[V0] != kPinwheelFrames, ret0);                                                                   \
        NOT_TAKEN(stage1_end)                                                                                          \
            RUN(2);                                                                                                    \
            r[V0] = 1;                                                                                                 \
            GOTO(done);                                                                                                \
        LABEL(ret0)                                                                                                    \
            RUN(1);                                                                                                    \
            r[V0] = 0;                                                                                                 \
        LABEL(done)                                                                                                    \
            r[RA] = LOAD32(r[SP] + 24);                                                                                \
            r[S1] = LOAD32(r[SP] + 20);                                                                                \
            r[S0] = LOAD32(r[SP] + 16);                                                                                \
            RUN(2);                                                                                                    \
            r[SP] += 32;                                                                                               \
            RETURN();                                                                                                  \
        ROUTINE_END                                                                                                    \
    }

// A vertex half of quad q: the x or y of vertex v.
#define QX(q, v) (r[S1] + kFlatQuadBytes * (q) + kPacketVertex + 4 * (v))
// The extra 2 selects the y half of the vertex pair. Both macros count from s1, the first of the
// four packets, so QY(2, 0) is s1 + 48 + 8 + 0 + 2.
#define QY(q, v) (r[S1] + kFlatQuadBytes * (q) + kPacketVertex + 4 * (v) + 2)
// Rows moved so far, 4 a frame. The counter is advanced before it is used, so a stage runs from 4
// on its first frame to 4 * 32 = 128, the full height of a quarter, on its last.
#define A_ static_cast<i32>(r[T0])
// Columns moved so far, 5 a frame, reaching 5 * 32 = 160, the full width of a quarter, on the same
// frame as the rows reach 128. Changing kPinwheelFrames means changing both factors.
#define B_ static_cast<i32>(r[T1])

// pinwheel_open: a corner of each quarter cut off until the quarters are halves, then the
// halves shrunk to lines.
#define PINWHEEL_OPEN_0()                                                                                              \
    STORE16(QX(0, 1), c16(160 - B_));                                                                                  \
    STORE16(QY(1, 3), c16(128 - A_));                                                                                  \
    STORE16(QY(2, 0), c16(128 + A_));                                                                                  \
    STORE16(QX(3, 2), c16(160 + B_));
// Two corners of each quad are put on the same point, which leaves a triangle. With A = 64 and B =
// 80, halfway through, quarter 0 is (0, 64), (0, 128), (160, 128) and quarter 1 is (160, 0), (240,
// 0), (160, 128). At A = 128 and B = 160 each triangle has collapsed to a line. The corners have
// to be set in full here because effect_quarters_draw has just rewritten the whole quarters; with
// A = B = 0 the shapes equal those on the last frame of the first stage.
#define PINWHEEL_OPEN_1()                                                                                              \
    STORE16(QY(0, 0), c16(A_));                                                                                        \
    STORE16(QX(0, 1), 0);                                                                                              \
    STORE16(QY(0, 1), c16(A_));                                                                                        \
    STORE16(QX(1, 1), c16(320 - B_));                                                                                  \
    STORE16(QX(1, 3), c16(320 - B_));                                                                                  \
    STORE16(QY(1, 3), 0);                                                                                              \
    STORE16(QX(2, 0), c16(B_));                                                                                        \
    STORE16(QY(2, 0), 256);                                                                                            \
    STORE16(QX(2, 2), c16(B_));                                                                                        \
    STORE16(QX(3, 2), 320);                                                                                            \
    STORE16(QY(3, 2), c16(256 - A_));                                                                                  \
    STORE16(QY(3, 3), c16(256 - A_));
// Both pinwheels run 32 calls with phase 0 and 32 with phase 1, so 64 in all, starting from a
// record with phase and counter at 0. The 32nd call still draws the first stage in full, then sets
// phase 1 and counter 0 and returns 0; the 64th returns 1. The phase stays 1 at the end, so the
// record must be cleared before the same transition can run again.
PINWHEEL(kPinwheelOpen, 0x80109EF8, 0x80109F50, 0x80109F78, 0x80109F8C, 0x80109FDC, 0x80109FE4, 0x80109FE8,
         PINWHEEL_OPEN_0, PINWHEEL_OPEN_1)

// pinwheel_close: a triangle grown in each quarter to half of it, then the halves grown back
// into whole quarters.
#define PINWHEEL_CLOSE_0()                                                                                             \
    STORE16(QX(0, 0), c16(160 - B_));                                                                                  \
    STORE16(QX(0, 2), c16(160 - B_));                                                                                  \
    STORE16(QY(0, 2), 0);                                                                                              \
    STORE16(QX(1, 0), 320);                                                                                            \
    STORE16(QY(1, 0), c16(128 - A_));                                                                                  \
    STORE16(QY(1, 1), c16(128 - A_));                                                                                  \
    STORE16(QY(2, 2), c16(128 + A_));                                                                                  \
    STORE16(QX(2, 3), 0);                                                                                              \
    STORE16(QY(2, 3), c16(128 + A_));                                                                                  \
    STORE16(QX(3, 1), c16(160 + B_));                                                                                  \
    STORE16(QY(3, 1), 256);                                                                                            \
    STORE16(QX(3, 3), c16(160 + B_));
#define PINWHEEL_CLOSE_1()                                                                                             \
    STORE16(QY(0, 2), c16(A_));                                                                                        \
    STORE16(QX(1, 0), c16(320 - B_));                                                                                  \
    STORE16(QX(2, 3), c16(B_));                                                                                        \
    STORE16(QY(3, 1), c16(256 - A_));
PINWHEEL(kPinwheelClose, 0x8010A024, 0x8010A07C, 0x8010A0C4, 0x8010A0D8, 0x8010A108, 0x8010A110, 0x8010A114,
         PINWHEEL_CLOSE_0, PINWHEEL_CLOSE_1)

#undef QX
#undef QY
#undef A_
#undef B_

// ---- Shutter ----

// shutter_bands_build(a0 packets, a1 step): the top and bottom bands of step n = a1 & 0xFF
// (N = 32n), slanted 16 rows, linked in that order; v0 the address after them. The bands get
// no colour: they keep the bytes their packets already hold.
GAME_ROUTINE(kShutterBandsBuild, 53, kShutterBandsAfterTopHeader, kShutterBandsAfterTop, kShutterBandsAfterBottomHeader,
             kShutterBandsAfterBottom)
{
    // The two bands lie back to back at a0, top first, so the caller must leave 48 bytes there
    // before its own packets. The caller passes the step already reduced to a byte.
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[RA]);
        RUN(4);
        // a0 is left untouched on the way to the first call, which therefore gets the top packet
        // directly. s0 keeps it for the vertices, the linking and the second packet.
        r[S0] = r[A0];
        // The step is cut to a byte again, so n below stays between 0 and 32 * 255. The shutter
        // itself gets no further than step 5.
        r[S1] = r[A1] & 0xFF;
        CALL(kGpuSetFlatQuad, kShutterBandsAfterTopHeader);
    RESUME(kShutterBandsAfterTopHeader)
        RUN(7);
        {
            // n is worked out separately for each band from s1, since only the registers carry
            // values across the calls between them.
            const i32 n = 32 * static_cast<i32>(r[S1]);
            // The lower edge falls 16 rows from left to right. At step 3, n is 96 and the edge
            // runs from (0, 80) to (320, 96); at step 0 it runs from (0, -16) to (320, 0), so
            // nothing of the band is on the screen.
            PUT_QUAD(r[S0], 0, 0, 320, 0, 0, n - 16, 320, n)
        }
        LINK_PACKET(r[S0], kShutterBandsAfterTop)
    RESUME(kShutterBandsAfterTop)
        RUN(2);
        r[A0] = r[S0] + kFlatQuadBytes;
        CALL(kGpuSetFlatQuad, kShutterBandsAfterBottomHeader);
    RESUME(kShutterBandsAfterBottomHeader)
        RUN(6);
        {
            const i32 n = 32 * static_cast<i32>(r[S1]);
            // The upper edge has the same slant as the lower edge of the top band. At step 3 it
            // runs from (0, 144) to (320, 160). At step 4, n is 128 and both edges run from (0,
            // 112) to (320, 128), so the bands meet exactly; at step 5 they overlap. At step 0 the
            // edge starts at row 240, just below the screen.
            PUT_QUAD(r[S0] + kFlatQuadBytes, 0, 240 - n, 320, 256 - n, 0, 256, 320, 256)
        }
        LINK_PACKET(r[S0] + kFlatQuadBytes, kShutterBandsAfterBottom)
    RESUME(kShutterBandsAfterBottom)
        RUN(1);
        // The address 48 bytes on is the first free packet. shutter_close uses it as the base of
        // its wedges, so it must change if a band is added.
        r[V0] = r[S0] + 2 * kFlatQuadBytes;
        r[RA] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// The empty routine between the band builder and the shutter.
GAME_ROUTINE(kShutterIdle, 2)
{
    // The two words of its length hold the return alone; registers and memory stay as they are.
    ROUTINE_BEGIN
        RUN(2);
        RETURN();
    ROUTINE_END
}

// One black wedge w (0-3) at s0 + 20w, its first block opened by OPEN: its header, its colour,
// its vertices from the second counter k (step N = 32 (k >> 4), tip s = 40 (k & 7)), linked.
#define SHUTTER_WEDGE(OPEN, w, start, after_header, next)                                                              \
    OPEN(start)                                                                                                        \
        RUN(2);                                                                                                        \
        r[A0] = r[S0] + kFlatTriangleBytes * (w);                                                                      \
        CALL(kGpuSetFlatTriangle, after_header);                                                                          \
    RESUME(after_header)                                                                                               \
        STORE8(r[S0] + kFlatTriangleBytes * (w) + kPacketColour + 0, 0);                                               \
        STORE8(r[S0] + kFlatTriangleBytes * (w) + kPacketColour + 1, 0);                                               \
        STORE8(r[S0] + kFlatTriangleBytes * (w) + kPacketColour + 2, 0);                                               \
        r[V0] = LOAD16U(r[S1] + kEffectWorkA);                                                                         \
        RUN(8);                                                                                                        \
        {                                                                                                              \
            const i32 n = 32 * static_cast<i32>((r[V0] >> 4) & 0xFF), s = 40 * static_cast<i32>(r[V0] & 7);            \
            const i32 v[4][6] = {{s, n, s - 320, n - 16, s - 320, n + 16},                                             \
                                 {320 - s, n + 16, 640 - s, n, 640 - s, n + 32},                                       \
                                 {s, 224 - n, s - 320, 208 - n, s - 320, 240 - n},                                     \
                                 {320 - s, 240 - n, 640 - s, 224 - n, 640 - s, 256 - n}};                              \
            const u32 t = r[S0] + kFlatTriangleBytes * (w) + kPacketVertex;                                            \
            STORE16(t + 0, c16(v[w][0]));                                                                              \
            STORE16(t + 2, c16(v[w][1]));                                                                              \
            STORE16(t + 4, c16(v[w][2]));                                                                              \
            STORE16(t + 6, c16(v[w][3]));                                                                              \
            STORE16(t + 8, c16(v[w][4]));                                                                              \
            STORE16(t + 10, c16(v[w][5]));                                                                             \
        }                                                                                                              \
        LINK_PACKET(r[S0] + kFlatTriangleBytes * (w), next)

// shutter_close: the bands of step k >> 4 every frame, and on frames with k & 8 the four
// wedges after them (s0 the first free packet, s1 the record); 91 frames on the second
// counter k.
GAME_ROUTINE(kShutterClose, 140, kShutterAfterBands, not_taken(kShutterWedges), 0x8010A270, 0x8010A2C8, 0x8010A2D0,
             0x8010A328, 0x8010A330, 0x8010A388, 0x8010A390, kShutterCount)
{
    // The transition counts in the record's second counter, not in the frame counter the other
    // effects use. Each value of the step lasts 16 frames: for the first 8 the bands stand alone,
    // for the other 8 the wedges sweep across ahead of the next step.
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[RA]);
        RUN(4);
        // The record moves to s1 because a0 is about to carry the packet address to the band
        // builder.
        r[S1] = r[A0];
        r[V1] = LOAD16U(r[S1] + kEffectWorkA);
        RUN(6);
        // Sixteen frames make one step: k = 40 gives step 2. Over the 91 frames k runs from 0 to
        // 90, so the step goes from 0 to 5, and from k = 64 on the bands already cover the screen
        // between them.
        r[A1] = (r[V1] >> 4) & 0xFF;
        r[V0] = LOAD8S(kFrameIndex);
        RUN(4);
        // The bands come first in the half, the four wedges follow: 2 * 24 + 4 * 20 = 128 bytes at
        // most.
        r[A0] = prim_half(r[V0]);
        CALL(kShutterBandsBuild, kShutterAfterBands);
    RESUME(kShutterAfterBands)
        RUN(1);
        // The result has to be taken over at once, since v0 is overwritten by the next counter
        // load and by each linking.
        r[S0] = r[V0];
        // The counter is read again because the copy loaded before the call sits in v1, a register
        // that a called routine may overwrite. It has not been advanced yet, so the wedges see the
        // same k as the bands.
        r[V1] = LOAD16U(r[S1] + kEffectWorkA);
        RUN(3);
        // Bit 3 splits each step of 16 frames in two. When it is clear the branch goes straight to
        // the count; the wedge packets are then neither built nor linked, so stale ones in this
        // half do no harm.
        GOTO_IF((r[V1] & 8) == 0, kShutterCount);
    // For k = 27 the step is 1, n = 32 and s = 40 * 3 = 120. Wedge 0 has its tip at (120, 32) and
    // its back at (-200, 16) and (-200, 48), so it moves in from the left; wedge 1 has its tip at
    // (200, 48) and its back at x = 520, so it comes from the right. Wedges 2 and 3 do the same
    // along the bottom band's edge. Each needs the return address of the one before as its start,
    // so the four lines must stay in this order with their addresses chained.
    SHUTTER_WEDGE(NOT_TAKEN, 0, kShutterWedges, 0x8010A270, 0x8010A2C8)
    SHUTTER_WEDGE(RESUME, 1, 0x8010A2C8, 0x8010A2D0, 0x8010A328)
    SHUTTER_WEDGE(RESUME, 2, 0x8010A328, 0x8010A330, 0x8010A388)
    SHUTTER_WEDGE(RESUME, 3, 0x8010A388, 0x8010A390, kShutterCount)
    RESUME(kShutterCount)
        r[V0] = LOAD16U(r[S1] + kEffectWorkA);
        RUN(1);
        // The counter is advanced after the drawing, so the first call draws k = 0. The store
        // keeps the low 16 bits.
        STORE16(r[S1] + kEffectWorkA, r[V0] + 1);
        RUN(8);
        // The comparison uses the advanced counter: the call that drew k = 90 stores 91 and
        // returns 1, which makes 91 calls when the counter starts at 0. Further calls would go on
        // returning 1 until the counter wraps.
        r[V0] = ((r[V0] + 1) & 0xFFFF) >= kShutterFrames ? 1 : 0;
        r[RA] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(5);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// ---- Entries around a core ----
// t, the frame counter, in v0; the core called with the record and a1 = PROGRESS; then the
// counter, read again, advanced, and v0 = DONE of the new counter (in v0, 16 bits). PRE reads
// what DONE needs besides it (the tail's `run` instructions make up the rest of the span).
#define ENTRY_AROUND_CORE(entry, length, back, run, core, PROGRESS, STEP, PRE, DONE)                                   \
    GAME_ROUTINE(entry, length, back)                                                                                  \
    {                                                                                                                  \
        ROUTINE_BEGIN                                                                                                  \
            RUN(1);                                                                                                    \
            r[SP] -= 24;                                                                                               \
            STORE32(r[SP] + 16, r[S0]);                                                                                \
            STORE32(r[SP] + 20, r[RA]);                                                                                \
            RUN(1);                                                                                                    \
            r[S0] = r[A0];                                                                                             \
            r[V0] = LOAD16U(r[A0] + kEffectFrame);                                                                     \
            RUN(3);                                                                                                    \
            r[A1] = (PROGRESS);                                                                                        \
            CALL(core, back);                                                                                          \
        RESUME(back)                                                                                                   \
            PRE()                                                                                                      \
            r[V0] = LOAD16U(r[S0] + kEffectFrame);                                                                     \
            RUN(2);                                                                                                    \
            STORE16(r[S0] + kEffectFrame, r[V0] + (STEP));                                                             \
            RUN(run);                                                                                                  \
            r[V0] = (r[V0] + (STEP)) & 0xFFFF;                                                                         \
            r[V0] = (DONE) ? 1 : 0;                                                                                    \
            r[RA] = LOAD32(r[SP] + 20);                                                                                \
            r[S0] = LOAD32(r[SP] + 16);                                                                                \
            RUN(2);                                                                                                    \
            r[SP] += 24;                                                                                               \
            RETURN();                                                                                                  \
        ROUTINE_END                                                                                                    \
    }

// The same name stands for two values in one ENTRY_AROUND_CORE line. In PROGRESS it is the counter
// before this frame's step, in DONE it is the counter after it. So `48 - T_` with `T_ == 48` draws
// 48, 47 and so on down to 1, and the call that drew 1 returns 1.
#define T_ r[V0]
// The filler for entries whose end test needs the counter alone. It has to take an empty argument
// list, because ENTRY_AROUND_CORE expands PRE with parentheses.
#define NOTHING_MORE()
// This load stands after the core's return, so it sees a phase that the core raised in the same
// frame. spiral_close depends on that to end on the very frame in which spiral_draw counts the
// phase up. It goes to v1 because v0 is needed for the counter.
#define READ_PHASE() r[V1] = LOAD8U(r[S0] + kEffectPhase);

// ---- Box ----

ENTRY_AROUND_CORE(kBoxOpen, 22, 0x8010A454, 6, kBoxDraw, 39 - T_, 1, NOTHING_MORE, static_cast<i32>(T_ - 1) > 40)
ENTRY_AROUND_CORE(kBoxClose, 21, 0x8010A4AC, 5, kBoxDraw, T_, 1, NOTHING_MORE, static_cast<i32>(T_ - 1) > 40)

// One band of the box: its quad (top-left, top-right, bottom-left, bottom-right) from H = 3p and
// W = 4p (s1 the progress), linked, back at the next band.
#define BOX_BAND(b, ret, x0, y0, x1, y1, x2, y2, x3, y3)                                                               \
        RUN(8);                                                                                                        \
        {                                                                                                              \
            const i32 h = 3 * static_cast<i32>(r[S1]), w = 4 * static_cast<i32>(r[S1]);                                \
            (void)h;                                                                                                   \
            (void)w;                                                                                                   \
            PUT_QUAD(r[S0] + kFlatQuadBytes * (b), x0, y0, x1, y1, x2, y2, x3, y3)                                     \
        }                                                                                                              \
        LINK_PACKET(r[S0] + kFlatQuadBytes * (b), ret)

// box_draw(a0 record, a1 progress p, signed): four bands closing in from the edges, 3 rows and
// 4 columns a step (s0 the packets, s1 p).
GAME_ROUTINE(kBoxDraw, 101, kBoxDrawAfterInit, 0x8010A56C, 0x8010A5BC, 0x8010A60C, 0x8010A65C)
{
    // Both box entries test the counter minus 1, that is the value just drawn, against 40, so each
    // runs 42 calls. Closing takes p from 0 to 41, opening from 39 down to -2. With p = -2 the
    // bands lie just outside the screen: h = -6 puts the top one above row 0, and w = -8 puts the
    // left one at negative columns.
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 28, r[RA]);
        RUN(2);
        // p stays in s1 across five calls, and each band derives h and w from it anew. It is read
        // as a signed value there, which the opening entry needs for its last two frames.
        r[S1] = r[A1];
        r[S2] = r[A0];
        r[V0] = LOAD8S(kFrameIndex);
        RUN(7);
        // The four packets are coloured once by the common builder; after that each band writes
        // its corners and is linked before the next is started.
        r[S0] = prim_half(r[V0]);
        r[A0] = r[S0];
        r[A1] = r[S2];
        // The count must match the bands that follow. At p = 10, with h = 30 and w = 40, band 0
        // covers rows 0 to 30, band 1 rows 210 to 240, and bands 2 and 3 fill columns 0 to 40 and
        // 280 to 320 between rows 30 and 210. At p = 40 the top and bottom bands meet at row 120
        // and the side bands have no height left.
        r[A2] = 4;
        CALL(kEffectQuadsInit, kBoxDrawAfterInit);
    RESUME(kBoxDrawAfterInit)
        BOX_BAND(0, 0x8010A56C, 0, 0, 320, 0, 0, h, 320, h)
    RESUME(0x8010A56C)
        BOX_BAND(1, 0x8010A5BC, 0, 240 - h, 320, 240 - h, 0, 240, 320, 240)
    RESUME(0x8010A5BC)
        BOX_BAND(2, 0x8010A60C, 0, h, w, h, 0, 240 - h, w, 240 - h)
    RESUME(0x8010A60C)
        BOX_BAND(3, 0x8010A65C, 320 - w, h, 320, h, 320 - w, 240 - h, 320, 240 - h)
    RESUME(0x8010A65C)
        r[RA] = LOAD32(r[SP] + 28);
        // s2 held the record for the builder call and is not used by the bands, but it still
        // belongs to the caller and has to be restored.
        r[S2] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// ---- Strip wipes ----

ENTRY_AROUND_CORE(kWipeBottomOpen, 21, 0x8010A694, 5, kWipeBottomDraw, 48 - T_, 1, NOTHING_MORE, T_ == 48)
ENTRY_AROUND_CORE(kWipeBottomClose, 20, 0x8010A6E8, 4, kWipeBottomDraw, T_, 1, NOTHING_MORE, T_ == 48)
ENTRY_AROUND_CORE(kWipeLeftOpen, 21, 0x8010A844, 5, kWipeLeftDraw, 64 - T_, 1, NOTHING_MORE, T_ == 64)
ENTRY_AROUND_CORE(kWipeLeftClose, 19, 0x8010A898, 3, kWipeLeftDraw, T_, 1, NOTHING_MORE, T_ == 64)
ENTRY_AROUND_CORE(kWipeRightOpen, 21, 0x8010A9E8, 5, kWipeRightDraw, 64 - T_, 1, NOTHING_MORE, T_ == 64)
ENTRY_AROUND_CORE(kWipeRightClose, 20, 0x8010AA3C, 4, kWipeRightDraw, T_, 1, NOTHING_MORE, T_ == 64)
ENTRY_AROUND_CORE(kSplitColsOpen, 23, 0x8010ABB0, 7, kSplitColsDraw, static_cast<u32>(static_cast<i32>(72 - T_) >> 1),
                  1, NOTHING_MORE, T_ == 72)
ENTRY_AROUND_CORE(kSplitColsClose, 20, 0x8010AC0C, 4, kSplitColsDraw, T_ >> 1, 1, NOTHING_MORE, T_ == 72)
ENTRY_AROUND_CORE(kSplitRowsOpen, 23, 0x8010ADF8, 7, kSplitRowsDraw, static_cast<u32>(static_cast<i32>(60 - T_) >> 1),
                  1, NOTHING_MORE, T_ == 60)
ENTRY_AROUND_CORE(kSplitRowsClose, 20, 0x8010AE54, 4, kSplitRowsDraw, T_ >> 1, 1, NOTHING_MORE, T_ == 60)

// The strip cores' loop: quad i (s3) at s0, from s1 the record and s2 the progress; the body
// writes and links it and comes back at `after`, which moves on while i < `count`.
#define STRIP_LOOP(loop, body_run, after, done, count, VERTICES)                                                       \
    LABEL(loop)                                                                                                        \
        RUN(body_run);                                                                                                 \
        {                                                                                                              \
            const u32 i = r[S3];                                                                                       \
            const i32 front = strip_front(r[S2]);                                                                      \
            VERTICES()                                                                                                 \
        }                                                                                                              \
        LINK_PACKET(r[S0], after)                                                                                      \
    RESUME(after)                                                                                                      \
        RUN(5);                                                                                                        \
        r[S3] += 1;                                                                                                    \
        r[S0] += kFlatQuadBytes;                                                                                       \
        GOTO_IF(r[S3] < (count), loop);                                                                                \
    NOT_TAKEN(done)                                                                                                    \
        r[RA] = LOAD32(r[SP] + 32);                                                                                    \
        r[S3] = LOAD32(r[SP] + 28);                                                                                    \
        r[S2] = LOAD32(r[SP] + 24);                                                                                    \
        r[S1] = LOAD32(r[SP] + 20);                                                                                    \
        r[S0] = LOAD32(r[SP] + 16);                                                                                    \
        RUN(2);                                                                                                        \
        r[SP] += 40;                                                                                                   \
        RETURN();

#define SAVE_STRIP_FRAME                                                                                               \
    STORE32(r[SP] + 16, r[S0]);                                                                                        \
    STORE32(r[SP] + 20, r[S1]);                                                                                        \
    STORE32(r[SP] + 24, r[S2]);                                                                                        \
    STORE32(r[SP] + 28, r[S3]);                                                                                        \
    STORE32(r[SP] + 32, r[RA]);

// The quads of the current half built with the record's colour (s0 the first), then i = 0.
#define STRIP_START(quads, after_init, start_run)                                                                      \
        r[V0] = LOAD8S(kFrameIndex);                                                                                   \
        RUN(4);                                                                                                        \
        r[S0] = prim_half(r[V0]);                                                                                      \
        r[A0] = r[S0];                                                                                                 \
        r[A1] = r[S1];                                                                                                 \
        r[A2] = (quads);                                                                                               \
        CALL(kEffectQuadsInit, after_init);                                                                            \
    RESUME(after_init)                                                                                                 \
        RUN(start_run);                                                                                                \
        r[S3] = 0;

// wipe_bottom_draw: its frame (s0-s3, ra), then on into the body.
GAME_ROUTINE(kWipeBottomDraw, 7)
{
    // This part and the body share one frame: the 40 bytes and the five registers are set up here
    // and released at the end of the strip loop in the body. Neither half can be used without the
    // other.
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 40;
        SAVE_STRIP_FRAME
        RUN(1);
        // The record goes to s1 before the body starts, because the body loads a0 with the packet
        // address. a1, the progress, is left in place for the body to pick up.
        r[S1] = r[A0];
        FALL_THROUGH(kWipeBottomBody);
    ROUTINE_END
}

// Quad i: strip i (top T = 240 + 16i - S, 2i + e rows high) or the solid block 8 from T down to 240.
#define WIPE_BOTTOM_QUAD()                                                                                             \
    {                                                                                                                  \
        const i32 top = 240 + 16 * static_cast<i32>(i) - front;                                                        \
        const i32 bottom = i < 8 ? top + strip_width(r[S2], i) : 240;                                                  \
        PUT_QUAD(r[S0], 0, top, 320, top, 0, bottom, 320, bottom)                                                      \
    }

// The body: the nine quads rising from the bottom edge.
GAME_ROUTINE(kWipeBottomBody, 60, 0x8010A74C, label(0x8010A754), 0x8010A7F4, not_taken(0x8010A808))
{
    // On entry sp must already be 40 lower with s0 to s3 and ra saved, s1 must hold the record and
    // a1 the progress. Closing runs p from 0 to 47 and opening from 48 down to 1, 48 calls each.
    ROUTINE_BEGIN
        RUN(1);
        // This must come before STRIP_START, which loads a1 with the record for the builder.
        r[S2] = r[A1];
        // Nine quads are the eight strips and the solid block. At p = 21 the front is 160: strip 0
        // is row 80 alone, strip 7 covers rows 192 to 207, and the block runs from 208 to 240. At
        // p = 46 the block's top reaches row 0, so the screen is covered. While p is small the
        // block's top lies below row 240 and the quad is turned over beyond the visible rows, so
        // it needs no special case.
        STRIP_START(kStripQuads, 0x8010A74C, 2)
    STRIP_LOOP(0x8010A754, 28, 0x8010A7F4, 0x8010A808, kStripQuads, WIPE_BOTTOM_QUAD)
    ROUTINE_END
}

// The word in front of wipe_left_draw: nothing, on into it.
GAME_ROUTINE(kWipeLeftLead, 1)
{
    // The routine does its one word and runs into wipe_left_draw with the registers as they came.
    ROUTINE_BEGIN
        RUN(1);
        FALL_THROUGH(kWipeLeftDraw);
    ROUTINE_END
}

// wipe_left_draw: the frame reserved, then on into the body.
GAME_ROUTINE(kWipeLeftDraw, 1)
{
    // Only the stack space is taken here; the registers are saved by the body. The split between
    // the two differs from the bottom wipe, whose first part does both.
    ROUTINE_BEGIN
        RUN(1);
        // These 40 bytes are given back by the strip loop's epilogue in the body, so entering the
        // body without this step would leave sp 40 too high on return.
        r[SP] -= 40;
        FALL_THROUGH(kWipeLeftBody);
    ROUTINE_END
}

// The strips of the left and right wipes: right edge R = S - 16i, left edge L = R - (2i + e),
// the solid strip 8 from 0; the right wipe mirrors every x.
#define STRIP_QUAD(X)                                                                                                  \
    {                                                                                                                  \
        const i32 right = front - 16 * static_cast<i32>(i);                                                            \
        const i32 left = i < 8 ? right - strip_width(r[S2], i) : 0;                                                    \
        PUT_QUAD(r[S0], X(right), 0, X(right), 240, X(left), 0, X(left), 240)                                          \
    }
// The left wipe's map: the strips are laid out from the left edge as STRIP_QUAD computes them. At
// p = 21 strip 0 covers column 159 to 160, strip 7 columns 33 to 48, and the solid block 0 to 32.
#define SAME_X(x) (x)
// Reflection about the middle of the screen: column 32 becomes 288, so the same block covers 288
// to 320. The argument is evaluated once and put in brackets, which keeps expressions such as
// `right` or a sum intact.
#define MIRRORED_X(x) (320 - (x))
// The loop macro calls VERTICES with no arguments, so the choice of map has to be bound here in a
// macro of its own.
#define WIPE_LEFT_QUAD() STRIP_QUAD(SAME_X)
// The right wipe shares the left wipe's arithmetic; any change to STRIP_QUAD moves both. Mirroring
// also swaps which side of the quad its first two vertices lie on.
#define WIPE_RIGHT_QUAD() STRIP_QUAD(MIRRORED_X)

// The body of wipe_left_draw (the frame already reserved), and wipe_right_draw whole.
GAME_ROUTINE(kWipeLeftBody, 63, 0x8010A8FC, label(0x8010A904), 0x8010A998, not_taken(0x8010A9AC))
{
    // The saves come first here, into the frame that wipe_left_draw has just reserved. On entry a0
    // is the record and a1 the progress.
    ROUTINE_BEGIN
        SAVE_STRIP_FRAME
        RUN(2);
        // Both arguments are taken over before STRIP_START overwrites a0, a1 and a2.
        r[S1] = r[A0];
        // Closing passes 0 to 63, opening 64 down to 1. The solid block's right edge is the front
        // minus 128, so it reaches column 320 at p = 56 and the last steps of a closing wipe leave
        // a covered screen. Below p = 16 that edge is at or left of column 0 and the block is out
        // of sight.
        r[S2] = r[A1];
        STRIP_START(kStripQuads, 0x8010A8FC, 2)
    STRIP_LOOP(0x8010A904, 25, 0x8010A998, 0x8010A9AC, kStripQuads, WIPE_LEFT_QUAD)
    ROUTINE_END
}

// Unlike the two wipes before it, this core is one routine: the frame, the saves and the loop are
// together. The progress runs over the same values as for the left wipe.
GAME_ROUTINE(kWipeRightDraw, 73, 0x8010AAA0, label(0x8010AAA8), 0x8010AB60, not_taken(0x8010AB74))
{
    ROUTINE_BEGIN
        RUN(1);
        // The frame has the same layout as in the other strip cores, which SAVE_STRIP_FRAME and
        // the epilogue inside STRIP_LOOP both assume.
        r[SP] -= 40;
        SAVE_STRIP_FRAME
        RUN(2);
        // s1 and s2 are the names STRIP_START and STRIP_LOOP expect for the record and the
        // progress, so these two copies must precede the macros.
        r[S1] = r[A0];
        r[S2] = r[A1];
        STRIP_START(kStripQuads, 0x8010AAA0, 2)
    STRIP_LOOP(0x8010AAA8, 34, 0x8010AB60, 0x8010AB74, kStripQuads, WIPE_RIGHT_QUAD)
    ROUTINE_END
}

// The centre splits: pairs of strips d = S - 16i from the centre line (the far one first),
// (p >> 1) + 1 pairs at most (s4), and once i reaches 8 the solid band between the inner
// edges of strips 7 (d = S - 112). s0 the pair's first quad, two quads a pair.
#define SPLIT_DRAW(entry, after_init, loop, pair, after_right, after_left, done, band, after_band, PAIR, BAND)         \
    GAME_ROUTINE(entry, 103, after_init, label(loop), not_taken(pair), after_right, after_left,                        \
                 label(done), label(band), after_band)                                                                 \
    {                                                                                                                  \
        ROUTINE_BEGIN                                                                                                  \
            RUN(1);                                                                                                    \
            r[SP] -= 40;                                                                                               \
            SAVE_STRIP_FRAME                                                                                           \
            STORE32(r[SP] + 36, r[S4]);                                                                                \
            RUN(2);                                                                                                    \
            r[S1] = r[A0];                                                                                             \
            r[S2] = r[A1];                                                                                             \
            STRIP_START(kSplitQuads, after_init, 3)                                                                    \
            r[S4] = (r[S2] >> 1) + 1;                                                                                  \
        LABEL(loop)                                                                                                    \
            RUN(2);                                                                                                    \
            GOTO_IF(r[S3] >= 8, band);                                                                                 \
        NOT_TAKEN(pair)                                                                                                \
            RUN(12);                                                                                                   \
            {                                                                                                          \
                const i32 d = strip_front(r[S2]) - 16 * static_cast<i32>(r[S3]);                                       \
                const i32 w = strip_width(r[S2], r[S3]);                                                               \
                PAIR(r[S0], 1)                                                                                         \
            }                                                                                                          \
            LINK_PACKET(r[S0], after_right)                                                                            \
        RESUME(after_right)                                                                                            \
            RUN(10);                                                                                                   \
            {                                                                                                          \
                const i32 d = strip_front(r[S2]) - 16 * static_cast<i32>(r[S3]);                                       \
                const i32 w = strip_width(r[S2], r[S3]);                                                               \
                PAIR(r[S0] + kFlatQuadBytes, -1)                                                                       \
            }                                                                                                          \
            LINK_PACKET(r[S0] + kFlatQuadBytes, after_left)                                                            \
        RESUME(after_left)                                                                                             \
            RUN(5);                                                                                                    \
            r[S3] += 1;                                                                                                \
            r[S0] += 2 * kFlatQuadBytes;                                                                               \
            GOTO_IF(r[S3] < r[S4], loop);                                                                              \
        LABEL(done)                                                                                                    \
            r[RA] = LOAD32(r[SP] + 32);                                                                                \
            r[S4] = LOAD32(r[SP] + 36);                                                                                \
            r[S3] = LOAD32(r[SP] + 28);                                                                                \
            r[S2] = LOAD32(r[SP] + 24);                                                                                \
            r[S1] = LOAD32(r[SP] + 20);                                                                                \
            r[S0] = LOAD32(r[SP] + 16);                                                                                \
            RUN(2);                                                                                                    \
            r[SP] += 40;                                                                                               \
            RETURN();                                                                                                  \
        LABEL(band)                                                                                                    \
            RUN(11);                                                                                                   \
            {                                                                                                          \
                const i32 d = strip_front(r[S2]) - 112;                                                                \
                BAND(r[S0])                                                                                            \
            }                                                                                                          \
            LINK_PACKET(r[S0], after_band)                                                                             \
        RESUME(after_band)                                                                                             \
            RUN(2);                                                                                                    \
            GOTO(done);                                                                                                \
        ROUTINE_END                                                                                                    \
    }

// side 1: the strip right of (below) the centre line, -1: its mirror.
#define COLS_PAIR(q, side)                                                                                             \
    PUT_QUAD(q, 160 + (side) * d, 0, 160 + (side) * d, 240, 160 + (side) * (d + w), 0, 160 + (side) * (d + w), 240)
// One quad covers both sides of the centre at once, from 160 + d to 160 - d. At p = 20 the front
// is 160 and d = 48, so it spans columns 112 to 208, and strip 7 starts at exactly 208 on the
// right and 112 on the left. It is drawn once i reaches 8, so d is at least 16 there.
#define COLS_BAND(q) PUT_QUAD(q, 160 + d, 0, 160 + d, 240, 160 - d, 0, 160 - d, 240)
#define ROWS_PAIR(q, side)                                                                                             \
    PUT_QUAD(q, 0, 120 + (side) * d, 320, 120 + (side) * d, 0, 120 + (side) * (d + w), 320, 120 + (side) * (d + w))
// The same band lying flat about row 120. On the last closing step p is 29, the front 224 and d =
// 112, giving rows 8 to 232; strip 7, 15 rows high, covers 232 to 247 and its mirror 8 to -7, so
// together they fill the 240 rows.
#define ROWS_BAND(q) PUT_QUAD(q, 0, 120 + d, 320, 120 + d, 0, 120 - d, 320, 120 - d)

// The progress is half the counter, so each step lasts two frames; closing takes p from 0 to 35
// for the columns and 0 to 29 for the rows. The limit of (p >> 1) + 1 pairs keeps d from going
// below 0: at p = 7 the front is 48 and the four pairs stand at 48, 32, 16 and 0 with widths 1, 3,
// 5 and 7. From p = 16 on a ninth pass happens and goes to the band, which takes the quad after
// the eight pairs and leaves the loop through the common exit.
SPLIT_DRAW(kSplitColsDraw, 0x8010AC74, 0x8010AC80, 0x8010AC88, 0x8010ACE8, 0x8010AD40, 0x8010AD54, 0x8010AD74,
           0x8010ADD0, COLS_PAIR, COLS_BAND)
SPLIT_DRAW(kSplitRowsDraw, 0x8010AEBC, 0x8010AEC8, 0x8010AED0, 0x8010AF30, 0x8010AF88, 0x8010AF9C, 0x8010AFBC,
           0x8010B018, ROWS_PAIR, ROWS_BAND)

// ---- Clock wipe ----

ENTRY_AROUND_CORE(kClockWipeOpen, 20, 0x8010B040, 4, kClockWipeDraw, T_, kClockStep, NOTHING_MORE, T_ > kClockTurn)
ENTRY_AROUND_CORE(kClockWipeClose, 21, 0x8010B090, 5, kClockWipeDraw, kClockTurn - T_, kClockStep, NOTHING_MORE,
                  T_ > kClockTurn)

// clock_wipe_draw(a0 record, a1 angle p): the 104-byte frame (s0 the triangles, s1 the record,
// s2 p, s3 the count, s4 the triangle), the five triangles' headers and colours, then on into
// the hand.
GAME_ROUTINE(kClockWipeDraw, 37, label(0x8010B100), 0x8010B108, not_taken(0x8010B154))
{
    // This routine only prepares the packets; the frame it opens is used by the hand, then
    // released by kClockWipeExit. Both entries step the counter by 64 and end when it passes 4096,
    // so the angle takes 65 values, 0 and 4096 included.
    ROUTINE_BEGIN
        RUN(1);
        // The frame carries more than saved registers: the hand keeps the angle triple at sp + 16,
        // the matrix at sp + 24, the vector to turn at sp + 48 and the result at sp + 56. The
        // saved registers therefore start at sp + 76.
        r[SP] -= 104;
        STORE32(r[SP] + 76, r[S0]);
        STORE32(r[SP] + 80, r[S1]);
        STORE32(r[SP] + 84, r[S2]);
        STORE32(r[SP] + 88, r[S3]);
        STORE32(r[SP] + 92, r[S4]);
        STORE32(r[SP] + 96, r[S5]);
        STORE32(r[SP] + 100, r[RA]);
        RUN(3);
        // The record is needed for the colours in this loop, while the angle in s2 is first used
        // after the fall-through.
        r[S1] = r[A0];
        r[S2] = r[A1];
        r[V0] = LOAD8S(kFrameIndex);
        RUN(3);
        // s0 stays at the first triangle for the hand, and s4 walks over the packets. The hand
        // later resets s4 to the second triangle.
        r[S0] = prim_half(r[V0]);
        r[S3] = 0;
        r[S4] = r[S0];
    LABEL(0x8010B100)
        RUN(2);
        r[A0] = r[S4];
        // The headers and colours of all five triangles are written on each frame, even though the
        // hand may link fewer of them. Those not linked are not drawn.
        CALL(kGpuSetFlatTriangle, 0x8010B108);
    RESUME(0x8010B108)
        COPY_COLOUR(r[S4], r[S1])
        RUN(13);
        r[S3] += 1;
        r[S4] += kFlatTriangleBytes;
        // Five is one corner triangle and the four entries of kClockFixed. A fifth fixed triangle
        // would need this bound and the tests on s3 in the hand changed as well.
        GOTO_IF(r[S3] < 5, 0x8010B100);
    NOT_TAKEN(0x8010B154)
        RUN(1);
        // The hand takes over s0, s1, s2 and the open frame; s3 and s4 are set anew there.
        FALL_THROUGH(kClockWipeHand);
    ROUTINE_END
}

namespace {

// The fixed triangles 1-4 of the clock wipe: the centre, then two screen corners or edge points.
constexpr i32 kClockFixed[4][6] = {{160, 120, 0, 240, 0, 0},
                                   {160, 120, 320, 240, 0, 240},
                                   {160, 120, 320, 0, 320, 240},
                                   {160, 120, 160, 0, 320, 0}};

// The corner C and the first fixed triangle n, by the hand's angle.
struct ClockSector {
    // The screen point that closes the corner triangle between the centre and the hand's end. For
    // angles from 3584 on it is the top middle, because no screen corner lies between the hand and
    // the end of the turn.
    i32 x, y;
    // Fixed triangles from this number up to 4 are drawn. The value 5 means none, and it must not
    // reach CLOCK_FIXED, which would index past the table.
    u32 first;
};
// The limits lie at odd multiples of 512, an eighth of a turn, so each middle sector is a quarter
// turn wide and centred on one side of the screen. As the angle grows, fewer fixed triangles
// remain: four below 512, none from 3584 on.
constexpr ClockSector clock_sector(u32 p)
{
    // An angle equal to a limit falls into the later sector: p = 512 gives corner (0, 240) and
    // first triangle 2. At that angle the hand's end is about 226 * 0.707 = 160 columns from the
    // centre, so it lies on the side edge of the screen and the corner triangle still reaches the
    // whole edge.
    return p < 512 ? ClockSector{0, 0, 1}
           : p < 1536 ? ClockSector{0, 240, 2}
           : p < 2560 ? ClockSector{320, 240, 3}
           : p < 3584 ? ClockSector{320, 0, 4}
                      : ClockSector{160, 0, 5};
}

} // namespace

// The fixed triangle s3 (1-4) written into the triangle at s4.
#define CLOCK_FIXED()                                                                                                  \
    {                                                                                                                  \
        const i32* v = kClockFixed[r[S3] - 1];                                                                         \
        STORE16(r[S4] + kPacketVertex + 0, c16(v[0]));                                                                 \
        STORE16(r[S4] + kPacketVertex + 2, c16(v[1]));                                                                 \
        STORE16(r[S4] + kPacketVertex + 4, c16(v[2]));                                                                 \
        STORE16(r[S4] + kPacketVertex + 6, c16(v[3]));                                                                 \
        STORE16(r[S4] + kPacketVertex + 8, c16(v[4]));                                                                 \
        STORE16(r[S4] + kPacketVertex + 10, c16(v[5]));                                                                \
    }

// The hand: M for the angles (0, 0, p) at sp+24, M times (0, 226, 0) at sp+56; the corner triangle
// (centre, C, the hand's end H), then the fixed triangles from n on up to 3 (s3 the number,
// s4 the next triangle); on to the last fixed triangle when n is at most 4, else to the exit.
GAME_ROUTINE(kClockWipeHand, 124, 0x8010B170, 0x8010B18C, 0x8010B2AC, label(0x8010B2B8), 0x8010B328, label(0x8010B338),
             not_taken(0x8010B344))
{
    // s0, s2 and the 104-byte frame come from clock_wipe_draw. The shapes are rebuilt from the
    // angle alone, so the hand has no state of its own between frames.
    ROUTINE_BEGIN
        RUN(1);
        // The three angles are 16-bit values side by side, and only the last is set, so the turn
        // is in the plane of the screen. 4096 is a full turn, so p = 1024 is a quarter.
        r[A0] = r[SP] + 16;
        STORE16(r[SP] + 16, 0);
        STORE16(r[SP] + 18, 0);
        STORE16(r[SP] + 20, r[S2]);
        RUN(2);
        r[A1] = r[SP] + 24;
        CALL(kGteRotationFromAngles, 0x8010B170);
    RESUME(0x8010B170)
        STORE16(r[SP] + 48, 0);
        // The vector points along y with the hand's length. 226 is just under 160 times the square
        // root of 2, which is what makes the end reach the side edges at an eighth of a turn.
        STORE16(r[SP] + 50, static_cast<u32>(kClockHandLength));
        STORE16(r[SP] + 52, 0);
        RUN(4);
        r[A0] = r[SP] + 24;
        r[A1] = r[SP] + 48;
        r[A2] = r[SP] + 56;
        // The matrix at sp + 24 must be complete before this call reads it, so the two calls
        // cannot change places.
        CALL(kGteRotateMac, 0x8010B18C);
    RESUME(0x8010B18C)
        r[T0] = LOAD32(r[SP] + 56);
        r[T1] = LOAD32(r[SP] + 60);
        // The count is the same whichever sector is chosen, so it covers all the branches of the
        // choice together and matches the distance to the next resume point: 2 + 60 + 6 + 4 = 72
        // words.
        RUN(60);
        {
            const ClockSector c = clock_sector(r[S2]);
            // Only the low half of each result word is used, with its sign: a word ending in
            // 0xFF60 gives -160.
            const i32 hx = static_cast<i16>(r[T0] & 0xFFFF), hy = static_cast<i16>(r[T1] & 0xFFFF);
            STORE16(r[S0] + kPacketVertex + 0, 160);
            STORE16(r[S0] + kPacketVertex + 2, 120);
            STORE16(r[S0] + kPacketVertex + 8, c16(160 + hx));
            // The y part is subtracted because screen rows count downwards. With p = 0 the vector
            // is not turned, so the hand's end is at (160, 120 - 226) = (160, -106), above the top
            // edge.
            STORE16(r[S0] + kPacketVertex + 10, c16(120 - hy));
            STORE16(r[S0] + kPacketVertex + 4, c16(c.x));
            STORE16(r[S0] + kPacketVertex + 6, c16(c.y));
            r[S3] = c.first;
            // The fixed triangles go into the packets in order of drawing, not by their number.
            // With a first triangle of 3, number 3 goes into the second packet and number 4 into
            // the third.
            r[S4] = r[S0] + kFlatTriangleBytes;
        }
        LINK_PACKET(r[S0], 0x8010B2AC)
    RESUME(0x8010B2AC)
        RUN(3);
        // Numbers 1 to 3 are drawn by the loop and number 4 by kClockWipeLast, so a first number
        // of 4 or 5 has to skip the loop, which tests only at its end.
        GOTO_IF(r[S3] >= 4, 0x8010B338);
    LABEL(0x8010B2B8)
        RUN(18);
        // s3 must lie between 1 and 4 here, since the table is indexed with s3 - 1.
        CLOCK_FIXED()
        LINK_PACKET(r[S4], 0x8010B328)
    RESUME(0x8010B328)
        RUN(4);
        r[S3] += 1;
        r[S4] += kFlatTriangleBytes;
        // At p = 1000 the first number is 2: the loop draws 2 and 3 and leaves with s3 = 4. At p =
        // 3000 it is 4 and the loop is skipped, so both arrive at the next test with the same
        // value.
        GOTO_IF(r[S3] < 4, 0x8010B2B8);
    LABEL(0x8010B338)
        RUN(3);
        // The loop cannot produce 5, so this is true just for angles of 3584 and more, where the
        // corner triangle alone is drawn. The target is a routine of its own, hence a jump and not
        // a branch to a label.
        JUMP_IF(r[S3] == 5, kClockWipeExit);
    NOT_TAKEN(0x8010B344)
        RUN(1);
        FALL_THROUGH(kClockWipeLast);
    ROUTINE_END
}

// The last fixed triangle (number 4, s3) at s4, linked with the exit as the return.
GAME_ROUTINE(kClockWipeLast, 10)
{
    // s3 is 4 on arrival, whichever way the hand came here, and s4 is the next free packet. The
    // linking call is given the exit as its return point, so this routine has no resume point and
    // no epilogue.
    ROUTINE_BEGIN
        CLOCK_FIXED()
        LINK_PACKET(r[S4], kClockWipeExit)
    ROUTINE_END
}

GAME_ROUTINE(kClockWipeExit, 10)
{
    // Reached in two ways: by the jump from the hand when no fixed triangle is left, and as the
    // return of the last linking call. Both arrive with sp at the frame clock_wipe_draw opened.
    ROUTINE_BEGIN
        r[RA] = LOAD32(r[SP] + 100);
        // The offsets mirror the stores at the start of clock_wipe_draw. Since the save and the
        // restore stand in different routines, a change to one must be made in the other.
        r[S5] = LOAD32(r[SP] + 96);
        r[S4] = LOAD32(r[SP] + 92);
        r[S3] = LOAD32(r[SP] + 88);
        r[S2] = LOAD32(r[SP] + 84);
        r[S1] = LOAD32(r[SP] + 80);
        r[S0] = LOAD32(r[SP] + 76);
        RUN(3);
        // This ends the frame for all three parts of the clock wipe, and ra is by now the one
        // saved on entry, so control goes back to the opening or closing entry.
        r[SP] += 104;
        RETURN();
    ROUTINE_END
}

// ---- Spinning tiles ----

ENTRY_AROUND_CORE(kTileSpinOpen, 23, 0x8010B3B8, 7, kTileSpinDraw, (kTileSpinFrames - T_) & 0xFFFF, 1, NOTHING_MORE,
                  T_ > kTileSpinFrames)
ENTRY_AROUND_CORE(kTileSpinClose, 20, 0x8010B414, 4, kTileSpinDraw, T_, 1, NOTHING_MORE, T_ > kTileSpinFrames)

// tile_spin_draw(a0 record, a1 size s): 16 quads; R for the angles (64s, 64s, 64s) at sp+24,
// scaled by 128s and loaded into the GTE; the four tile vertices turned into sp+64 + 12k (s3
// the vertex, then the quad); on into the placing loop. 192-byte frame, s0 the quads, s1 the
// record, s2 s.
GAME_ROUTINE(kTileSpinDraw, 49, 0x8010B47C, 0x8010B498, 0x8010B4B4, 0x8010B4BC, label(0x8010B4C4), 0x8010B4D4,
             not_taken(0x8010B4E8))
{
    // The two entries pass sizes 32 down to 0 and 0 up to 32, 33 calls each, as their test is for
    // a counter above 32. The frame opened here stays in use through the placing routines and is
    // released in kTileSpinFinish.
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 192;
        STORE32(r[SP] + 168, r[S0]);
        STORE32(r[SP] + 172, r[S1]);
        STORE32(r[SP] + 176, r[S2]);
        STORE32(r[SP] + 180, r[S3]);
        STORE32(r[SP] + 184, r[S4]);
        STORE32(r[SP] + 188, r[RA]);
        RUN(2);
        // s1 serves the builder alone, while s2 supplies both the angle and the scale.
        r[S1] = r[A0];
        r[S2] = r[A1];
        r[V0] = LOAD8S(kFrameIndex);
        RUN(4);
        r[S0] = prim_half(r[V0]);
        r[A0] = r[S0];
        r[A1] = r[S1];
        // One quad for each cell of the grid, 16 * 24 = 384 bytes of the half.
        r[A2] = kTiles;
        CALL(kEffectQuadsInit, 0x8010B47C);
    RESUME(0x8010B47C)
        RUN(2);
        r[A0] = r[SP] + 16;
        // At size 32 the angle is 2048, half a turn, about all three axes. Three half turns about
        // the three axes cancel each other, so the tiles stand upright when they are at full size;
        // in between they tumble.
        r[V0] = 64 * r[S2];
        STORE16(r[SP] + 16, r[V0]);
        STORE16(r[SP] + 18, r[V0]);
        STORE16(r[SP] + 20, r[V0]);
        RUN(2);
        r[A1] = r[SP] + 24;
        CALL(kGteRotationFromAngles, 0x8010B498);
    RESUME(0x8010B498)
        RUN(1);
        // The GTE's matrices take 4096 as 1.0, so size 32 gives 128 * 32 = 4096, the tile at its
        // own size, size 16 gives half of it, and size 0 shrinks the tile to a point. The mask
        // keeps to the 16 bits of the size.
        r[V0] = 128 * (r[S2] & 0xFFFF);
        STORE32(r[SP] + 48, r[V0]);
        STORE32(r[SP] + 52, r[V0]);
        STORE32(r[SP] + 56, r[V0]);
        RUN(3);
        // The matrix is scaled in place at sp + 24. Scaling has to follow the making of the matrix
        // and precede its loading, or the GTE would turn the vertices without shrinking them.
        r[A0] = r[SP] + 24;
        r[A1] = r[SP] + 48;
        CALL(kGteScaleColumns, 0x8010B4B4);
    RESUME(0x8010B4B4)
        RUN(2);
        r[A0] = r[SP] + 24;
        // From here the GTE holds the matrix for the four vertex calls below, which pass just a
        // source and a destination.
        CALL(kGteLoadRotation, 0x8010B4BC);
    RESUME(0x8010B4BC)
        RUN(2);
        // All 16 tiles have the same shape and spin together, so the four vertices are turned once
        // and the placing loop only adds each cell's centre.
        r[S3] = 0;
    LABEL(0x8010B4C4)
        RUN(4);
        // The table has 8 bytes a vertex, the results 12, three words each. Vertex 2 is read from
        // the table's byte 16 and lands at sp + 88, where the placing routine looks for it; the
        // four results end at sp + 112, well short of the saved registers at sp + 168.
        r[A0] = kTileVertexTable + kTileVertexBytes * r[S3];
        r[A1] = r[SP] + 64 + 12 * r[S3];
        CALL(kGteRotateShort, 0x8010B4D4);
    RESUME(0x8010B4D4)
        RUN(5);
        r[S3] += 1;
        GOTO_IF(r[S3] < 4, 0x8010B4C4);
    NOT_TAKEN(0x8010B4E8)
        RUN(8);
        // s3 changes its meaning here, from the vertex index to the quad index that the placing
        // loop counts.
        r[S3] = 0;
        FALL_THROUGH(kTileSpinPlace);
    ROUTINE_END
}

namespace {

// The centre of cell i of the 4 x 4 grid.
constexpr i32 cell_x(u32 i)
{
    // The cells are numbered along the rows. Cell 6 is in column 2, so its centre is at 80 * 2 +
    // 40 = 200.
    return kTileWidth * static_cast<i32>(i % kTileColumns) + kTileWidth / 2;
}

constexpr i32 cell_y(u32 i)
{
    // Cell 6 is in row 1, so its centre is at 60 * 1 + 30 = 90. The last cell, 15, has its centre
    // at (280, 210), which with 80 x 60 cells fills the 320 x 240 screen exactly.
    return kTileHeight * static_cast<i32>(i / kTileColumns) + kTileHeight / 2;
}

// The low 16 bits of a turned vertex's result word, as a signed value.
constexpr i32 turned(u32 word)
{
    // Turned coordinates are relative to the tile's centre, so about half of them are negative;
    // without the sign they would land far off the screen once the cell's centre is added.
    return static_cast<i16>(word & 0xFFFF);
}

} // namespace

// Quad s3 at s0 + 24 s3: vertices 0 and 1 and the x of vertex 2 (vertex k turned at sp+64 + 12k,
// the right-hand ones a pixel to the right); on into the rest.
GAME_ROUTINE(kTileSpinPlace, 32)
{
    // This is the head of a loop that spans two routines: kTileSpinFinish jumps back here until
    // the 16th quad is done. It needs s0, s3 and the turned vertices in the frame.
    ROUTINE_BEGIN
        RUN(22);
        // t2, t3 and t4 are handed on to kTileSpinFinish. No call lies between the two parts, so
        // temporary registers are enough; after the linking call they are worked out again here
        // for the next quad.
        r[T2] = r[S0] + kFlatQuadBytes * r[S3];
        r[T3] = static_cast<u32>(cell_x(r[S3]));
        r[T4] = static_cast<u32>(cell_y(r[S3]));
        // The results are triples of words, so x of vertex k is at sp + 64 + 12k and y is 4 bytes
        // later. The third word is not read, which makes the tumbling a flat projection without
        // perspective.
        r[V0] = LOAD32(r[SP] + 64);
        STORE16(r[T2] + kPacketVertex + 0, c16(turned(r[V0]) + static_cast<i32>(r[T3])));
        r[V0] = LOAD32(r[SP] + 68);
        STORE16(r[T2] + kPacketVertex + 2, c16(turned(r[V0]) + static_cast<i32>(r[T4])));
        r[V0] = LOAD32(r[SP] + 76);
        // The added 1 applies to vertices 1 and 3 and to x alone; the rows get no such addition.
        // For an upright tile it makes the quad one pixel wider than the turned shape.
        STORE16(r[T2] + kPacketVertex + 4, c16(turned(r[V0]) + static_cast<i32>(r[T3]) + 1));
        r[V0] = LOAD32(r[SP] + 80);
        STORE16(r[T2] + kPacketVertex + 6, c16(turned(r[V0]) + static_cast<i32>(r[T4])));
        r[V0] = LOAD32(r[SP] + 88);
        STORE16(r[T2] + kPacketVertex + 8, c16(turned(r[V0]) + static_cast<i32>(r[T3])));
        // The quad is not finished at this point: the y of vertex 2 and the whole of vertex 3 are
        // still to be written, and it is not linked yet.
        FALL_THROUGH(kTileSpinFinish);
    ROUTINE_END
}

// The rest of quad s3 (t2 the quad, t3 and t4 its cell's centre), linked; back to the placing
// for the next quad, or after the 16th the frame released.
GAME_ROUTINE(kTileSpinFinish, 28, 0x8010B5C8, not_taken(0x8010B5D8))
{
    // t2, t3 and t4 must still hold the quad and its cell's centre from the placing routine.
    ROUTINE_BEGIN
        r[V0] = LOAD32(r[SP] + 92);
        // Completes vertex 2, whose x the placing routine has stored.
        STORE16(r[T2] + kPacketVertex + 10, c16(turned(r[V0]) + static_cast<i32>(r[T4])));
        r[V0] = LOAD32(r[SP] + 100);
        STORE16(r[T2] + kPacketVertex + 12, c16(turned(r[V0]) + static_cast<i32>(r[T3]) + 1));
        r[V0] = LOAD32(r[SP] + 104);
        STORE16(r[T2] + kPacketVertex + 14, c16(turned(r[V0]) + static_cast<i32>(r[T4])));
        RUN(6);
        // The address equals t2 but is formed again from s0 and s3.
        LINK_PACKET(r[S0] + kFlatQuadBytes * r[S3], 0x8010B5C8)
    RESUME(0x8010B5C8)
        RUN(4);
        r[S3] += 1;
        // After quad 15 the index is 16 and the jump is not taken. The turned vertices stay in the
        // frame unchanged, so the next quad reads the same ones.
        JUMP_IF(r[S3] < kTiles, kTileSpinPlace);
    NOT_TAKEN(0x8010B5D8)
        r[RA] = LOAD32(r[SP] + 188);
        // The offsets are those of the stores in tile_spin_draw, and the 192 bytes released below
        // are the ones it reserved.
        r[S4] = LOAD32(r[SP] + 184);
        r[S3] = LOAD32(r[SP] + 180);
        r[S2] = LOAD32(r[SP] + 176);
        r[S1] = LOAD32(r[SP] + 172);
        r[S0] = LOAD32(r[SP] + 168);
        RUN(2);
        r[SP] += 192;
        RETURN();
    ROUTINE_END
}

// ---- Spiral bars ----

ENTRY_AROUND_CORE(kSpiralOpen, 23, 0x8010B618, 7, kSpiralDraw, (kSpiralSteps - T_) & 0xFFFF, 1, NOTHING_MORE,
                  T_ == kSpiralSteps)
ENTRY_AROUND_CORE(kSpiralClose, 18, 0x8010B674, 1, kSpiralDraw, T_, 1, READ_PHASE, r[V1] == 1)

// spiral_draw(a0 record, a1 length s): segment i (s3) of the table drawn a quarter of its
// length per step of s while steps are left (s2 the steps left, s5 this segment's quarters,
// s4 set at the last one), s0 its quad; when the last segment was drawn with steps to spare,
// the record's byte +0 is counted up. 56-byte frame.
GAME_ROUTINE(kSpiralDraw, 169, 0x8010B6E0, label(0x8010B6F0), 0x8010B8BC, not_taken(0x8010B900), not_taken(0x8010B908),
             label(0x8010B914))
{
    // Opening runs s from 77 down to 1 and ends on its counter. Closing runs s from 0 up and ends
    // on the phase, which therefore has to be 0 at its start. The 19 segments take 19 * 4 = 76
    // steps, so s = 77 is the first length with a step to spare; closing draws it on its 78th call
    // and ends there.
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 56;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 28, r[S3]);
        STORE32(r[SP] + 32, r[S4]);
        STORE32(r[SP] + 36, r[S5]);
        STORE32(r[SP] + 40, r[S6]);
        STORE32(r[SP] + 44, r[S7]);
        STORE32(r[SP] + 48, r[RA]);
        RUN(2);
        // s2 starts as the whole length and is used up segment by segment in the loop, so the
        // original value is gone afterwards.
        r[S1] = r[A0];
        r[S2] = r[A1];
        r[V0] = LOAD8S(kFrameIndex);
        RUN(4);
        r[S0] = prim_half(r[V0]);
        r[A0] = r[S0];
        r[A1] = r[S1];
        // Headers and colours are prepared for all 19 segments, although a shorter spiral links
        // just the first few.
        r[A2] = kSpiralSegments;
        CALL(kEffectQuadsInit, 0x8010B6E0);
    RESUME(0x8010B6E0)
        RUN(4);
        r[S3] = 0;
        // s4 is the flag that the steps have run out. It starts at 0 so that the loop goes on and,
        // if it is still 0 after the last segment, the phase is counted up.
        r[S4] = 0;
    LABEL(0x8010B6F0)
        RUN(40);
        // The test is for 5 and not for 4, so that a remainder of exactly 4 draws a full bar and
        // stops, with no empty bar after it. With s = 10 the segments get 4, 4 and 2 quarters and
        // the third sets the flag. With s = 0 the first segment gets 0 quarters: one bar without
        // length is linked and the loop ends. The RUN above counts the words of both branches.
        if ((r[S2] & 0xFFFF) >= 5) {
            r[S5] = 4;
            r[S2] -= 4;
        } else {
            r[S5] = r[S2] & 0xFFFF;
            r[S4] = 1;
        }
        // Each table entry is three 16-bit values, a start point and a full length. The bars'
        // thickness is not in the table; it comes from the constants below.
        r[T0] = LOAD16U(kSpiralBarTable + kSpiralBarBytes * r[S3] + 0);
        r[T1] = LOAD16U(kSpiralBarTable + kSpiralBarBytes * r[S3] + 2);
        r[T2] = LOAD16U(kSpiralBarTable + kSpiralBarBytes * r[S3] + 4);
        RUN(60);
        {
            const i32 x = static_cast<i32>(r[T0]), y = static_cast<i32>(r[T1]);
            // The length is divided before it is multiplied, so a length that is not a multiple of
            // 4 would lose its remainder even with four quarters. A length of 200 gives 50, 100,
            // 150 and 200.
            const i32 l = static_cast<i32>((r[T2] >> 2) * r[S5]);
            const i32 w = kSpiralBarWidth, h = kSpiralBarHeight;
            // The rows are the directions down, left, up and right, starting at (x, y). The
            // thickness turns with the direction: to the right for down, below for left, to the
            // left for up and above for right. For (100, 50) and l = 60, the first row gives
            // columns 100 to 132 and rows 50 to 110.
            const i32 by_direction[4][8] = {{x, y, x + w, y, x, y + l, x + w, y + l},
                                            {x, y, x, y + h, x - l, y, x - l, y + h},
                                            {x, y, x - w, y, x, y - l, x - w, y - l},
                                            {x, y, x, y - h, x + l, y, x + l, y - h}};
            // The direction follows from the segment's number, so the table entries must be kept
            // in the order down, left, up, right.
            const i32* v = by_direction[r[S3] % 4];
            // The vertical bars store x3 then y3, x2, y2; the horizontal ones x3, y2, y3, x2.
            static constexpr u32 kVerticalOrder[8] = {0, 1, 2, 3, 6, 7, 4, 5};
            // Each order lists all eight halves once, so the finished packet is the same with
            // either; only the sequence of the stores differs.
            static constexpr u32 kHorizontalOrder[8] = {0, 1, 2, 3, 6, 5, 7, 4};
            // Even segments are the vertical ones, as directions 0 and 2 of the table above are
            // down and up.
            const u32* order = r[S3] % 2 == 0 ? kVerticalOrder : kHorizontalOrder;
// The same number picks the place in the packet and the value, so a half cannot end up with
// another half's coordinate whatever the order.
#define SPIRAL_STORE(j) STORE16(r[S0] + kPacketVertex + 2 * order[j], c16(v[order[j]]));
            REPEAT(8, SPIRAL_STORE)
#undef SPIRAL_STORE
        }
        // The bar is linked even when its length is 0, and on the frame in which it is the last
        // one drawn.
        LINK_PACKET(r[S0], 0x8010B8BC)
    RESUME(0x8010B8BC)
        RUN(17);
        r[S3] += 1;
        r[S0] += kFlatQuadBytes;
        // The loop ends either because the table is used up or because the steps are. With s = 76
        // both happen on segment 18, with s = 77 just the first does, and the flag is what tells
        // them apart below.
        GOTO_IF(r[S3] < kSpiralSegments && r[S4] == 0, 0x8010B6F0);
    NOT_TAKEN(0x8010B900)
        RUN(2);
        // When the steps ran out the phase is left alone. This includes s = 76, where the whole
        // spiral is drawn, so the closing entry makes one more call before it ends.
        GOTO_IF(r[S4] != 0, 0x8010B914);
    NOT_TAKEN(0x8010B908)
        r[V0] = LOAD8U(r[S1] + kEffectPhase);
        RUN(1);
        // spiral_close reads this byte straight after the return and ends when it is 1.
        // spiral_open also comes through here, on its first frame with s = 77, but its own end
        // test looks at the counter alone.
        STORE8(r[S1] + kEffectPhase, r[V0] + 1);
    LABEL(0x8010B914)
        r[RA] = LOAD32(r[SP] + 48);
        // Both ways out of the loop meet here. The nine registers come back from the offsets they
        // were stored at, and ra has to be among them because each call above replaced it.
        r[S7] = LOAD32(r[SP] + 44);
        r[S6] = LOAD32(r[SP] + 40);
        r[S5] = LOAD32(r[SP] + 36);
        r[S4] = LOAD32(r[SP] + 32);
        r[S3] = LOAD32(r[SP] + 28);
        r[S2] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 56;
        RETURN();
    ROUTINE_END
}
