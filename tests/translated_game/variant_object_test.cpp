// The variant object (kind 33) through the behaviours' runner on the main pool: the start of
// each spawn byte; the stationary shooter's watch, aim and volleys with the player to the
// right, the left, above, level and near, and outside the camera's window (the aim frame by
// distance, the shots' count, timing, muzzle points, launch and +74, the sound and the
// flash); its turn when the player goes behind it; the shot's flight (the fall held to 6
// pixels a frame, the trail, through the player, the burst on the map or on the last of its
// life); the emerging shooter's rise and sweep; a child's rise, stay and sink and its end with
// its parent; and the destroyed state of each. The player's shots and the map contacts are
// written as the hit tests would leave them (recording doubles scripted by frame).
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "tests/translated_game/main_pool_stage.h"
#include "tests/translated_game/shot_kind_fixtures.h"
#include "translated_game/aimer_and_variant_addresses.h"
#include "translated_game/enemy_kind_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u8 kBank = 20, kBankPalette = 0x11, kActivePalette = 0x33, kParentKind = 0x26;
constexpr u16 kSlot = 0x0200;
constexpr i32 kShooterX = 160, kShooterY = 120;
constexpr u8 kFireTicks0 = 2, kFireTicks1 = 3;  // the firing animations' two entries
constexpr u8 kTurnTicks0 = 2, kTurnTicks1 = 3;
constexpr RecordField kFieldPalette{"palette", kObjPalette, 1, false};
constexpr RecordField kFieldAimFrame{"aim", kVariantAimFrame, 1, false};
constexpr RecordField kFieldTimer{"timer", kVariantTimer, 1, false};
constexpr RecordField kFieldLayer{"layer", kObjDrawLayer, 1, false};
constexpr RecordField kFieldAnimNo{"anim", kObjAnimNumber, 1, false};

// The bank's scripts, up to 16 entries each, in free RAM below the game's text.
void put_long_bank(GameMachine& g, u8 bank, const std::vector<BankAnimation>& animations)
{
    constexpr u32 kList = 0x8006E000, kScripts = 0x8006E100, kScriptBytes = 64;
    g.put_word(kAnimBankTable + 4u * bank, kList);
    for (const BankAnimation& a : animations) {
        g.put_word(kList + 4u * a.number, kScripts + kScriptBytes * a.number);
        g.put_bytes(kScripts + kScriptBytes * a.number, anim_script_bytes(a.entries));
    }
}

struct Launch {
    i16 vx, vy, ay;
};
Launch launch_of(u32 i)
{
    return {static_cast<i16>(0x40 + 0x20 * i), static_cast<i16>(0x100 - 0x30 * i), static_cast<i16>(0x1000 + 0x100 * i)};
}
i8 muzzle_dx(u32 k) { return static_cast<i8>(4 + k); }
i8 muzzle_dy(u32 k) { return static_cast<i8>(-10 - static_cast<i32>(k)); }
u16 aim_frame_code(u32 k) { return static_cast<u16>(0x1410 + k); }

// A shot as it stood on the frame it was made (its start run in the same pass).
struct ShotMade {
    u32 frame, record;
    i32 x, y;
    u16 lift;
    u8 aim, flip;
    i32 vx, vy, ay;
    bool operator==(const ShotMade&) const = default;
};

struct VariantStage {
    GameMachine g;
    BehaviourRunner run{g};
    std::map<std::pair<u32, u32>, u32> shot_results;  // (record, frame) -> the shots' result
    std::map<std::pair<u32, u32>, u8> contacts;       // (record, frame) -> +51 after the map test
    std::vector<ShotMade> shots;
    struct Flash {
        u32 frame;
        i32 x, y;
    };
    std::vector<Flash> flashes;                        // effect records made on layer 4
    // The effects freed at the end of each frame, as the effect pool's own routines would in
    // time (a long volley's trails would fill the pool and leave the later flashes out).
    bool effects_go = false;

