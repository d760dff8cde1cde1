// Kind 53: the pieces and parts of bank 138. The kind routine runs the routine of the state
// byte from the state table; state 0 sets a record up from its variant entry (layer,
// animation, an optional set-up hook, the next state), the hooks face the player, start a
// fall or a fling and bring parts linked to their record, and the working states follow a
// kind-72 parent's commands, park, fall or glide by the animation's parameter byte, bounce
// once off the map, or hold at an offset from a parent while its kind and +7 stay as they were.
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/marker_and_particle_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/object_state_dispatch.h"
#include "translated_game/spawn_addresses.h"
#include "translated_game/thrown_object_steps.h"
#include "translated_game/tile_map_addresses.h"

using namespace kit;
using namespace game;

// The variant entry's byte `field` of the record in s0, into `rd` (four instructions).
#define FX53_VARIANT_BYTE(rd, field)                                                                           \
    r[V0] = LOAD8U(r[S0] + kObjParam);                                                                         \
    RUN(2);                                                                                                    \
    r[rd] = LOAD8U(kFx53Variants + 4 * r[V0] + (field))

// States 3-5 are offered for drawing, and tested against the screen, on the frames with bit 0
// of the frame counter set: the counter's test (six instructions, from the block the caller
// opens), the drawing, the screen test and the free, each a block of two; on at `exit`.
#define FX53_DRAW_TAIL(OUT_START, shown, offered, tested, out, exit)                                           \
        RUN(1);                                                                                                \
        r[V0] = LOAD32(kPlayFrameCounter);                                                                     \
        RUN(4);                                                                                                \
        GOTO_IF((r[V0] & 1) == 0, exit);                                                                       \
    NOT_TAKEN(shown)                                                                                           \
        RUN(2);                                                                                                \
        r[A0] = r[S0];                                                                                         \
        CALL(kObjVisibleUpdate, offered);                                                                      \
    RESUME(offered)                                                                                            \
        RUN(2);                                                                                                \
        r[A0] = r[S0];                                                                                         \
        CALL(kObjOnScreen, tested);                                                                            \
    RESUME(tested)                                                                                             \
        RUN(2);                                                                                                \
        GOTO_IF(r[V0] != 0, exit);                                                                             \
    OUT_START(out)                                                                                             \
        RUN(2);                                                                                                \
        r[A0] = r[S0];                                                                                         \
        CALL(kObjFree, exit);                                                                                  \
    RESUME(exit)

GAME_ROUTINE(kFx53Frame, 15, 0x80130670)
{
    DISPATCH_BY(kObjState, kFx53States, 0x80130670)
}

// State 0: bank 138's look, the variant's layer and animation, its hook (255: none) run on
// the record, then its next state.
GAME_ROUTINE(kFx53SetUp, 44, 0x801306CC, not_taken(0x801306EC), 0x80130708)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kFx53Bank);
        RUN(1);
        r[V0] = LOAD16U(kFx53BankSlot);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        RUN(1);
        r[V0] = LOAD8U(kFx53BankPalette);
        STORE8(r[S0] + kObjPalette, r[V0]);
        r[V0] = LOAD8U(r[S0] + kObjParam);
        r[V0] = LOAD8U(kFx53Variants + 4 * r[V0] + kFx53VarLayer);
        STORE8(r[S0] + kObjDrawLayer, r[V0]);
        r[V0] = LOAD8U(r[S0] + kObjParam);
        r[A1] = LOAD8U(kFx53Variants + 4 * r[V0] + kFx53VarAnim);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x801306CC);
    RESUME(0x801306CC)
        FX53_VARIANT_BYTE(V1, kFx53VarHook);
        RUN(4);
        GOTO_IF(r[V1] == kFx53NoHook, 0x80130708);
    NOT_TAKEN(0x801306EC)
        RUN(3);
        r[V0] = LOAD32(kFx53Hooks + 4 * r[V1]);
        RUN(3);
        r[A0] = r[S0];
        CALL(r[V0], 0x80130708);
    RESUME(0x80130708)
        FX53_VARIANT_BYTE(V0, kFx53VarNext);
        RUN(1);
        STORE8(r[S0] + kObjState, r[V0]);
        CLOSE_FRAME_SHORT(24, 1);
    ROUTINE_END
}

