// The frame's last drawing: the HUD sprite cursor pointed at this buffer's area, the message
// window, each HUD gauge whose switch is on (the target's switch is its record's whole word),
// then the frame's draw-mode packet (texture page 0x15, no dithering, no drawing into the
// displayed area, no texture window) at entry 8. Linked last, it is processed first in the
// entry, so the HUD's 16x16 sprites, which carry no page of their own, take it.
#include "runtime/kit/translated_kit.h"
#include "translated_game/renderer_steps.h"

using namespace kit;
using namespace game;

// A HUD element drawn when its switch is non-zero; `next` is the call's return and the skip.
#define HUD_SWITCH(LOAD, address, routine, call, next)                                                         \
        r[V0] = LOAD(address);                                                                                 \
        RUN(3);                                                                                                \
        GOTO_IF(r[V0] == 0, next);                                                                             \
    NOT_TAKEN(call)                                                                                            \
        RUN(2);                                                                                                \
        CALL(routine, next);                                                                                   \
    RESUME(next)

// 24-byte frame: the fifth argument at +0x10, ra at +0x14.
GAME_ROUTINE(kFrameFinish, 56, 0x800FA5B4, not_taken(0x800FA5C4), 0x800FA5CC, not_taken(0x800FA5DC), 0x800FA5E4,
             not_taken(0x800FA5F4), 0x800FA5FC, not_taken(0x800FA60C), 0x800FA614, 0x800FA63C, 0x800FA65C)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 0x14, r[RA]);
        r[V0] = LOAD8S(kFrameIndex);
        RUN(5);
        STORE32(kHudCursor, kHudSpriteArea + kHudSpriteAreaBytes * r[V0]);
        RUN(2);
        CALL(kMessageLayerDraw, 0x800FA5B4);
    RESUME(0x800FA5B4)
        HUD_SWITCH(LOAD8U, kHudLevelSwitch, kHudLevelGaugeDraw, 0x800FA5C4, 0x800FA5CC)
        HUD_SWITCH(LOAD8U, kHudLifeSwitch, kHudLifeGaugeDraw, 0x800FA5DC, 0x800FA5E4)
        HUD_SWITCH(LOAD32, kHudTarget, kHudTargetGaugeDraw, 0x800FA5F4, 0x800FA5FC)
        HUD_SWITCH(LOAD8U, kHudCounterSwitch, kHudCounterDraw, 0x800FA60C, 0x800FA614)
        PAGE_PACKET_AT_ENTRY_8(kFrameDrawMode, kHudPage, 0x800FA63C, 0x800FA65C);
    RESUME(0x800FA65C)
        r[RA] = LOAD32(r[SP] + 0x14);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