    VariantStage()
    {
        put_camera(g, 0, 0);
        put_kind_entry(g, kVariantKind, {kBank, 3, 2, 1}, kBankPalette, kSlot);
        put_byte(g, kVariantPalette, kActivePalette);
        put_words(g, kVariantStates, {kVariantObjStart, kVariantObjActive, kVariantObjShotFly, kVariantObjEmerge,
                                      kVariantObjDestroyed});
        put_words(g, kVariantSubStates, {kVariantObjWatch, kVariantObjTurn, kVariantObjAttack});
        std::vector<BankAnimation> anims{held_animation(kBank, kVariantAnimIdle), held_animation(kBank, kVariantAnimWreck),
                                         held_animation(kBank, kVariantAnimShot)};
        std::vector<AnimEntry> aim;
        for (u32 k = 0; k < kVariantAimFrames; ++k)
            aim.push_back({aim_frame_code(k), 0, 0});
        anims.push_back({kVariantAnimAim, aim});
        anims.push_back({kVariantAnimTurn, {{0x1420, kTurnTicks0, 0}, {0x9421, kTurnTicks1, 0}, {0xFFFF, 0, 0}}});
        for (u8 k = 0; k < kVariantAimFrames; ++k)
            anims.push_back({static_cast<u8>(kVariantAnimFire + k),
                             {{static_cast<u16>(0x1430 + k), kFireTicks0, 0},
                              {static_cast<u16>(0x9438 + k), kFireTicks1, 0},
                              {0xFFFF, 0, 0}}});
        put_long_bank(g, kBank, anims);
        for (u32 i = 0; i < kVariantAimFrames; ++i) {
            const Launch l = launch_of(i);
            const u32 at = kVariantLaunchTable + kVariantLaunchBytes * i;
            g.put_half(at, static_cast<u16>(l.vx));
            g.put_half(at + 2, static_cast<u16>(l.vy));
            g.put_half(at + 4, static_cast<u16>(l.ay));
            put_byte(g, kVariantMuzzleTable + 2 * i, static_cast<u8>(muzzle_dx(i)));
            put_byte(g, kVariantMuzzleTable + 2 * i + 1, static_cast<u8>(muzzle_dy(i)));
        }
        g.put_word(kRngState, 0x13572468);
        run.add_pool(kRunMainPool);
        run.set_kind(kRunMainPool, kVariantKind, kVariantObjUpdate);
        run.set_kind(kRunMainPool, kParentKind, kNopRoutine);
        run.listen(kObjHitBySecondPool, "shots", 0, [this](CPUState* c) {
            const auto it = shot_results.find({c->gpr[4], run.frames()});
            c->gpr[2] = it == shot_results.end() ? 0 : it->second;
        });
        run.listen(kObjMapCollide, "map", 0, [this](CPUState* c) {
            const auto it = contacts.find({c->gpr[4], run.frames()});
            put_byte(g, c->gpr[4] + kObjMapContact, it == contacts.end() ? 0 : it->second);
        });
        run.listen(kObjHitPlayer, "player");
        run.listen(kSfxPlayPanned, "sfx");
        run.listen(kFxBurstRandom, "burst");
        run.listen(kFxSpawnGroup, "group");
        run.after_pools([this](u32 frame) {
            for (u32 i = 0; i < kPoolMain.records; ++i) {
                const u32 rec = record_of(kPoolMain, i);
                if (byte_at(g, rec) == 0 || byte_at(g, rec + kObjKind) != kVariantKind ||
                    byte_at(g, rec + kObjParam) != kVariantShot || byte_at(g, rec + kObjState) != 2 ||
                    byte_at(g, rec + kVariantTimer) != kVariantShotTrail)
                    continue;
                shots.push_back({frame, rec, s16_of(g, rec + kObjXPixel), s16_of(g, rec + kObjYPixel),
                                 g.half(rec + kVariantShotLift), byte_at(g, rec + kVariantAimFrame),
                                 byte_at(g, rec + kObjFlip), static_cast<i32>(g.word(rec + kObjVx)),
                                 static_cast<i32>(g.word(rec + kObjVy)), static_cast<i32>(g.word(rec + kObjAy))});
            }
            for (u32 i = 0; i < kPoolFx.records; ++i) {
                const u32 e = record_of(kPoolFx, i);
                if (byte_at(g, e) != 0 && byte_at(g, e + kObjDrawLayer) == kVariantShotFlashLayer) {
                    flashes.push_back({frame, s16_of(g, e + kObjXPixel), s16_of(g, e + kObjYPixel)});
                    put_byte(g, e + kObjDrawLayer, 0xEE);  // seen
                    EXPECT_EQ(byte_at(g, e + kObjKind), kKindPoint);
                    EXPECT_EQ(byte_at(g, e + kObjParam), 1);
                }
                if (effects_go)
                    put_byte(g, e + kObjInUse, 0);
            }
        });
    }
    u32 spawn(u8 param, i32 x = kShooterX, i32 y = kShooterY, u8 flip = 0)
    {
        const u32 rec = run.spawn(kRunMainPool, {.kind = kVariantKind, .param = param, .x = x, .y = y, .flip = flip});
        run.watch(rec, {kFieldInUse, kFieldState, kFieldSub2, kFieldSub3, kFieldFlip, kFieldXFixed, kFieldYFixed,
                        kFieldY, kFieldVy, kFieldPalette, kFieldAimFrame, kFieldTimer, kFieldLayer, kFieldAnimNo,
                        kFieldFrame, kFieldHitFlag});
        return rec;
    }
    std::vector<u32> sounds_of(u32 rec) const
    {
        std::vector<u32> frames;
        for (const Heard& h : run.heard("sfx")) {
            EXPECT_EQ(h.a[0], rec);
            EXPECT_EQ(h.a[1], kVariantSfxFire);
            frames.push_back(h.frame);
        }
        return frames;
    }
};

// ---- Start ----
struct StartCase {
    const char* name;
    u8 param, flip_in;
    i32 player_x;
    u8 state, layer, volley, timer, aim, anim, flip;
    u32 hitbox, probe;
};
const StartCase kStartCases[] = {
    {"stationary, player to the right", 0x00, 0, 300, 1, 6, 1, 96, 0, kVariantAnimIdle, kFlipX, kVariantHitbox, 0},
    {"stationary 0x13: a volley of 4", 0x13, 0, 20, 1, 6, 4, 96, 0, kVariantAnimIdle, 0, kVariantHitbox, 0},
    {"child", 0x03, 0, 300, 1, 7, 1, 1, 0, kVariantAnimIdle, kFlipX, kVariantHitbox, 0},
    {"emerging", 0x80, 0, 20, 3, 6, 1, 20, 6, kVariantAnimEmerge, 0, kVariantHitbox, 0},
    {"shot keeps its spawner's facing", 0x04, kFlipX, 20, 2, 5, 5, 24, 2, kVariantAnimShot, kFlipX, kVariantShotHitbox,
     kVariantShotProbeBox},
};

