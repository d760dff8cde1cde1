// Effect kind 40: a spark flung at a fixed speed in a random direction that flickers and ends
// with its animation, or a piece of debris thrown up with a random sideways speed that falls,
// bounces once at half speed off a tile of attribute 16 or more, leaves a trail of kind-6
// effects for its first 60 frames, flickers and ends out of the camera's window. The
// parameter entry picks the animation, the layer and the follow-up state, whose set-up state
// 0 runs at once from the state table's extra slots.
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/object_state_dispatch.h"
#include "translated_game/spawn_addresses.h"
#include "translated_game/table_object_addresses.h"
#include "translated_game/tile_map_addresses.h"

using namespace kit;
using namespace game;

namespace {
constexpr u32 kFlungBankSlot = kBankVramSlotTable + 2 * kFlungBank;
constexpr u32 kFlungBankPalette = kBankPaletteTable + kFlungBank;
constexpr u32 kSparkBankSlot = kBankVramSlotTable + 2 * kSparkBank;
} // namespace

// The kind routine: a frame for ra, the state scaled, on into the call.
GAME_ROUTINE(kFlungFx, 5)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V0] = LOAD8U(r[A0] + kObjState);
        RUN(2);
        r[V0] <<= 2;
        r[V1] = kFlungStates & 0xFFFF0000;
        FALL_THROUGH(kFlungFxDispatch);
    ROUTINE_END
}

// The state's handler with the record in a0; nothing after it.
GAME_ROUTINE(kFlungFxDispatch, 10, 0x8012EE20)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD32(r[V1] + (kFlungStates & 0xFFFF) + r[V0]);
        RUN(4);
        CALL(r[V0], 0x8012EE20);
    RESUME(0x8012EE20)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// State 0: bank 95's look, the entry's layer and animation, the follow-up state's set-up (the
// entry in s1), and the follow-up state read again and stored last.
GAME_ROUTINE(kFlungFxSetUp, 44, 0x8012EE94, 0x8012EEA0, 0x8012EEB8)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kFlungBank);
        r[V0] = LOAD16U(kFlungBankSlot);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        r[V0] = LOAD8U(kFlungBankPalette);
        STORE8(r[S0] + kObjPalette, r[V0]);
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        r[S1] = kFlungParams + 4 * r[V0];
        r[V0] = LOAD8U(r[S1] + 1);
        STORE8(r[S0] + kObjDrawLayer, r[V0]);
        r[A1] = LOAD8U(r[S1] + 0);
        RUN(7);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x8012EE94);
    RESUME(0x8012EE94)
        r[V0] = LOAD8U(r[S1] + 2);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8012EEB8);
    RESUME(0x8012EEA0)
        RUN(3);
        r[V0] = LOAD32(kFlungSetUpSlots + 4 * r[V0]);
        RUN(2);
        r[A0] = r[S0];
        CALL(r[V0], 0x8012EEB8);
    RESUME(0x8012EEB8)
        r[V0] = LOAD8U(r[S1] + 2);
        STORE8(r[S0] + kObjState, r[V0]);
        RUN(2);
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// The spark's set-up: bank 9 with the palette byte one past bank 95's, no flip, flung at 768
// in a random direction, animation 42 or 43 at random.
GAME_ROUTINE(kFlungSparkSetUp, 29, 0x8012EF18, 0x8012EF28, 0x8012EF30, 0x8012EF40)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kSparkBank);
        r[V0] = LOAD8U(r[S0] + kObjPalette);
        RUN(1);
        STORE8(r[S0] + kObjPalette, r[V0] + 1);
        r[V0] = LOAD16U(kSparkBankSlot);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        STORE8(r[S0] + kObjFlip, 0);
        RUN(2);
        CALL(kRngNext, 0x8012EF18);
    RESUME(0x8012EF18)
        RUN(4);
        r[A2] = r[V0] & 0xFF;
        r[A1] = kFlungSparkSpeed;
        r[A0] = r[S0];
        CALL(kObjSetVelocityDir, 0x8012EF28);
    RESUME(0x8012EF28)
        RUN(2);
        CALL(kRngNext, 0x8012EF30);
    RESUME(0x8012EF30)
        RUN(4);
        r[A1] = (r[V0] & 1) | kSparkAnimBase;
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x8012EF40);
    RESUME(0x8012EF40)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// The debris' set-up, its velocity set (s1) from the parameter entry's byte 3: a random flip,
