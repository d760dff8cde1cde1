// Guest addresses of the metered object (the main-pool object whose life the end-of-frame
// drawing shows as a second meter): its set-up and trigger, introduction, arrival, fight and
// attack cycle, destruction, finale, second fight and cast emitter, the helpers they share
// (the bob step, the player's pose hold, the companion spawners), their tables in the game's
// data, the scene bytes they signal through and the values they write. The single place for
// these: the routines, their rows and their tests read them here.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/aimer_and_variant_addresses.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/controller_object_addresses.h"
#include "translated_game/enemy_kind_addresses.h"  // `fx_burst_random`
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/hit_solid_addresses.h"
#include "translated_game/homing_and_burst_addresses.h"  // `follower_permission`, the player's facing
#include "translated_game/object_addresses.h"
#include "translated_game/pickup_addresses.h"  // `fx_burst_random`
#include "translated_game/player_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/screen_transition_addresses.h"
#include "translated_game/spawn_addresses.h"

namespace game {

// The metered object's dispatchers and their tables (`metered_begin`, `metered_state_table`,
// `metered_setup_table`): aimer_and_variant_addresses.h.

// ---- from the other share of this band (the landing object, `lander_update`, state 7:
// landing_scene_addresses.h) ----
// `fx_burst_random` (a0 object, a1 extra count): pickup_addresses.h.

// ---- The scene's globals ----
inline constexpr u32 kIntroSeen = 0x801C337F;      // `intro_seen`: byte
// `scene_flags`: the eight bytes from kFollowerPermission (byte 0), cleared by the set-up; the
// status bytes are kPhaseSceneBytes, the message state kMessageStateB, `meter_object`
// kHudTarget and `player_meter_shown` kStatusDisplayA.
inline constexpr u32 kScenePhase = kFollowerPermission + 1;  // `scene_flags` byte 1
// Bytes of the scene block are reached as offsets from kFollowerPermission, so moving that one
// constant moves the phase and the cues together. They are neighbours one byte apart: a halfword
// store here would also change the byte at offset 3.
inline constexpr u32 kScriptCue = kFollowerPermission + 2;   // `script_cue`
// Offset 7 is the eighth and last byte of the block the set-up clears. A further flag placed at
// offset 8 would lie outside that clear and keep its value from an earlier run of the scene.
inline constexpr u32 kSceneCue7 = kFollowerPermission + 7;
// The letters hide which limit is which: A is the upper x limit of layer record 0 and B the lower.
// Both are fields of the layer's own record, so a store through these names changes what any
// reader of that record sees.
inline constexpr u32 kCameraLimitA = kLayerRecord0 + kLayerTargetXMax;  // half
inline constexpr u32 kCameraLimitB = kLayerRecord0 + kLayerTargetXMin;  // half
// This is the layer record's kLayerShakeV field under a second name, not separate storage. A value
// written as a timer therefore replaces whatever that field held.
inline constexpr u32 kCameraTimer = kLayerRecord0 + kLayerShakeV;       // half, set to 200
inline constexpr u32 kBasePalette = 0x80159FFE;  // byte
// The player's record is read here with the common object offsets, kObjAnimNumber and kObjXPixel,
// so these two follow the shared object layout, while the names below use offsets particular to
// the player.
inline constexpr u32 kPlayerAnimNow = kPlayerRecord + kObjAnimNumber;
inline constexpr u32 kPlayerXPixelNow = kPlayerRecord + kObjXPixel;
// The number in the name is not what sets the address: the offset comes from kPlayerProtectSource,
// and a change of that constant would leave the name behind. The same holds for 116, 130 and 137.
inline constexpr u32 kPlayerByte115 = kPlayerRecord + kPlayerProtectSource;
inline constexpr u32 kPlayerByte116 = kPlayerRecord + kPlayerSettled;
// Unlike its neighbours this one carries a literal offset, so it does not follow if the player's
// record layout constants are changed.
inline constexpr u32 kPlayerByte125 = kPlayerRecord + 125;
inline constexpr u32 kPlayerByte130 = kPlayerRecord + kPlayerChargeInhibit;
inline constexpr u32 kPlayerByte137 = kPlayerRecord + kPlayerSelectTimer;

// ---- The metered object's record fields ----
inline constexpr u32 kMeteredLoad = 80;     // byte: CD load 0 none, 1 requested, 2 seen done
// The same byte as kMeteredLoad, reused once the fights begin. A value left by one use reads as
// the other: a load state of 2 would count as a blink with 2 left, so the byte has to be set
// afresh when its use changes.
inline constexpr u32 kMeteredBlink = 80;    // byte: blink countdown of the fights
// One byte with two meanings as well, depending on the state the object is in. Code that changes
// state must not expect the exposed part's life to survive the choice of a cast pattern.
inline constexpr u32 kMeteredPart = 81;     // byte: exposed part's life; the cast pattern
inline constexpr u32 kMeteredCountdown = 82;    // byte: cycle countdown; pattern 0's count
inline constexpr u32 kMeteredFade = 84;     // byte: fade level of the destruction
inline constexpr u32 kMeteredGhost = 85;    // byte: intangible in the second fight
inline constexpr u32 kMeteredCircle = 86;   // byte: circling direction
// The step counter and the bob counter are adjacent but independent. Clearing the first with a
// halfword store at 88 would also restart the bob at 89.
inline constexpr u32 kMeteredCount = 88;    // byte: the steps' frame counter
inline constexpr u32 kMeteredBob = 89;      // byte: bob counter
// This offset belongs to a companion's record, not to the metered object's. As a word it spans
// bytes 80 to 83, the place where the metered object keeps its load or blink, part and countdown
// bytes, so applying it to the wrong record would overwrite all of those.
inline constexpr u32 kCompanionLink = 80;   // word of a companion: the object that spawned it

// ---- Values ----
inline constexpr u8 kCompanionKind = 92, kCallerKind = 91, kSummonKind = 88;
inline constexpr u8 kMeteredLayer = 7, kFinaleLayer = 6;
inline constexpr u8 kMeteredLifeFull = 40;
inline constexpr u8 kMeteredBlinkLife = 127;
inline constexpr u8 kCycleDamageRow = 34, kWarpDamageRow = 35, kContactDamageRow = 0;
// The four hitbox addresses lie 4 bytes apart, from 0x80150ACC to 0x80150AD8, so an entry that
// grew past 4 bytes would run into the next one.
inline constexpr u32 kMeteredHitboxBody = 0x80150ACC;
inline constexpr u32 kMeteredHitboxContact = 0x80150AD0;
inline constexpr u32 kMeteredHitboxPart = 0x80150AD4;
inline constexpr u32 kMeteredHitboxFinale = 0x80150AD8;
inline constexpr u32 kMeteredCdEntry = 97;
// Its CD load's destinations are the stage data's (kTitleChunkTable, kTitleChunkParams).
inline constexpr u32 kMeteredWalkX = 2272, kMeteredDefeatWalkX = 2288, kMeteredWalkFacing = 64;
// Signed, unlike the walk targets above, so a comparison with a sign-extended position stays a
// signed one. The position pinned to is 32 beyond the one the pin starts from.
inline constexpr i32 kMeteredPinFrom = 2208, kMeteredPinX = 2240;
// kPoseStand and kPoseTalkPhase are both 2 but name different things, a pose and a phase, and are
// not interchangeable.
inline constexpr u32 kPoseTalk = 74, kPoseStand = 2, kPoseTalkPhase = 2;

// ---- Tables of the game's data ----
inline constexpr u32 kMeteredIntroTable = 0x80150B14;    // 17 words by +2
inline constexpr u32 kMeteredArrivalTable = 0x80150B58;  // 5 words
inline constexpr u32 kMeteredWreckTable = 0x80150B6C;    // 6 words
inline constexpr u32 kMeteredFinaleTable = 0x80150B84;   // 5 words
// The last of the contiguous tables; its valid indices are 0 to 4 and its five words end at
// 0x80150BAC.
inline constexpr u32 kMeteredWarpTable = 0x80150B98;     // 5 words
// This table lies apart from the other five, at 0x800F765C, so its address cannot be worked out
// from theirs.
inline constexpr u32 kMeteredCycleJumps = 0x800F765C;    // 5 words

// ---- Set-up and trigger (state 0) ----
#define GAME_ENTRY_kMeteredSetup GAME_AT(80125ADC)
// The address stands in the macro as bare hexadecimal digits, and macro and constant share one
// name, so a rename has to change both. State 0 reaches its steps through kMeteredBegin, which
// takes an address from the set-up table in the game's data; editing an address here does not edit
// that table.
inline constexpr u32 kMeteredSetup = GAME_ENTRY(kMeteredSetup);
#define GAME_ENTRY_kMeteredApproach GAME_AT(80125BB4)
inline constexpr u32 kMeteredApproach = GAME_ENTRY(kMeteredApproach);
#define GAME_ENTRY_kMeteredTrigger GAME_AT(80125C30)
inline constexpr u32 kMeteredTrigger = GAME_ENTRY(kMeteredTrigger);
#define GAME_ENTRY_kMeteredCdLoadStart GAME_AT(80127E2C)
// The two CD load routines are not next to the state 0 steps in memory: they sit in the band from
// 0x80127E2C on, beside the shared helpers.
inline constexpr u32 kMeteredCdLoadStart = GAME_ENTRY(kMeteredCdLoadStart);
#define GAME_ENTRY_kMeteredCdLoadPoll GAME_AT(80127E6C)
inline constexpr u32 kMeteredCdLoadPoll = GAME_ENTRY(kMeteredCdLoadPoll);

// ---- Shared helpers ----
#define GAME_ENTRY_kObjBobStep GAME_AT(80127EC4)
inline constexpr u32 kObjBobStep = GAME_ENTRY(kObjBobStep);
#define GAME_ENTRY_kMeteredCompanionSpawn0 GAME_AT(80127F54)
inline constexpr u32 kMeteredCompanionSpawn0 = GAME_ENTRY(kMeteredCompanionSpawn0);
#define GAME_ENTRY_kMeteredCompanionSpawn4 GAME_AT(80127FA4)
inline constexpr u32 kMeteredCompanionSpawn4 = GAME_ENTRY(kMeteredCompanionSpawn4);
#define GAME_ENTRY_kPlayerPoseHold GAME_AT(801281E0)
inline constexpr u32 kPlayerPoseHold = GAME_ENTRY(kPlayerPoseHold);

// ---- Introduction (state 1) ----
#define GAME_ENTRY_kMeteredIntro GAME_AT(80125CD4)
// kMeteredUpdate reaches this routine through the state table when the object's state byte is 1.
// The 17 constants from kIntroEnter to kIntroHandover are as many as the words of
// kMeteredIntroTable.
inline constexpr u32 kMeteredIntro = GAME_ENTRY(kMeteredIntro);
#define GAME_ENTRY_kIntroEnter GAME_AT(80125D28)
inline constexpr u32 kIntroEnter = GAME_ENTRY(kIntroEnter);
#define GAME_ENTRY_kIntroGreet GAME_AT(80125DC4)
inline constexpr u32 kIntroGreet = GAME_ENTRY(kIntroGreet);
#define GAME_ENTRY_kIntroCue GAME_AT(80125E3C)
inline constexpr u32 kIntroCue = GAME_ENTRY(kIntroCue);
#define GAME_ENTRY_kIntroDropStart GAME_AT(80125EC4)
inline constexpr u32 kIntroDropStart = GAME_ENTRY(kIntroDropStart);
#define GAME_ENTRY_kIntroDrop GAME_AT(80125F04)
inline constexpr u32 kIntroDrop = GAME_ENTRY(kIntroDrop);
#define GAME_ENTRY_kIntroSettle GAME_AT(80125F54)
inline constexpr u32 kIntroSettle = GAME_ENTRY(kIntroSettle);
#define GAME_ENTRY_kIntroPause GAME_AT(80125FD8)
inline constexpr u32 kIntroPause = GAME_ENTRY(kIntroPause);
#define GAME_ENTRY_kIntroCall GAME_AT(8012601C)
inline constexpr u32 kIntroCall = GAME_ENTRY(kIntroCall);
#define GAME_ENTRY_kIntroCountWait GAME_AT(80126064)
inline constexpr u32 kIntroCountWait = GAME_ENTRY(kIntroCountWait);
#define GAME_ENTRY_kIntroExit GAME_AT(80126090)
inline constexpr u32 kIntroExit = GAME_ENTRY(kIntroExit);
#define GAME_ENTRY_kIntroReturn GAME_AT(80126100)
inline constexpr u32 kIntroReturn = GAME_ENTRY(kIntroReturn);
#define GAME_ENTRY_kIntroSummon GAME_AT(8012618C)
inline constexpr u32 kIntroSummon = GAME_ENTRY(kIntroSummon);
#define GAME_ENTRY_kIntroCue7 GAME_AT(80126200)
inline constexpr u32 kIntroCue7 = GAME_ENTRY(kIntroCue7);
#define GAME_ENTRY_kIntroTalk GAME_AT(80126248)
inline constexpr u32 kIntroTalk = GAME_ENTRY(kIntroTalk);
#define GAME_ENTRY_kIntroTimedTalk GAME_AT(801262EC)
inline constexpr u32 kIntroTimedTalk = GAME_ENTRY(kIntroTimedTalk);
#define GAME_ENTRY_kIntroDepart GAME_AT(80126384)
inline constexpr u32 kIntroDepart = GAME_ENTRY(kIntroDepart);
#define GAME_ENTRY_kIntroHandover GAME_AT(801263EC)
inline constexpr u32 kIntroHandover = GAME_ENTRY(kIntroHandover);
inline constexpr i32 kIntroSettleY = 3212, kIntroReturnY = 3232, kIntroHomeX = 2464;
// A literal of its own: it equals the number of words in kMeteredIntroTable, but neither value is
// derived from the other.
inline constexpr u32 kIntroCountNeeded = 17;

// ---- Arrival (state 2) ----
#define GAME_ENTRY_kMeteredArrival GAME_AT(8012647C)
// Seven constants follow for this state while kMeteredArrivalTable has five words, so at least two
// of them are reached in some other way than by a table index.
inline constexpr u32 kMeteredArrival = GAME_ENTRY(kMeteredArrival);
#define GAME_ENTRY_kMeteredPlace GAME_AT(801264D0)
inline constexpr u32 kMeteredPlace = GAME_ENTRY(kMeteredPlace);
#define GAME_ENTRY_kMeteredDescend GAME_AT(80126534)
inline constexpr u32 kMeteredDescend = GAME_ENTRY(kMeteredDescend);
#define GAME_ENTRY_kMeteredLand GAME_AT(801265A8)
inline constexpr u32 kMeteredLand = GAME_ENTRY(kMeteredLand);
#define GAME_ENTRY_kMeteredFillLife GAME_AT(80126600)
inline constexpr u32 kMeteredFillLife = GAME_ENTRY(kMeteredFillLife);
#define GAME_ENTRY_kMeteredAwaitMusic GAME_AT(80126674)
inline constexpr u32 kMeteredAwaitMusic = GAME_ENTRY(kMeteredAwaitMusic);
#define GAME_ENTRY_kMeteredRelease GAME_AT(801266D4)
inline constexpr u32 kMeteredRelease = GAME_ENTRY(kMeteredRelease);
#define GAME_ENTRY_kMeteredArriveReturn GAME_AT(80126728)
inline constexpr u32 kMeteredArriveReturn = GAME_ENTRY(kMeteredArriveReturn);
// The descent covers 3232 - 2976 = 256. The x and the final y repeat kIntroHomeX and kIntroReturnY
// as separate literals, so moving the spot means changing both pairs.
inline constexpr i32 kPlaceX = 2464, kPlaceY = 2976, kDescendTo = 3232;
// One constant serves both waits, so changing it shifts the landing and the music together.
inline constexpr u8 kArrivalWait = 60;  // frames before the landing and before the music

// ---- Fight and attack cycle (state 3) ----
#define GAME_ENTRY_kMeteredFight GAME_AT(8012673C)
inline constexpr u32 kMeteredFight = GAME_ENTRY(kMeteredFight);
#define GAME_ENTRY_kMeteredCycle GAME_AT(80126924)
// The cycle has seven constants below against five words in kMeteredCycleJumps, so a table index
// cannot account for all of them.
inline constexpr u32 kMeteredCycle = GAME_ENTRY(kMeteredCycle);
#define GAME_ENTRY_kCycleWait GAME_AT(80126960)
inline constexpr u32 kCycleWait = GAME_ENTRY(kCycleWait);
#define GAME_ENTRY_kCycleOpen GAME_AT(80126998)
inline constexpr u32 kCycleOpen = GAME_ENTRY(kCycleOpen);
#define GAME_ENTRY_kCycleExposed GAME_AT(80126A0C)
inline constexpr u32 kCycleExposed = GAME_ENTRY(kCycleExposed);
#define GAME_ENTRY_kCycleRecover GAME_AT(80126A64)
inline constexpr u32 kCycleRecover = GAME_ENTRY(kCycleRecover);
#define GAME_ENTRY_kCycleShut GAME_AT(80126A84)
inline constexpr u32 kCycleShut = GAME_ENTRY(kCycleShut);
#define GAME_ENTRY_kCycleClose GAME_AT(80126AA4)
inline constexpr u32 kCycleClose = GAME_ENTRY(kCycleClose);
#define GAME_ENTRY_kCycleReturn GAME_AT(80126AC4)
inline constexpr u32 kCycleReturn = GAME_ENTRY(kCycleReturn);
inline constexpr u8 kCycleOpenLife = 5, kCycleRecoverFrames = 60, kFightBlinkFrames = 60;

// ---- Destruction (state 4) ----
#define GAME_ENTRY_kMeteredWreck GAME_AT(80126AD8)
inline constexpr u32 kMeteredWreck = GAME_ENTRY(kMeteredWreck);
#define GAME_ENTRY_kWreckStart GAME_AT(80126B2C)
inline constexpr u32 kWreckStart = GAME_ENTRY(kWreckStart);
// The six steps from here to kWreckFadeOut match the six words of kMeteredWreckTable in number;
// kFxSpawnScatter, far off at 0x8012806C, is not among them.
#define GAME_ENTRY_kWreckSmoke GAME_AT(80126B40)
inline constexpr u32 kWreckSmoke = GAME_ENTRY(kWreckSmoke);
#define GAME_ENTRY_kWreckBlast GAME_AT(80126BFC)
inline constexpr u32 kWreckBlast = GAME_ENTRY(kWreckBlast);
#define GAME_ENTRY_kWreckFlash GAME_AT(80126C90)
inline constexpr u32 kWreckFlash = GAME_ENTRY(kWreckFlash);
#define GAME_ENTRY_kWreckRise GAME_AT(80126DA4)
inline constexpr u32 kWreckRise = GAME_ENTRY(kWreckRise);
#define GAME_ENTRY_kWreckFadeOut GAME_AT(80126E6C)
inline constexpr u32 kWreckFadeOut = GAME_ENTRY(kWreckFadeOut);
#define GAME_ENTRY_kFxSpawnScatter GAME_AT(8012806C)
inline constexpr u32 kFxSpawnScatter = GAME_ENTRY(kFxSpawnScatter);
// These fit an unsigned byte, but kBlastFrames is above 127: loaded with sign extension, 180 would
// read as -76 and a test for a positive count would fail at once.
inline constexpr u8 kSmokeFrames = 120, kBlastFrames = 180, kFlashFrames = 13, kRiseWait = 30;
inline constexpr u8 kFadeFrom = 8, kFadeTop = 32, kFlashLevel = 32;
// Needs a word store. The low 16 bits of 0x40000 are zero, so a halfword store would write a speed
// of 0.
inline constexpr u32 kRiseVy = 0x40000;

// ---- Finale (state 5) ----
#define GAME_ENTRY_kMeteredFinale GAME_AT(80126EE0)
inline constexpr u32 kMeteredFinale = GAME_ENTRY(kMeteredFinale);
#define GAME_ENTRY_kFinaleStart GAME_AT(80126F34)
inline constexpr u32 kFinaleStart = GAME_ENTRY(kFinaleStart);
#define GAME_ENTRY_kFinaleAppear GAME_AT(80126FDC)
inline constexpr u32 kFinaleAppear = GAME_ENTRY(kFinaleAppear);
#define GAME_ENTRY_kFinalePose GAME_AT(80127030)
inline constexpr u32 kFinalePose = GAME_ENTRY(kFinalePose);
#define GAME_ENTRY_kFinalePoseEnd GAME_AT(801270B0)
// This entry and the next are each 20 bytes, five instructions, before the one that follows, so
// there is no room to lengthen either in place.
inline constexpr u32 kFinalePoseEnd = GAME_ENTRY(kFinalePoseEnd);
#define GAME_ENTRY_kFinalePoseReturn GAME_AT(801270C4)
inline constexpr u32 kFinalePoseReturn = GAME_ENTRY(kFinalePoseReturn);
#define GAME_ENTRY_kFinaleFillLife GAME_AT(801270D8)
inline constexpr u32 kFinaleFillLife = GAME_ENTRY(kFinaleFillLife);
#define GAME_ENTRY_kFinaleAwaitMusic GAME_AT(8012714C)
inline constexpr u32 kFinaleAwaitMusic = GAME_ENTRY(kFinaleAwaitMusic);
inline constexpr u8 kFinaleWait = 90;

// ---- Second fight (state 6) ----
#define GAME_ENTRY_kMeteredWarpFight GAME_AT(80127208)
inline constexpr u32 kMeteredWarpFight = GAME_ENTRY(kMeteredWarpFight);
#define GAME_ENTRY_kWarpVanish GAME_AT(801273B8)
inline constexpr u32 kWarpVanish = GAME_ENTRY(kWarpVanish);
#define GAME_ENTRY_kWarpReappear GAME_AT(8012743C)
inline constexpr u32 kWarpReappear = GAME_ENTRY(kWarpReappear);
#define GAME_ENTRY_kWarpSettle GAME_AT(80127530)
inline constexpr u32 kWarpSettle = GAME_ENTRY(kWarpSettle);
#define GAME_ENTRY_kWarpCircle GAME_AT(80127588)
inline constexpr u32 kWarpCircle = GAME_ENTRY(kWarpCircle);
#define GAME_ENTRY_kWarpCast GAME_AT(80127644)
inline constexpr u32 kWarpCast = GAME_ENTRY(kWarpCast);
#define GAME_ENTRY_kMeteredCompanionSpawn GAME_AT(80128170)
inline constexpr u32 kMeteredCompanionSpawn = GAME_ENTRY(kMeteredCompanionSpawn);
// kWarpBlinkFrames is four times kFightBlinkFrames and close to the byte's limit of 255. Read as a
// signed byte, 240 becomes -16, so the countdown has to be loaded unsigned.
inline constexpr u8 kWarpBlinkFrames = 240, kWarpReappearWait = 90, kWarpCircleRuns = 120, kWarpCastRuns = 60;
inline constexpr u8 kCompanionVariant = 9, kCompanionVanish = 51, kCompanionReappear = 54;
inline constexpr u32 kWarpSpeed = 0x200;

// ---- Cast emitter ----
#define GAME_ENTRY_kCastEmit GAME_AT(80128228)
// The constants after this one, up to kCastExit, are entry points within one stretch of code from
// 0x80128228 to 0x80128498, not independent functions.
inline constexpr u32 kCastEmit = GAME_ENTRY(kCastEmit);
#define GAME_ENTRY_kCastP0Count GAME_AT(8012830C)
inline constexpr u32 kCastP0Count = GAME_ENTRY(kCastP0Count);
#define GAME_ENTRY_kCastP1Start GAME_AT(8012831C)
inline constexpr u32 kCastP1Start = GAME_ENTRY(kCastP1Start);
#define GAME_ENTRY_kCastP1Sound GAME_AT(80128340)
inline constexpr u32 kCastP1Sound = GAME_ENTRY(kCastP1Sound);
#define GAME_ENTRY_kCastP1Kind GAME_AT(8012834C)
// Only 4 bytes before kCastP1Alloc, which is one instruction. A return needs two, the jump and its
// delay slot, so control has to run on into the next entry.
inline constexpr u32 kCastP1Kind = GAME_ENTRY(kCastP1Kind);
#define GAME_ENTRY_kCastP1Alloc GAME_AT(80128350)
inline constexpr u32 kCastP1Alloc = GAME_ENTRY(kCastP1Alloc);
#define GAME_ENTRY_kCastP1Place GAME_AT(80128380)
inline constexpr u32 kCastP1Place = GAME_ENTRY(kCastP1Place);
#define GAME_ENTRY_kCastP1Next GAME_AT(8012838C)
inline constexpr u32 kCastP1Next = GAME_ENTRY(kCastP1Next);
#define GAME_ENTRY_kCastP2Start GAME_AT(801283A8)
// The patterns are not laid out alike: from start to allocation is 52 bytes in pattern 1, 36 in
// pattern 2 and 40 in pattern 3. An address in one cannot be found by adding a fixed distance to
// another.
inline constexpr u32 kCastP2Start = GAME_ENTRY(kCastP2Start);
#define GAME_ENTRY_kCastP2Init GAME_AT(801283C0)
inline constexpr u32 kCastP2Init = GAME_ENTRY(kCastP2Init);
#define GAME_ENTRY_kCastP2Alloc GAME_AT(801283CC)
inline constexpr u32 kCastP2Alloc = GAME_ENTRY(kCastP2Alloc);
#define GAME_ENTRY_kCastP2Place GAME_AT(80128400)
inline constexpr u32 kCastP2Place = GAME_ENTRY(kCastP2Place);
#define GAME_ENTRY_kCastP2Step GAME_AT(80128408)
// Again a single instruction before kCastP2Next; pattern 3 has no counterpart to this entry.
inline constexpr u32 kCastP2Step = GAME_ENTRY(kCastP2Step);
#define GAME_ENTRY_kCastP2Next GAME_AT(8012840C)
inline constexpr u32 kCastP2Next = GAME_ENTRY(kCastP2Next);
#define GAME_ENTRY_kCastP3Start GAME_AT(80128424)
inline constexpr u32 kCastP3Start = GAME_ENTRY(kCastP3Start);
#define GAME_ENTRY_kCastP3Init GAME_AT(80128440)
inline constexpr u32 kCastP3Init = GAME_ENTRY(kCastP3Init);
#define GAME_ENTRY_kCastP3Alloc GAME_AT(8012844C)
inline constexpr u32 kCastP3Alloc = GAME_ENTRY(kCastP3Alloc);
#define GAME_ENTRY_kCastP3Place GAME_AT(80128480)
inline constexpr u32 kCastP3Place = GAME_ENTRY(kCastP3Place);
#define GAME_ENTRY_kCastP3Next GAME_AT(80128484)
inline constexpr u32 kCastP3Next = GAME_ENTRY(kCastP3Next);
#define GAME_ENTRY_kCastExit GAME_AT(80128498)
inline constexpr u32 kCastExit = GAME_ENTRY(kCastExit);
inline constexpr u32 kCastSfx = 479;

} // namespace game