TEST(VariantObjectBehaviour, StartBySpawnByte)
{
    for (const StartCase& c : kStartCases) {
        SCOPED_TRACE(c.name);
        VariantStage s;
        put_player_at(s.g, c.player_x, kShooterY, 0);
        const u32 parent = s.run.spawn(kRunMainPool, {.kind = kParentKind, .param = 4, .x = 0, .y = 0});
        const u32 rec = s.spawn(c.param, kShooterX, kShooterY, c.flip_in);
        s.g.put_word(rec + kVariantParent, parent);
        put_byte(s.g, rec + kVariantAimFrame, 2);  // a shot's launch entry
        s.g.put_half(rec + kVariantShotLift, 0x0080);
        ASSERT_TRUE(s.run.run({{1, 0}})) << s.run.failure();
        EXPECT_EQ(s.run.value(0, rec, "state"), c.state);
        EXPECT_EQ(s.run.value(0, rec, "layer"), c.layer);
        EXPECT_EQ(byte_at(s.g, rec + kVariantVolley), c.volley);
        EXPECT_EQ(s.run.value(0, rec, "timer"), c.timer);
        EXPECT_EQ(s.run.value(0, rec, "aim"), c.aim);
        EXPECT_EQ(s.run.value(0, rec, "anim"), c.anim);
        EXPECT_EQ(s.run.value(0, rec, "flip"), c.flip);
        EXPECT_EQ(s.g.word(rec + kObjHitbox), c.hitbox);
        EXPECT_EQ(s.g.word(rec + kObjProbeBox), c.probe);
        const bool child = c.param == kVariantChild;
        if (c.state == 1) {
            EXPECT_EQ(byte_at(s.g, rec + kVariantIsChild), child ? 1 : 0);
            EXPECT_EQ(byte_at(s.g, rec + kVariantChildPhase), 0);
            if (child) {
                EXPECT_EQ(byte_at(s.g, rec + kVariantChildCount), kVariantChildRise);
            }
        }
        if (c.param == kVariantEmerging) {
            EXPECT_EQ(s.g.word(rec + kObjVy), 0x20000u);
            EXPECT_EQ(byte_at(s.g, rec + kObjDamageClass), kVariantEmergeClass);
            const u32 mate = record_of(kPoolP2, 0);
            EXPECT_EQ(byte_at(s.g, mate + kObjInUse), 1);
            EXPECT_EQ(byte_at(s.g, mate + kObjKind), kVariantCompanionKind);
            EXPECT_EQ(byte_at(s.g, mate + kObjParam), 1);
            EXPECT_EQ(byte_at(s.g, mate + kObjHitLock), 1);
            EXPECT_EQ(s.g.word(mate + kObjOwner), rec);
            EXPECT_EQ(byte_at(s.g, mate + kObjFlip), c.flip);
        }
        if (c.param == kVariantShot) {
            // Entry 2 with +74 = 0x80, facing right: vx and vy from the table in 1/256 pixels.
            const Launch l = launch_of(2);
            EXPECT_EQ(static_cast<i32>(s.g.word(rec + kObjVx)), l.vx * 256);
            EXPECT_EQ(static_cast<i32>(s.g.word(rec + kObjVy)), (l.vy + 0x80) * 256);
            EXPECT_EQ(static_cast<i32>(s.g.word(rec + kObjAy)), l.ay);
            EXPECT_EQ(byte_at(s.g, rec + kObjLife), kVariantShotLife);
            EXPECT_EQ(byte_at(s.g, rec + kObjContactDamage), kVariantShotDamage);
        }
    }
}

TEST(VariantObjectBehaviour, EmergingWithTheSecondPoolFullHasNoCompanion)
{
    VariantStage s;
    for (u32 i = 0; i < kPoolP2.records; ++i)
        put_byte(s.g, record_of(kPoolP2, i), 1);
    const std::string before = s.g.bytes(kPoolP2.base, kPoolP2.bytes());
    const u32 rec = s.spawn(kVariantEmerging);
    ASSERT_TRUE(s.run.run({{1, 0}})) << s.run.failure();
    EXPECT_EQ(s.run.value(0, rec, "state"), 3);
    EXPECT_EQ(s.g.bytes(kPoolP2.base, kPoolP2.bytes()), before);
}

TEST(VariantObjectBehaviour, ShotFacingLeftTakesTheLaunchNegated)
{
    VariantStage s;
    const u32 rec = s.spawn(kVariantShot);
    put_byte(s.g, rec + kVariantAimFrame, 5);
    s.g.put_half(rec + kVariantShotLift, 0);
    ASSERT_TRUE(s.run.run({{1, 0}})) << s.run.failure();
    const Launch l = launch_of(5);
    EXPECT_EQ(static_cast<i32>(s.g.word(rec + kObjVx)), -l.vx * 256);
    EXPECT_EQ(static_cast<i32>(s.g.word(rec + kObjVy)), l.vy * 256);
}

// Off screen: every kind but the child goes in its first frame, its stage entry cleared.
TEST(VariantObjectBehaviour, OnlyTheChildStaysOffScreen)
{
    struct Case {
        u8 param;
        bool stays;
    } const cases[] = {{0x00, false}, {kVariantEmerging, false}, {kVariantShot, false}, {kVariantChild, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.param));
        VariantStage s;
        const u32 parent = s.run.spawn(kRunMainPool, {.kind = kParentKind, .param = 4, .x = 0, .y = 0});
        const u32 rec = s.spawn(c.param, 500, kShooterY);
        s.g.put_word(rec + kVariantParent, parent);
        constexpr u32 kEntry = kSpawnList + 8 * 3;
        put_byte(s.g, kEntry, 9);
        s.g.put_word(rec + kObjSpawnLink, kEntry);
        ASSERT_TRUE(s.run.run({{5, 0}})) << s.run.failure();
        EXPECT_EQ(s.run.value(0, rec, "in_use"), c.stays ? 1 : 0);
        EXPECT_EQ(s.run.value(4, rec, "in_use"), c.stays ? 1 : 0);
        EXPECT_EQ(byte_at(s.g, kEntry), c.stays ? 9 : kLinkSpawnAgain);
    }
}

// The start, interrupted at each of its block starts and resumed there, leaves what it
// leaves without, for each spawn byte.
TEST(VariantObjectBehaviour, StartResumedAtEachBlockStart)
{
    VariantStage s;
    GameMachine& g = s.g;
    put_player_at(g, 300, kShooterY, 0);
    const u32 rec = record_of(kPoolMain, 2);
    const u8 params[] = {0x00, kVariantChild, kVariantEmerging, kVariantShot};
    const std::vector<u32> missed = check_resumes(
        g, {0x80124EA0, 0x80124F08, 0x80124F14, 0x80124F1C, 0x80125050, 0x80125090}, 4, [&](size_t i) {
            g.put_bytes(kPoolP2.base, std::string(kPoolP2.bytes(), '\0'));
            g.put_bytes(rec, std::string(kPoolMain.record_bytes, '\0'));
            put_byte(g, rec + kObjInUse, 1);
            put_byte(g, rec + kObjKind, kVariantKind);
            put_byte(g, rec + kObjParam, params[i]);
            put_byte(g, rec + kVariantAimFrame, 4);
            g.put_half(rec + kObjXPixel, kShooterX);
            EXPECT_EQ(g.call(kVariantObjStart, {rec}), End::Returned);
            return g.bytes(rec, kPoolMain.record_bytes) + g.bytes(kPoolP2.base, kPoolP2.record_bytes);
        });
    EXPECT_TRUE(missed.empty());
}

