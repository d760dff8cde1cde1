// The scene task of slot 0: every start clears the sub-state and the scene bytes and words,
// the first start after power-on (state 0 with the boot byte still set) clears the boot byte
// and runs state 0, a later start with state 0 goes to state 1; then once a frame the handler
// the state names in the game's table. The movie step plays movie 3 and moves to state 1; the
// frame runs the sub-state's handler, the loaded module and the drawing, and keeps the camera
// below 1280. The handlers are called through the pc slot from the tables in guest memory;
// s0 holds the state read at the start.
#include "runtime/kit/translated_kit.h"
#include "translated_game/object_addresses.h"
#include "translated_game/scene_addresses.h"

using namespace kit;
using namespace game;

GAME_ROUTINE(kSceneTask, 52, not_taken(0x800FEA94), not_taken(0x800FEAB0), label(0x800FEAC4), label(0x800FEAC8),
             kSceneTaskAfterHandler, kSceneTaskAfterSleep, label(0x800FEAF8))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(1);
        r[S0] = LOAD8S(kSceneState);
        RUN(3);
        STORE8(kSceneBytes[0], 0);
        STORE8(kSceneBytes[1], 0);
        STORE8(kSceneSubstate, 0);
        RUN(4);
        STORE32(kSceneWords[0], 0);
        STORE32(kSceneWords[1], 0);
        STORE32(kSceneWords[2], 0);
        STORE32(kSceneWords[3], 0);
        RUN(2);
        GOTO_IF(r[S0] != 0, 0x800FEAC8);
    NOT_TAKEN(0x800FEA94)
        RUN(1);
        r[V0] = LOAD32(kBootFlagPtr);
        RUN(1);
        r[V1] = LOAD8U(r[V0]);
        RUN(3);
        GOTO_IF(r[V1] != 0, 0x800FEAC4);
    NOT_TAKEN(0x800FEAB0)
        RUN(2);
        STORE8(kSceneState, 1);
        RUN(2);
        GOTO(0x800FEAC8);
    LABEL(0x800FEAC4)
        STORE8(r[V0], 0);
    // Once a frame: the state's handler, then a frame's sleep.
    LABEL(0x800FEAC8)
        RUN(1);
        r[V0] = LOAD8S(kSceneState);
        RUN(2);
        r[V0] = LOAD32(kSceneStateTable + 4 * r[V0]);
        RUN(2);
        CALL(r[V0], kSceneTaskAfterHandler);
    RESUME(kSceneTaskAfterHandler)
        RUN(3);
        r[A0] = 1;
        CALL(kTaskSleep, kSceneTaskAfterSleep);
    RESUME(kSceneTaskAfterSleep)
        RUN(2);
        GOTO(0x800FEAC8);
    // The frame's end, which the loop never reaches.
    LABEL(0x800FEAF8)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(4);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

GAME_ROUTINE(kSceneMovieStep, 13, kSceneMovieAfterPlay)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(3);
        r[A0] = kSceneMovie;
        CALL(kMoviePlayWait, kSceneMovieAfterPlay);
    RESUME(kSceneMovieAfterPlay)
        RUN(1);
        STORE8(kSceneSubstate, 0);
        RUN(2);
        STORE8(kSceneState, 1);
        r[RA] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

GAME_ROUTINE(kSceneFrame, 42, kSceneFrameAfterHandler, not_taken(0x800FEB84), label(0x800FEB8C), kSceneFrameAfterClear,
             kSceneFrameAfterModule, not_taken(0x800FEBC0), label(0x800FEBC8), kSceneFrameAfterObjects, kSceneFrameAfterLayers)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(1);
        r[V0] = LOAD8S(kSceneSubstate);
        RUN(3);
        r[V0] = LOAD32(kSceneSubstateTable + 4 * r[V0]);
        RUN(3);
        CALL(r[V0], kSceneFrameAfterHandler);
    RESUME(kSceneFrameAfterHandler)
        RUN(1);
        r[V0] = LOAD8U(kFadeFlags);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800FEB8C);
    NOT_TAKEN(0x800FEB84)
        RUN(1);
        STORE8(kPaletteDirty, 1);
    LABEL(0x800FEB8C)
        RUN(2);
        CALL(kDrawListsClear, kSceneFrameAfterClear);
    RESUME(kSceneFrameAfterClear)
        RUN(1);
        r[V0] = LOAD32(kModuleEntry);
        RUN(3);
        CALL(r[V0], kSceneFrameAfterModule);
    // The camera x wrapped back by 1024 once it has reached 1280.
    RESUME(kSceneFrameAfterModule)
        RUN(1);
        r[V1] = LOAD16S(kCameraX);
        RUN(4);
        GOTO_IF(static_cast<i32>(r[V1]) < kCameraXWrap, 0x800FEBC8);
    NOT_TAKEN(0x800FEBC0)
        RUN(1);
        STORE16(kCameraX, r[V1] - kCameraXBack);
    LABEL(0x800FEBC8)
        RUN(2);
        CALL(kObjDrawAll, kSceneFrameAfterObjects);
    RESUME(kSceneFrameAfterObjects)
        RUN(2);
        CALL(kTileLayersDraw, kSceneFrameAfterLayers);
    RESUME(kSceneFrameAfterLayers)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(4);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
