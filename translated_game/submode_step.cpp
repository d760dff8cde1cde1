// The stage-select screen's step: the handler of the current sub-mode from the sub-mode
// table, given the sub-mode record; then, unless the handler left sub-mode 0, the frame's
// picture: the draw lists emptied, the effect objects run, one palette-cycle step, the
// objects and the tile layers drawn.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/stage_animation_addresses.h"
#include "translated_game/tile_map_addresses.h"

using namespace kit;
using namespace game;

// submode_task_step: the sub-mode read before the handler and again after it returns.
GAME_ROUTINE(kSubmodeTaskStep, 31, kSubmodeStepAfterHandler, not_taken(0x800FF908), kSubmodeStepAfterClear,
             kSubmodeStepAfterUpdate, kSubmodeStepAfterCycle, kSubmodeStepAfterObjects, kSubmodeStepDone)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(2);
        r[A0] = kSubmodeState;
        r[V0] = LOAD8U(r[A0] + kSubmode);
        RUN(3);
        r[V1] = LOAD32(kSubmodeTable + 4 * r[V0]);
        RUN(3);
        CALL(r[V1], kSubmodeStepAfterHandler);
    RESUME(kSubmodeStepAfterHandler)
        RUN(1);
        r[V0] = LOAD8U(kSubmodeState + kSubmode);
        RUN(3);
        GOTO_IF(r[V0] == 0, kSubmodeStepDone);
    NOT_TAKEN(0x800FF908)
        RUN(2);
        CALL(kDrawListsClear, kSubmodeStepAfterClear);
    RESUME(kSubmodeStepAfterClear)
        RUN(2);
        CALL(kFxUpdateAll, kSubmodeStepAfterUpdate);
    RESUME(kSubmodeStepAfterUpdate)
        RUN(2);
        CALL(kPaletteCycleStep, kSubmodeStepAfterCycle);
    RESUME(kSubmodeStepAfterCycle)
        RUN(2);
        CALL(kObjDrawAll, kSubmodeStepAfterObjects);
    RESUME(kSubmodeStepAfterObjects)
        RUN(2);
        CALL(kTileLayersDraw, kSubmodeStepDone);
    RESUME(kSubmodeStepDone)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