// ---- Watch, aim and volleys ----
struct VolleyCase {
    const char* name;
    i32 shooter_x, player_dx, player_dy;
    u8 param;
    u8 flip;
    std::optional<u32> target;  // none: it never attacks
};
const VolleyCase kVolleyCases[] = {
    {"player 200 to the right: frame 0", kShooterX, 200, 0, 0x00, kFlipX, 0},
    {"exactly 192 to the left: frame 0", kShooterX, -192, 0, 0x01, 0, 0},
    {"191 to the right: frame 1", kShooterX, 191, 0, 0x02, kFlipX, 1},
    {"150 to the left: frame 2", kShooterX, -150, 0, 0x00, 0, 2},
    {"100 to the right and 60 above: frame 3", kShooterX, 100, -60, 0x02, kFlipX, 3},
    {"64 to the right: frame 4", kShooterX, 64, 0, 0x00, kFlipX, 4},
    {"32 to the left: frame 5", kShooterX, -32, 0, 0x00, 0, 5},
    {"31 to the right: frame 5", kShooterX, 31, 0, 0x00, kFlipX, 5},
    {"8 to the left: frame 5", kShooterX, -8, 0, 0x00, 0, 5},
    {"7 to the right: frame 6", kShooterX, 7, 0, 0x00, kFlipX, 6},
    {"level with it counts as the right: frame 6", kShooterX, 0, 0, 0x00, kFlipX, 6},
    {"outside the camera's window on the right", 340, -100, 0, 0x00, 0, {}},
    {"outside the camera's window on the left", -30, 100, 0, 0x00, kFlipX, {}},
    {"just inside on the left", -20, 100, 0, 0x00, kFlipX, 3},
    {"spawn byte 15: a volley of 16, the last with +74 = 960", kShooterX, 200, 0, 0x0F, kFlipX, 0},
};

constexpr u32 kWatchEnds = 96;  // the frame the first watch ends
constexpr u32 kFireTicks = kFireTicks0 + kFireTicks1;

TEST(VariantObjectBehaviour, AimsByDistanceAndFiresVolleys)
{
    for (const VolleyCase& c : kVolleyCases) {
        SCOPED_TRACE(c.name);
        VariantStage s;
        s.effects_go = true;
        put_player_at(s.g, c.shooter_x + c.player_dx, kShooterY + c.player_dy, 0);
        const u32 rec = s.spawn(c.param, c.shooter_x);
        const u32 k = c.target.value_or(0), n = (c.param & 0x0F) + 1u;
        // The aim steps one frame every fourth frame from the first aiming frame; on the frame
        // that finds it on the target the volley is armed, its first shot 30 frames on and the
        // next ones 15 frames after each firing animation; after the last one's animation it
        // watches 96 frames again.
        const u32 aimed = kWatchEnds + 1 + 4 * k, first = aimed + kVariantFirstShot;
        const u32 done = first + (kFireTicks + kVariantNextShot) * (n - 1) + kFireTicks;
        const u32 frames = done + kVariantWatchFrames + 1;
        ASSERT_TRUE(s.run.run({{frames, 0}})) << s.run.failure();
        EXPECT_EQ(s.run.value(0, rec, "flip"), c.flip);
        if (!c.target) {
            EXPECT_EQ(s.run.changes(rec, "sub2"), (Changes{{0, 0}}));
            EXPECT_EQ(s.run.changes(rec, "timer"), (Changes{{0, 96}}));
            EXPECT_TRUE(s.shots.empty());
            continue;
        }
        Changes aim{{0, 0}};
        for (u32 j = 1; j <= k; ++j)
            aim.push_back({kWatchEnds + 1 + 4 * (j - 1), j});
        const Changes seen = s.run.changes(rec, "aim");
        EXPECT_EQ(Changes(seen.begin(), seen.begin() + std::min(seen.size(), aim.size())), aim);
        const u32 again = done + kVariantWatchFrames;
        EXPECT_EQ(s.run.changes(rec, "sub2"), (Changes{{0, 0}, {kWatchEnds, 2}, {done, 0}, {again, 2}}));
        EXPECT_EQ(s.run.changes(rec, "sub3"), (Changes{{0, 0}, {aimed, 1}, {again, 0}}));
        EXPECT_EQ(s.run.value(done, rec, "timer"), kVariantWatchFrames);
        EXPECT_EQ(s.run.value(done, rec, "frame"), aim_frame_code(k));
        std::vector<u32> expected_frames;
        for (u32 j = 0; j < n; ++j)
            expected_frames.push_back(first + (kFireTicks + kVariantNextShot) * j);
        ASSERT_EQ(s.shots.size(), n);
        const Launch l = launch_of(k);
        for (u32 j = 0; j < n; ++j) {
            SCOPED_TRACE("shot " + std::to_string(j));
            const ShotMade& shot = s.shots[j];
            EXPECT_EQ(shot.frame, expected_frames[j]);
            EXPECT_EQ(shot.x, c.flip != 0 ? c.shooter_x - muzzle_dx(k) : c.shooter_x + muzzle_dx(k));
            EXPECT_EQ(shot.y, kShooterY + muzzle_dy(k));
            EXPECT_EQ(shot.lift, 64 * j);
            EXPECT_EQ(shot.aim, k);
            EXPECT_EQ(shot.flip, c.flip);
            EXPECT_EQ(shot.vx, (c.flip != 0 ? l.vx : -l.vx) * 256);
            EXPECT_EQ(shot.vy, (l.vy + 64 * static_cast<i32>(j)) * 256);
            EXPECT_EQ(shot.ay, l.ay);
            // The firing animation of the aim frame shows while it fires.
            EXPECT_EQ(s.run.value(shot.frame, rec, "anim"), kVariantAnimFire + k);
        }
        EXPECT_EQ(s.sounds_of(rec), expected_frames);
        // Each shot's flash: a kind-6 effect with spawn byte 1 on layer 4 at the muzzle point.
        ASSERT_EQ(s.flashes.size(), n);
        for (u32 j = 0; j < n; ++j) {
            EXPECT_EQ(s.flashes[j].frame, expected_frames[j]);
            EXPECT_EQ(s.flashes[j].x, s.shots[j].x);
            EXPECT_EQ(s.flashes[j].y, s.shots[j].y);
        }
    }
}

