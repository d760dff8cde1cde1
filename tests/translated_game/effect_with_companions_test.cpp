// The effect with companions (effect kind 12) run in the effect pool by the behaviours' runner:
// its look from its parameter, the two companions taken after it (met in the same pass, where
// they start themselves), the record that frees itself when no first companion can be had,
// the looping animation and the removal off screen; the companion search's cost per record and
// the resume points.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/translated_game/effect_kind_stage.h"

namespace gametest {
namespace {

using namespace game;

constexpr u8 kKindOther = 99;
constexpr u32 kOtherRoutine = 0x80050000;  // what the taken records run, stood in
constexpr u32 kLinkByte = 0x80074F80;
constexpr u16 kTrioSlotCode = 0x0377;
constexpr u8 kTrioPaletteByte = 0x2B;
constexpr u32 kSourceX = 0x00648000, kSourceY = 0x005A4000;  // 100.5 and 90.25

inline u16 first_frame(u32 anim)
{
    return static_cast<u16>(0x100 * anim + 0x10);
}
inline u16 last_frame(u32 anim)
{
    return static_cast<u16>(0x8000 | (0x100 * anim + 0x11));
}

struct TrioStage : EffectStage {
    // Every animation of bank 37: its first frame `first_steps` steps, its last one step.
    explicit TrioStage(u8 first_steps = 1)
    {
        run.set_kind(kRunEffectPool, kKindTrio, kFxTrioUpdate);
        run.set_kind(kRunEffectPool, kKindOther, kOtherRoutine);
        run.listen(kOtherRoutine, "other");
        g.put_half(kTrioSlot, kTrioSlotCode);
        put_byte(g, kTrioPalette, kTrioPaletteByte);
        std::vector<BankAnimation> anims;
        for (u8 n = 0; n < 16; ++n)
            anims.push_back(two_frame_animation(n, first_frame(n), first_steps, last_frame(n) & 0x7FFF, 1));
        put_bank(g, kTrioBank, anims);
        put_byte(g, kLinkByte, 1);
    }

    // A record of kind 12 in `slot` as a spawner leaves it.
    u32 effect(u32 slot, u8 param)
    {
        const u32 rec = record_of(kPoolFx, slot);
        put_byte(g, rec + kObjInUse, 1);
        put_byte(g, rec + kObjKind, kKindTrio);
        put_byte(g, rec + kObjParam, param);
        put_byte(g, rec + kObjFlip, 0xC0);
        g.put_word(rec + kObjX, kSourceX);
        g.put_word(rec + kObjY, kSourceY);
        g.put_word(rec + kObjSpawnLink, kLinkByte);
        return rec;
    }

    void take(u32 slot)
    {
        put_byte(g, record_of(kPoolFx, slot) + kObjInUse, 1);
        put_byte(g, record_of(kPoolFx, slot) + kObjKind, kKindOther);
    }
};

struct Companion {
    u32 slot;
    u8 param;
};

struct SpawnCase {
    const char* name;
    u32 slot;
    u8 param;
    std::vector<u32> taken;
    bool kept;
    std::vector<Companion> companions;
};

const SpawnCase kSpawns[] = {
    {"0x35: animation 5, companions 0x39 and 0x31", 5, 0x35, {}, true, {{6, 0x39}, {7, 0x31}}},
    {"0x3C: companions 0x38 and 0x30 past taken records", 5, 0x3C, {6, 7, 9}, true, {{8, 0x38}, {10, 0x30}}},
    {"0x21: no companions", 5, 0x21, {}, true, {}},
    {"0xF7 on layer 15", 40, 0xF7, {41}, true, {{42, 0xF9}, {43, 0xF3}}},
    {"the pool's last record frees itself", 127, 0x35, {}, false, {}},
    {"one free record after it: the second is missing", 120, 0x35, {121, 122, 123, 124, 125, 126}, true, {{127, 0x39}}},
    {"no free record after it: freed", 120, 0x36, {121, 122, 123, 124, 125, 126, 127}, false, {}},
};

TEST(EffectWithCompanionsBehaviour, ItTakesItsLookAndItsCompanionsFromItsParameter)
{
    for (const SpawnCase& c : kSpawns) {
        SCOPED_TRACE(c.name);
        TrioStage s;
        for (u32 t : c.taken)
            s.take(t);
        s.effect(c.slot, c.param);
        ASSERT_TRUE(s.run.frame()) << s.run.failure();

        std::vector<u32> want_in_use = c.taken;
        if (c.kept)
            want_in_use.push_back(c.slot);
        for (const Companion& k : c.companions)
            want_in_use.push_back(k.slot);
        std::sort(want_in_use.begin(), want_in_use.end());
        EXPECT_EQ(s.run.in_use(0, kRunEffectPool), want_in_use);

        // Each record of the kind, the first and its companions, as its own start leaves it.
        std::vector<Companion> records = c.companions;
        records.insert(records.begin(), Companion{c.slot, c.param});
        for (const Companion& k : records) {
            SCOPED_TRACE(k.slot);
            const u32 r = record_of(kPoolFx, k.slot);
            EXPECT_EQ(byte_at(s.g, r + kObjKind), kKindTrio);
            EXPECT_EQ(byte_at(s.g, r + kObjParam), k.slot == c.slot && !c.kept ? 0 : k.param);
            EXPECT_EQ(byte_at(s.g, r + kObjAnimBank), kTrioBank);
            EXPECT_EQ(s.g.half(r + kObjVramSlot), kTrioSlotCode);
            EXPECT_EQ(byte_at(s.g, r + kObjFlip), 0);
            EXPECT_EQ(byte_at(s.g, r + kObjDrawLayer), k.param >> 4);
            EXPECT_EQ(byte_at(s.g, r + kObjPalette), kTrioPaletteByte);
            EXPECT_EQ(byte_at(s.g, r + kObjAnimNumber), k.param & 0x0F);
            EXPECT_EQ(s.g.word(r + kObjX), kSourceX) << "both words of the position";
            EXPECT_EQ(s.g.word(r + kObjY), kSourceY);
            if (k.slot == c.slot && !c.kept) {
                EXPECT_EQ(s.g.half(r + kObjFrame), first_frame(k.param & 0x0F)) << "not stepped";
                EXPECT_EQ(byte_at(s.g, kLinkByte), 0) << "freed with its link cleared";
                EXPECT_EQ(s.drawn(r), std::vector<u32>{});
            } else {
                EXPECT_EQ(byte_at(s.g, r + kObjState), 1);
                EXPECT_EQ(s.g.half(r + kObjFrame), last_frame(k.param & 0x0F)) << "stepped once";
                EXPECT_EQ(s.drawn(r), std::vector<u32>{0});
            }
        }
        if (c.kept) {
            EXPECT_EQ(byte_at(s.g, kLinkByte), 1);
        }
        EXPECT_EQ(s.run.heard("other").size(), c.taken.size()) << "the taken records ran as they were";
    }
}

// Its animation loops (first frame 2 steps, last 1: the last frame shows in updates 1, 4, 7, ...)
// until the view leaves it; it goes with its link cleared in the next update.
TEST(EffectWithCompanionsBehaviour, ItLoopsItsAnimationAndGoesOffScreen)
{
    for (u32 away : {3u, 7u}) {
        SCOPED_TRACE(away);
        TrioStage s(2);
        const u32 rec = s.effect(12, 0x21);
        s.run.watch(rec, {kFieldInUse, kFieldFrame});
        s.run.after_pools([&](u32 frame) {
            if (frame == away)
                put_camera(s.g, 0, -1000);
        });
        ASSERT_TRUE(s.run.run({{away + 3, 0}})) << s.run.failure();
        for (u32 f = 0; f <= away; ++f)
            EXPECT_EQ(s.run.value(f, rec, "frame"), static_cast<i16>(f % 3 == 1 ? last_frame(1) : first_frame(1))) << f;
        EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {away + 1, 0}}));
        EXPECT_EQ(byte_at(s.g, kLinkByte), 0);
        std::vector<u32> want;
        for (u32 f = 0; f <= away; ++f)
            want.push_back(f);
        EXPECT_EQ(s.drawn(rec), want);
    }
}

