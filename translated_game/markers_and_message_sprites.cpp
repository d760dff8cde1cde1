// Three self-contained effect kinds. Kind 46 marks a kind-65 target for as long as it stands
// exactly where the marker was put (its image by bit 0 of the target's +86, restarted every
// frame). Kind 48 is a sprite placed relative to the camera by its entry, which follows the
// message window's status in its animation and in whether it is drawn, lives while a watched
// flag byte keeps its mask's bits, and on its first frame may bring a companion of the same
// entry in another palette. Kind 50 flies in one of sixteen directions until out of view.
#include "runtime/kit/translated_kit.h"
#include "translated_game/attack_object_addresses.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/global_sequence_addresses.h"
#include "translated_game/marker_and_particle_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/spawn_addresses.h"
#include "translated_game/third_pool_steps.h"

using namespace kit;
using namespace game;

// Kind 46: set up once (nothing moves it), then freed at the first frame its target is gone,
// of another kind, done (sub-state 3) or off the marker's 16.16 position by as little as a
// fraction; else animation 10 or 11 started again and offered for drawing.
GAME_ROUTINE(kStillTargetMarker, 66, not_taken(0x801301A0), label(0x801301F0), not_taken(0x80130208),
             not_taken(0x80130218), not_taken(0x80130228), not_taken(0x8013023C), not_taken(0x80130250), 0x80130264,
             0x8013026C, label(0x80130274), 0x8013027C)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        r[V0] = LOAD8U(r[A0] + kObjState);
        RUN(3);
        r[S0] = r[A0];
        GOTO_IF(r[V0] != 0, 0x801301F0);
    NOT_TAKEN(0x801301A0)
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kMarkerBank);
        RUN(1);
        r[V0] = LOAD16U(kMarkerBankSlot);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, kMarkerLayer);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        STORE32(r[S0] + kObjVx, 0);
        STORE32(r[S0] + kObjAx, 0);
        STORE32(r[S0] + kObjVy, 0);
        STORE32(r[S0] + kObjAy, 0);
        STORE8(r[S0] + kObjFlip, 0);
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        r[V0] = LOAD8U(r[S0] + kObjAnimBank);
        RUN(2);
        r[V0] = LOAD8U(kBankPaletteTable + r[V0]);
        RUN(1);
        STORE8(r[S0] + kObjPalette, r[V0]);
    LABEL(0x801301F0)
        r[V1] = LOAD32(r[S0] + kObjMarkedTarget);
        RUN(1);
        r[V0] = LOAD8U(r[V1] + kObjInUse);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x80130274);
    NOT_TAKEN(0x80130208)
        r[V0] = LOAD8U(r[V1] + kObjKind);
        RUN(3);
        GOTO_IF(r[V0] != kMarkerTargetKind, 0x80130274);
    NOT_TAKEN(0x80130218)
        r[V0] = LOAD8U(r[V1] + kObjSubState);
        RUN(3);
        GOTO_IF(r[V0] == kMarkerTargetDone, 0x80130274);
    NOT_TAKEN(0x80130228)
        r[A0] = LOAD32(r[V1] + kObjX);
        r[V0] = LOAD32(r[S0] + kObjX);
        RUN(3);
        GOTO_IF(r[A0] != r[V0], 0x80130274);
    NOT_TAKEN(0x8013023C)
        r[A0] = LOAD32(r[V1] + kObjY);
        r[V0] = LOAD32(r[S0] + kObjY);
        RUN(3);
        GOTO_IF(r[A0] != r[V0], 0x80130274);
    NOT_TAKEN(0x80130250)
        r[A1] = LOAD8U(r[V1] + kObjWork86);
        RUN(4);
        r[A0] = r[S0];
        r[A1] = (r[A1] & 1) | kMarkerAnim;
        CALL(kObjAnimSet, 0x80130264);
    RESUME(0x80130264)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x8013026C);
    RESUME(0x8013026C)
        RUN(2);
        GOTO(0x8013027C);
    LABEL(0x80130274)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x8013027C);
    RESUME(0x8013027C)
        CLOSE_FRAME_SHORT(24, 1);
    ROUTINE_END
}