TEST(VariantObjectBehaviour, AFullMainPoolSkipsTheShotButNotTheVolley)
{
    VariantStage s;
    put_player_at(s.g, kShooterX + 200, kShooterY, 0);
    const u32 rec = s.spawn(0x01);
    for (u32 i = 1; i < kPoolMain.records; ++i)
        put_byte(s.g, record_of(kPoolMain, i), 2);  // taken and not run
    s.run.set_kind(kRunMainPool, 0, kNopRoutine);
    ASSERT_TRUE(s.run.run({{200, 0}})) << s.run.failure();
    EXPECT_TRUE(s.shots.empty());
    EXPECT_TRUE(s.run.heard("sfx").empty());
    EXPECT_TRUE(s.flashes.empty());
    const u32 first = kWatchEnds + 1 + kVariantFirstShot, second = first + kFireTicks + kVariantNextShot;
    EXPECT_EQ(s.run.value(first, rec, "anim"), kVariantAnimFire);
    EXPECT_EQ(s.run.changes(rec, "sub2"), (Changes{{0, 0}, {kWatchEnds, 2}, {second + kFireTicks, 0}}));
}

// The player goes behind the shooter while it aims at frame 3: it sweeps back to frame 0 one
// step a shown frame, plays the turn animation to its marked frame, flips and watches with its
// countdown where it stood.
TEST(VariantObjectBehaviour, TurnsWhenThePlayerGoesBehind)
{
    VariantStage s;
    put_player_at(s.g, kShooterX + 100, kShooterY, 0);
    const u32 rec = s.spawn(0x00);
    constexpr u32 kBehind = 60;
    s.run.after_pools([&s](u32 frame) {
        if (frame == kBehind - 1)
            put_player_at(s.g, kShooterX - 1, kShooterY, 0);
    });
    put_byte(s.g, rec + kVariantAimFrame, 0);
    ASSERT_TRUE(s.run.run({{kBehind, 0}})) << s.run.failure();
    put_byte(s.g, rec + kVariantAimFrame, 3);  // as an earlier aim left it
    put_byte(s.g, rec + kObjFrameTimer, 1);
    ASSERT_TRUE(s.run.run({{40, 0}})) << s.run.failure();
    // Frame kBehind: the facing check sends it to the turn; the sweep shows frames 3, 2, 1 four
    // frames apart from the next frame, then the turn animation starts.
    const u32 t = kBehind;
    EXPECT_EQ(s.run.value(t, rec, "sub2"), 1);
    EXPECT_EQ(s.run.value(t + 1, rec, "frame"), aim_frame_code(3));
    EXPECT_EQ(s.run.value(t + 1, rec, "aim"), 2);
    EXPECT_EQ(s.run.value(t + 5, rec, "aim"), 1);
    EXPECT_EQ(s.run.value(t + 9, rec, "aim"), 0);
    EXPECT_EQ(s.run.value(t + 10, rec, "anim"), kVariantAnimTurn);
    EXPECT_EQ(s.run.value(t + 10, rec, "sub3"), 1);
    const u32 flipped = t + 10 + kTurnTicks0;
    EXPECT_EQ(s.run.value(flipped - 1, rec, "flip"), kFlipX);
    EXPECT_EQ(s.run.value(flipped, rec, "flip"), 0);
    EXPECT_EQ(s.run.value(flipped, rec, "sub2"), 0);
    EXPECT_EQ(s.run.value(flipped, rec, "anim"), kVariantAnimIdle);
    // The watch countdown did not move while it turned.
    EXPECT_EQ(s.run.value(flipped, rec, "timer"), s.run.value(t, rec, "timer"));
}

// ---- The shot's flight ----
struct FlightCase {
    const char* name;
    u8 aim;
    u16 lift;
    std::map<u32, u8> contacts;     // frame -> +51 after the map test
    std::map<u32, u32> results;     // frame -> the player's shots' result
    std::optional<u32> burst;       // the frame it bursts
    bool effects_full = false;      // no effect record free: no trail and no burst effect
};
const FlightCase kFlightCases[] = {
    {"flies its trail and falls at 6 pixels a frame at most", 6, 0, {}, {}, {}},
    {"a map contact bursts it", 0, 0, {{9, 0x80}}, {}, 9},
    {"contact bits 0x01-0x0F alone do not", 0, 0, {{9, 0x0F}}, {}, {}},
    {"a hit with life left flashes it; the last bursts it", 3, 0x40, {}, {{4, kHitDamaged}, {12, kHitKilled}}, 12},
    {"no effect record free: freed all the same", 1, 0, {{7, 0x40}}, {}, 7, true},
    {"launched faster than 6 pixels down: held to 6 on its first frame", 0, 0xF800, {}, {}, {}},
};

