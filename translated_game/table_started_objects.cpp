// The table-started family of effect kind 30: its routine only calls the handler of the
// record's state, and state 0 starts the record from its 5-byte variant entry (bank, palette
// or the bank's own, layer, animation, state) and runs the new state's handler in the same
// frame. The other states: a riser on a kind-40 parent that tells the parent when the player
// comes within reach, an effect pinned to a kind-40 parent, an animation played once in place,
// a follower while its parent's byte +80 holds, an emitter on a kind-39 parent driven by the
// parent's frame with its particle spawner, an idle state, the free-flying particle, and a
// follower at signed offsets. The parent is the record whose address the effect keeps at +28.
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/object_state_dispatch.h"
#include "translated_game/spawn_addresses.h"
#include "translated_game/special_record_addresses.h"  // the player's whole pixels
#include "translated_game/table_object_addresses.h"

using namespace kit;
using namespace game;

namespace {
// Whether a pixel lies within the riser's reach of another on one axis, as the guest tests
// it: the difference moved up by the reach and kept to 16 bits, below twice the reach plus 1.
constexpr bool within_reach(u32 a, u32 b)
{
    return ((a - b + kRiserReach) & 0xFFFF) < 2 * kRiserReach + 1;
}
} // namespace

// table_obj_run: the handler of the state byte, unbounded.
GAME_ROUTINE(kTableObjRun, 15, 0x8012D304)
{
    DISPATCH_BY(kObjState, kTableObjStates, 0x8012D304)
}

// table_obj_start: the variant entry (s1) gives state and bank first, then the palette unless
// it is 255, the VRAM slot, the layer and the animation; the state is read again for the
// handler it then runs.
GAME_ROUTINE(kTableObjStart, 58, 0x8012D368, 0x8012D380, 0x8012D38C, 0x8012D3C4, 0x8012D3E8)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(4);
        r[S1] = kTableObjVariants + kTableObjVariantBytes * r[V0];
        r[V0] = LOAD8U(r[S1] + 4);
        STORE8(r[S0] + kObjState, r[V0]);
        r[V1] = LOAD8U(r[S1] + 0);
        STORE8(r[S0] + kObjAnimBank, r[V1]);
        r[V0] = LOAD8U(r[S1] + 1);
        RUN(6);
        GOTO_IF(r[V0] == kTableObjBankPalette, 0x8012D380);
    RESUME(0x8012D368)
        STORE8(r[S0] + kObjPalette, r[V0]);
        RUN(5);
        GOTO(0x8012D38C);
    RESUME(0x8012D380)
        r[V1] = LOAD8U(r[S0] + kObjAnimBank);
        r[V0] = LOAD8U(kBankPaletteTable + r[V1]);
        STORE8(r[S0] + kObjPalette, r[V0]);
    RESUME(0x8012D38C)
        r[V1] = LOAD8U(r[S0] + kObjAnimBank);
        RUN(3);
        r[V0] = LOAD16U(kBankVramSlotTable + 2 * r[V1]);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        r[V0] = LOAD8U(r[S1] + 2);
        STORE8(r[S0] + kObjDrawLayer, r[V0]);
        r[A1] = LOAD8U(r[S1] + 3);
        RUN(5);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x8012D3C4);
    RESUME(0x8012D3C4)
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(4);
        r[V0] = kTableObjStates + 4 * r[V0];
        r[V0] = LOAD32(r[V0]);
        RUN(3);
        r[A0] = r[S0];
        CALL(r[V0], 0x8012D3E8);
    RESUME(0x8012D3E8)
        CLOSE_FRAME_SHORT(32, 2);
    ROUTINE_END
}

