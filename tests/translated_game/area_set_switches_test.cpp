// The area-set side switches through the behaviours' runner: the six kinds on both sides of
// their line and on it, the set stored before its reload and the reload's calls, nothing
// reloaded while the set holds, a crossing back, a set already right at the spawn, the free
// with the spawn byte cleared after the store when the marker leaves the screen on the
// crossing frame, two markers of one sort fighting over the set in pool order, and the
// routines' block starts each taken with an interrupt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/scene_marker_stage.h"
#include "translated_game/stage_animation_addresses.h"
#include "translated_game/stage_opening_addresses.h"

namespace gametest {
namespace {

using namespace game;

struct SwitchKind {
    const char* name;
    u8 kind;
    u32 routine;
    bool y_axis;
    u32 set;           // the stage's set byte it keeps
    const char* reload;
    bool on_line_high;  // a player on the marker's line picks the high nibble
};
const SwitchKind kKinds[] = {
    {"tile_x", 64, kTileAnimSwitchX, false, kTileAnimSet, "tile", false},
    {"tile_y", 65, kTileAnimSwitchY, true, kTileAnimSet, "tile", false},
    {"palette_x", 66, kPaletteSwitchX, false, kPaletteAnimSet, "palette", false},
    {"palette_y", 67, kPaletteSwitchY, true, kPaletteAnimSet, "palette", false},
    {"layer_x", 74, kLayerSwitchX, false, kLayerSet, "layers", true},
    {"layer_y", 75, kLayerSwitchY, true, kLayerSet, "layers", true},
};

// The stage with the three reloads stood in; each call keeps the set byte as it found it.
struct SwitchStage : MarkerStage {
    std::vector<u8> set_at_reload;
    const SwitchKind& k;

