// The slide-in sprite group (effect kind 8) run in the effect pool by the behaviours' runner:
// a head and the five parts it takes, each sliding in from the right edge, holding and sliding
// out on its own timers at closed-form screen places, freed at the end; the heads' sounds
// every 33 updates; a group with fewer free records, a part alone, parts that run a frame
// behind a head later in the pool, and a sub-state no routine writes; the resume points.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/translated_game/effect_kind_stage.h"

namespace gametest {
namespace {

using namespace game;

constexpr u8 kKindOther = 99;
constexpr u32 kOtherRoutine = 0x80050000;
constexpr u16 kSlideGroupSlotCode = 0x0331;
constexpr u8 kSlideGroupPaletteByte = 0x1F;
constexpr u8 kLayers[8] = {9, 8, 7, 1, 2, 3, 4, 5};
constexpr u8 kRows[3] = {40, 100, 200};
constexpr i32 kCamX = 40, kCamY = 8;
constexpr u32 kLife = 85;  // updates: the set-up, 31 in, 47 held, 6 out

struct SlideStage : EffectStage {
    SlideStage()
    {
        run.set_kind(kRunEffectPool, kKindSlideGroup, kFxSlideGroupUpdate);
        run.set_kind(kRunEffectPool, kKindOther, kOtherRoutine);
        run.listen(kOtherRoutine, "other");
        g.put_half(kSlideGroupSlot, kSlideGroupSlotCode);
        put_byte(g, kSlideGroupPalette, kSlideGroupPaletteByte);
        for (u32 i = 0; i < 8; ++i)
            put_byte(g, kSlideGroupLayers + i, kLayers[i]);
        for (u32 i = 0; i < 3; ++i)
            put_byte(g, kSlideGroupRows + i, kRows[i]);
        std::vector<BankAnimation> anims;
        for (u8 n = 0; n < 8; ++n)
            anims.push_back(two_frame_animation(n, static_cast<u16>(0x100 * n), 4, static_cast<u16>(0x100 * n + 1), 4));
        put_bank(g, kSlideGroupBank, anims);
        put_camera(g, kCamX, kCamY);
    }

    void take(u32 slot)
    {
        put_byte(g, record_of(kPoolFx, slot) + kObjInUse, 1);
        put_byte(g, record_of(kPoolFx, slot) + kObjKind, kKindOther);
    }