// Hook 0: facing the player, 180 pixels below the camera's y limit.
GAME_ROUTINE(kFx53FacePlayer, 17, 0x80130744)
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjFacePlayer, 0x80130744);
    RESUME(0x80130744)
        RUN(1);
        STORE8(r[S0] + kObjPartMark, kFx53FacedMark);
        RUN(1);
        r[V0] = LOAD16U(kLayerRecord0 + kLayerYMax);
        RUN(2);
        STORE16(r[S0] + kObjYPixel, r[V0] + kFx53BelowLimit);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Hook 1: the animation restarted at entry 0, 2, 4 or 6, a sideways speed to 0xFF00 facing
// right (0x40), or, on a negative draw, flip 0 and the speed negated; then a fall of 2 pixels a
// frame that gravity 0x2000 speeds up.
GAME_ROUTINE(kFx53StartFall, 42, 0x80130788, 0x801307A4, 0x801307B4, 0x801307D8, not_taken(0x801307E4),
             label(0x801307F8))
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kRngNext, 0x80130788);
    RESUME(0x80130788)
        r[A1] = LOAD8U(r[S0] + kObjAnimNumber);
        RUN(6);
        r[A0] = r[S0];
        r[A2] = (r[V0] & 3) << 1;
        CALL(kObjAnimSetAt, 0x801307A4);
    RESUME(0x801307A4)
        RUN(1);
        STORE8(r[S0] + kObjFrameTimer, 1);
        RUN(2);
        CALL(kRngNext, 0x801307B4);
    RESUME(0x801307B4)
        RUN(4);
        STORE32(r[S0] + kObjVx, (r[V0] & 0xFF) << 8);
        RUN(1);
        STORE8(r[S0] + kObjFlip, kFlipX);
        RUN(2);
        CALL(kRngNext, 0x801307D8);
    RESUME(0x801307D8)
        RUN(3);
        GOTO_IF(!signed_less(r[V0], 0), 0x801307F8);
    NOT_TAKEN(0x801307E4)
        STORE8(r[S0] + kObjFlip, 0);
        r[V0] = LOAD32(r[S0] + kObjVx);
        RUN(2);
        STORE32(r[S0] + kObjVx, 0 - r[V0]);
    LABEL(0x801307F8)
        RUN(1);
        STORE32(r[S0] + kObjVy, 0xFFFE0000);
        RUN(1);
        STORE32(r[S0] + kObjAy, 0x2000);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Hook 2: hook 1, then a variant-7 part on the record at no offset.
GAME_ROUTINE(kFx53FallWithPart, 15, 0x80130830, 0x80130844)
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kFx53StartFall, 0x80130830);
    RESUME(0x80130830)
        RUN(5);
        r[A0] = r[S0];
        r[A1] = 0;
        r[A2] = 0;
        r[A3] = 7;
        CALL(kFx53SpawnPart, 0x80130844);
    RESUME(0x80130844)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Hook 3: flung upward at 5 pixels a frame with a sideways speed to 0x3FFF8, facing and the
// speed's sign from two draws apart; animation 19 + (byte mod 3), and with 19 two parts
// (variants 5 and 6), else one (variant 6). The remainder waits in s1 across the call.
GAME_ROUTINE(kFx53Fling, 57, 0x80130870, 0x80130884, 0x80130894, not_taken(0x801308A0), label(0x801308B0),
             0x801308C8, 0x801308E4, not_taken(0x801308EC), 0x801308FC, 0x80130910, label(0x80130918), 0x80130928)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(2);
        r[S0] = r[A0];
        CALL(kRngNext, 0x80130870);
    RESUME(0x80130870)
        RUN(2);
        STORE32(r[S0] + kObjVx, (r[V0] & 0x7FFF) << 3);
        RUN(2);
        CALL(kRngNext, 0x80130884);
    RESUME(0x80130884)
        RUN(1);
        STORE8(r[S0] + kObjFlip, r[V0] & kFlipX);
        RUN(2);
        CALL(kRngNext, 0x80130894);
    RESUME(0x80130894)
        RUN(3);
        GOTO_IF(!signed_less(r[V0], 0), 0x801308B0);
    NOT_TAKEN(0x801308A0)
        r[V0] = LOAD32(r[S0] + kObjVx);
        RUN(2);
        STORE32(r[S0] + kObjVx, 0 - r[V0]);
    LABEL(0x801308B0)
        RUN(1);
        STORE32(r[S0] + kObjVy, 0x50000);
        RUN(1);
        STORE32(r[S0] + kObjAy, 0x4000);
        RUN(2);
        CALL(kRngNext, 0x801308C8);
    RESUME(0x801308C8)
        RUN(2);
        DIVU(r[V0] & 0xFF, 3);
        r[S1] = MFHI();
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kFx53FlingAnim + r[S1];
        CALL(kObjAnimSet, 0x801308E4);
    RESUME(0x801308E4)
        RUN(2);
        r[A0] = r[S0];
        GOTO_IF(r[S1] != 0, 0x80130918);
    NOT_TAKEN(0x801308EC)
        RUN(4);
        r[A1] = 0xFFFFFFF8;
        r[A2] = 0xFFFFFFF8;
        r[A3] = 5;
        CALL(kFx53SpawnPart, 0x801308FC);
    RESUME(0x801308FC)
        RUN(5);
        r[A0] = r[S0];
        r[A1] = 4;
        r[A2] = 8;
        r[A3] = 6;
        CALL(kFx53SpawnPart, 0x80130910);
    RESUME(0x80130910)
        RUN(2);
        GOTO(0x80130928);
    LABEL(0x80130918)
        RUN(4);
        r[A1] = 0;
        r[A2] = 0;
        r[A3] = 6;
        CALL(kFx53SpawnPart, 0x80130928);
    RESUME(0x80130928)
        CLOSE_FRAME_SHORT(32, 2);
    ROUTINE_END
}