TEST(VariantObjectBehaviour, ShotFlightTrailAndBurst)
{
    for (const FlightCase& c : kFlightCases) {
        SCOPED_TRACE(c.name);
        VariantStage s;
        const u32 rec = s.spawn(kVariantShot, kShooterX, 40, kFlipX);
        put_byte(s.g, rec + kVariantAimFrame, c.aim);
        s.g.put_half(rec + kVariantShotLift, c.lift);
        for (const auto& [f, v] : c.contacts)
            s.contacts[{rec, f}] = v;
        for (const auto& [f, v] : c.results)
            s.shot_results[{rec, f}] = v;
        if (c.effects_full)
            for (u32 i = 0; i < kPoolFx.records; ++i)
                put_byte(s.g, record_of(kPoolFx, i), 1);
        // The burst frame's calls in order: the player first, then the map (and the shots when
        // the map did not end it), then the effect and the release.
        std::vector<u32> burst_calls;
        const std::vector<u32> watched{kObjHitPlayer, kObjMapCollide, kVariantObjShotCheck, kFxSpawnAt, kObjFree};
        s.run.after_pools([&](u32 frame) {
            if (c.burst && frame == *c.burst)
                burst_calls = s.g.m.sequence_of(watched);
        });
        const u32 frames = 30;
        ASSERT_TRUE(s.run.run({{frames, 0}})) << s.run.failure();
        const u32 last = c.burst ? *c.burst : frames - 1;
        if (c.burst) {
            std::vector<u32> expected{kObjHitPlayer, kObjMapCollide, kFxSpawnAt, kObjFree};
            if (c.contacts.count(last) == 0)
                expected.insert(expected.begin() + 2, kVariantObjShotCheck);
            ASSERT_GE(burst_calls.size(), expected.size());
            EXPECT_EQ(std::vector<u32>(burst_calls.end() - static_cast<long>(expected.size()), burst_calls.end()), expected);
        }
        // The fall, from the launch, with the cap at -6 pixels a frame that clears ay.
        const Launch l = launch_of(c.aim);
        i64 vy = (l.vy + static_cast<i16>(c.lift)) * 256, ay = l.ay, y = i64{40} << 16;
        RandomSequence rng{0x13572468};
        std::vector<std::pair<i32, i32>> trail;
        for (u32 f = 1; f <= last; ++f) {
            vy -= ay;
            y -= vy;
            if (vy <= -0x60000)
                vy = -0x60000, ay = 0;
            ASSERT_EQ(s.run.value(f, rec, "y16"), y) << "frame " << f;
            ASSERT_EQ(s.run.value(f, rec, "vy"), vy) << "frame " << f;
            const u32 n = kVariantShotTrail - f;
            if (f <= kVariantShotTrail && n % 3 != 0 && !c.effects_full)
                trail.push_back({static_cast<i32>(f), static_cast<i32>(static_cast<i16>((y >> 16) + 3 - (rng.next() & 7)))});
        }
        if (c.effects_full) {
            // No trail and no burst effect; the shot goes all the same.
            EXPECT_EQ(s.run.value(last, rec, "in_use"), 0);
            continue;
        }
        // Every trail effect: kind 6 with spawn byte 1 at the shot's x, its y moved.
        std::vector<std::pair<i32, i32>> made;
        for (u32 i = 0; i < kPoolFx.records; ++i) {
            const u32 e = record_of(kPoolFx, i);
            if (byte_at(s.g, e) != 0 && byte_at(s.g, e + kObjKind) == kKindPoint) {
                EXPECT_EQ(byte_at(s.g, e + kObjParam), 1);
                made.push_back({static_cast<i32>(made.size()), s16_of(s.g, e + kObjYPixel)});
            }
        }
        ASSERT_EQ(made.size(), trail.size());
        for (size_t i = 0; i < trail.size(); ++i)
            EXPECT_EQ(made[i].second, trail[i].second) << "trail effect " << i;
        // Through the player every frame it flew.
        EXPECT_EQ(first_arguments(s.run.heard("player")).size(), last);
        if (c.results.count(4) != 0) {
            EXPECT_EQ(s.run.value(4, rec, "palette"), 0);
            EXPECT_EQ(s.run.value(5, rec, "palette"), kActivePalette);
        }
        if (!c.burst) {
            EXPECT_EQ(s.run.value(frames - 1, rec, "in_use"), 1);
            continue;
        }
        EXPECT_EQ(s.run.value(last, rec, "in_use"), 0);
        EXPECT_EQ(s.run.value(last - 1, rec, "in_use"), 1);
        // The burst effect: kind 0 where the shot was.
        u32 bursts = 0;
        for (u32 i = 0; i < kPoolFx.records; ++i) {
            const u32 e = record_of(kPoolFx, i);
            if (byte_at(s.g, e) != 0 && byte_at(s.g, e + kObjKind) == 0) {
                ++bursts;
                EXPECT_EQ(s16_of(s.g, e + kObjYPixel), static_cast<i32>(y >> 16));
            }
        }
        EXPECT_EQ(bursts, 1u);
    }
}

// The target frame's search: its guest cycles with the load-delay model off are the
// instructions of the blocks each path runs less its two loads (the nearest player runs the
// loop's six passes).
TEST(VariantObjectBehaviour, AimIndexCycles)
{
    VariantStage s;
    GameMachine& g = s.g;
    const u32 rec = record_of(kPoolMain, 3);
    g.put_half(rec + kObjXPixel, kShooterX);
    g.time_loads(false);
    const auto cost = [&](i32 player_dx) {
        put_player_at(g, kShooterX + player_dx, kShooterY, 0);
        u64 cycles = 0;
        for (int warm = 0; warm < 2; ++warm) {
            EXPECT_EQ(g.call(kVariantObjAimIndex, {rec}), End::Returned);
            cycles = g.cycles();
        }
        return cycles;
    };
    EXPECT_EQ(cost(250), instructions_of({{0x80125828, 0x80125878}, {0x80125878, 0x80125884}, {0x801258B0, 0x801258BC}}) - 2);
    EXPECT_EQ(byte_at(g, rec + kVariantAimTarget), 0);
    u64 nearest = instructions_of({{0x80125828, 0x80125878}, {0x80125894, 0x801258B0}}) - 2;
    for (int pass = 0; pass < 6; ++pass)
        nearest += instructions_of({{0x80125878, 0x80125894}});
    EXPECT_EQ(cost(3), nearest);
    EXPECT_EQ(byte_at(g, rec + kVariantAimTarget), kVariantAimNearest);
}