    u32 group(u32 slot, u8 param, i32 x = 50, i32 y = 60)
    {
        const u32 rec = record_of(kPoolFx, slot);
        put_byte(g, rec + kObjInUse, 1);
        put_byte(g, rec + kObjKind, kKindSlideGroup);
        put_byte(g, rec + kObjParam, param);
        g.put_word(rec + kObjX, (static_cast<u32>(x) << 16) | 0x1234);
        g.put_word(rec + kObjY, static_cast<u32>(y) << 16);
        return rec;
    }
};

// The offset +57 after `u` updates from the record's own set-up (u = 0 is the set-up).
i32 offset_after(u32 u)
{
    if (u <= 31)
        return 192 - 3 * static_cast<i32>(u);
    if (u <= 78)
        return 99;
    return 99 + 16 * static_cast<i32>(u - 78);
}

// A record's screen place update by update from its set-up in update `from`: the spawn place in
// the set-up, then camera + 160 + offset and camera + its row (from the update it is watched
// from, `watched`).
void expect_life(const BehaviourRunner& run, u32 rec, u32 from, u32 watched, i32 x0, i32 y0, i32 row)
{
    for (u32 f = std::max(from, watched); f < run.frames() && f - from < kLife; ++f) {
        const u32 u = f - from;
        EXPECT_EQ(run.value(f, rec, "x"), u == 0 ? x0 : kCamX + 160 + offset_after(u)) << "update " << f;
        EXPECT_EQ(run.value(f, rec, "y"), u == 0 ? y0 : kCamY + row) << "update " << f;
    }
    const Changes in_use = run.changes(rec, "in_use");
    ASSERT_FALSE(in_use.empty());
    EXPECT_EQ(in_use.back(), (std::pair<u32, i64>{from + kLife - 1, 0})) << "freed in the last slide-out update";
}

struct GroupCase {
    const char* name;
    u32 head_slot;
    u8 param;
    std::vector<u32> taken;
    std::vector<u32> part_slots;  // the parts 3, 4, ... in the records they get
    u32 sound;
};

TEST(SlideInSpriteGroupBehaviour, AHeadAndItsPartsSlideInHoldAndSlideOut)
{
    const GroupCase cases[] = {
        {"head 0 with room: its five parts after it, sound 253", 10, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         {11, 12, 13, 14, 15}, kSfxSlideGroupHead0},
        {"head 1: sound 127", 10, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {11, 12, 13, 14, 15}, kSfxSlideGroupHead},
        // The parts in records before the head's are met in the next pass.
        {"head 2 with free records before it: those parts start an update later", 6, 2, {1, 3, 4},
         {0, 2, 5, 7, 8}, kSfxSlideGroupHead},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.name);
        SlideStage s;
        for (u32 t : c.taken)
            s.take(t);
        const u32 head = s.group(c.head_slot, c.param);
        s.run.watch(head, {kFieldInUse, kFieldX, kFieldY});
        ASSERT_TRUE(s.run.frame()) << s.run.failure();
        std::vector<u32> want_in_use = c.taken;
        want_in_use.push_back(c.head_slot);
        want_in_use.insert(want_in_use.end(), c.part_slots.begin(), c.part_slots.end());
        std::sort(want_in_use.begin(), want_in_use.end());
        EXPECT_EQ(s.run.in_use(0, kRunEffectPool), want_in_use);
        for (u32 slot : c.part_slots)
            s.run.watch(record_of(kPoolFx, slot), {kFieldInUse, kFieldX, kFieldY});
        ASSERT_TRUE(s.run.run({{kLife + 2, 0}})) << s.run.failure();

        expect_life(s.run, head, 0, 0, 50, 60, kRows[c.param]);
        std::vector<u32> records = {c.head_slot};
        records.insert(records.end(), c.part_slots.begin(), c.part_slots.end());
        for (size_t i = 0; i < records.size(); ++i) {
            const u32 rec = record_of(kPoolFx, records[i]);
            const u8 param = i == 0 ? c.param : static_cast<u8>(kSlideGroupFirstPart + i - 1);
            SCOPED_TRACE(static_cast<int>(param));
            if (i > 0) {
                expect_life(s.run, rec, records[i] < c.head_slot ? 1 : 0, 1, 50, 60, kRows[c.param]);
                EXPECT_EQ(s.g.half(rec + kObjX), 0x1234) << "the head's whole word copied";
            }
            EXPECT_EQ(byte_at(s.g, rec + kObjParam), 0) << "freed";
            EXPECT_EQ(byte_at(s.g, rec + kObjAnimBank), kSlideGroupBank);
            EXPECT_EQ(s.g.half(rec + kObjVramSlot), kSlideGroupSlotCode);
            EXPECT_EQ(byte_at(s.g, rec + kObjPalette), kSlideGroupPaletteByte);
            EXPECT_EQ(byte_at(s.g, rec + kObjFlip), 0);
            EXPECT_EQ(byte_at(s.g, rec + kObjDrawLayer), kLayers[param]);
            EXPECT_EQ(byte_at(s.g, rec + kObjAnimNumber), param);
            EXPECT_EQ(byte_at(s.g, rec + kSlideGroupRow), kRows[c.param]);
        }
        std::vector<Heard> sounds = s.run.heard("sfx_play");
        ASSERT_EQ(sounds.size(), 2u) << "the head's alone";
        EXPECT_EQ(sounds[0].frame, 33u);
        EXPECT_EQ(sounds[1].frame, 66u);
        EXPECT_EQ(sounds[0].a[0], c.sound);
        EXPECT_EQ(sounds[1].a[0], c.sound);
    }
}

TEST(SlideInSpriteGroupBehaviour, WithFewFreeRecordsTheMissingPartsAreSkipped)
{
    SlideStage s;
    for (u32 i = 0; i < kPoolFx.records; ++i)
        if (i != 20 && i != 21 && i != 90)
            s.take(i);
    const u32 head = s.group(20, 1);
    ASSERT_TRUE(s.run.frame()) << s.run.failure();
    EXPECT_EQ(byte_at(s.g, record_of(kPoolFx, 21) + kObjParam), 3);
    EXPECT_EQ(byte_at(s.g, record_of(kPoolFx, 90) + kObjParam), 4);
    EXPECT_EQ(byte_at(s.g, record_of(kPoolFx, 21) + kObjState), 1) << "met in the same pass";
    EXPECT_EQ(s.run.in_use(0, kRunEffectPool).size(), kPoolFx.records);
    EXPECT_EQ(byte_at(s.g, head + kObjState), 1) << "the head runs on";
}

struct AloneCase {
    const char* name;
    u8 param, sub;
    u32 frames;
    std::vector<u32> sounds;
};

// Records that no head set up: a part keeps the row it was given and never sounds; a sub-state
// above 2 keeps the offsets and timers, and a head's sound comes every 33 updates.
TEST(SlideInSpriteGroupBehaviour, APartAloneAndAnUnknownSubStateKeepToThemselves)
{
    const AloneCase cases[] = {
        {"part 5 alone", 5, 0, 40, {}},
        {"head 0 in sub-state 3", 0, 3, 70, {33, 66}},
        {"part 7 in sub-state 200", 7, 200, 40, {}},
    };
    for (const AloneCase& c : cases) {
        SCOPED_TRACE(c.name);
        SlideStage s;
        const u32 rec = s.group(30, c.param);
        put_byte(s.g, rec + kSlideGroupRow, 77);
        s.run.watch(rec, {kFieldInUse, kFieldX, kFieldY});
        ASSERT_TRUE(s.run.frame()) << s.run.failure();
        put_byte(s.g, rec + kObjSubState, c.sub);
        ASSERT_TRUE(s.run.run({{c.frames - 1, 0}})) << s.run.failure();
        std::vector<u32> frames;
        for (const Heard& h : s.run.heard("sfx_play"))
            frames.push_back(h.frame);
        EXPECT_EQ(frames, c.sounds);
        if (c.param >= kSlideGroupFirstPart) {
            EXPECT_EQ(s.run.in_use(0, kRunEffectPool), std::vector<u32>{30}) << "nothing spawned";
        }
        if (c.sub == 0) {
            EXPECT_EQ(s.run.value(c.frames - 1, rec, "y"), kCamY + 77);
            EXPECT_EQ(s.run.value(c.frames - 1, rec, "x"), kCamX + 160 + offset_after(c.frames - 1));
        } else {
            EXPECT_EQ(s.run.changes(rec, "x"), (Changes{{0, 50}, {1, kCamX + 160 + 192}})) << "never moves";
            EXPECT_EQ(byte_at(s.g, rec + kSlideGroupCountdown), kSlideGroupInFrames);
            EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}}));
        }
    }
}