// Hook 4: animation 18 at the entry the parent's frame parameter names (its low six bits).
GAME_ROUTINE(kFx53ParentFrame, 17, 0x80130964)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD32(r[S0] + kObjParent);
        RUN(1);
        r[A2] = LOAD8U(r[V0] + kObjFrameParam);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kFx53ParentAnim;
        r[A2] &= 0x3F;
        CALL(kObjAnimSetAt, 0x80130964);
    RESUME(0x80130964)
        RUN(1);
        STORE8(r[S0] + kObjFrameTimer, 1);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 1: on a live kind-72 parent with +7 bits 0-6 clear, stepped (command 0), freed
// (command 1 or 128-255) or given the commanded animation, whose byte is then taken; placed on
// the parent's 16.16 position with its flip, and offered for drawing every frame.
GAME_ROUTINE(kFx53Follow, 54, not_taken(0x801309A8), not_taken(0x801309C0), not_taken(0x801309D0), 0x801309D8,
             label(0x801309E0), not_taken(0x801309EC), not_taken(0x801309F8), 0x80130A00, label(0x80130A0C),
             0x80130A38, label(0x80130A40), 0x80130A48)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V1] = LOAD32(r[S0] + kObjParent);
        RUN(1);
        r[V0] = LOAD8U(r[V1] + kObjInUse);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x80130A40);
    NOT_TAKEN(0x801309A8)
        r[V0] = LOAD32(r[V1] + 4);
        RUN(5);
        GOTO_IF((r[V0] & kFx53SignatureMask) != kFx53ParentSignature, 0x80130A40);
    NOT_TAKEN(0x801309C0)
        r[A1] = LOAD8U(r[V1] + kObjPartCommand);
        RUN(3);
        GOTO_IF(r[A1] != 0, 0x801309E0);
    NOT_TAKEN(0x801309D0)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x801309D8);
    RESUME(0x801309D8)
        RUN(2);
        GOTO(0x80130A0C);
    LABEL(0x801309E0)
        RUN(3);
        GOTO_IF(r[A1] == 1, 0x80130A40);
    NOT_TAKEN(0x801309EC)
        RUN(3);
        GOTO_IF((r[A1] & 0x80) != 0, 0x80130A40);
    NOT_TAKEN(0x801309F8)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x80130A00);
    RESUME(0x80130A00)
        r[V0] = LOAD32(r[S0] + kObjParent);
        RUN(1);
        STORE8(r[V0] + kObjPartCommand, 0);
    LABEL(0x80130A0C)
        r[V1] = LOAD32(r[S0] + kObjParent);
        RUN(1);
        r[V0] = LOAD32(r[V1] + kObjX);
        RUN(1);
        STORE32(r[S0] + kObjX, r[V0]);
        r[V0] = LOAD32(r[V1] + kObjY);
        STORE32(r[S0] + kObjY, r[V0]);
        r[V0] = LOAD8U(r[V1] + kObjFlip);
        STORE8(r[S0] + kObjFlip, r[V0]);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x80130A38);
    RESUME(0x80130A38)
        RUN(2);
        GOTO(0x80130A48);
    LABEL(0x80130A40)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x80130A48);
    RESUME(0x80130A48)
        CLOSE_FRAME_SHORT(24, 1);
    ROUTINE_END
}