    SwitchStage(GameMachine& machine, const SwitchKind& kind) : MarkerStage(machine), k(kind)
    {
        for (auto [routine, name] : {std::pair{kTileAnimSetup, "tile"}, std::pair{kPaletteCycleStart, "palette"},
                                     std::pair{kTileLayerSetup, "layers"}})
            run.listen(routine, name, 0, [this](CPUState*) { set_at_reload.push_back(byte_at(g, k.set)); });
    }
    // The player `offset` pixels from the marker on its axis.
    void player_off(i32 offset, u32 frame = 0)
    {
        const i32 x = k.y_axis ? 40 : kMarkerX + offset, y = k.y_axis ? kMarkerY + offset : 40;
        if (frame == 0)
            player_at(x, y);
        else
            player_at_frame(frame, x, y);
    }
    // The reload calls by frame: one a frame for the tiles and layers (which take no
    // arguments: what a0 happens to hold is left out), four for the palettes.
    std::vector<Heard> reloads() const
    {
        std::vector<Heard> calls = run.heard(k.reload);
        if (std::string(k.reload) != "palette")
            for (Heard& h : calls)
                h = {h.frame, {0, 0, 0, 0}};
        return calls;
    }
};

u8 wanted(const SwitchKind& k, i32 offset, u8 param)
{
    const bool high = offset < 0 || (offset == 0 && k.on_line_high);
    return high ? param >> 4 : param & 0x0F;
}

std::vector<Heard> reload_calls(const SwitchKind& k, u32 frame)
{
    if (std::string(k.reload) != "palette")
        return {{frame, {0, 0, 0, 0}}};
    std::vector<Heard> calls;
    for (u32 i = 0; i < 4; ++i)
        calls.push_back({frame, {i, i, 0, 0}});
    return calls;
}

TEST(AreaSetSwitchBehaviour, PicksItsSideStoresTheSetThenReloadsOnlyOnAChange)
{
    for (const SwitchKind& k : kKinds)
        for (i32 offset : {-1, 0, 1, -200, 200}) {
            // The high bits of each nibble too.
            const u8 param = offset == 200 || offset == -1 ? 0xAD : 0x52;
            SCOPED_TRACE(std::string(k.name) + " offset " + std::to_string(offset));
            GameMachine g;
            SwitchStage s(g, k);
            put_byte(s.g, k.set, 7);
            s.player_off(offset);
            const u32 rec = s.marker(k.kind, k.routine, param);
            // Frame 3 the player is across (from the line: to the other nibble's side).
            const i32 across = offset < 0 ? 1 : (offset == 0 ? (k.on_line_high ? 1 : -1) : -1);
            s.player_off(across, 3);
            ASSERT_TRUE(s.run.run({{6, 0}})) << s.run.failure();
            const u8 first = wanted(k, offset, param), second = wanted(k, across, param);
            ASSERT_NE(first, second);
            std::vector<Heard> expected = reload_calls(k, 0);
            for (const Heard& h : reload_calls(k, 3))
                expected.push_back(h);
            EXPECT_EQ(s.reloads(), expected);
            std::vector<u8> sets(reload_calls(k, 0).size(), first);
            sets.resize(expected.size(), second);
            EXPECT_EQ(s.set_at_reload, sets) << "the set stored before its reload";
            EXPECT_EQ(byte_at(s.g, k.set), second);
            EXPECT_EQ(byte_at(s.g, rec + kObjInUse), 1);
            EXPECT_EQ(byte_at(s.g, rec + kObjState), 0) << "no state of its own";
            EXPECT_EQ(byte_at(s.g, rec + kObjVisible), 0) << "never drawn";
        }
}

TEST(AreaSetSwitchBehaviour, ASetAlreadyRightReloadsNothing)
{
    for (const SwitchKind& k : kKinds) {
        SCOPED_TRACE(k.name);
        GameMachine g;
            SwitchStage s(g, k);
        put_byte(s.g, k.set, 3);
        s.player_off(-5);
        s.marker(k.kind, k.routine, 0x33);  // both nibbles the set the stage has
        s.player_off(5, 2);
        ASSERT_TRUE(s.run.run({{4, 0}})) << s.run.failure();
        EXPECT_TRUE(s.reloads().empty());
        EXPECT_EQ(byte_at(s.g, k.set), 3);
    }
}

// Crossed on the frame the camera leaves it behind: the store and the reload first, then the
// free with the spawn entry's byte cleared.
TEST(AreaSetSwitchBehaviour, LeavingTheScreenOnTheCrossingFrameStoresAndReloadsFirst)
{
    for (const SwitchKind& k : kKinds) {
        SCOPED_TRACE(k.name);
        GameMachine g;
            SwitchStage s(g, k);
        put_byte(s.g, k.set, 5);
        s.player_off(-1);
        const u32 rec = s.marker(k.kind, k.routine, 0x52);
        s.run.watch(rec, {kFieldInUse});
        s.run.pools_when([&](u32 f) {
            if (f == 2) {
                s.player_off(1);
                put_camera(s.g, 2000, 0);
            }
            return true;
        });
        ASSERT_TRUE(s.run.run({{4, 0}})) << s.run.failure();
        EXPECT_EQ(s.reloads(), reload_calls(k, 2));
        EXPECT_EQ(byte_at(s.g, k.set), 2);
        EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {2, 0}}));
        EXPECT_EQ(byte_at(s.g, kMarkerSpawnByte), 0) << "its spawn entry free again";
    }
}

// Two markers of one sort that want different sets: both store and reload every frame, in
// pool order, and the later one's set is what the frame leaves.
TEST(AreaSetSwitchBehaviour, TwoMarkersOfOneSortReloadEveryFrameTheLaterWins)
{
    for (const SwitchKind& k : kKinds) {
        SCOPED_TRACE(k.name);
        GameMachine g;
            SwitchStage s(g, k);
        put_byte(s.g, k.set, 0);
        s.player_off(-40);
        s.marker(k.kind, k.routine, 0x1F);
        s.marker(k.kind, k.routine, 0x4F, k.y_axis ? kMarkerX : kMarkerX + 10, k.y_axis ? kMarkerY + 10 : kMarkerY);
        ASSERT_TRUE(s.run.run({{3, 0}})) << s.run.failure();
        const size_t per = reload_calls(k, 0).size();
        ASSERT_EQ(s.set_at_reload.size(), 6 * per);
        for (size_t i = 0; i < s.set_at_reload.size(); ++i)
            EXPECT_EQ(s.set_at_reload[i], (i / per) % 2 == 0 ? 1 : 4) << i;
        EXPECT_EQ(byte_at(s.g, k.set), 4);
    }
}

