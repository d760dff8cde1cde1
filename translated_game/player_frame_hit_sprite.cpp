// The player-frame hit sprite (second-pool kind 10): an extra sprite with its own hitbox on
// the player, drawn with the player's bank and slot, its frame and hitbox chosen each frame
// from two 18-entry tables by the player's script byte; it lives while the player wants it
// and that byte is below 18, and a hit spawns an effect at the contact point.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/homing_and_burst_addresses.h"

using namespace kit;
using namespace game;

// State 0: the set-up from the player's bank and slot, placed and framed at once; the sound
// plays even when that first follow freed the record.
GAME_ROUTINE(kHitSpriteSetUp, 24, 0x80118BCC, 0x80118BD4)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(1);
        STORE8(r[A0] + kObjState, 1);
        RUN(1);
        STORE8(r[A0] + kObjPalette, kHitSpritePalette);
        r[V0] = LOAD16U(kPlayerRecord + kObjVramSlot);
        STORE16(r[A0] + kObjVramSlot, r[V0]);
        RUN(1);
        STORE8(r[A0] + kObjDamageClass, kHitSpriteKind);
        RUN(1);
        STORE8(r[A0] + kObjDrawLayer, kHitSpriteLayer);
        r[V0] = LOAD8U(kPlayerRecord + kObjAnimBank);
        STORE8(r[A0] + kObjAnimBank, r[V0]);
        RUN(2);
        CALL(kHitSpriteFollow, 0x80118BCC);
    RESUME(0x80118BCC)
        RUN(2);
        r[A0] = kHitSpriteSfx;
        CALL(kSfxPlay, 0x80118BD4);
    RESUME(0x80118BD4)
        RUN(2);
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// States 1-4: gone when the player no longer wants it or its script byte is past the tables;
// a hit outcome spawns the effect and returns to running; then the table's hitbox and frame,
// the player's position and facing, and the hitbox live again.
GAME_ROUTINE(kHitSpriteFollow, 54, not_taken(0x80118C0C), not_taken(0x80118C1C), not_taken(0x80118C2C), 0x80118C34,
             label(0x80118C3C), label(0x80118C84), 0x80118C8C)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        RUN(1);
        r[V0] = LOAD8U(kPlayerHitSpriteWanted);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80118C84);
    NOT_TAKEN(0x80118C0C)
        r[V0] = LOAD8U(kPlayerRecord + kObjFrameParam);
        RUN(3);
        GOTO_IF(r[V0] >= kHitSpriteFrameCount, 0x80118C84);
    NOT_TAKEN(0x80118C1C)
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(3);
        GOTO_IF(r[V0] == 1, 0x80118C3C);
    NOT_TAKEN(0x80118C2C)
        RUN(2);
        r[A0] = r[S0];
        r[A1] = 0;
        CALL(kObjSpawnChild, 0x80118C34);
    RESUME(0x80118C34)
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
    LABEL(0x80118C3C)
        RUN(1);
        r[V0] = LOAD8U(kPlayerRecord + kObjFrameParam);
        RUN(3);
        STORE32(r[S0] + kObjHitbox, kHitSpriteHitboxes + 4 * r[V0]);
        RUN(2);
        r[V1] = LOAD16U(kHitSpriteFrames + 2 * r[V0]);
        STORE16(r[S0] + kObjFrame, r[V1]);
        r[V1] = LOAD16U(kPlayerRecord + kObjXPixel);
        STORE16(r[S0] + kObjXPixel, r[V1]);
        r[V1] = LOAD16U(kPlayerRecord + kObjYPixel);
        STORE16(r[S0] + kObjYPixel, r[V1]);
        STORE8(r[S0] + kObjHitLock, 0);
        r[V1] = LOAD8U(kPlayerFlipByte);
        STORE8(r[S0] + kObjFlip, r[V1]);
        RUN(1);
        GOTO(0x80118C8C);
    LABEL(0x80118C84)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x80118C8C);
    RESUME(0x80118C8C)
        RUN(9);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