// State 1, the riser: 6 pixels a frame up, 50 frames to its end animation (sooner when the
// parent fails), following the parent's x while the parent is a kind-40 record with +7 = 1,
// and while it has not begun to end, marking the parent's +82 when the player is in reach.
GAME_ROUTINE(kTableObjRiser, 102, 0x8012D41C, 0x8012D434, 0x8012D440, 0x8012D458, 0x8012D470, 0x8012D47C,
             0x8012D488, 0x8012D494, 0x8012D4A0, 0x8012D4A8, 0x8012D4B0, 0x8012D4C0, 0x8012D4D4, 0x8012D4E4,
             0x8012D4F0, 0x8012D518, 0x8012D540, 0x8012D550, 0x8012D55C, 0x8012D574, 0x8012D580)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kTableObjStarted);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8012D434);
    RESUME(0x8012D41C)
        RUN(1);
        STORE8(r[S0] + kTableObjStarted, 1);
        RUN(1);
        STORE32(r[S0] + kObjVy, kRiserSpeed);
        RUN(1);
        STORE8(r[S0] + kTableObjCountdown, kRiserFrames);
    RESUME(0x8012D434)
        r[V0] = LOAD8U(r[S0] + kTableObjEnding);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8012D470);
    RESUME(0x8012D440)
        r[V0] = LOAD8U(r[S0] + kTableObjCountdown);
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kTableObjCountdown, r[V0]);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8012D470);
    RESUME(0x8012D458)
        RUN(1);
        STORE8(r[S0] + kTableObjEnding, 1);
        RUN(4);
        r[A0] = r[S0];
        r[A1] = kRiserEndAnim;
        CALL(kObjAnimSet, 0x8012D470);
    RESUME(0x8012D470)
        RUN(3);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x8012D47C);
    RESUME(0x8012D47C)
        RUN(3);
        r[A0] = r[S0];
        CALL(kObjMoveY, 0x8012D488);
    RESUME(0x8012D488)
        r[V0] = LOAD8U(r[S0] + kTableObjEnding);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8012D4B0);
    RESUME(0x8012D494)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(2);
        GOTO_IF(!signed_less(r[V0], 0), 0x8012D4B0);
    RESUME(0x8012D4A0)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x8012D4A8);
    RESUME(0x8012D4A8)
        RUN(2);
        GOTO(0x8012D580);
    RESUME(0x8012D4B0)
        r[V1] = LOAD32(r[S0] + kTableObjParent);
        r[V0] = LOAD8U(r[V1] + kObjInUse);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8012D550);
    RESUME(0x8012D4C0)
        r[V0] = LOAD32(r[V1] + 4);
        RUN(4);
        GOTO_IF((r[V0] >> 16) != kRiserParentSignature, 0x8012D550);
    RESUME(0x8012D4D4)
        r[V0] = LOAD16U(r[V1] + kObjXPixel);
        STORE16(r[S0] + kObjXPixel, r[V0]);
        RUN(2);
    RESUME(0x8012D4E4)
        r[V0] = LOAD8U(r[S0] + kTableObjEnding);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8012D574);
    RESUME(0x8012D4F0)
        r[V0] = LOAD16U(kPlayerXPixel);
        r[T0] = LOAD16U(r[S0] + kObjXPixel);
        RUN(8);
        GOTO_IF(!within_reach(r[V0], r[T0]), 0x8012D574);
    RESUME(0x8012D518)
        r[V0] = LOAD16U(kPlayerYPixel);
        r[T0] = LOAD16U(r[S0] + kObjYPixel);
        RUN(8);
        GOTO_IF(!within_reach(r[V0], r[T0]), 0x8012D574);
    RESUME(0x8012D540)
        r[V1] = LOAD32(r[S0] + kTableObjParent);
        RUN(2);
        STORE8(r[V1] + kParentPlayerNear, 1);
        GOTO(0x8012D574);
    RESUME(0x8012D550)
        r[V0] = LOAD8U(r[S0] + kTableObjEnding);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8012D574);
    RESUME(0x8012D55C)
        RUN(1);
        STORE8(r[S0] + kTableObjEnding, 1);
        RUN(4);
        r[A0] = r[S0];
        r[A1] = kRiserEndAnim;
        CALL(kObjAnimSet, 0x8012D574);
    RESUME(0x8012D574)
        RUN(3);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x8012D580);
    RESUME(0x8012D580)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 2, pinned to a kind-40 parent with +7 = 0: the frame, the parent and its in-use byte,
// on into the rest.
GAME_ROUTINE(kTableObjPinned, 8)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V1] = LOAD32(r[S0] + kTableObjParent);
        r[V0] = LOAD8U(r[V1] + kObjInUse);
        RUN(2);
        FALL_THROUGH(kTableObjPinnedRest);
    ROUTINE_END
}