// A part's holding update with its step stood in: the sub-state tests, the countdown, the
// place and the parameter test, less the seven loads and the three of the frame's close.
TEST(SlideInSpriteGroupBehaviour, AHoldingUpdateCostsItsBlocks)
{
    GameMachine g;
    g.time_loads(false);
    g.record_calls(kObjAnimStep);
    const u32 rec = record_of(kPoolFx, 3);
    put_byte(g, rec + kObjParam, 5);
    put_byte(g, rec + kObjSubState, 1);
    for (int warm = 0; warm < 2; ++warm) {
        put_byte(g, rec + kSlideGroupCountdown, 9);
        ASSERT_EQ(g.call(kFxSlideGroupRun, {rec}), End::Returned);
    }
    EXPECT_EQ(byte_at(g, rec + kSlideGroupCountdown), 8);
    EXPECT_EQ(g.cycles(),
              instructions_of({{0x8012BCE8, 0x8012BD2C}, {0x8012BD2C, 0x8012BD40}, {0x8012BDF0, 0x8012BE4C}}) - 10);
}

// The set-up's part loop in guest cycles, the callees stood in at no cost (the pool handing out
// the case's records, then none) and loads untimed (a path costs its instructions less its
// loads), entered at the set-up or at the word before it (the update's return's delay slot,
// one instruction more that does nothing): the frame, the bank and the VRAM slot (0x8012BBC8 to
// 0x8012BC04, one load), the fields and the animation's call (to 0x8012BC40, loads the palette,
// the parameter and its layer) and the word after it; the parameter's test (to 0x8012BC54, one
// load) and for a head its row (to 0x8012BC70, one load) and five passes of the allocation's
// call and test (to 0x8012BC84) with, for a record, its fields (to 0x8012BCB4, loads x, y and the
// row) and the step (to 0x8012BCC4); last the state and the close (to 0x8012BCE8, loads ra and
// s0-s3).
TEST(SlideInSpriteGroupBehaviour, TheSetUpsPartPassesCostTheirBlocks)
{
    struct Case {
        const char* name;
        u32 entry;
        u8 param;
        u32 records;
    } cases[] = {
        {"head 1, five records", kFxSlideGroupStart, 1, 5},
        {"head 0, two records", kFxSlideGroupStart, 0, 2},
        {"head 2 from the delay slot, the pool full", kFxSlideGroupUpdateSlot, 2, 0},
        {"head 1 from the delay slot, five records", kFxSlideGroupUpdateSlot, 1, 5},
        {"part 4: no loop", kFxSlideGroupStart, 4, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SlideStage st;
        GameMachine& g = st.g;
        g.time_loads(false);
        g.record_calls(kObjAnimSet);
        u32 handed = 0;
        g.record_calls(kObjAllocFx, 0, 0, [&](CPUState* ctx) {
            ctx->gpr[2] = handed < c.records ? record_of(kPoolFx, 10 + handed) : 0;
            handed += handed < c.records ? 1 : 0;
        });
        const u32 rec = record_of(kPoolFx, 2);
        for (int run = 0; run < 2; ++run) {  // the second once the cache holds the path
            g.forget_calls();
            handed = 0;
            g.put_bytes(kPoolFx.base, std::string(20 * kPoolFx.record_bytes, '\0'));
            st.group(2, c.param);
            ASSERT_EQ(g.call(c.entry, {rec}), End::Returned);
        }
        const bool head = c.param < kSlideGroupFirstPart;
        u64 want = instructions_of({{kFxSlideGroupStart, 0x8012BC04}}) - 1 +
                   instructions_of({{0x8012BC04, 0x8012BC44}}) - 3 + instructions_of({{0x8012BC44, 0x8012BC54}}) - 1 +
                   instructions_of({{0x8012BCC4, 0x8012BCE8}}) - 5;
        if (c.entry == kFxSlideGroupUpdateSlot)
            want += instructions_of({{kFxSlideGroupUpdateSlot, kFxSlideGroupStart}});
        if (head)
            want += instructions_of({{0x8012BC54, 0x8012BC70}}) - 1 +
                    5 * (instructions_of({{0x8012BC70, 0x8012BC84}}) + instructions_of({{0x8012BCB4, 0x8012BCC4}})) +
                    c.records * (instructions_of({{0x8012BC84, 0x8012BCB4}}) - 3);
        EXPECT_EQ(g.cycles(), want);
        EXPECT_EQ(byte_at(g, rec + kObjAnimBank), kSlideGroupBank);
        EXPECT_EQ(g.half(rec + kObjVramSlot), kSlideGroupSlotCode);
        EXPECT_EQ(byte_at(g, rec + kObjPalette), kSlideGroupPaletteByte);
        EXPECT_EQ(byte_at(g, rec + kSlideGroupOffsetX), kSlideGroupStartX);
        EXPECT_EQ(byte_at(g, rec + kSlideGroupCountdown), kSlideGroupInFrames);
        EXPECT_EQ(byte_at(g, rec + kSlideGroupSound), kSlideGroupSoundFrames);
        EXPECT_EQ(byte_at(g, rec + kObjSubState), 0);
        EXPECT_EQ(byte_at(g, rec + kObjDrawLayer), kLayers[c.param]);
        EXPECT_EQ(byte_at(g, rec + kObjState), 1);
        ASSERT_EQ(g.calls_of(kObjAnimSet).size(), 1u);
        EXPECT_EQ(g.calls_of(kObjAnimSet)[0].a[0], rec);
        EXPECT_EQ(g.calls_of(kObjAnimSet)[0].a[1], c.param);
        EXPECT_EQ(g.calls_of(kObjAllocFx).size(), head ? 5u : 0u);
        if (head) {
            EXPECT_EQ(byte_at(g, rec + kSlideGroupRow), kRows[c.param]);
        }
        for (u32 i = 0; i < (head ? c.records : 0); ++i) {
            const u32 part = record_of(kPoolFx, 10 + i);
            EXPECT_EQ(byte_at(g, part + kObjInUse), 1) << i;
            EXPECT_EQ(byte_at(g, part + kObjKind), kKindSlideGroup) << i;
            EXPECT_EQ(byte_at(g, part + kObjParam), kSlideGroupFirstPart + i) << i;
            EXPECT_EQ(g.word(part + kObjX), (50u << 16) | 0x1234) << i;
            EXPECT_EQ(g.word(part + kObjY), 60u << 16) << i;
            EXPECT_EQ(byte_at(g, part + kSlideGroupRow), kRows[c.param]) << i;
        }
    }
}

// A head's holding update goes back to its sound's test (the branch back from the parameter's
// test, taken once an update): with loads untimed and the callees stood in, the part's path to
// the parameter's test (0x8012BCE8 to 0x8012BD40 and 0x8012BDF0 to 0x8012BE28, loads the
// sub-state, the countdown, the offset, the camera's x, the row, the camera's y and the
// parameter), then the sound's read and test (0x8012BD40 to 0x8012BD4C, one load) and its
// countdown (0x8012BD68 to 0x8012BD7C) or at 0 the sound's call and the countdown's reload (to
// 0x8012BD68), then the step (0x8012BE2C on) and the close (loads ra, s0 and s1).
TEST(SlideInSpriteGroupBehaviour, AHeadsHoldingUpdateCostsItsBlocks)
{
    for (const u8 sound : {9, 0}) {
        SCOPED_TRACE(int(sound));
        GameMachine g;
        g.time_loads(false);
        g.record_calls(kObjAnimStep);
        g.record_calls(kSfxPlay);
        const u32 rec = record_of(kPoolFx, 3);
        put_byte(g, rec + kObjParam, 0);
        put_byte(g, rec + kObjSubState, 1);
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            put_byte(g, rec + kSlideGroupCountdown, 9);
            put_byte(g, rec + kSlideGroupSound, sound);
            ASSERT_EQ(g.call(kFxSlideGroupRun, {rec}), End::Returned);
        }
        EXPECT_EQ(byte_at(g, rec + kSlideGroupSound), sound == 0 ? kSlideGroupSoundFrames : sound - 1);
        ASSERT_EQ(g.calls_of(kSfxPlay).size(), sound == 0 ? 1u : 0u);
        if (sound == 0) {
            EXPECT_EQ(g.calls_of(kSfxPlay)[0].a[0], kSfxSlideGroupHead0);
        }
        const u64 sound_path = sound == 0 ? instructions_of({{0x8012BD4C, 0x8012BD68}})
                                          : instructions_of({{0x8012BD68, 0x8012BD7C}});
        EXPECT_EQ(g.cycles(), instructions_of({{0x8012BCE8, 0x8012BD40},
                                               {0x8012BDF0, 0x8012BE28},
                                               {0x8012BD40, 0x8012BD4C},
                                               {0x8012BE2C, 0x8012BE4C}}) +
                                  sound_path - 11);
    }
}