// The firing step and the shot's flight, interrupted at their block starts and resumed there,
// leave what they leave without.
TEST(VariantObjectBehaviour, FiringAndFlightResumedAtEachBlockStart)
{
    VariantStage s;
    GameMachine& g = s.g;
    const u32 rec = record_of(kPoolMain, 0);
    const auto fresh = [&] {
        g.put_bytes(kPoolMain.base, std::string(kPoolMain.bytes(), '\0'));
        g.put_bytes(kPoolFx.base, std::string(kPoolFx.bytes(), '\0'));
        g.put_word(kRngState, 0x13572468);
        put_byte(g, rec + kObjInUse, 1);
        put_byte(g, rec + kObjKind, kVariantKind);
        put_byte(g, rec + kObjAnimBank, kBank);
        g.put_half(rec + kObjXPixel, kShooterX);
        g.put_half(rec + kObjYPixel, kShooterY);
    };
    const auto pools = [&] {
        return g.bytes(kPoolMain.base, 2 * kPoolMain.record_bytes) + g.bytes(kPoolFx.base, 4 * kPoolFx.record_bytes) +
               g.bytes(kRngState, 4);
    };
    // The shot fired, the next countdown, the volley's end, a step of the firing animation.
    struct Firing {
        u8 sub4, timer, left;
        u16 frame;
        u8 ticks;
    } const firing[] = {{0, 1, 2, 0, 0}, {1, 0, 2, 0x9438, 1}, {1, 0, 1, 0x9438, 1}, {1, 0, 1, 0x1430, 2}};
    std::vector<u32> missed = check_resumes(g, {0x801253C4, 0x801253D8, 0x80125430, 0x8012544C}, 4, [&](size_t i) {
        fresh();
        put_byte(g, rec + kObjSubState, 2);
        put_byte(g, rec + kObjByte3, 1);
        put_byte(g, rec + kObjByte4, firing[i].sub4);
        put_byte(g, rec + kVariantTimer, firing[i].timer);
        put_byte(g, rec + kVariantShotsLeft, firing[i].left);
        put_byte(g, rec + kVariantVolley, 3);
        put_byte(g, rec + kVariantAimFrame, 2);
        EXPECT_EQ(g.call(kObjAnimSet, {rec, kVariantAnimFire}), End::Returned);
        g.put_half(rec + kObjFrame, firing[i].frame);
        put_byte(g, rec + kObjFrameTimer, firing[i].ticks);
        EXPECT_EQ(g.call(kVariantObjFire, {rec}), End::Returned);
        return pools();
    });
    EXPECT_TRUE(missed.empty());
    // A trail frame, a frame past the trail, the burst on the map and the shot on the last of
    // its life.
    struct Flight {
        u8 trail, contact;
        u32 shots;
    } const flights[] = {{23, 0, 0}, {0, 0, kHitDamaged}, {5, 0x80, 0}, {3, 0, kHitKilled}};
    missed = check_resumes(g, {0x8012558C, 0x801255F8, 0x8012561C, 0x80125624, 0x8012562C, 0x80125648, 0x80125660,
                               0x80125668},
                           4, [&](size_t i) {
                               fresh();
                               put_byte(g, rec + kObjState, 2);
                               put_byte(g, rec + kObjParam, kVariantShot);
                               put_byte(g, rec + kVariantTimer, flights[i].trail);
                               g.put_word(rec + kObjVy, 0xFFFF0000);
                               g.put_word(rec + kObjAy, 0x2000);
                               s.contacts.clear();
                               s.shot_results.clear();
                               // The doubles answer by frame; outside the runner that is frame 0.
                               s.contacts[{rec, 0}] = flights[i].contact;
                               s.shot_results[{rec, 0}] = flights[i].shots;
                               EXPECT_EQ(g.call(kVariantObjShotFly, {rec}), End::Returned);
                               return pools();
                           });
    EXPECT_TRUE(missed.empty());
}

// ---- Emerging, the child and the destroyed state ----
TEST(VariantObjectBehaviour, EmergingRisesSweepsAndWatches)
{
    VariantStage s;
    put_player_at(s.g, kShooterX + 100, kShooterY, 0);
    const u32 rec = s.spawn(kVariantEmerging);
    ASSERT_TRUE(s.run.run({{50, 0}})) << s.run.failure();
    for (u32 f = 1; f <= kVariantEmergeFrames; ++f)
        EXPECT_EQ(s.run.value(f, rec, "y"), kShooterY - 2 * static_cast<i32>(f)) << "frame " << f;
    EXPECT_EQ(s.run.value(30, rec, "y"), kShooterY - 40);
    EXPECT_EQ(s.run.changes(rec, "sub2"), (Changes{{0, 0}, {kVariantEmergeFrames, 1}, {45, 0}}));
    EXPECT_EQ(s.run.changes(rec, "state"), (Changes{{0, 3}, {45, 1}}));
    EXPECT_EQ(s.run.changes(rec, "frame"),
              (Changes{{0, 0x1430 + kVariantAnimEmerge - kVariantAnimFire}, {21, aim_frame_code(6)}, {25, aim_frame_code(5)},
                       {29, aim_frame_code(4)}, {33, aim_frame_code(3)}, {37, aim_frame_code(2)},
                       {41, aim_frame_code(1)}, {45, aim_frame_code(0)}}));
    EXPECT_EQ(s.run.value(45, rec, "timer"), kVariantWatchFrames);
    // No contact with the player while it emerges; from state 1 on, every frame.
    const auto player = first_arguments(s.run.heard("player"));
    ASSERT_FALSE(player.empty());
    EXPECT_EQ(player.front().first, 46u);
}

struct ChildCase {
    const char* name;
    u32 parent_gone;  // the frame after which the parent goes (0: it stays)
    u32 freed;        // the frame the child is freed
};
const ChildCase kChildCases[] = {
    {"rises 56, stays 192, sinks 56 and goes", 0, 1 + 56 + 192 + 55},
    {"its parent gone: destroyed and freed", 30, 32},
};

TEST(VariantObjectBehaviour, ChildRisesStaysSinksWithItsParent)
{
    for (const ChildCase& c : kChildCases) {
        SCOPED_TRACE(c.name);
        VariantStage s;
        put_player_at(s.g, kShooterX + 200, kShooterY, 0);
        const u32 parent = s.run.spawn(kRunMainPool, {.kind = kParentKind, .param = 4, .x = 0, .y = 0});
        const u32 rec = s.spawn(kVariantChild);
        s.g.put_word(rec + kVariantParent, parent);
        s.run.after_pools([&](u32 frame) {
            if (c.parent_gone != 0 && frame == c.parent_gone)
                put_byte(s.g, parent + kObjParam, 5);
        });
        ASSERT_TRUE(s.run.run({{320, 0}})) << s.run.failure();
        EXPECT_EQ(s.run.value(c.freed - 1, rec, "in_use"), 1);
        EXPECT_EQ(s.run.value(c.freed, rec, "in_use"), 0);
        if (c.parent_gone != 0) {
            EXPECT_EQ(s.run.value(c.parent_gone + 1, rec, "state"), 4);
            EXPECT_EQ(two_arguments(s.run.heard("burst")), (std::vector<FirstTwo>{{c.freed, rec, 0}}));
            EXPECT_EQ(two_arguments(s.run.heard("group")), (std::vector<FirstTwo>{{c.freed, rec, kVariantWreckGroup}}));
            continue;
        }
        EXPECT_EQ(s.run.value(56, rec, "y"), kShooterY - 56);
        EXPECT_EQ(s.run.value(56 + 192, rec, "y"), kShooterY - 56);
        EXPECT_EQ(s.run.value(c.freed - 1, rec, "y"), kShooterY - 1);
        // It watches only while it stays: its countdown of 1 ends on the first staying frame.
        EXPECT_EQ(s.run.changes(rec, "sub2").at(1), (std::pair<u32, i64>{57, 2}));
        EXPECT_TRUE(s.run.heard("burst").empty());
    }
}

