// The scene piece, effect kind 11: one picture of a scene whose piece number picks its bank,
// palette, layer, picture and final place from the game's piece table. Pieces 0-4 slide in
// at 10 pixels a frame after a delay; piece 4 then waits for the full-white fade; piece 11
// plays its animation, sets off pieces 14-17 at a marked frame and piece 13 at its end; pieces
// 6 and 13 blink; piece 14 stands at the spot a scene byte picks and plays its idle animation
// at random intervals; the rest stand still.
#include "runtime/kit/translated_kit.h"
#include "translated_game/controller_object_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_state_dispatch.h"
#include "translated_game/spawn_addresses.h"

using namespace kit;
using namespace game;

// The kind routine: the handler of the state from the game's table, then the record queued for
// drawing while it is visible. 24-byte frame, s0 at +16.
GAME_ROUTINE(kScenePieceRun, 24, 0x80134914, not_taken(0x80134920), 0x80134928)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(4);
        r[V0] = LOAD32(kPieceStateTable + 4 * r[V0]);
        RUN(2);
        CALL(r[V0], 0x80134914);
    RESUME(0x80134914)
        r[V0] = LOAD8U(r[S0] + kObjVisible);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80134928);
    NOT_TAKEN(0x80134920)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjDrawQueue, 0x80134928);
    RESUME(0x80134928)
        RUN(2);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 0: the piece's entry (s2; s1 the piece) laid into the record, its picture started;
// pieces 6 and 13 armed to blink; pieces 0-4 set at their start x with their delay and
// velocity unless the set-up phase is 2 (v0 the new state); piece 3 gone at once. 32-byte
// frame, s0-s2 from +16.
GAME_ROUTINE(kScenePieceSetUp, 110, not_taken(0x80134A00), not_taken(0x80134A08), not_taken(0x80134A10), 0x80134A20,
             label(0x80134A28), 0x80134A38, label(0x80134A40), 0x80134A50, not_taken(0x80134A58), label(0x80134A60),
             label(0x80134A68), not_taken(0x80134A74), not_taken(0x80134A84), label(0x80134AC0), label(0x80134AC4),
             not_taken(0x80134AD4), 0x80134AE0)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(1);
        r[S0] = r[A0];
        r[S1] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        r[S2] = kPieceTable + kPieceEntryBytes * r[S1];
        r[V0] = LOAD8U(r[S2] + kPieceBank);
        STORE8(r[S0] + kObjAnimBank, r[V0]);
        RUN(3);
        r[V1] = LOAD16U(kBankVramSlotTable + 2 * r[V0]);
        STORE16(r[S0] + kObjVramSlot, r[V1]);
        RUN(2);
        r[V1] = LOAD8U(kBankPaletteTable + r[V0]);
        r[A0] = LOAD8U(r[S2] + kPiecePalette);
        RUN(1);
        STORE8(r[S0] + kObjPalette, r[V1] + r[A0]);
        STORE8(r[S0] + kObjFlip, 0);
        RUN(1);
        STORE8(r[S0] + kObjVisible, 1);
        r[V0] = LOAD8U(r[S2] + kPieceLayer);
        STORE8(r[S0] + kObjDrawLayer, r[V0]);
        r[V0] = LOAD16U(r[S2] + kPieceX);
        STORE16(r[S0] + kObjXPixel, r[V0]);
        r[V0] = LOAD16U(r[S2] + kPieceY);
        STORE16(r[S0] + kObjYPixel, r[V0]);
        RUN(15);
        GOTO_IF(r[S1] == 11, 0x80134A40);
    NOT_TAKEN(0x80134A00)
        RUN(2);
        GOTO_IF(r[S1] == 14, 0x80134A40);
    NOT_TAKEN(0x80134A08)
        RUN(2);
        GOTO_IF(r[S1] == 12, 0x80134A28);
    NOT_TAKEN(0x80134A10)
        r[A2] = LOAD8U(r[S2] + kPiecePicture);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 0;
        CALL(kObjAnimSetAt, 0x80134A20);
    RESUME(0x80134A20)
        RUN(2);
        GOTO(0x80134A50);
    LABEL(0x80134A28)
        RUN(4);
        r[A0] = r[S0];
        r[A1] = 1;
        r[A2] = 8;
        CALL(kObjAnimSetAt, 0x80134A38);
    RESUME(0x80134A38)
        RUN(2);
        GOTO(0x80134A50);
    LABEL(0x80134A40)
        r[A1] = LOAD8U(r[S2] + kPiecePicture);
        RUN(3);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x80134A50);
    RESUME(0x80134A50)
        RUN(2);
        GOTO_IF(r[S1] == 6, 0x80134A60);
    NOT_TAKEN(0x80134A58)
        RUN(2);
        GOTO_IF(r[S1] != 13, 0x80134A68);
    LABEL(0x80134A60)
        RUN(1);
        STORE8(r[S0] + kPieceCountdown, kBlinkFrames);
    LABEL(0x80134A68)
        RUN(3);
        GOTO_IF(r[S1] >= 5, 0x80134AC0);
    NOT_TAKEN(0x80134A74)
        r[V0] = LOAD8S(kSceneSubstate);
        RUN(3);
        GOTO_IF(r[V0] == 2, 0x80134AC0);
    NOT_TAKEN(0x80134A84)
        r[V0] = LOAD16S(r[S0] + kObjXPixel);
        STORE32(r[S0] + kPieceFinalX, r[V0]);
        RUN(1);
        r[V0] = LOAD16U(kSlideStartX + 2 * r[S1]);
        STORE16(r[S0] + kObjXPixel, r[V0]);
        r[V1] = LOAD8U(kSlideDelays + r[S1]);
        STORE8(r[S0] + kPieceCountdown, r[V1]);
        RUN(4);
        STORE32(r[S0] + kObjVx, static_cast<i16>(r[V0]) > 0 ? 0u - kSlideVelocity : kSlideVelocity);
        RUN(3);
        r[V0] = 1;
        GOTO(0x80134AC4);
    LABEL(0x80134AC0)
        RUN(1);
        r[V0] = 2;
    LABEL(0x80134AC4)
        STORE8(r[S0] + kObjState, r[V0]);
        RUN(3);
        GOTO_IF(r[S1] != 3, 0x80134AE0);
    NOT_TAKEN(0x80134AD4)
        STORE8(r[S0] + kObjVisible, 0);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x80134AE0);
    RESUME(0x80134AE0)
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}