TEST(SlideInSpriteGroupBehaviour, ItsRoutinesResumesLeaveWhatTheirStraightRunsLeave)
{
    struct Case {
        u8 param, state, sub, countdown, sound;
        bool room;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, true},    {1, 0, 0, 0, 0, false},  {5, 0, 0, 0, 0, true},   {0, 1, 0, 7, 0, true},
        {0, 1, 0, 0, 3, true},    {2, 1, 1, 4, 9, true},   {2, 1, 1, 0, 9, true},   {1, 1, 2, 2, 9, true},
        {1, 1, 2, 0, 9, true},    {6, 1, 2, 0, 0, true},   {4, 1, 5, 3, 0, true},
    };
    SlideStage s;
    const u32 rec = record_of(kPoolFx, 40);
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        for (u32 r = 0; r < kPoolFx.records; ++r)
            s.g.put_bytes(record_of(kPoolFx, r), std::string(64, '\0'));
        if (!c.room)
            for (u32 r = 0; r < kPoolFx.records; ++r)
                if (r != 40 && r != 100)
                    s.take(r);
        s.group(40, c.param);
        put_byte(s.g, rec + kObjState, c.state);
        put_byte(s.g, rec + kObjSubState, c.sub);
        put_byte(s.g, rec + kSlideGroupCountdown, c.countdown);
        put_byte(s.g, rec + kSlideGroupSound, c.sound);
        put_byte(s.g, rec + kSlideGroupOffsetX, 150);
        put_byte(s.g, rec + kSlideGroupRow, 20);
        EXPECT_EQ(s.g.call(kFxSlideGroupUpdate, {rec}), End::Returned);
        return s.g.bytes(kPoolFx.base, kPoolFx.bytes());
    };
    std::vector<u32> starts;
    for (u32 entry : {kFxSlideGroupUpdateBody, kFxSlideGroupStartFields, kFxSlideGroupStartHead,
                      kFxSlideGroupStartAlloc, kFxSlideGroupRun})
        for (u32 a : resume_rows_of(entry))
            starts.push_back(a);
    EXPECT_EQ(check_resumes(s.g, starts, std::size(cases), run), std::vector<u32>{});
}

} // namespace
} // namespace gametest