// Kind 48. s0 holds the record, s1 its entry, s2 the entry number k and s3 the message value
// m for the whole frame. A companion (k 0) takes entry +58 + 1, bank 130 and animation 0 and
// no place of its own; a record with an entry takes bank, palette and the camera-relative
// place from it, then brings the companion the entry names, from its own pool index on.
GAME_ROUTINE(kMessageSprite, 185, not_taken(0x801302B8), label(0x801302D4), label(0x801302E4),
             not_taken(0x801302F4), not_taken(0x801302FC), 0x80130310, label(0x80130318), 0x8013037C,
             not_taken(0x8013038C), 0x80130394, not_taken(0x8013039C), label(0x8013042C), label(0x80130454),
             not_taken(0x8013046C), not_taken(0x8013047C), not_taken(0x8013048C), 0x80130498, label(0x801304A0),
             not_taken(0x801304B0), not_taken(0x801304C0), 0x801304CC, label(0x801304D0), 0x801304D8,
             not_taken(0x801304F8), not_taken(0x80130508), label(0x80130518), not_taken(0x8013052C),
             label(0x80130540))
{
    ROUTINE_BEGIN
        OPEN_FRAME(40, 4);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[A0] + kObjParam);
        RUN(3);
        r[S2] = r[V0] & kFx48EntryMask;
        GOTO_IF(r[S2] != 0, 0x801302D4);
    NOT_TAKEN(0x801302B8)
        r[V0] = LOAD8U(r[S0] + kObjCompanionEntry);
        RUN(6);
        r[S1] = kFx48Entries + kFx48EntryBytes + kFx48EntryBytes * r[V0];
        GOTO(0x801302E4);
    LABEL(0x801302D4)
        RUN(4);
        r[S1] = kFx48Entries + kFx48EntryBytes * r[S2];
    LABEL(0x801302E4)
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80130454);
    NOT_TAKEN(0x801302F4)
        RUN(2);
        GOTO_IF(r[S2] != 0, 0x80130318);
    NOT_TAKEN(0x801302FC)
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kFx48CompanionBank);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 0;
        CALL(kObjAnimSet, 0x80130310);
    RESUME(0x80130310)
        RUN(2);
        GOTO(0x8013042C);
    LABEL(0x80130318)
        r[V0] = LOAD8U(r[S1] + kFx48Bank);
        r[V1] = LOAD8U(r[S1] + kFx48Palette);
        STORE8(r[S0] + kObjAnimBank, r[V0]);
        RUN(2);
        r[V0] = LOAD8U(kBankPaletteTable + r[V1]);
        r[V1] = LOAD8U(r[S1] + kFx48Offset);
        STORE8(r[S0] + kObjPalette, r[V0]);
        RUN(1);
        r[V0] = LOAD16U(kCameraX);
        RUN(3);
        r[A2] = LOAD16U(kFx48ScreenOffsets + 4 * r[V1]);
        RUN(2);
        STORE16(r[S0] + kObjXPixel, r[V0] + r[A2]);
        r[V0] = LOAD16U(kCameraY);
        r[A2] = LOAD16U(kFx48ScreenOffsets + 2 + 4 * r[V1]);
        RUN(2);
        STORE16(r[S0] + kObjYPixel, r[V0] + r[A2]);
        r[A1] = LOAD8U(r[S1] + kFx48BaseAnim);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x8013037C);
    RESUME(0x8013037C)
        r[V1] = LOAD8U(r[S1] + kFx48CompanionPalette);
        RUN(3);
        GOTO_IF(r[V1] == kFx48NoCompanion, 0x8013042C);
    NOT_TAKEN(0x8013038C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAllocFxAfter, 0x80130394);
    RESUME(0x80130394)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8013042C);
    NOT_TAKEN(0x8013039C)
        RUN(1);
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjKind, kFx48Kind);
        r[V1] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        STORE8(r[V0] + kObjParam, r[V1] & kFx48ShowGated);
        r[V1] = LOAD8U(r[S1] + kFx48CompanionPalette);
        RUN(2);
        r[V1] = LOAD8U(kBankPaletteTable + r[V1]);
        r[A0] = LOAD8U(r[S0] + kObjCompanionTint);
        RUN(2);
        STORE8(r[V0] + kObjPalette, r[V1] + r[A0]);
        r[V1] = LOAD8U(r[S0] + kObjFlip);
        RUN(1);
        STORE8(r[V0] + kObjFlip, r[V1]);
        r[V1] = LOAD16U(r[S0] + kObjXPixel);
        RUN(1);
        STORE16(r[V0] + kObjXPixel, r[V1]);
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        RUN(1);
        STORE16(r[V0] + kObjYPixel, r[V1]);
        r[V1] = LOAD32(r[S0] + kObjWatchedByte);
        RUN(1);
        STORE32(r[V0] + kObjWatchedByte, r[V1]);
        r[V1] = LOAD8U(r[S0] + kObjWatchMask);
        RUN(1);
        STORE8(r[V0] + kObjWatchMask, r[V1]);
        r[V1] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        STORE8(r[V0] + kObjCompanionEntry, (r[V1] & kFx48EntryMask) + 255);
    LABEL(0x8013042C)
        STORE8(r[S0] + kObjDrawLayer, 0);
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        r[V0] = LOAD8U(r[S0] + kObjAnimBank);
        RUN(3);
        r[V0] = LOAD16U(kBankVramSlotTable + 2 * r[V0]);
        RUN(1);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
    LABEL(0x80130454)
        RUN(1);
        r[V0] = LOAD8U(kMessageStateB);
        RUN(4);
        r[S3] = r[V0] & kMessageValueMask;
        GOTO_IF(r[S2] == 0, 0x801304D0);
    NOT_TAKEN(0x8013046C)
        r[V0] = LOAD8U(r[S1] + kFx48AltValue);
        RUN(3);
        GOTO_IF(r[S3] != r[V0], 0x801304A0);
    NOT_TAKEN(0x8013047C)
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x801304A0);
    NOT_TAKEN(0x8013048C)
        r[A1] = LOAD8U(r[S1] + kFx48AltAnim);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x80130498);
    RESUME(0x80130498)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
    LABEL(0x801304A0)
        r[V0] = LOAD8U(r[S1] + kFx48BaseValue);
        RUN(3);
        GOTO_IF(r[S3] != r[V0], 0x801304D0);
    NOT_TAKEN(0x801304B0)
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x801304D0);
    NOT_TAKEN(0x801304C0)
        r[A1] = LOAD8U(r[S1] + kFx48BaseAnim);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x801304CC);
    RESUME(0x801304CC)
        STORE8(r[S0] + kObjSubState, 0);
    LABEL(0x801304D0)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x801304D8);
    RESUME(0x801304D8)
        r[V0] = LOAD32(r[S0] + kObjWatchedByte);
        RUN(1);
        r[V0] = LOAD8U(r[V0]);
        r[V1] = LOAD8U(r[S0] + kObjWatchMask);
        RUN(4);
        JUMP_IF((r[V0] & r[V1]) == 0, kMessageSpriteFree);
    NOT_TAKEN(0x801304F8)
        r[V0] = LOAD8U(r[S1] + kFx48AltValue);
        RUN(3);
        GOTO_IF(r[S3] == r[V0], 0x80130518);
    NOT_TAKEN(0x80130508)
        r[V0] = LOAD8U(r[S1] + kFx48BaseValue);
        RUN(3);
        JUMP_IF(r[S3] != r[V0], kMessageSpriteDrawn);
    LABEL(0x80130518)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(4);
        GOTO_IF((r[V0] & kFx48ShowGated) == 0, 0x80130540);
    NOT_TAKEN(0x8013052C)
        RUN(1);
        r[V0] = LOAD8U(kShowMode);
        RUN(3);
        JUMP_IF(r[V0] == 0, kMessageSpriteDrawn);
    // The drawing call returns to the tail that leaves, the next entry.
    LABEL(0x80130540)
        RUN(12);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, kMessageSpriteDrawn);
    ROUTINE_END
}

// Kind 48's tails: on to the exit, the free, and the exit itself.
GAME_ROUTINE(kMessageSpriteDrawn, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        JUMP(kMessageSpriteExit);
    ROUTINE_END
}

GAME_ROUTINE(kMessageSpriteFree, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, kMessageSpriteExit);
    ROUTINE_END
}

GAME_ROUTINE(kMessageSpriteExit, 7)
{
    ROUTINE_BEGIN
        CLOSE_FRAME_SHORT(40, 4);
    ROUTINE_END
}

// Kind 50.
GAME_ROUTINE(kStraightFlier, 42, 0x801305BC, 0x801305E8, 0x801305FC, 0x80130600, 0x80130608, 0x80130610,
             0x80130618, 0x80130628, 0x80130630)
{
    SIXTEEN_WAY_FLIER(kSpreadParticleBank, kSpreadParticleSlot, kFlierPalette, kSpreadParticleAnim,
                      kSpreadParticleSpeed, 0x801305BC, 0x801305E8, 0x801305FC, 0x80130600, 0x80130608, 0x80130610,
                      0x80130618, 0x80130628, 0x80130630)
}