// A failed parent frees the record, which is still placed on the parent, marked started and
// offered for drawing in that call.
GAME_ROUTINE(kTableObjPinnedRest, 30, 0x8012D5BC, 0x8012D5CC, 0x8012D5D8, 0x8012D5F4, 0x8012D600, 0x8012D60C,
             0x8012D618)
{
    ROUTINE_BEGIN
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8012D5CC);
    RESUME(0x8012D5BC)
        r[V0] = LOAD32(r[V1] + 4);
        RUN(3);
        GOTO_IF((r[V0] >> 16) == kPinnedParentSignature, 0x8012D5D8);
    RESUME(0x8012D5CC)
        RUN(3);
        r[A0] = r[S0];
        CALL(kObjFree, 0x8012D5D8);
    RESUME(0x8012D5D8)
        r[V1] = LOAD32(r[S0] + kTableObjParent);
        r[V0] = LOAD16U(r[V1] + kObjXPixel);
        STORE16(r[S0] + kObjXPixel, r[V0]);
        r[A1] = LOAD16U(r[V1] + kObjYPixel);
        r[T0] = LOAD8U(r[S0] + kTableObjStarted);
        RUN(1);
        STORE16(r[S0] + kObjYPixel, r[A1]);
        GOTO_IF(r[T0] != 0, 0x8012D600);
    RESUME(0x8012D5F4)
        RUN(2);
        STORE8(r[S0] + kTableObjStarted, 1);
        GOTO(0x8012D60C);
    RESUME(0x8012D600)
        RUN(3);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x8012D60C);
    RESUME(0x8012D60C)
        RUN(3);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x8012D618);
    RESUME(0x8012D618)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 3, once in place: no step on the first call; freed undrawn on the call whose step
// leaves an end-marked frame with one tick left.
GAME_ROUTINE(kTableObjOnce, 32, 0x8012D648, 0x8012D654, 0x8012D660, 0x8012D66C, 0x8012D67C, 0x8012D684,
             0x8012D68C, 0x8012D698)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kTableObjStarted);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8012D654);
    RESUME(0x8012D648)
        RUN(2);
        STORE8(r[S0] + kTableObjStarted, 1);
        GOTO(0x8012D68C);
    RESUME(0x8012D654)
        RUN(3);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x8012D660);
    RESUME(0x8012D660)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(2);
        GOTO_IF(!signed_less(r[V0], 0), 0x8012D68C);
    RESUME(0x8012D66C)
        r[V0] = LOAD8U(r[S0] + kObjFrameTimer);
        RUN(3);
        GOTO_IF(r[V0] != 1, 0x8012D68C);
    RESUME(0x8012D67C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x8012D684);
    RESUME(0x8012D684)
        RUN(2);
        GOTO(0x8012D698);
    RESUME(0x8012D68C)
        RUN(3);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x8012D698);
    RESUME(0x8012D698)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 4, held: follows the parent (position and flip) while its byte +80 is set; the
// parent's in-use byte and kind are not looked at.
GAME_ROUTINE(kTableObjHeld, 37, 0x8012D6D0, 0x8012D6D8, 0x8012D6E0, 0x8012D710, 0x8012D71C, 0x8012D724,
             0x8012D72C)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V1] = LOAD32(r[S0] + kTableObjParent);
        r[V0] = LOAD8U(r[V1] + kParentHold);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8012D6E0);
    RESUME(0x8012D6D0)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x8012D6D8);
    RESUME(0x8012D6D8)
        RUN(2);
        GOTO(0x8012D72C);
    RESUME(0x8012D6E0)
        r[V1] = LOAD32(r[S0] + kTableObjParent);
        r[V0] = LOAD16U(r[V1] + kObjXPixel);
        STORE16(r[S0] + kObjXPixel, r[V0]);
        r[V0] = LOAD16U(r[V1] + kObjYPixel);
        STORE16(r[S0] + kObjYPixel, r[V0]);
        r[V0] = LOAD8U(r[V1] + kObjFlip);
        STORE8(r[S0] + kObjFlip, r[V0]);
        r[T0] = LOAD8U(r[S0] + kTableObjStarted);
        RUN(4);
        GOTO_IF(r[T0] != 0, 0x8012D71C);
    RESUME(0x8012D710)
        RUN(2);
        STORE8(r[S0] + kTableObjStarted, 1);
        GOTO(0x8012D724);
    RESUME(0x8012D71C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x8012D724);
    RESUME(0x8012D724)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x8012D72C);
    RESUME(0x8012D72C)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 5, the emitter on a kind-39 parent: on a frame whose emission byte names an offset