// the sideways speed from the set's mask and a random sign, the set's upward speed, the
// gravity, the trail's 60 frames and a random animation of eight.
GAME_ROUTINE(kDebrisSetUp, 53, 0x8012EF98, 0x8012EFA8, 0x8012EFC0, 0x8012EFC8, 0x8012EFD4, 0x8012EFF8,
             0x8012F010)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        r[V0] = LOAD8U(kFlungParams + 4 * r[V0] + 3);
        RUN(3);
        r[S1] = kDebrisVelocitySets + 8 * r[V0];
        RUN(4);
        CALL(kRngNext, 0x8012EF98);
    RESUME(0x8012EF98)
        RUN(1);
        STORE8(r[S0] + kObjFlip, r[V0] & kFlipX);
        RUN(2);
        CALL(kRngNext, 0x8012EFA8);
    RESUME(0x8012EFA8)
        r[V1] = LOAD32(r[S1] + 0);
        RUN(2);
        STORE32(r[S0] + kObjVx, (r[V0] & r[V1]) << 8);
        RUN(2);
        CALL(kRngNext, 0x8012EFC0);
    RESUME(0x8012EFC0)
        RUN(2);
        GOTO_IF(!signed_less(r[V0], 0), 0x8012EFD4);
    RESUME(0x8012EFC8)
        r[V0] = LOAD32(r[S0] + kObjVx);
        RUN(1);
        STORE32(r[S0] + kObjVx, 0u - r[V0]);
    RESUME(0x8012EFD4)
        r[V0] = LOAD32(r[S1] + 4);
        STORE32(r[S0] + kObjVy, r[V0]);
        RUN(1);
        STORE32(r[S0] + kObjAy, kDebrisGravity);
        RUN(1);
        STORE8(r[S0] + kDebrisTrailTimer, kDebrisTrailFrames);
        RUN(3);
        CALL(kRngNext, 0x8012EFF8);
    RESUME(0x8012EFF8)
        RUN(3);
        r[A1] = LOAD8U(kDebrisAnims + (r[V0] & 7));
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x8012F010);
    RESUME(0x8012F010)
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// State 1, the spark: moved and stepped, freed at its script's last frame, offered for drawing
// on odd frames only.
GAME_ROUTINE(kFlungSparkRun, 28, 0x8012F040, 0x8012F048, 0x8012F054, 0x8012F05C, 0x8012F064, 0x8012F07C,
             0x8012F084)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjMove, 0x8012F040);
    RESUME(0x8012F040)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x8012F048);
    RESUME(0x8012F048)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(2);
        GOTO_IF(!signed_less(r[V0], 0), 0x8012F064);
    RESUME(0x8012F054)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x8012F05C);
    RESUME(0x8012F05C)
        RUN(2);
        GOTO(0x8012F084);
    RESUME(0x8012F064)
        RUN(1);
        r[V0] = LOAD32(kPlayFrameCounter);
        RUN(4);
        GOTO_IF((r[V0] & 1) == 0, 0x8012F084);
    RESUME(0x8012F07C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x8012F084);
    RESUME(0x8012F084)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 2, the debris: gravity and a step; until it has bounced, a tile of attribute 16 or