// State 2: parked.
GAME_ROUTINE(kFx53Parked, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        RETURN();
    ROUTINE_END
}

// State 3: moved under gravity and stepped; a plain fall (parameter bit 7 clear) takes gravity
// 0x2000 down to 2 pixels a frame, a glide gravity -0x2000, half a pixel a frame sideways (bit
// 6 and the facing choose the way) and no slower than 1 pixel a frame down.
GAME_ROUTINE(kFx53FallOrGlide, 56, 0x80130A74, 0x80130A7C, not_taken(0x80130A90), not_taken(0x80130AAC),
             label(0x80130AB8), not_taken(0x80130AEC), label(0x80130AF8), not_taken(0x80130B10), 0x80130B18,
             0x80130B20, not_taken(0x80130B28), 0x80130B30)
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjMoveGravity, 0x80130A74);
    RESUME(0x80130A74)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x80130A7C);
    RESUME(0x80130A7C)
        r[V1] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(4);
        GOTO_IF((r[V1] & 0x80) != 0, 0x80130AB8);
    NOT_TAKEN(0x80130A90)
        RUN(1);
        STORE32(r[S0] + kObjAy, 0x2000);
        r[V0] = LOAD32(r[S0] + kObjVy);
        RUN(4);
        GOTO_IF(!signed_less(r[V0], 0xFFFE0000), 0x80130AF8);
    NOT_TAKEN(0x80130AAC)
        RUN(2);
        STORE32(r[S0] + kObjVy, 0xFFFE0000);
        GOTO(0x80130AF8);
    LABEL(0x80130AB8)
        RUN(1);
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        RUN(1);
        {
            const u32 d = (r[V1] & 0x40) != 0 ? 0x8000u : 0xFFFF8000u;
            r[A0] = (r[V0] & kFlipX) != 0 ? 0 - d : d;
        }
        RUN(1);
        STORE32(r[S0] + kObjAy, 0xFFFFE000);
        r[V0] = LOAD32(r[S0] + kObjX);
        RUN(1);
        STORE32(r[S0] + kObjX, r[V0] + r[A0]);
        r[V0] = LOAD32(r[S0] + kObjVy);
        RUN(4);
        GOTO_IF(!signed_less(0xFFFF0000, r[V0]), 0x80130AF8);
    NOT_TAKEN(0x80130AEC)
        RUN(2);
        STORE32(r[S0] + kObjVy, 0xFFFF0000);
        GOTO(0x80130AF8);
    LABEL(0x80130AF8)
        FX53_DRAW_TAIL(NOT_TAKEN, 0x80130B10, 0x80130B18, 0x80130B20, 0x80130B28, 0x80130B30)
        CLOSE_FRAME_SHORT(24, 1);
    ROUTINE_END
}

// State 4: moved under gravity; while not yet bounced and falling, the tile attribute at
// (x, x) (the y part is never passed) turns it back up at half its speed, once. Its frame is
// closed here and the return made by the empty routine after it.
GAME_ROUTINE(kFx53Bounce, 42, 0x80130B54, not_taken(0x80130B64), not_taken(0x80130B74), 0x80130B80,
             not_taken(0x80130B88), label(0x80130B9C), 0x80130BA4, not_taken(0x80130BBC), 0x80130BC4, 0x80130BCC,
             not_taken(0x80130BD4), 0x80130BDC)
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjMoveGravity, 0x80130B54);
    RESUME(0x80130B54)
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80130B9C);
    NOT_TAKEN(0x80130B64)
        r[V0] = LOAD32(r[S0] + kObjVy);
        RUN(3);
        GOTO_IF(!signed_less(r[V0], 0), 0x80130B9C);
    NOT_TAKEN(0x80130B74)
        r[A0] = signed_half(LOAD16U(r[S0] + kObjXPixel));
        RUN(2);
        r[A1] = r[A0];
        CALL(kMapTileAttr, 0x80130B80);
    RESUME(0x80130B80)
        RUN(2);
        r[V1] = 1;
        GOTO_IF(r[V0] == 0, 0x80130B9C);
    NOT_TAKEN(0x80130B88)
        STORE8(r[S0] + kObjSubState, r[V1]);
        r[V0] = LOAD32(r[S0] + kObjVy);
        RUN(2);
        STORE32(r[S0] + kObjVy, 0 - static_cast<u32>(static_cast<i32>(r[V0]) >> 1));
    LABEL(0x80130B9C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x80130BA4);
    RESUME(0x80130BA4)
        FX53_DRAW_TAIL(NOT_TAKEN, 0x80130BBC, 0x80130BC4, 0x80130BCC, 0x80130BD4, 0x80130BDC)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(1);
        r[SP] += 24;
        FALL_THROUGH(kFx53Empty);
    ROUTINE_END
}