// The layer switch with the real `tile_layer`: the picked set's record reaches layers 1 and 2.
TEST(AreaSetSwitchBehaviour, TheLayerSwitchsReloadSetsUpBothBackgroundLayersFromTheNewSet)
{
    GameMachine g;
    MarkerStage s(g);
    const u32 stage_sets = 0x80075000, set_records = 0x80075040;
    put_byte(s.g, kStageVars + kStage, 1);
    s.g.put_word(kAreaLayerTable + 4, stage_sets);
    for (u32 set = 0; set < 3; ++set) {
        const u32 rec = set_records + 16 * set;
        s.g.put_word(stage_sets + 4 * set, rec);
        // Layer 1's and 2's first bytes, their depth bytes, then their positions.
        s.g.put_bytes(rec, std::string{static_cast<char>(0x10 + set), static_cast<char>(0x20 + set),
                                       static_cast<char>(1 + set), static_cast<char>(4 + set)});
        for (u32 h = 0; h < 4; ++h)
            s.g.put_half(rec + 4 + 2 * h, static_cast<u16>(0x100 * set + 8 * h));
    }
    put_byte(s.g, kLayerSet, 0);
    g.record_calls(kLayer1ScrollStep);
    g.record_calls(kLayer2ScrollStep);
    s.player_at(kMarkerX + 30, 40);
    s.marker(74, kLayerSwitchX, 0x02);  // the player past it: the low nibble, set 2
    ASSERT_TRUE(s.run.frame()) << s.run.failure();
    EXPECT_EQ(byte_at(s.g, kLayerSet), 2);
    EXPECT_EQ(byte_at(s.g, kLayerRecord1 + kLayerMode), 0x12);
    EXPECT_EQ(byte_at(s.g, kLayerRecord1 + kLayerDepth), 3);
    EXPECT_EQ(byte_at(s.g, kLayerRecord2 + kLayerMode), 0x22);
    EXPECT_EQ(byte_at(s.g, kLayerRecord2 + kLayerDepth), 6);
    ASSERT_EQ(g.calls_of(kLayer1ScrollStep).size(), 1u);
    EXPECT_EQ(g.calls_of(kLayer1ScrollStep)[0].a[0], kLayerRecord1);
    ASSERT_EQ(g.calls_of(kLayer2ScrollStep).size(), 1u);
    EXPECT_EQ(g.calls_of(kLayer2ScrollStep)[0].a[0], kLayerRecord2);
}