// more under it while it falls halves and turns its fall and, when it had no sideways speed,
// gives it a random one; the trail on every fourth frame while its timer runs; then the
// camera window test, whose answer the tail takes.
GAME_ROUTINE(kDebrisRun, 60, 0x8012F0B0, 0x8012F0B8, 0x8012F0C4, 0x8012F0D4, 0x8012F0E0, 0x8012F0EC, 0x8012F104,
             0x8012F10C, 0x8012F120, 0x8012F128, 0x8012F134, 0x8012F13C, 0x8012F148, 0x8012F15C, 0x8012F174,
             0x8012F180)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjMoveGravity, 0x8012F0B0);
    RESUME(0x8012F0B0)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x8012F0B8);
    RESUME(0x8012F0B8)
        r[V0] = LOAD8U(r[S0] + kDebrisBounced);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8012F13C);
    RESUME(0x8012F0C4)
        r[A0] = LOAD16S(r[S0] + kObjXPixel);
        r[A1] = LOAD16S(r[S0] + kObjYPixel);
        RUN(2);
        CALL(kMapTileAttr, 0x8012F0D4);
    RESUME(0x8012F0D4)
        RUN(3);
        GOTO_IF(signed_less(r[V0], kDebrisBounceAttr), 0x8012F13C);
    RESUME(0x8012F0E0)
        r[V1] = LOAD32(r[S0] + kObjVy);
        RUN(2);
        GOTO_IF(!signed_less(r[V1], 0), 0x8012F13C);
    RESUME(0x8012F0EC)
        RUN(2);
        STORE32(r[S0] + kObjVy, 0u - static_cast<u32>(static_cast<i32>(r[V1]) >> 1));
        r[V0] = LOAD32(r[S0] + kObjVx);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8012F134);
    RESUME(0x8012F104)
        RUN(2);
        CALL(kRngNext, 0x8012F10C);
    RESUME(0x8012F10C)
        RUN(2);
        STORE32(r[S0] + kObjVx, (r[V0] & kDebrisKickMask) << 8);
        RUN(2);
        CALL(kRngNext, 0x8012F120);
    RESUME(0x8012F120)
        RUN(2);
        GOTO_IF(!signed_less(r[V0], 0), 0x8012F134);
    RESUME(0x8012F128)
        r[V0] = LOAD32(r[S0] + kObjVx);
        RUN(1);
        STORE32(r[S0] + kObjVx, 0u - r[V0]);
    RESUME(0x8012F134)
        RUN(1);
        STORE8(r[S0] + kDebrisBounced, 1);
    RESUME(0x8012F13C)
        r[V0] = LOAD8U(r[S0] + kDebrisTrailTimer);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8012F180);
    RESUME(0x8012F148)
        RUN(1);
        r[V0] = LOAD32(kPlayFrameCounter);
        RUN(3);
        GOTO_IF((r[V0] & 3) != 0, 0x8012F174);
    RESUME(0x8012F15C)
        r[A0] = LOAD16S(r[S0] + kObjXPixel);
        r[A1] = LOAD16S(r[S0] + kObjYPixel);
        RUN(4);
        r[A2] = kDebrisTrailParam;
        CALL(kFxSpawnXy, 0x8012F174);
    RESUME(0x8012F174)
        r[V0] = LOAD8U(r[S0] + kDebrisTrailTimer);
        RUN(1);
        STORE8(r[S0] + kDebrisTrailTimer, r[V0] - 1);
    RESUME(0x8012F180)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjOnScreen, kDebrisTail);
    ROUTINE_END
}

// The debris' tail, entered with the window test's answer: out of the window it is freed, in
// it offered for drawing on odd frames; then the frame the state opened is closed.
GAME_ROUTINE(kDebrisTail, 19, 0x8012F190, 0x8012F1A8, 0x8012F1B0, 0x8012F1B8, 0x8012F1C0)
{
    ROUTINE_BEGIN
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8012F1B8);
    RESUME(0x8012F190)
        RUN(1);
        r[V0] = LOAD32(kPlayFrameCounter);
        RUN(4);
        GOTO_IF((r[V0] & 1) == 0, 0x8012F1C0);
    RESUME(0x8012F1A8)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x8012F1B0);
    RESUME(0x8012F1B0)
        RUN(2);
        GOTO(0x8012F1C0);
    RESUME(0x8012F1B8)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x8012F1C0);
    RESUME(0x8012F1C0)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