// record and while the parent shows, the record stands at the parent plus the offset (both
// axes mirrored by any flip) and the spawner is called with the record's index (s1); its
// return's delay slot is the last word of the span, an entry of its own.
GAME_ROUTINE(kTableObjEmitter, 85, 0x8012D768, 0x8012D780, 0x8012D7B0, 0x8012D7C4, 0x8012D7F0, 0x8012D800,
             0x8012D808, 0x8012D828, 0x8012D83C, 0x8012D84C, 0x8012D85C, 0x8012D864, 0x8012D86C, 0x8012D874,
             0x8012D87C)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        r[V1] = LOAD32(r[S0] + kTableObjParent);
        r[V0] = LOAD8U(r[V1] + kObjInUse);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8012D874);
    RESUME(0x8012D768)
        r[V0] = LOAD8U(r[V1] + kObjKind);
        RUN(5);
        GOTO_IF(r[V0] != kEmitterParentKind, 0x8012D874);
    RESUME(0x8012D780)
        r[V0] = LOAD8U(r[V1] + kObjFlip);
        STORE8(r[S0] + kObjFlip, r[V0]);
        r[V0] = LOAD16U(r[V1] + kObjFrame);
        RUN(3);
        r[T1] = LOAD8U(kEmitterFrameBytes + (r[V0] & 0xFF));
        RUN(5);
        GOTO_IF(r[T1] == 0, 0x8012D87C);
    RESUME(0x8012D7B0)
        r[V0] = LOAD8U(r[V1] + kObjVisible);
        RUN(4);
        r[T1] -= 1;  // in the branch's delay slot
        GOTO_IF(r[V0] == 0, 0x8012D87C);
    RESUME(0x8012D7C4)
        RUN(5);
        r[S1] = r[T1] & 0xFF;
        r[T0] = kEmitterOffsets + 8 * r[S1];
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(5);
        GOTO_IF(r[V0] != kEmitterVariantA, 0x8012D800);
    RESUME(0x8012D7F0)
        r[T1] = LOAD16U(r[T0] + 0);
        r[T2] = LOAD16U(r[T0] + 2);
        RUN(2);
        GOTO(0x8012D808);
    RESUME(0x8012D800)
        r[T1] = LOAD16U(r[T0] + 4);
        r[T2] = LOAD16U(r[T0] + 6);
    RESUME(0x8012D808)
        r[V1] = LOAD32(r[S0] + kTableObjParent);
        r[A1] = LOAD16U(r[V1] + kObjXPixel);
        r[A2] = LOAD16U(r[V1] + kObjYPixel);
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        RUN(4);
        GOTO_IF(r[V0] == 0, 0x8012D83C);
    RESUME(0x8012D828)
        RUN(2);
        STORE16(r[S0] + kObjXPixel, r[A1] - r[T1]);
        RUN(1);
        STORE16(r[S0] + kObjYPixel, r[A2] - r[T2]);
        GOTO(0x8012D84C);
    RESUME(0x8012D83C)
        RUN(2);
        STORE16(r[S0] + kObjXPixel, r[A1] + r[T1]);
        STORE16(r[S0] + kObjYPixel, r[A2] + r[T2]);
    RESUME(0x8012D84C)
        RUN(4);
        r[A0] = r[S0];
        r[A1] = r[S1];
        CALL(kTableObjSpawnParticle, 0x8012D85C);
    RESUME(0x8012D85C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x8012D864);
    RESUME(0x8012D864)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x8012D86C);
    RESUME(0x8012D86C)
        RUN(2);
        GOTO(0x8012D87C);
    RESUME(0x8012D874)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x8012D87C);
    RESUME(0x8012D87C)
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// The emitter's last word (its return's delay-slot no-op) entered on its own: on into state 6.
GAME_ROUTINE(kTableObjEmitterSlot, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        FALL_THROUGH(kTableObjIdle);
    ROUTINE_END
}

// State 6: nothing.
GAME_ROUTINE(kTableObjIdle, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        RETURN();
    ROUTINE_END
}

// State 7, the particle: its speed set along its direction byte on the first call, then
// stepped (the first call too), freed at its end-marked frame before it moves.
GAME_ROUTINE(kTableObjParticle, 31, 0x8012D8B8, 0x8012D8D0, 0x8012D8D8, 0x8012D8E4, 0x8012D8EC, 0x8012D8F4,
             0x8012D8FC, 0x8012D904)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kTableObjStarted);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8012D8D0);
    RESUME(0x8012D8B8)
        RUN(1);
        STORE8(r[S0] + kTableObjStarted, 1);
        r[A2] = LOAD8U(r[S0] + kTableObjDirection);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kParticleSpeed;
        CALL(kObjSetVelocityDir, 0x8012D8D0);
    RESUME(0x8012D8D0)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x8012D8D8);
    RESUME(0x8012D8D8)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(2);
        GOTO_IF(!signed_less(r[V0], 0), 0x8012D8F4);
    RESUME(0x8012D8E4)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x8012D8EC);
    RESUME(0x8012D8EC)
        RUN(2);
        GOTO(0x8012D904);
    RESUME(0x8012D8F4)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjMove, 0x8012D8FC);
    RESUME(0x8012D8FC)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x8012D904);
    RESUME(0x8012D904)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 8, at signed byte offsets from the parent: x mirrored on the parent's bit 0x40 alone,