// The search from a record whose first free follower is two records on: its first pass, two
// passes that go on, and the taking; its blocks less the three in-use loads and the two loads
// of the position.
TEST(EffectWithCompanionsBehaviour, TheCompanionSearchCostsItsBlocks)
{
    GameMachine g;
    g.time_loads(false);
    const u32 from = record_of(kPoolFx, 50);
    for (int warm = 0; warm < 2; ++warm) {
        for (u32 i = 50; i < 53; ++i)
            put_byte(g, record_of(kPoolFx, i) + kObjInUse, i < 52 ? 1 : 0);
        ASSERT_EQ(g.call(kFxCloneAfter, {from}), End::Returned);
    }
    EXPECT_EQ(g.r[2], record_of(kPoolFx, 52));
    EXPECT_EQ(g.cycles(), instructions_of({{0x8012C094, 0x8012C0AC},
                                           {0x8012C0AC, 0x8012C0B8},
                                           {0x8012C0EC, 0x8012C0FC},
                                           {0x8012C0AC, 0x8012C0B8},
                                           {0x8012C0EC, 0x8012C0FC},
                                           {0x8012C0AC, 0x8012C0EC}}) -
                              5);
    // From past the pool's end: nothing.
    ASSERT_EQ(g.call(kFxCloneAfter, {kPoolFx.end()}), End::Returned);
    EXPECT_EQ(g.r[2], 0u);
}

TEST(EffectWithCompanionsBehaviour, ItsRoutinesResumesLeaveWhatTheirStraightRunsLeave)
{
    TrioStage s;
    const auto run = [&](size_t i) {
        const SpawnCase& c = kSpawns[i % std::size(kSpawns)];
        for (u32 r = 0; r < kPoolFx.records; ++r)
            s.g.put_bytes(record_of(kPoolFx, r), std::string(64, '\0'));
        for (u32 t : c.taken)
            s.take(t);
        const u32 rec = s.effect(c.slot, c.param);
        put_byte(s.g, kLinkByte, 1);
        if (i >= std::size(kSpawns)) {  // running, and then off screen
            put_byte(s.g, rec + kObjState, 1);
            s.g.put_word(rec + kObjX, (i & 1) != 0 ? 0x01900000 : kSourceX);
        }
        EXPECT_EQ(s.g.call(kFxTrioUpdate, {rec}), End::Returned);
        return s.g.bytes(kPoolFx.base, kPoolFx.bytes()) + s.g.bytes(kLinkByte, 1);
    };
    std::vector<u32> starts;
    for (u32 entry : {kFxTrioUpdate, kFxTrioUpdateShow, kFxTrioStartAnim, kFxTrioStartSecond, kFxCloneAfter})
        for (u32 a : resume_rows_of(entry))
            starts.push_back(a);
    EXPECT_EQ(check_resumes(s.g, starts, std::size(kSpawns) + 2, run), std::vector<u32>{});
}

} // namespace
} // namespace gametest