// State 1: the start delay counted down, or the move and the arrival test against the final x
// (a0 the x, a1 the final x); every frame a piece phase of 3 puts the piece at its final place
// at once. 24-byte frame, s0 at +16.
GAME_ROUTINE(kScenePieceSlide, 76, not_taken(0x80134B18), label(0x80134B28), 0x80134B30, not_taken(0x80134B44),
             not_taken(0x80134B50), label(0x80134B58), not_taken(0x80134B60), label(0x80134B6C),
             not_taken(0x80134B88), label(0x80134B90), not_taken(0x80134BA0), not_taken(0x80134BFC), 0x80134C0C,
             label(0x80134C18))
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kPieceCountdown);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80134B28);
    NOT_TAKEN(0x80134B18)
        RUN(1);
        STORE8(r[S0] + kPieceCountdown, r[V0] - 1);
        RUN(2);
        GOTO(0x80134B90);
    LABEL(0x80134B28)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjMoveX, 0x80134B30);
    RESUME(0x80134B30)
        r[V0] = LOAD32(r[S0] + kObjVx);
        r[A0] = LOAD16S(r[S0] + kObjXPixel);
        r[A1] = LOAD16S(r[S0] + kPieceFinalX);
        RUN(2);
        GOTO_IF(static_cast<i32>(r[V0]) <= 0, 0x80134B58);
    NOT_TAKEN(0x80134B44)
        RUN(3);
        GOTO_IF(static_cast<i32>(r[A0]) < static_cast<i32>(r[A1]), 0x80134B90);
    NOT_TAKEN(0x80134B50)
        RUN(2);
        GOTO(0x80134B6C);
    LABEL(0x80134B58)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80134B90);
    NOT_TAKEN(0x80134B60)
        RUN(3);
        GOTO_IF(static_cast<i32>(r[A0]) > static_cast<i32>(r[A1]), 0x80134B90);
    LABEL(0x80134B6C)
        RUN(1);
        STORE8(r[S0] + kObjState, 2);
        STORE16(r[S0] + kObjXPixel, r[A1]);
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        GOTO_IF(r[V0] != 4, 0x80134B90);
    NOT_TAKEN(0x80134B88)
        RUN(1);
        STORE8(kSceneStep, 1);
    LABEL(0x80134B90)
        r[V0] = LOAD8S(kSceneStep);
        RUN(3);
        GOTO_IF(r[V0] != 3, 0x80134C18);
    NOT_TAKEN(0x80134BA0)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(13);
        r[V1] = kPieceTable + kPieceEntryBytes * r[V0];
        r[A0] = LOAD16U(r[V1] + kPieceX);
        STORE16(r[S0] + kObjXPixel, r[A0]);
        r[A0] = LOAD16U(r[V1] + kPieceY);
        STORE16(r[S0] + kObjYPixel, r[A0]);
        RUN(1);
        STORE8(r[S0] + kObjState, 3);
        RUN(3);
        GOTO_IF(r[V0] != 4, 0x80134C18);
    NOT_TAKEN(0x80134BFC)
        RUN(4);
        r[A0] = r[S0];
        r[A1] = 0;
        r[A2] = 4;
        CALL(kObjAnimSetAt, 0x80134C0C);
    RESUME(0x80134C0C)
        r[V0] = LOAD8U(r[S0] + kObjPalette);
        RUN(1);
        STORE8(r[S0] + kObjPalette, r[V0] - 1);
    LABEL(0x80134C18)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 2: the piece's entry from the game's jump table (pieces 4-14; any other piece the
// still one), all in one body with the common exit. Piece 4 waits for full white; piece 11
// sets off its children (s1 the child's piece) and ends at its last frame; piece 6 ends
// unless the set-up phase is 1 and blinks as piece 13 does; piece 14 stands at its spot with
// its idle animation. 32-byte frame, s0 and s1 from +16.
GAME_ALIAS_BODY(kScenePieceAct, 146,
                (kScenePiece4, kScenePiece11, kScenePiece6, kScenePiece13, kScenePieceBlink, kScenePiece14,
                 kScenePieceStill, kScenePieceActExit),
                not_taken(0x80134C54), not_taken(0x80134C88), 0x80134C98, not_taken(0x80134CBC), label(0x80134CC4),
                0x80134CCC, not_taken(0x80134CD4), label(0x80134CE8), label(0x80134CF8), not_taken(0x80134D04),
                0x80134D0C, not_taken(0x80134D14), label(0x80134D2C), label(0x80134D3C), 0x80134D44,
                not_taken(0x80134D6C), 0x80134D74, not_taken(0x80134D88), label(0x80134DC8), label(0x80134DD4),
                not_taken(0x80134DE0), 0x80134DEC, label(0x80134DFC), 0x80134E04, not_taken(0x80134E10),
                0x80134E1C, 0x80134E28)
{
    ALIAS_BODY_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(4);
        r[V0] -= 4;
        GOTO_IF(r[V0] >= 11, kScenePieceStill);
    NOT_TAKEN(0x80134C54)
        RUN(4);
        r[V0] = LOAD32(kPieceJumpTable + 4 * r[V0]);
        RUN(4);
        JUMP(r[V0]);
    ALIAS_ENTRY(kScenePiece4)
        r[V0] = LOAD8U(kFadeLevels);
        RUN(3);
        GOTO_IF(r[V0] != kFullWhite, kScenePieceActExit);
    NOT_TAKEN(0x80134C88)
        RUN(4);
        r[A0] = r[S0];
        r[A1] = 0;
        r[A2] = 4;
        CALL(kObjAnimSetAt, 0x80134C98);
    RESUME(0x80134C98)
        STORE8(r[S0] + kObjState, 3);
        r[V0] = LOAD8U(r[S0] + kObjPalette);
        RUN(1);
        STORE8(r[S0] + kObjPalette, r[V0] - 1);
        RUN(2);
        GOTO(kScenePieceActExit);
    ALIAS_ENTRY(kScenePiece11)
        r[V0] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80134CF8);
    NOT_TAKEN(0x80134CBC)
        STORE8(r[S0] + kObjFrameParam, 0);
        RUN(1);
        r[S1] = 14;
    LABEL(0x80134CC4)
        RUN(2);
        CALL(kObjAllocFx, 0x80134CCC);
    RESUME(0x80134CCC)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80134CE8);
    NOT_TAKEN(0x80134CD4)
        RUN(1);
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjKind, kKindScenePiece);
        STORE8(r[V0] + kObjParam, r[S1]);
    LABEL(0x80134CE8)
        RUN(4);
        r[S1] += 1;
        GOTO_IF(r[S1] < 18, 0x80134CC4);
    LABEL(0x80134CF8)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(2);
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0x80134D3C);
    NOT_TAKEN(0x80134D04)
        RUN(2);
        CALL(kObjAllocFx, 0x80134D0C);
    RESUME(0x80134D0C)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80134D2C);
    NOT_TAKEN(0x80134D14)
        RUN(1);
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjKind, kKindScenePiece);
        RUN(1);
        STORE8(r[V0] + kObjParam, 13);
    LABEL(0x80134D2C)
        RUN(1);
        STORE8(kSceneStep, 1);
        RUN(1);
        STORE8(r[S0] + kObjState, 3);
    LABEL(0x80134D3C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x80134D44);
    RESUME(0x80134D44)
        RUN(6);
        GOTO(kScenePieceActExit);
    ALIAS_ENTRY(kScenePiece6)
        r[V0] = LOAD8S(kSceneSubstate);
        RUN(3);
        GOTO_IF(r[V0] == 1, kScenePiece13);
    NOT_TAKEN(0x80134D6C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x80134D74);
    RESUME(0x80134D74)
        RUN(1);
    ALIAS_ENTRY(kScenePiece13)
        r[V0] = LOAD8U(r[S0] + kPieceCountdown);
        RUN(1);
    ALIAS_ENTRY(kScenePieceBlink)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80134DC8);
    NOT_TAKEN(0x80134D88)
        STORE8(r[S0] + kPieceCountdown, kBlinkFrames);
        r[V1] = LOAD8U(r[S0] + kObjVisible);
        STORE8(r[S0] + kObjVisible, r[V1] ^ 1);
        RUN(2);
        GOTO(kScenePieceActExit);
    ALIAS_ENTRY(kScenePiece14)
        r[V0] = LOAD8S(kPendingSceneId);
        RUN(3);
        r[V1] = LOAD16U(kPieceSpots + 4 * r[V0]);
        STORE16(r[S0] + kObjXPixel, r[V1]);
        r[V1] = LOAD16U(kPieceSpots + 4 * r[V0] + 2);
        STORE16(r[S0] + kObjYPixel, r[V1]);
        r[V0] = LOAD8U(r[S0] + kPieceCountdown);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80134DD4);
    LABEL(0x80134DC8)
        // A countdown (v0) still running: one less. The blink's count joins here too.
        STORE8(r[S0] + kPieceCountdown, r[V0] - 1);
        RUN(2);
        GOTO(kScenePieceActExit);
    LABEL(0x80134DD4)
        r[V0] = LOAD8U(r[S0] + kObjByte3);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80134DFC);
    NOT_TAKEN(0x80134DE0)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 7;
        CALL(kObjAnimSet, 0x80134DEC);
    RESUME(0x80134DEC)
        RUN(1);
        STORE8(r[S0] + kObjByte3, 1);
        RUN(2);
        GOTO(kScenePieceActExit);
    LABEL(0x80134DFC)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x80134E04);
    RESUME(0x80134E04)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(2);
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, kScenePieceActExit);
    NOT_TAKEN(0x80134E10)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 3;
        CALL(kObjAnimSet, 0x80134E1C);
    RESUME(0x80134E1C)
        STORE8(r[S0] + kObjByte3, 0);
        RUN(2);
        CALL(kRngNext, 0x80134E28);
    RESUME(0x80134E28)
        RUN(3);
        STORE8(r[S0] + kPieceCountdown, 64 + (r[V0] & 127));
        RUN(5);
        GOTO(kScenePieceActExit);
    ALIAS_ENTRY(kScenePieceStill)
        STORE8(r[S0] + kObjState, 3);
        RUN(1);
    ALIAS_ENTRY(kScenePieceActExit)
        RUN(2);
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// State 3: nothing; the piece stays, drawn while visible.
GAME_ROUTINE(kScenePieceIdle, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        RETURN();
    ROUTINE_END
}