// y never; freed (and still drawn) on the call whose step leaves an end-marked frame with one
// tick left.
GAME_ROUTINE(kTableObjOffset, 53, 0x8012D93C, 0x8012D944, 0x8012D94C, 0x8012D974, 0x8012D980, 0x8012D988,
             0x8012D9A8, 0x8012D9B4, 0x8012D9C8, 0x8012D9D0, 0x8012D9D8)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V1] = LOAD32(r[S0] + kTableObjParent);
        r[V0] = LOAD8U(r[V1] + kObjInUse);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8012D94C);
    RESUME(0x8012D93C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x8012D944);
    RESUME(0x8012D944)
        RUN(2);
        GOTO(0x8012D9D8);
    RESUME(0x8012D94C)
        r[V1] = LOAD32(r[S0] + kTableObjParent);
        r[T0] = LOAD8U(r[V1] + kObjFlip);
        STORE8(r[S0] + kObjFlip, r[T0]);
        r[A1] = LOAD16S(r[V1] + kObjXPixel);
        r[A2] = LOAD8S(r[S0] + kTableObjOffsetX);
        RUN(5);
        GOTO_IF((r[T0] & kFlipX) == 0, 0x8012D980);
    RESUME(0x8012D974)
        RUN(2);
        STORE16(r[S0] + kObjXPixel, r[A1] - r[A2]);
        GOTO(0x8012D988);
    RESUME(0x8012D980)
        RUN(1);
        STORE16(r[S0] + kObjXPixel, r[A1] + r[A2]);
    RESUME(0x8012D988)
        r[A1] = LOAD16U(r[V1] + kObjYPixel);
        r[A2] = LOAD8S(r[S0] + kTableObjOffsetY);
        RUN(1);
        STORE16(r[S0] + kObjYPixel, r[A1] + r[A2]);
        RUN(4);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x8012D9A8);
    RESUME(0x8012D9A8)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(2);
        GOTO_IF(!signed_less(r[V0], 0), 0x8012D9D0);
    RESUME(0x8012D9B4)
        r[V0] = LOAD8U(r[S0] + kObjFrameTimer);
        RUN(4);
        GOTO_IF(r[V0] != 1, 0x8012D9D0);
    RESUME(0x8012D9C8)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x8012D9D0);
    RESUME(0x8012D9D0)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x8012D9D8);
    RESUME(0x8012D9D8)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// The emitter's particle spawner: on one frame in four, a kind-30 record of variant 7 in the
// first free place at the emitter, its direction about straight down, or for index 3 down and
// to the right (to the left when the emitter is flipped), plus a random 0-31. It writes no
// other field: the state byte stays as the last free left it.
GAME_ROUTINE(kTableObjSpawnParticle, 48, 0x8012DA18, 0x8012DA20, 0x8012DA2C, 0x8012DA5C, 0x8012DA70, 0x8012DA84,
             0x8012DA90)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(2);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[V0] = LOAD32(kPlayFrameCounter);
        RUN(3);
        GOTO_IF((r[V0] & 3) != 0, 0x8012DA90);
    RESUME(0x8012DA18)
        RUN(2);
        CALL(kObjAllocFx, 0x8012DA20);
    RESUME(0x8012DA20)
        RUN(3);
        r[S2] = r[V0];
        GOTO_IF(r[V0] == 0, 0x8012DA90);
    RESUME(0x8012DA2C)
        RUN(1);
        STORE8(r[S2] + kObjInUse, 1);
        RUN(1);
        STORE8(r[S2] + kObjKind, kTableObjKind);
        RUN(1);
        STORE8(r[S2] + kObjParam, kParticleVariant);
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        STORE16(r[S2] + kObjXPixel, r[V0]);
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        RUN(2);
        STORE16(r[S2] + kObjYPixel, r[V1]);
        CALL(kRngNext, 0x8012DA5C);
    RESUME(0x8012DA5C)
        RUN(5);
        r[V1] = kParticleDown;
        GOTO_IF((r[S1] & 0xFF) != kParticleSideIndex, 0x8012DA84);
    RESUME(0x8012DA70)
        r[T0] = LOAD8U(r[S0] + kObjFlip);
        RUN(4);
        r[V1] = r[T0] == 0 ? kParticleRight : kParticleLeft;
    RESUME(0x8012DA84)
        RUN(2);
        STORE8(r[S2] + kTableObjDirection, r[V1] + (r[V0] & 0x1F));
    RESUME(0x8012DA90)
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}