// The palette switches' slot loop in guest cycles, called directly with the slot start, the
// on-screen test and the free stood in (at no cost) and loads untimed. Kind 66 runs its
// comparison (0x80131C70, 12 instructions, loads: the two coordinates), the high piece or the
// low (3 each, the parameter loaded) and its tail from 0x80131CB8; kind 67 its comparison
// (0x80131D28 to 0x80131D5C), the high nibble (0x80131D5C to 0x80131D68, on to the tail) or
// the low (0x80131D68 to 0x80131D70), its tail from 0x80131D70. A tail: the set's compare (5,
// the set loaded); on a change its store and the counter (3) and four passes of a slot's
// start and the counter's test (3 + 4); the on-screen call and its test (2 + 3), the free's
// call when off screen (2), and the end (6, loads: ra, s0, s1).
TEST(AreaSetSwitchBehaviour, ThePaletteSwitchsSlotPassesCostTheirBlocks)
{
    struct Kind {
        const char* name;
        u32 routine;
        bool y_axis;
        u64 compare, high, low;
        u32 tail;
    } const kinds[] = {
        {"palette_x", kPaletteSwitchX, false, 12 - 2, 3 - 1, 3 - 1, 0x80131CB8},
        {"palette_y", kPaletteSwitchY, true, instructions_of({{0x80131D28, 0x80131D5C}}) - 2,
         instructions_of({{0x80131D5C, 0x80131D68}}) - 1, instructions_of({{0x80131D68, 0x80131D70}}) - 1, 0x80131D70},
    };
    struct Case {
        i32 offset;    // the player from the marker
        u8 param, set; // the marker's two sets, the stage's set before
        bool on_screen;
    } const cases[] = {{-5, 0x52, 7, true}, {5, 0x52, 7, true},   {-5, 0x52, 5, true},
                       {5, 0x52, 2, false}, {0, 0x52, 7, false},  {-300, 0x52, 5, false},
                       {12, 0x3F, 7, true}, {-12, 0xF3, 0, true}, {1, 0xC9, 1, true}};
    GameMachine g;
    g.time_loads(false);
    bool on_screen = true;
    g.record_calls(kPaletteCycleStart);
    g.record_calls(kObjOnScreen, 0, 0, [&](CPUState* c) { c->gpr[2] = on_screen ? 1 : 0; });
    g.record_calls(kObjFreeClearLink);
    const u32 rec = record_of(kPoolFx, 9);
    for (const Kind& k : kinds)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << k.name << " offset " << c.offset << " parameter " << int{c.param} << " set " << int{c.set});
            const u8 want = c.offset < 0 ? c.param >> 4 : c.param & 0x0F; // parameter the high nibble on the low side
            for (int warm = 0; warm < 2; ++warm) {
                g.forget_calls();
                g.put_half(kPlayerXPixel, static_cast<u16>(k.y_axis ? 40 : 1000 + c.offset));
                g.put_half(kPlayerYPixel, static_cast<u16>(k.y_axis ? 1000 + c.offset : 40));
                g.put_half(rec + kObjXPixel, 1000);
                g.put_half(rec + kObjYPixel, 1000);
                put_byte(g, rec + kObjParam, c.param);
                put_byte(g, kPaletteAnimSet, c.set);
                on_screen = c.on_screen;
                ASSERT_EQ(g.call(k.routine, {rec}), End::Returned);
            }
            const bool change = want != c.set;
            const u64 want_cycles = k.compare + (c.offset < 0 ? k.high : k.low) + 5 - 1 +
                                    (change ? 3 + kPaletteSwitchSlots * (3 + 4) : 0) + 2 + 3 + (c.on_screen ? 0 : 2) +
                                    6 - 3;
            EXPECT_EQ(g.cycles(), want_cycles);
            EXPECT_EQ(byte_at(g, kPaletteAnimSet), want);
            const auto& starts = g.calls_of(kPaletteCycleStart);
            ASSERT_EQ(starts.size(), change ? kPaletteSwitchSlots : 0u);
            for (u32 i = 0; i < starts.size(); ++i) {
                EXPECT_EQ(starts[i].a[0], i);
                EXPECT_EQ(starts[i].a[1], i);
            }
            ASSERT_EQ(g.calls_of(kObjOnScreen).size(), 1u);
            EXPECT_EQ(g.calls_of(kObjOnScreen)[0].a[0], rec);
            ASSERT_EQ(g.calls_of(kObjFreeClearLink).size(), c.on_screen ? 0u : 1u);
            if (!c.on_screen) {
                EXPECT_EQ(g.calls_of(kObjFreeClearLink)[0].a[0], rec);
            }
        }
}

// The first table's crossing for every kind, and once leaving the screen, with an interrupt
// at each of the routines' block starts.
TEST(AreaSetSwitchBehaviour, EveryBlockStartResumes)
{
    GameMachine g;
    const auto run = [&](size_t i) {
        const SwitchKind& k = kKinds[i % std::size(kKinds)];
        SwitchStage s(g, k);
        for (u32 set : {kTileAnimSet, kPaletteAnimSet, kLayerSet})
            put_byte(g, set, 7);
        put_byte(g, kMarkerSpawnByte, 1);
        s.player_off(-3);
        const u32 rec = s.marker(k.kind, k.routine, 0x52);
        s.run.pools_when([&](u32 f) {
            if (f == 1)
                s.player_off(3);
            if (f == 2 && i >= std::size(kKinds))
                put_camera(g, 0, 3000);
            return true;
        });
        const bool ran = s.run.run({{3, 0}});
        std::string calls;
        for (const Heard& h : s.reloads())
            calls += std::to_string(h.frame) + ":" + std::to_string(h.a[0]) + " ";
        return std::to_string(ran) + g.bytes(rec, 64) + g.bytes(kStageVars, 12) + g.bytes(kMarkerSpawnByte, 1) + calls;
    };
    std::vector<u32> starts;
    for (const SwitchKind& k : kKinds)
        for (u32 a : resume_rows_of(k.routine))
            starts.push_back(a);
    for (u32 a : resume_rows_of(kPaletteSwitchXTail))
        starts.push_back(a);
    EXPECT_EQ(starts.size(), 18u);
    EXPECT_EQ(check_resumes(g, starts, 2 * std::size(kKinds), run), std::vector<u32>{});
}

} // namespace
} // namespace gametest