GAME_ROUTINE(kFx53Empty, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        RETURN();
    ROUTINE_END
}

// State 5: palette 4; on a live parent whose kind and +7 still match the signature, placed at
// the offset from its integer position (x mirrored by its facing, y never), with its flip,
// and stepped.
GAME_ROUTINE(kFx53Held, 57, not_taken(0x80130C1C), not_taken(0x80130C30), not_taken(0x80130C48),
             label(0x80130C50), label(0x80130C54), 0x80130C88, not_taken(0x80130CA0), 0x80130CA8, 0x80130CB0,
             label(0x80130CB8), 0x80130CC0)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V1] = LOAD32(r[S0] + kObjParent);
        RUN(1);
        STORE8(r[S0] + kObjPalette, kFx53HeldPalette);
        r[V0] = LOAD8U(r[V1] + kObjInUse);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x80130CB8);
    NOT_TAKEN(0x80130C1C)
        r[V0] = LOAD16U(r[V1] + kObjKind);
        r[A0] = LOAD16U(r[S0] + kObjParentSignature);
        RUN(3);
        GOTO_IF(r[V0] != r[A0], 0x80130CB8);
    NOT_TAKEN(0x80130C30)
        r[A0] = static_cast<u32>(static_cast<i32>(static_cast<i8>(LOAD8U(r[S0] + kObjPartOffsetX))));
        r[V0] = LOAD8U(r[V1] + kObjFlip);
        r[A1] = LOAD16U(r[V1] + kObjXPixel);
        RUN(3);
        GOTO_IF((r[V0] & kFlipX) == 0, 0x80130C50);
    NOT_TAKEN(0x80130C48)
        RUN(2);
        r[A1] -= r[A0];
        GOTO(0x80130C54);
    LABEL(0x80130C50)
        RUN(1);
        r[A1] += r[A0];
    LABEL(0x80130C54)
        STORE16(r[S0] + kObjXPixel, r[A1]);
        r[V0] = LOAD16U(r[V1] + kObjYPixel);
        r[A0] = static_cast<u32>(static_cast<i32>(static_cast<i8>(LOAD8U(r[S0] + kObjPartOffsetY))));
        RUN(3);
        STORE16(r[S0] + kObjYPixel, r[V0] + r[A0]);
        r[V0] = LOAD8U(r[V1] + kObjFlip);
        RUN(2);
        STORE8(r[S0] + kObjFlip, r[V0]);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x80130C88);
    RESUME(0x80130C88)
        FX53_DRAW_TAIL(LABEL, 0x80130CA0, 0x80130CA8, 0x80130CB0, 0x80130CB8, 0x80130CC0)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// `fx53_spawn_part`: a kind-53 record of variant a3 in the first free effect record, linked to
// the parent a0 with the offsets a1, a2 (bytes) and the parent's kind and +7 as its signature;
// 0 when the pool is full.
GAME_ROUTINE(kFx53SpawnPart, 35, 0x80130D00, not_taken(0x80130D08), label(0x80130D40))
{
    ROUTINE_BEGIN
        OPEN_FRAME(40, 4);
        RUN(5);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = r[A2];
        r[S3] = r[A3];
        CALL(kObjAllocFx, 0x80130D00);
    RESUME(0x80130D00)
        RUN(2);
        r[V1] = 1;
        GOTO_IF(r[V0] == 0, 0x80130D40);
    NOT_TAKEN(0x80130D08)
        STORE8(r[V0] + kObjInUse, r[V1]);
        RUN(1);
        STORE8(r[V0] + kObjKind, kFx53Kind);
        STORE8(r[V0] + kObjParam, r[S3]);
        STORE32(r[V0] + kObjParent, r[S0]);
        r[V1] = LOAD8U(r[S0] + kObjKind);
        RUN(2);
        STORE8(r[V0] + kObjParentSignature, r[V1]);
        STORE8(r[V0] + kObjPartOffsetX, r[S1]);
        STORE8(r[V0] + kObjPartOffsetY, r[S2]);
        r[V1] = LOAD8U(r[S0] + kObjParam);
        RUN(1);
        STORE8(r[V0] + kObjParentSignature + 1, r[V1]);
    LABEL(0x80130D40)
        CLOSE_FRAME(40, 4);
    ROUTINE_END
}