struct WreckCase {
    const char* name;
    u8 param;
    u32 hit;     // the frame of the hit that ends its life
    bool freed;  // else it stays as animation 12
};
const WreckCase kWreckCases[] = {
    {"a plain shooter stays wrecked", 0x00, 10, false},
    {"an emerging shooter shot while it rises goes", kVariantEmerging, 5, true},
};

// The word before the active state's routine, entered on its own: one instruction, then the
// routine as entered at its own address, with the same record and calls.
TEST(VariantObjectBehaviour, TheWordBeforeTheActiveStateGoesOnIntoIt)
{
    std::string records[2];
    u64 cycles[2] = {};
    std::vector<u32> order[2];
    const u32 entries[2] = {kVariantObjActive, kVariantObjActiveEntry};
    for (u32 k = 0; k < 2; ++k) {
        VariantStage s;
        s.g.time_loads(false);
        put_player_at(s.g, kShooterX + 200, kShooterY, 0);
        const u32 rec = s.spawn(0);
        put_byte(s.g, rec + kObjState, 1);
        const std::string before = s.g.bytes(rec, kPoolMain.record_bytes);
        for (int warm = 0; warm < 2; ++warm) {
            s.g.put_bytes(rec, before);
            s.g.forget_calls();
            ASSERT_EQ(s.g.call(entries[k], {rec}), End::Returned);
        }
        cycles[k] = s.g.cycles();
        records[k] = s.g.bytes(rec, kPoolMain.record_bytes);
        order[k] = s.g.m.sequence_of({kVariantObjWatch, kVariantObjShotCheck, kObjHitPlayer});
        EXPECT_EQ(byte_at(s.g, rec + kObjDamageClass), kVariantActiveClass);
        EXPECT_EQ(s.g.r[29], kStack);
    }
    EXPECT_EQ(order[0], (std::vector<u32>{kVariantObjWatch, kVariantObjShotCheck, kObjHitPlayer}));
    EXPECT_EQ(order[1], order[0]);
    EXPECT_EQ(records[1], records[0]);
    EXPECT_EQ(cycles[1], cycles[0] + 1);
}

// The state-4 way's delay slot entered on its own, with the record in s0 and the active
// routine's frame above sp: +2 cleared, then the hit tail (the player's test; no child step
// for a record that is no child) and the frame closed.
TEST(VariantObjectBehaviour, TheStateFourDelaySlotClearsAndGoesOnIntoTheTail)
{
    VariantStage s;
    const u32 rec = s.spawn(0);
    put_byte(s.g, rec + kObjSubState, 2);
    put_byte(s.g, rec + kVariantIsChild, 0);
    s.g.forget_calls();
    s.g.put_word(kStack + 16, 0x5A5A5A5A);
    s.g.put_word(kStack + 20, kSentinel);
    s.g.r[16] = rec;
    ASSERT_EQ(s.g.call(kVariantObjActiveClear, {0x13}), End::Returned);
    EXPECT_EQ(byte_at(s.g, rec + kObjSubState), 0);
    const std::vector<biostest::Dispatch> tests = s.g.m.calls_to(kObjHitPlayer);
    ASSERT_EQ(tests.size(), 1u);
    EXPECT_EQ(tests[0].a[0], rec);
    EXPECT_TRUE(s.g.m.calls_to(kVariantObjChildStep).empty());
    EXPECT_EQ(s.g.r[16], 0x5A5A5A5Au);
    EXPECT_EQ(s.g.r[29], kStack + 24);
}

TEST(VariantObjectBehaviour, DestroyedBurstsOnceAndGoesOrStays)
{
    for (const WreckCase& c : kWreckCases) {
        SCOPED_TRACE(c.name);
        VariantStage s;
        put_player_at(s.g, kShooterX + 200, kShooterY, 0);
        const u32 rec = s.spawn(c.param);
        constexpr u32 kEntry = kSpawnList + 8 * 5;
        put_byte(s.g, kEntry, 9);
        s.g.put_word(rec + kObjSpawnLink, kEntry);
        s.shot_results[{rec, c.hit}] = kHitKilled;
        ASSERT_TRUE(s.run.run({{c.hit + 10, 0}})) << s.run.failure();
        // Going frees its stage entry to spawn it again; a wreck that stays keeps it.
        EXPECT_EQ(byte_at(s.g, kEntry), c.freed ? kLinkSpawnAgain : 9);
        const u32 w = c.hit + 1;
        EXPECT_EQ(s.run.value(c.hit, rec, "state"), 4);
        EXPECT_EQ(two_arguments(s.run.heard("burst")), (std::vector<FirstTwo>{{w, rec, 0}}));
        EXPECT_EQ(two_arguments(s.run.heard("group")), (std::vector<FirstTwo>{{w, rec, kVariantWreckGroup}}));
        EXPECT_EQ(s.run.value(w, rec, "in_use"), c.freed ? 0 : 1);
        if (c.freed)
            continue;
        EXPECT_EQ(s.run.value(w, rec, "layer"), kVariantWreckLayer);
        EXPECT_EQ(s.run.value(w, rec, "anim"), kVariantAnimWreck);
        EXPECT_EQ(s.run.value(w, rec, "hit_flag"), 1);
        // No more shots tested, no player contact, after the hit's frame.
        for (const Heard& h : s.run.heard("shots"))
            EXPECT_LE(h.frame, c.hit);
        for (const Heard& h : s.run.heard("player"))
            EXPECT_LT(h.frame, c.hit);
    }
}

} // namespace
} // namespace gametest
