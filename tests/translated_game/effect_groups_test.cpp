// Effect groups: the spawn's pieces around their parent, worked out with the test's own copy of
// the random rule for every free record of a pool laid by the case (a full pool included); the
// piece's start from its entry; the pieces run in the effect pool by the behaviours' runner from
// the spawn until they leave the screen, their fall against the closed form of the gravity
// move; the flicker; the four motion modes and the ground test on a map of the test's own.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/translated_game/behaviour_runner.h"
#include "tests/translated_game/effect_bank_fixture.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/tile_map_fixtures.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/effect_group_addresses.h"
#include "translated_game/game_mode_addresses.h"

namespace gametest {
namespace {

using namespace game;

// ---- The game data of the test's own ----
constexpr u8 kBank = 12;
constexpr u8 kPalette = 0x35;
constexpr u16 kSlot = 0x0417;
constexpr u32 kEntryLists = 0x80077000; // 16-byte entries, 0x100 bytes a group
constexpr u32 kParent = 0x80077F00;     // a 64-byte record outside the pools
constexpr u32 kPoolEnd = 0x801CF848 + 128 * 64;

struct Entry {
    u8 base = 0, range = 0, layer = 0, flags = 0, anim = 0, pick = 0;
    i8 dx = 0, dy = 0;
    i32 vx = 0, vy = 0;
};

struct Group {
    u32 number;
    u8 anim_rule = 0, facing_rule = 0;
    std::vector<Entry> entries;
};

std::string entry_bytes(const Entry& e)
{
    std::string b(16, '\0');
    b[0] = static_cast<char>(e.base);
    b[1] = static_cast<char>(e.range);
    b[2] = static_cast<char>(e.layer);
    b[3] = static_cast<char>(e.flags);
    b[4] = static_cast<char>(e.anim);
    b[5] = static_cast<char>(e.pick);
    b[6] = static_cast<char>(e.dx);
    b[7] = static_cast<char>(e.dy);
    for (int i = 0; i < 4; ++i) {
        b[8 + i] = static_cast<char>(static_cast<u32>(e.vx) >> (8 * i));
        b[12 + i] = static_cast<char>(static_cast<u32>(e.vy) >> (8 * i));
    }
    return b;
}

void put_group(GameMachine& g, const Group& grp)
{
    const u32 list = kEntryLists + 0x100 * (grp.number & 0xF);
    const u32 h = kFxGroupHeaders + 8 * grp.number;
    put_byte(g, h + kFxGroupCount, static_cast<u8>(grp.entries.size()));
    put_byte(g, h + kFxGroupAnimRule, grp.anim_rule);
    put_byte(g, h + kFxGroupFacingRule, grp.facing_rule);
    put_byte(g, h + kFxGroupBank, kBank);
    g.put_word(h + kFxGroupEntries, list);
    for (size_t i = 0; i < grp.entries.size(); ++i)
        g.put_bytes(list + 16 * static_cast<u32>(i), entry_bytes(grp.entries[i]));
}

void put_bank(GameMachine& g)
{
    put_effect_bank(g, kBank, kPalette, kSlot);
}

// Ground 'g' (attribute 20) from row 12 (y 192), a ledge 'e' of attribute 15 in columns 12-15
// of row 8: not ground.
constexpr i32 kGroundTop = 192;
void put_ground(GameMachine& g)
{
    std::vector<std::string> rows(16, std::string(32, '.'));
    for (u32 y = 12; y < 16; ++y)
        rows[y] = std::string(32, 'g');
    rows[8].replace(12, 4, "eeee");
    TileMap map = tile_map_of(rows, {{'.', 0}, {'g', 20}, {'e', 15}});
    map.attrs[20] = 20;
    map.attrs[15] = 15;
    put_tile_map(g, map);
}

void clear_fx_pool(GameMachine& g)
{
    g.put_bytes(kPoolFx.base, std::string(kPoolFx.records * kPoolFx.record_bytes, '\0'));
}

void put_modes(GameMachine& g)
{
    const u32 modes[4] = {kFxPieceModeAnim, kFxPieceModeAnimBounce, kFxPieceModeFlip, kFxPieceModeBounce};
    for (u32 m = 0; m < 4; ++m)
        g.put_word(kFxPieceModeTable + 4 * m, modes[m]);
}

void put_parent(GameMachine& g, u16 x, u16 y, u8 flip)
{
    g.put_bytes(kParent, std::string(64, '\0'));
    g.put_half(kParent + kObjXPixel, x);
    g.put_half(kParent + kObjYPixel, y);
    put_byte(g, kParent + kObjFlip, flip);
}

// ---- The spawn's oracle ----
struct Made {
    u32 record;
    u8 entry;
    u8 phase;
    u16 x, y;
};

// Every entry's count (one draw when it has a range), then for each piece the first free
// record in pool order and one draw; a full pool skips the piece without a draw.
std::vector<Made> spawn_oracle(const Group& grp, std::vector<u32> free, u16 px, u16 py, u8 flip, u32& state)
{
    std::vector<Made> made;
    size_t next = 0;
    for (size_t i = 0; i < grp.entries.size(); ++i) {
        const Entry& e = grp.entries[i];
        i32 n = e.base;
        if (e.range != 0)
            n += static_cast<i32>(rng_step(state) & 0x7F) % e.range;
        for (i32 k = 0; k < n; ++k) {
            if (next == free.size())
                continue;
            const u32 rec = record_of(kPoolFx, free[next++]);
            const u8 phase = static_cast<u8>(rng_step(state) & 1);
            const u16 x = static_cast<u16>((flip & kFlipX) != 0 ? px - e.dx : px + e.dx);
            made.push_back({rec, static_cast<u8>(i), phase, x, static_cast<u16>(py + e.dy)});
        }
    }
    return made;
}

struct SpawnCase {
    const char* name;
    Group group;
    std::vector<u32> free;  // free records of the effect pool, by index; the others in use
    u8 flip;
    u32 seed;
};

std::vector<u32> all_free()
{
    std::vector<u32> v;
    for (u32 i = 0; i < kPoolFx.records; ++i)
        v.push_back(i);
    return v;
}

const std::vector<SpawnCase>& spawn_cases()
{
    static const std::vector<SpawnCase> cases = {
        {"an empty group", {5, 0, 0, {}}, all_free(), 0, 0x12345678},
        {"two entries facing right",
         {16, 0, 0, {{.base = 2, .dx = 8, .dy = -4}, {.base = 1, .range = 3, .dx = -20, .dy = 6}}},
         all_free(), 0, 0x0BADBEEF},
        {"the same mirrored: x offsets the other way, y not",
         {16, 0, 0, {{.base = 2, .dx = 8, .dy = -4}, {.base = 1, .range = 3, .dx = -20, .dy = 6}}},
         all_free(), kFlipX | kFlipY, 0x0BADBEEF},
        {"base 0 range 0 gives nothing, the next entry its index",
         {26, 0, 0, {{.base = 0}, {.base = 3, .dx = 1}}}, all_free(), 0, 0x7FFF8000},
        {"base 0 range 5", {27, 0, 0, {{.base = 0, .range = 5, .dy = 3}, {.base = 0, .range = 5, .dy = 9}}},
         all_free(), 0, 0x13579BDF},
        {"range 200: the masked draw itself", {52, 0, 0, {{.base = 1, .range = 200, .dx = 127, .dy = -128}}},
         all_free(), kFlipX, 0xCAFEF00D},
        {"room for some: the first pieces, later counts still drawn",
         {64, 0, 0, {{.base = 3, .dx = 2}, {.base = 2, .range = 4, .dx = 3}, {.base = 0, .range = 7}}},
         {5, 9, 127}, 0, 0x00010001},
        {"a full pool: only the count draws", {64, 0, 0, {{.base = 3}, {.base = 2, .range = 4}}}, {}, 0, 0xFFFFFFFF},
        {"group 256: its own header, the low byte kept", {256, 0, 0, {{.base = 2, .dx = 4}}}, all_free(), 0, 0x2468ACE0},
    };
    return cases;
}

constexpr u16 kParentX = 0x7FF8, kParentY = 0x0010;

// The pool as the case lays it: every record filled, the in-use records marked, the free ones
// with in-use 0.
void put_pool(GameMachine& g, const std::vector<u32>& free)
{
    for (u32 i = 0; i < kPoolFx.records; ++i) {
        const u32 rec = record_of(kPoolFx, i);
        g.put_bytes(rec, std::string(64, '\x5A'));
        put_byte(g, rec + kObjInUse, 1);
    }
    for (u32 i : free)
        put_byte(g, record_of(kPoolFx, i) + kObjInUse, 0);
}

TEST(EffectGroupBehaviour, ASpawnWritesEachEntrysPiecesAroundItsParent)
{
    for (const SpawnCase& c : spawn_cases()) {
        SCOPED_TRACE(c.name);
        GameMachine g;
        put_group(g, c.group);
        put_pool(g, c.free);
        g.put_bytes(kPoolEnd, std::string(64, '\x33'));
        put_parent(g, kParentX, kParentY, c.flip);
        g.put_word(kRngState, c.seed);
        ASSERT_EQ(g.call(kFxSpawnGroup, {kParent, c.group.number}), End::Returned);
        u32 state = c.seed;
        const std::vector<Made> made = spawn_oracle(c.group, c.free, kParentX, kParentY, c.flip, state);
        EXPECT_EQ(g.word(kRngState), state) << "the draws";
        EXPECT_EQ(g.bytes(kPoolEnd, 64), std::string(64, '\x33')) << "nothing past the pool";
        std::vector<u32> in_use;
        for (u32 i = 0; i < kPoolFx.records; ++i) {
            const u32 rec = record_of(kPoolFx, i);
            const Made* m = nullptr;
            for (const Made& p : made)
                if (p.record == rec)
                    m = &p;
            SCOPED_TRACE("record " + std::to_string(i));
            std::string want(64, '\x5A');
            if (m == nullptr) {
                bool is_free = false;
                for (u32 f : c.free)
                    is_free = is_free || f == i;
                want[kObjInUse] = is_free ? 0 : 1;
                EXPECT_EQ(g.bytes(rec, 64), want);
                continue;
            }
            want[kObjInUse] = 1;
            want[kObjKind] = kFxKindGroupPiece;
            want[kGroupPieceGroup] = static_cast<char>(c.group.number & 0xFF);
            want[kObjAnimBank] = kBank;
            want[kGroupPieceSpare] = 0;
            want[kObjFlip] = static_cast<char>(c.flip);
            want[kGroupPiecePhase] = static_cast<char>(m->phase);
            want[kGroupPieceEntry] = static_cast<char>(m->entry);
            want[kObjXPixel] = static_cast<char>(m->x);
            want[kObjXPixel + 1] = static_cast<char>(m->x >> 8);
            want[kObjYPixel] = static_cast<char>(m->y);
            want[kObjYPixel + 1] = static_cast<char>(m->y >> 8);
            EXPECT_EQ(g.bytes(rec, 64), want) << "the state byte and the fractions as they were";
        }
    }
}

// The spawn's two loops in guest cycles, the pool's allocation and the draw stood in (at no
// cost; records from 40 up to the case's room, then 0) and loads untimed: the frame and the
// header's count (0x8012AE08 to 0x8012AE5C, one load), the first entry's address (one load);
// an entry's base and range read (4, two loads), the count's test (2), the piece counter (1),
// a piece: the allocation's call and test (3 + 2), its bytes and the draw (31, five loads),
// the side (2 right, 5 mirrored), its place (7, two loads), the counter and the loop's test
// (2 + 2); a piece the full pool refuses skips from the test to the counter (3 + 2 + 2 + 2);
// the next entry's test (6, the count loaded again); the registers back and the return (8 and
// 5, nine loads).
TEST(EffectGroupBehaviour, ASpawnsEntryAndPiecePassesCostTheirBlocks)
{
    struct Case {
        const char* name;
        Group group;
        u8 flip;
        u32 room;
    } const cases[] = {
        {"an empty group", {5, 0, 0, {}}, 0, 20},
        {"three pieces of one entry", {16, 0, 0, {{.base = 3, .dx = 8}}}, 0, 20},
        {"two entries mirrored, one with no piece",
         {17, 0, 0, {{.base = 2, .dx = 5}, {}, {.base = 4, .dy = 3}}},
         kFlipX,
         20},
        {"the pool full after two", {18, 0, 0, {{.base = 3}, {.base = 2}}}, 0, 2},
    };
    GameMachine g;
    g.time_loads(false);
    u32 handed = 0, room = 0;
    g.record_calls(kObjAllocFx, 0, 0, [&](CPUState* c) {
        c->gpr[2] = handed < room ? record_of(kPoolFx, 40 + handed) : 0;
        handed += handed < room ? 1 : 0;
    });
    g.record_calls(kRngNext, 0, 0x35);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put_group(g, c.group);
        put_parent(g, kParentX, kParentY, c.flip);
        for (int warm = 0; warm < 2; ++warm) {
            handed = 0;
            room = c.room;
            g.forget_calls();
            ASSERT_EQ(g.call(kFxSpawnGroup, {kParent, c.group.number}), End::Returned);
        }
        u64 want = 21 - 1;
        u32 pieces = 0, made = 0;
        if (!c.group.entries.empty()) {
            for (const Entry& e : c.group.entries) {
                want += 2 + 2;
                if (e.base != 0)
                    want += 1;
                for (u32 k = 0; k < e.base; ++k, ++pieces) {
                    if (made < c.room) {
                        ++made;
                        want += 3 + 2 + (31 - 5) + ((c.flip & kFlipX) != 0 ? 5 : 2) + (7 - 2) + 2 + 2;
                    } else {
                        want += 3 + 2 + 2 + 2;
                    }
                }
                want += 6 - 1;
            }
        }
        want += (8 - 7) + (5 - 2);
        EXPECT_EQ(g.cycles(), want);
        EXPECT_EQ(g.calls_of(kObjAllocFx).size(), pieces);
        EXPECT_EQ(g.calls_of(kRngNext).size(), made) << "a draw for each piece made";
        for (u32 i = 0; i < made; ++i) {
            const u32 rec = record_of(kPoolFx, 40 + i);
            EXPECT_EQ(byte_at(g, rec + kObjKind), kFxKindGroupPiece) << i;
            EXPECT_EQ(byte_at(g, rec + kGroupPiecePhase), 1) << i;
        }
        EXPECT_EQ(g.r[29], kStack);
        EXPECT_EQ(g.r[2], 0u);
    }
}

// The trap word after an entry's count division, entered alone with the spawn's registers (the
// parent, the group, its header, the entry's index and address, the base count) and the
// division's remainder in HI: it does nothing; the remainder is added to the count and the
// pieces and the later entries are made as the straight run makes them.
TEST(EffectGroupBehaviour, TheCountDivisionsTrapWordGoesOnIntoTheCount)
{
    constexpr u32 kS0 = 16;
    const Group grp{20, 0, 0, {{.base = 1, .range = 5, .dx = 3}, {.base = 1, .dx = -2, .dy = 1}}};
    GameMachine g;
    put_group(g, grp);
    put_parent(g, kParentX, kParentY, 0);
    u32 handed = 0;
    g.record_calls(kObjAllocFx, 0, 0, [&](CPUState* c) { c->gpr[2] = record_of(kPoolFx, 50 + handed++); });
    g.record_calls(kRngNext, 0, 0);
    for (u32 i = 0; i < 8; ++i)
        g.put_word(kStack + 16 + 4 * i, 0x5A000000 + i);
    g.put_word(kStack + 48, kSentinel);
    const u32 header = kFxGroupHeaders + 8 * grp.number;
    const u32 regs[] = {kParent, grp.number, header, 0, kEntryLists + 0x100 * (grp.number & 0xF), 1};
    for (u32 i = 0; i < 6; ++i)
        g.r[kS0 + i] = regs[i];
    g.ctx->hi = 2;
    ASSERT_EQ(g.call(kFxSpawnGroupTrap, {}), End::Returned);
    ASSERT_EQ(handed, 4u) << "1 + 2 of the first entry, 1 of the second";
    for (u32 i = 0; i < 4; ++i) {
        const u32 rec = record_of(kPoolFx, 50 + i);
        EXPECT_EQ(byte_at(g, rec + kGroupPieceEntry), i < 3 ? 0 : 1) << i;
        EXPECT_EQ(g.half(rec + kObjXPixel), i < 3 ? kParentX + 3 : kParentX - 2) << i;
        EXPECT_EQ(g.half(rec + kObjYPixel), i < 3 ? kParentY : kParentY + 1) << i;
    }
    for (u32 i = 0; i < 8; ++i)
        EXPECT_EQ(g.r[kS0 + i], 0x5A000000 + i) << i;
    EXPECT_EQ(g.r[29], kStack + 56);
}

TEST(EffectGroupBehaviour, ASpawnsResumesLeaveWhatItsStraightRunLeaves)
{
    GameMachine g;
    const std::vector<SpawnCase>& cases = spawn_cases();
    const auto run = [&](size_t i) {
        const SpawnCase& c = cases[i];
        put_group(g, c.group);
        put_pool(g, c.free);
        put_parent(g, kParentX, kParentY, c.flip);
        g.put_word(kRngState, c.seed);
        EXPECT_EQ(g.call(kFxSpawnGroup, {kParent, c.group.number}), End::Returned);
        return g.bytes(kPoolFx.base, kPoolFx.records * kPoolFx.record_bytes) + g.bytes(kRngState, 4) +
               std::to_string(g.r[29]) + "/" + std::to_string(g.r[16]) + "/" + std::to_string(g.r[23]);
    };
    std::vector<u32> starts;
    for (u32 fragment : {kFxSpawnGroup, kFxSpawnGroupEntry, kFxSpawnGroupCount, kFxSpawnGroupAlloc,
                         kFxSpawnGroupPiece, kFxSpawnGroupRight, kFxSpawnGroupLeft, kFxSpawnGroupPlace,
                         kFxSpawnGroupNextPiece, kFxSpawnGroupPieceLoop, kFxSpawnGroupNextEntry,
                         kFxSpawnGroupRestore, kFxSpawnGroupReturn}) {
        starts.push_back(fragment);
        for (u32 a : resume_rows_of(fragment))
            starts.push_back(a);
    }
    // The first fragment's entry is the call itself; the division's trap is never reached.
    starts.erase(starts.begin());
    EXPECT_EQ(check_resumes(g, starts, cases.size(), run), std::vector<u32>{});
}

// ---- The piece's start ----

struct StartCase {
    const char* name;
    u32 group;
    u8 anim_rule, facing_rule;
    Entry entry;
    u8 parent_flip;
    u32 seed;
};

const StartCase kStarts[] = {
    {"undirected, facing rule 0", 0, 0, 0, {.layer = 5, .flags = 0, .anim = 10, .pick = 0, .vx = 0x10000, .vy = 0x20000},
     0x80, 0x12345678},
    {"undirected, the other side", 0, 0, 0, {.layer = 5, .flags = 0, .anim = 10, .vx = 0x10000, .vy = 0x20000}, 0x80,
     0x00010000},
    {"undirected, facing rule 1 keeps the parent's flags", 16, 0, 1,
     {.layer = 3, .flags = 1, .anim = 20, .pick = 3, .vx = 0x8000, .vy = -0x10000}, 0xC0, 0x0BADBEEF},
    {"directed outward to the right", 26, 0, 0, {.layer = 2, .flags = 0x80, .anim = 7, .vx = 0x18000}, 0x40,
     0x7FFF8000},
    {"directed left: the narrow speed away", 27, 0, 0, {.layer = 2, .flags = 0x82, .anim = 7, .pick = 5, .vx = -0x8000},
     0, 0xCAFEF00D},
    {"directed with base 0: vx left as it was", 52, 0, 0, {.layer = 9, .flags = 0x80, .anim = 30, .pick = 4}, 0,
     0x13579BDF},
    {"flags 0xC3: always drawn, mode 3, pick its range", 16, 1, 0,
     {.layer = 4, .flags = 0xC3, .anim = 40, .pick = 6, .vx = 0x20000, .vy = 0x30000}, 0, 0x2468ACE0},
    {"group 64: the palette two on", 64, 0, 0, {.layer = 1, .flags = 0x40, .anim = 1, .pick = 2, .vx = 0x4000}, 0,
     0xFFFFFFFF},
    {"rule 1: frame `pick` of the entry's animation", 26, 1, 0, {.layer = 1, .flags = 0, .anim = 50, .pick = 7}, 0,
     0x00010001},
    {"rule 0 past 255: the number's low byte", 27, 0, 0, {.layer = 1, .flags = 0, .anim = 250, .pick = 100}, 0,
     0x31415926},
};

struct Launch {
    u32 vx, vy;
    u8 flip, mode, always;
    u32 anim;
    u16 frame;
};

u32 wide(u32& s)
{
    return (rng_step(s) & 0x7FFF) << 3;
}
u32 narrow(u32& s)
{
    return (rng_step(s) & 0x3FFF) << 3;
}

constexpr u32 kOldVx = 0x11223344;

Launch start_oracle(const StartCase& c, u32& s)
{
    Launch l{};
    const Entry& e = c.entry;
    l.flip = c.parent_flip;
    l.vx = kOldVx;
    if ((e.flags & 0x80) == 0) {
        const u32 r = rng_step(s);
        if ((r & 0x8000) != 0) {
            l.vx = wide(s) + static_cast<u32>(e.vx);
            if (c.facing_rule == 0)
                l.flip = kFlipX;
        } else {
            l.vx = 0u - wide(s) - static_cast<u32>(e.vx);
            if (c.facing_rule == 0)
                l.flip = 0;
        }
    } else if (e.vx > 0) {
        l.vx = static_cast<u32>(e.vx) + narrow(s);
    } else if (e.vx < 0) {
        l.vx = static_cast<u32>(e.vx) - narrow(s);
    }
    l.always = (e.flags & 0x40) != 0 ? 1 : 0;
    l.mode = e.flags & 0x3F;
    l.vy = wide(s) + static_cast<u32>(e.vy);
    u32 k = 0;
    if (e.pick != 0)
        k = (rng_step(s) & 0x7F) % e.pick;
    if (l.mode == 3)
        k = e.pick;
    if (c.anim_rule == 0) {
        l.anim = (e.anim + k) & 0xFF;
        l.frame = effect_frame(l.anim, 0);
    } else {
        l.anim = e.anim;
        l.frame = effect_frame(e.anim, k);
    }
    return l;
}

constexpr u32 kStartRecord = 0x801CF848 + 64 * 17;

void put_start_case(GameMachine& g, const StartCase& c)
{
    put_group(g, {c.group, c.anim_rule, c.facing_rule, {Entry{}, c.entry}});
    g.put_bytes(kStartRecord, std::string(64, '\0'));
    put_byte(g, kStartRecord + kObjInUse, 1);
    put_byte(g, kStartRecord + kObjKind, kFxKindGroupPiece);
    put_byte(g, kStartRecord + kGroupPieceGroup, static_cast<u8>(c.group));
    put_byte(g, kStartRecord + kGroupPieceEntry, 1);
    put_byte(g, kStartRecord + kObjAnimBank, kBank);
    put_byte(g, kStartRecord + kObjFlip, c.parent_flip);
    g.put_word(kStartRecord + kObjVx, kOldVx);
    g.put_word(kRngState, c.seed);
}

TEST(EffectGroupBehaviour, APiecesStartTakesItsEntrysLookAndARandomLaunch)
{
    for (const StartCase& c : kStarts) {
        SCOPED_TRACE(c.name);
        GameMachine g;
        put_bank(g);
        put_start_case(g, c);
        ASSERT_EQ(g.call(kFxGroupPieceStart, {kStartRecord}), End::Returned);
        u32 s = c.seed;
        const Launch l = start_oracle(c, s);
        EXPECT_EQ(g.word(kRngState), s) << "the draws";
        EXPECT_EQ(byte_at(g, kStartRecord + kObjState), 1);
        EXPECT_EQ(g.half(kStartRecord + kObjVramSlot), kSlot);
        EXPECT_EQ(byte_at(g, kStartRecord + kObjPalette), c.group == 64 ? kPalette + 2 : kPalette);
        EXPECT_EQ(byte_at(g, kStartRecord + kObjDrawLayer), c.entry.layer);
        EXPECT_EQ(byte_at(g, kStartRecord + kGroupPieceMode), l.mode);
        EXPECT_EQ(byte_at(g, kStartRecord + kGroupPieceAlwaysDrawn), l.always);
        EXPECT_EQ(byte_at(g, kStartRecord + kObjFlip), l.flip);
        EXPECT_EQ(g.word(kStartRecord + kObjVx), l.vx);
        EXPECT_EQ(g.word(kStartRecord + kObjVy), l.vy);
        EXPECT_EQ(g.word(kStartRecord + kObjAy), kGroupPieceGravity);
        EXPECT_EQ(byte_at(g, kStartRecord + kObjAnimNumber), l.anim);
        EXPECT_EQ(g.half(kStartRecord + kObjFrame), l.frame);
        EXPECT_EQ(g.word(kStartRecord + kObjX), 0u) << "not moved";
        EXPECT_EQ(g.r[29], kStack);
    }
}

TEST(EffectGroupBehaviour, APiecesStartResumesLeaveWhatItsStraightRunLeaves)
{
    GameMachine g;
    put_bank(g);
    const auto run = [&](size_t i) {
        put_start_case(g, kStarts[i]);
        EXPECT_EQ(g.call(kFxGroupPieceStart, {kStartRecord}), End::Returned);
        return g.bytes(kStartRecord, 64) + g.bytes(kRngState, 4) + std::to_string(g.r[29]);
    };
    std::vector<u32> starts;
    for (u32 fragment : {kFxGroupPieceStart, kFxPieceStartPick, kFxPieceStartAnim, kFxPieceStartAnimAt,
                         kFxPieceStartAnimPlain, kFxPieceStartDone, kFxPieceStartReturn}) {
        starts.push_back(fragment);
        for (u32 a : resume_rows_of(fragment))
            starts.push_back(a);
    }
    starts.erase(starts.begin());
    // The division's trap words are passed over: the pick range was tested before it.
    EXPECT_EQ(check_resumes(g, starts, std::size(kStarts), run), (std::vector<u32>{0x8012AB20, 0x8012AB30}));
}

// ---- Through the runner ----

struct Stage {
    GameMachine g;
    BehaviourRunner run{g};

    Stage()
    {
        clear_fx_pool(g);
        put_bank(g);
        put_modes(g);
        put_ground(g);
        g.put_half(kCameraX, 0);
        g.put_half(kCameraY, 0);
        run.add_pool(kRunEffectPool);
        run.set_kind(kRunEffectPool, kFxKindGroupPiece, kFxGroupPiece);
    }
};

// obj_on_screen's window with the camera at 0.
bool on_screen(i32 x, i32 y)
{
    return x > -56 && x < 376 && y > -56 && y < 296;
}

// The pieces of a group spawned at frame 0 fall under gravity from the frame after: after m
// moves x = x0 + m vx, vy = vy0 - m ay, y = y0 - m vy0 + ay m (m + 1) / 2 (16.16, wrapping),
// until the first frame they are off screen, which frees them.
// The start's words after the pick's division, which the pick's byte range never reaches (a
// range of 0 is tested first, none is -1): entered with the start's registers (the record, the
// group's header, the entry), the pick range in v1 and the remainder in HI, in the start's
// frame (s0-s2 at +16, ra at +28), each goes on to the pick: the animation entry plus the pick
// under rule 0, the entry's animation from frame `pick` otherwise (mode 3 takes the pick range
// itself), then state 1, the registers back and the frame released.
TEST(EffectGroupBehaviour, ThePicksDivisionGuardsGoOnToTheAnimation)
{
    constexpr u32 kV1 = 3, kS0 = 16;
    struct Case {
        u8 rule, mode;
        u32 anim, pick_at; // the animation and the pick it is set with
    } const cases[] = {{0, 0, 0x2A + 3, 0}, {1, 2, 0x2A, 3}, {0, 3, 0x2A + 6, 0}, {2, 3, 0x2A, 6}};
    GameMachine g;
    g.record_calls(kObjAnimSet);
    g.record_calls(kObjAnimSetAt);
    const u32 rec = record_of(kPoolFx, 33);
    for (const Case& c : cases)
        for (u32 entry : {0x8012AB20u, 0x8012AB30u, kFxPieceStartOverflowSlot, kFxPieceStartOverflowTrap}) {
            SCOPED_TRACE(testing::Message()
                         << "rule " << int{c.rule} << " mode " << int{c.mode} << " at " << std::hex << entry);
            const Group grp{21, c.rule, 0, {{.anim = 0x2A, .pick = 6}}};
            put_group(g, grp);
            g.forget_calls();
            g.put_bytes(rec, std::string(64, '\0'));
            put_byte(g, rec + kGroupPieceMode, c.mode);
            for (u32 i = 0; i < 3; ++i)
                g.put_word(kStack + 16 + 4 * i, 0x5A000000 + i);
            g.put_word(kStack + 28, kSentinel);
            g.r[kS0] = rec;
            g.r[kS0 + 1] = kFxGroupHeaders + 8 * grp.number;
            g.r[kS0 + 2] = kEntryLists + 0x100 * (grp.number & 0xF);
            g.r[kV1] = 6;
            g.ctx->hi = 3;
            ASSERT_EQ(g.call(entry, {}), End::Returned);
            if (c.rule == 0) {
                ASSERT_EQ(g.calls_of(kObjAnimSet).size(), 1u);
                EXPECT_TRUE(g.calls_of(kObjAnimSetAt).empty());
                EXPECT_EQ(g.calls_of(kObjAnimSet)[0].a[0], rec);
                EXPECT_EQ(g.calls_of(kObjAnimSet)[0].a[1], c.anim);
            } else {
                ASSERT_EQ(g.calls_of(kObjAnimSetAt).size(), 1u);
                EXPECT_TRUE(g.calls_of(kObjAnimSet).empty());
                EXPECT_EQ(g.calls_of(kObjAnimSetAt)[0].a[0], rec);
                EXPECT_EQ(g.calls_of(kObjAnimSetAt)[0].a[1], c.anim);
                EXPECT_EQ(g.calls_of(kObjAnimSetAt)[0].a[2], c.pick_at);
            }
            EXPECT_EQ(byte_at(g, rec + kObjState), 1);
            for (u32 i = 0; i < 3; ++i)
                EXPECT_EQ(g.r[kS0 + i], 0x5A000000 + i);
            EXPECT_EQ(g.r[29], kStack + 32);
        }
}

// The start's return word, entered alone: the start's frame released, then a piece's frame
// (its mode's routine from the table, the gravity move) from there.
TEST(EffectGroupBehaviour, TheStartsReturnWordGoesOnIntoAPiecesFrame)
{
    constexpr u32 kModeDouble = 0x80050600;
    GameMachine g;
    g.put_word(kFxPieceModeTable + 4 * 2, kModeDouble);
    g.record_calls(kModeDouble);
    g.record_calls(kObjMoveGravity);
    const u32 rec = record_of(kPoolFx, 34);
    g.put_bytes(rec, std::string(64, '\0'));
    put_byte(g, rec + kGroupPieceMode, 2);
    ASSERT_EQ(g.call(kFxPieceRunSlot, {rec}), End::Returned);
    ASSERT_EQ(g.calls_of(kModeDouble).size(), 1u);
    EXPECT_EQ(g.calls_of(kModeDouble)[0].a[0], rec);
    ASSERT_EQ(g.calls_of(kObjMoveGravity).size(), 1u);
    EXPECT_EQ(g.calls_of(kObjMoveGravity)[0].a[0], rec);
    EXPECT_EQ(g.calls_of(kObjMoveGravity)[0].ra, kFxGroupPieceRunExit);
    EXPECT_EQ(g.r[29], kStack + 32) << "the start's frame released, the piece's own closed";
}

// The landing branch's delay-slot word, entered alone in the bounce mode's frame (s0 at +16,
// ra at +20): the bounced byte 1 from it, then vy negated and halved (arithmetically).
TEST(EffectGroupBehaviour, TheLandingBranchsDelaySlotWordBounces)
{
    constexpr u32 kS0 = 16;
    struct Case {
        i32 vy, after;
    } const cases[] = {{-0x30000, 0x18000}, {-1, 0}, {-3, 1}, {7, -4}, {0, 0}};
    GameMachine g;
    const u32 rec = record_of(kPoolFx, 35);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vy);
        g.put_bytes(rec, std::string(64, '\0'));
        g.put_word(rec + kObjVy, static_cast<u32>(c.vy));
        g.put_word(kStack + 16, 0x5A5A0016);
        g.put_word(kStack + 20, kSentinel);
        g.r[kS0] = rec;
        ASSERT_EQ(g.call(kFxPieceModeBounceSlot, {}), End::Returned);
        EXPECT_EQ(byte_at(g, rec + kGroupPieceBounced), 1);
        EXPECT_EQ(static_cast<i32>(g.word(rec + kObjVy)), c.after);
        EXPECT_EQ(g.r[kS0], 0x5A5A0016u);
        EXPECT_EQ(g.r[29], kStack + 24);
    }
}

TEST(EffectGroupBehaviour, SpawnedPiecesFallAtClosedFormPointsUntilTheyLeaveTheScreen)
{
    for (u8 flip : {u8{0}, kFlipX}) {
        SCOPED_TRACE(flip);
        Stage s;
        const Group grp{16, 1, 0,
                        {{.base = 2, .range = 3, .layer = 4, .flags = 0x00, .anim = 3, .dx = 12, .dy = -6,
                          .vx = 0x8000, .vy = 0x20000},
                         {.base = 1, .layer = 5, .flags = 0x80, .anim = 9, .dx = -30, .vx = -0x10000}}};
        put_group(s.g, grp);
        put_parent(s.g, 160, 120, flip);
        s.g.put_word(kRngState, 0x5EED1234);
        ASSERT_EQ(s.g.call(kFxSpawnGroup, {kParent, grp.number}), End::Returned);
        std::vector<u32> pieces;
        for (u32 i = 0; i < kPoolFx.records; ++i)
            if (byte_at(s.g, record_of(kPoolFx, i) + kObjInUse) != 0)
                pieces.push_back(record_of(kPoolFx, i));
        ASSERT_GE(pieces.size(), 3u);
        for (u32 rec : pieces)
            s.run.watch(rec, {kFieldInUse, kFieldXFixed, kFieldYFixed, kFieldVx, kFieldVy, kFieldFrame});
        ASSERT_TRUE(s.run.run({{120, 0}})) << s.run.failure();
        for (u32 rec : pieces) {
            SCOPED_TRACE(rec);
            const u8 entry = byte_at(s.g, rec + kGroupPieceEntry);
            const Entry& e = grp.entries[entry];
            const i32 x0 = static_cast<i32>((flip & kFlipX) != 0 ? 160 - e.dx : 160 + e.dx) << 16;
            const i32 y0 = (120 + e.dy) << 16;
            const i32 vx = static_cast<i32>(s.run.value(0, rec, "vx"));
            const i32 vy0 = static_cast<i32>(s.run.value(0, rec, "vy"));
            // Frame 0 starts it where the spawn put it.
            EXPECT_EQ(s.run.value(0, rec, "x16"), x0);
            EXPECT_EQ(s.run.value(0, rec, "y16"), y0);
            u32 freed = 0;
            for (u32 m = 1; m < 120 && freed == 0; ++m) {
                const i64 mm = m;
                const i32 x = static_cast<i32>(static_cast<u32>(x0) + static_cast<u32>(mm * vx));
                const i32 y = static_cast<i32>(static_cast<u32>(y0) - static_cast<u32>(mm * vy0) +
                                               static_cast<u32>(0x4000 * mm * (mm + 1) / 2));
                if (!on_screen(x >> 16, y >> 16)) {
                    freed = m;
                    break;
                }
                ASSERT_EQ(s.run.value(m, rec, "x16"), x) << m;
                ASSERT_EQ(s.run.value(m, rec, "y16"), y) << m;
                ASSERT_EQ(s.run.value(m, rec, "vy"), static_cast<i32>(static_cast<u32>(vy0) - 0x4000u * m)) << m;
                // The group's rule 1 holds the frame its start chose.
                ASSERT_EQ(s.run.value(m, rec, "frame"), s.run.value(0, rec, "frame")) << m;
            }
            ASSERT_NE(freed, 0u);
            EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {freed, 0}}));
        }
    }
}

TEST(EffectGroupBehaviour, APieceStartedOffScreenIsFreedInTheSameCall)
{
    Stage s;
    const Group grp{16, 0, 0, {{.base = 1, .dx = 0, .vy = 0x10000}}};
    put_group(s.g, grp);
    put_parent(s.g, 400, 120, 0);
    s.run.listen(kObjVisibleUpdate, "draw");
    ASSERT_EQ(s.g.call(kFxSpawnGroup, {kParent, grp.number}), End::Returned);
    const u32 rec = record_of(kPoolFx, 0);
    s.run.watch(rec, {kFieldInUse, kFieldState});
    ASSERT_TRUE(s.run.frame()) << s.run.failure();
    EXPECT_EQ(byte_at(s.g, rec + kObjInUse), 0);
    EXPECT_EQ(s.g.word(rec + kObjAy), kGroupPieceGravity) << "started before it went";
    EXPECT_TRUE(s.run.heard("draw").empty());
}

// Drawn when the phase or the always-drawn byte is set; the phase toggles every frame.
TEST(EffectGroupBehaviour, APieceIsDrawnOnAlternateFramesUnlessItsEntryDrawsItAlways)
{
    struct Case {
        u8 flags, phase;
        std::vector<u32> drawn;
    } const cases[] = {
        {0x00, 0, {1, 3, 5}},
        {0x00, 1, {0, 2, 4}},
        {0x40, 0, {0, 1, 2, 3, 4, 5}},
        {0x40, 1, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.flags) + "/" + std::to_string(c.phase));
        Stage s;
        put_group(s.g, {16, 0, 0, {{.base = 1, .flags = c.flags, .vy = 0x8000}}});
        s.run.listen(kObjVisibleUpdate, "draw");
        const u32 rec = s.run.spawn(kRunEffectPool, {.kind = kFxKindGroupPiece, .param = 16, .x = 160, .y = 100});
        put_byte(s.g, rec + kObjAnimBank, kBank);
        put_byte(s.g, rec + kGroupPiecePhase, c.phase);
        ASSERT_TRUE(s.run.run({{6, 0}})) << s.run.failure();
        std::vector<u32> drawn;
        for (const Heard& h : s.run.heard("draw")) {
            drawn.push_back(h.frame);
            EXPECT_EQ(h.a[0], rec);
        }
        EXPECT_EQ(drawn, c.drawn);
        EXPECT_EQ(byte_at(s.g, rec + kGroupPiecePhase), c.phase) << "six toggles";
    }
}

// ---- The motion modes, on pieces placed started ----

struct ModeStage : Stage {
    u32 rec = 0;
    ModeStage(u8 mode, u8 anim_rule, i32 x, i32 y, u32 vy)
    {
        put_group(g, {26, anim_rule, 0, {{.base = 1}}});
        rec = run.spawn(kRunEffectPool, {.kind = kFxKindGroupPiece, .param = 26, .x = x, .y = y});
        put_byte(g, rec + kObjState, 1);
        put_byte(g, rec + kGroupPieceMode, mode);
        put_byte(g, rec + kGroupPieceAlwaysDrawn, 1);
        put_byte(g, rec + kObjAnimBank, kBank);
        g.put_word(rec + kObjVy, vy);
        g.put_word(rec + kObjAy, kGroupPieceGravity);
        run.watch(rec, {kFieldVy, kFieldYFixed, kFieldFlip, kFieldFrame, kFieldSub2});
        run.watch(rec, {{"mode", kGroupPieceMode, 1, false}});
    }
};

TEST(EffectGroupBehaviour, TheAnimatingModesStepOnlyUnderRuleZero)
{
    for (u8 mode : {kGroupPieceModeAnim, kGroupPieceModeAnimBounce})
        for (u8 rule : {u8{0}, u8{1}}) {
            SCOPED_TRACE(std::to_string(mode) + "/" + std::to_string(rule));
            ModeStage s(mode, rule, 100, 20, 0x10000);
            ASSERT_EQ(s.g.call(kObjAnimSet, {s.rec, 6}), End::Returned);
            ASSERT_TRUE(s.run.run({{10, 0}})) << s.run.failure();
            std::vector<i64> want = stepped_frames(s.g, kBank, 6, 10);
            want.erase(want.begin());
            if (rule != 0)
                want.assign(10, effect_frame(6, 0));
            EXPECT_EQ(s.run.series(s.rec, "frame"), want);
        }
}

// Over ground a falling piece of mode 1 turns its fall into a rise of half the speed before the
// move and goes on in mode 0; over attribute 15 nothing changes.
TEST(EffectGroupBehaviour, TheBounceModesTurnAFallOverGround)
{
    struct Case {
        const char* name;
        u8 mode;
        i32 x, y;
        u32 vy;
        bool bounces;
    } const cases[] = {
        {"mode 1 over attribute 20", kGroupPieceModeAnimBounce, 40, kGroundTop + 2, 0xFFFD0000u, true},
        {"mode 1 over attribute 15", kGroupPieceModeAnimBounce, 200, 8 * 16 + 4, 0xFFFD0000u, false},
        {"mode 3 over attribute 20", kGroupPieceModeBounce, 40, kGroundTop + 2, 0xFFFD0000u, true},
        {"mode 3 rising over ground: no test", kGroupPieceModeBounce, 40, kGroundTop + 2, 0x00010000u, false},
        {"mode 3, vy -1: 0", kGroupPieceModeBounce, 40, kGroundTop + 2, 0xFFFFFFFFu, true},
        {"mode 3, vy -3: 1", kGroupPieceModeBounce, 40, kGroundTop + 2, 0xFFFFFFFDu, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModeStage s(c.mode, 1, c.x, c.y, c.vy);
        ASSERT_TRUE(s.run.frame()) << s.run.failure();
        const u32 turned = static_cast<u32>(static_cast<i32>(0u - c.vy) >> 1);
        const u32 vy = (c.bounces ? turned : c.vy) - kGroupPieceGravity;
        EXPECT_EQ(static_cast<u32>(s.run.value(0, s.rec, "vy")), vy);
        EXPECT_EQ(s.run.value(0, s.rec, "y16"), static_cast<i32>((static_cast<u32>(c.y) << 16) - vy));
        if (c.mode == kGroupPieceModeAnimBounce) {
            EXPECT_EQ(s.run.value(0, s.rec, "mode"), c.bounces ? kGroupPieceModeAnim : c.mode);
        } else {
            EXPECT_EQ(s.run.value(0, s.rec, "mode"), c.mode);
            EXPECT_EQ(s.run.value(0, s.rec, "sub2"), c.bounces ? 1 : 0);
        }
    }
}

// Mode 3 bounces once: put back over the ground falling, it is not tested again.
TEST(EffectGroupBehaviour, TheBounceModeBouncesOnceAndThenFallsThrough)
{
    ModeStage s(kGroupPieceModeBounce, 1, 40, kGroundTop + 2, 0xFFFD0000u);
    s.g.record_calls(kMapTileAttr, 0, 20);
    ASSERT_TRUE(s.run.frame()) << s.run.failure();
    ASSERT_EQ(s.g.calls_of(kMapTileAttr).size(), 1u);
    EXPECT_EQ(s.g.calls_of(kMapTileAttr)[0].a[0], 40u);
    EXPECT_EQ(s.g.calls_of(kMapTileAttr)[0].a[1], static_cast<u32>(kGroundTop + 2));
    s.g.put_word(s.rec + kObjVy, 0xFFFE0000u);
    ASSERT_TRUE(s.run.run({{3, 0}})) << s.run.failure();
    EXPECT_EQ(s.g.calls_of(kMapTileAttr).size(), 1u) << "no test after its bounce";
    EXPECT_EQ(s.g.word(s.rec + kObjVy), 0xFFFE0000u - 3 * kGroupPieceGravity);
    EXPECT_EQ(byte_at(s.g, s.rec + kGroupPieceBounced), 1);
}

// Mode 2: the timer counts down; a timer of t flips in call t + 1 and restarts at 3 + (draw & 7).
TEST(EffectGroupBehaviour, TheFlipModeFlipsVerticallyAtRandomIntervals)
{
    for (u8 timer : {u8{0}, u8{5}}) {
        SCOPED_TRACE(timer);
        ModeStage s(kGroupPieceModeFlip, 1, 100, 40, 0x40000);
        put_byte(s.g, s.rec + kObjFlip, kFlipX);
        put_byte(s.g, s.rec + kGroupPieceFlipTimer, timer);
        s.g.put_word(kRngState, 0x600DF00D);
        ASSERT_TRUE(s.run.run({{30, 0}})) << s.run.failure();
        u32 state = 0x600DF00D;
        Changes want{{0, timer == 0 ? (kFlipX | kFlipY) : kFlipX}};
        u32 t = timer;
        u8 flip = kFlipX;
        for (u32 f = 0; f < 30; ++f) {
            const u32 was = t;
            t = (t - 1) & 0xFF;
            if (was == 0) {
                flip ^= kFlipY;
                t = 3 + (rng_step(state) & 7);
                if (f != 0)
                    want.push_back({f, flip});
            }
        }
        EXPECT_EQ(s.run.changes(s.rec, "flip"), want);
        EXPECT_EQ(s.g.word(kRngState), state);
    }
}

// ---- obj_land_test_down ----

TEST(EffectGroupBehaviour, TheGroundTestAsksForTheTileOnlyWhileFalling)
{
    struct Case {
        u32 vy;
        u32 attr;
        u32 answer;
        bool asks;
    } const cases[] = {
        {0, 20, 0, false}, {0x10000, 20, 0, false}, {0xFFFFFFFF, 16, 1, true},
        {0xFFFFFFFF, 15, 0, true}, {0x80000000, 63, 1, true}, {0xFFFF0000, 0, 0, true},
    };
    GameMachine g;
    const u32 rec = kEffectRefRecord;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vy);
        g.forget_calls();
        g.record_calls(kMapTileAttr, 0, c.attr);
        g.put_bytes(rec, std::string(64, '\0'));
        g.put_half(rec + kObjXPixel, 0xFFF0);
        g.put_half(rec + kObjYPixel, 0x0123);
        g.put_word(rec + kObjVy, c.vy);
        ASSERT_EQ(g.call(kObjLandTestDown, {rec}), End::Returned);
        EXPECT_EQ(g.r[2], c.answer);
        ASSERT_EQ(g.calls_of(kMapTileAttr).size(), c.asks ? 1u : 0u);
        if (c.asks) {
            EXPECT_EQ(g.calls_of(kMapTileAttr)[0].a[0], 0xFFFFFFF0u) << "x sign-extended";
            EXPECT_EQ(g.calls_of(kMapTileAttr)[0].a[1], 0x123u);
        }
        EXPECT_EQ(g.r[29], kStack);
    }
}

// The still object's path: the frame, the load of vy and the branch out (AD70-AD8C), then the
// close (ADA4-ADB8); two of its instructions are loads.
TEST(EffectGroupBehaviour, TheGroundTestOfAStillObjectCostsItsBlocks)
{
    GameMachine g;
    const u32 rec = kEffectRefRecord;
    g.put_bytes(rec, std::string(64, '\0'));
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kObjLandTestDown, {rec}), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{0x8012AD70, 0x8012AD8C}, {0x8012ADA4, 0x8012ADB8}}) - 2);
}

// The piece's frame with each mode, started and not, on screen and off, resumed at every block
// start of the frame, the run and the modes.
TEST(EffectGroupBehaviour, APiecesFrameAndModesResumeAtEveryBlockStart)
{
    GameMachine g;
    put_bank(g);
    put_modes(g);
    put_ground(g);
    g.put_half(kCameraX, 0);
    g.put_half(kCameraY, 0);
    struct Case {
        u8 state, mode, rule, bounced, timer, phase, always;
        i32 x, y;
        u32 vy;
    } const cases[] = {
        {0, 0, 0, 0, 0, 1, 0, 100, 50, 0},
        {0, 0, 0, 0, 0, 0, 0, 100, 50, 0},  // phase 0 at the start: a directed entry
        {1, kGroupPieceModeAnim, 0, 0, 0, 0, 0, 100, 50, 0x10000},
        {1, kGroupPieceModeAnim, 1, 0, 0, 1, 0, 100, 50, 0x10000},
        {1, kGroupPieceModeAnimBounce, 0, 0, 0, 0, 1, 40, kGroundTop + 2, 0xFFFD0000u},
        {1, kGroupPieceModeAnimBounce, 1, 0, 0, 0, 1, 40, 20, 0xFFFD0000u},
        {1, kGroupPieceModeFlip, 1, 0, 0, 0, 1, 100, 50, 0},
        {1, kGroupPieceModeFlip, 1, 0, 4, 0, 1, 100, 50, 0},
        {1, kGroupPieceModeBounce, 1, 0, 0, 0, 1, 40, kGroundTop + 2, 0xFFFD0000u},
        {1, kGroupPieceModeBounce, 1, 1, 0, 0, 1, 40, kGroundTop + 2, 0xFFFD0000u},
        {1, kGroupPieceModeBounce, 1, 0, 0, 0, 1, 40, 20, 0xFFFD0000u},
        {1, kGroupPieceModeAnim, 1, 0, 0, 0, 1, 400, 50, 0},
    };
    const u32 rec = record_of(kPoolFx, 6);
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        const bool directed = c.state == 0 && c.phase == 0;
        put_group(g, {26, c.rule, 0,
                      {{.base = 1, .flags = static_cast<u8>(directed ? 0x80 : 0x01), .anim = 2, .vx = 0x8000,
                        .vy = 0x10000}}});
        put_animated_record(g, rec, kBank, 5);
        put_byte(g, rec + kGroupPieceGroup, 26);
        put_byte(g, rec + kObjState, c.state);
        put_byte(g, rec + kGroupPieceMode, c.mode);
        put_byte(g, rec + kGroupPieceBounced, c.bounced);
        put_byte(g, rec + kGroupPieceFlipTimer, c.timer);
        put_byte(g, rec + kGroupPiecePhase, c.phase);
        put_byte(g, rec + kGroupPieceAlwaysDrawn, c.always);
        g.put_half(rec + kObjXPixel, static_cast<u16>(c.x));
        g.put_half(rec + kObjYPixel, static_cast<u16>(c.y));
        g.put_word(rec + kObjVy, c.vy);
        g.put_word(rec + kObjAy, kGroupPieceGravity);
        g.put_word(kRngState, 0xBEEF0000 + static_cast<u32>(i));
        EXPECT_EQ(g.call(kFxGroupPiece, {rec}), End::Returned);
        return g.bytes(rec, 64) + g.bytes(kRngState, 4) + std::to_string(g.r[29]);
    };
    std::vector<u32> starts;
    for (u32 f : {kFxGroupPiece, kFxGroupPieceRun, kFxGroupPieceRunExit, kFxPieceModeAnim, kFxPieceModeAnimStep,
                  kFxPieceModeAnimExit, kFxPieceModeAnimBounce, kFxPieceModeAnimBounceBody, kFxPieceModeFlip,
                  kFxPieceModeFlipBody, kFxPieceModeBounce, kFxPieceModeBounceHit, kFxPieceModeBounceStore,
                  kFxPieceModeBounceExit, kObjLandTestDown, kObjLandTestDownTile, kObjLandTestDownAnswer,
                  kObjLandTestDownExit, kRngSpeedWide, kRngSpeedNarrow}) {
        if (f != kFxGroupPiece)
            starts.push_back(f);
        for (u32 a : resume_rows_of(f))
            starts.push_back(a);
    }
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});
}

// A spawn of more pieces than the pool holds: the first 128 take every record in pool order
// with a draw each; the rest are skipped without a draw while the later entries still draw
// their counts; nothing past the pool is written.
TEST(EffectGroupBehaviour, APoolFilledToItsLimitRefusesTheRestOfTheSpawn)
{
    GameMachine g;
    const Group grp{27, 0, 0, {{.base = 130, .dx = 3, .dy = 2}, {.base = 0, .range = 7}, {.base = 5, .dx = -1}}};
    put_group(g, grp);
    clear_fx_pool(g);
    g.put_bytes(kPoolEnd, std::string(256, '\x33'));
    g.put_bytes(kPoolFx.base - 64, std::string(64, '\x44'));
    put_parent(g, 200, 100, 0);
    g.put_word(kRngState, 0x0F0F0F0F);
    ASSERT_EQ(g.call(kFxSpawnGroup, {kParent, grp.number}), End::Returned);
    u32 state = 0x0F0F0F0F;
    const std::vector<Made> made = spawn_oracle(grp, all_free(), 200, 100, 0, state);
    ASSERT_EQ(made.size(), kPoolFx.records);
    EXPECT_EQ(g.word(kRngState), state) << "128 piece draws and the second entry's count";
    for (const Made& m : made) {
        EXPECT_EQ(byte_at(g, m.record + kObjInUse), 1);
        EXPECT_EQ(byte_at(g, m.record + kObjKind), kFxKindGroupPiece);
        EXPECT_EQ(byte_at(g, m.record + kGroupPieceEntry), 0);
        EXPECT_EQ(byte_at(g, m.record + kGroupPiecePhase), m.phase);
        EXPECT_EQ(g.half(m.record + kObjXPixel), 203);
        EXPECT_EQ(g.half(m.record + kObjYPixel), 102);
    }
    EXPECT_EQ(g.bytes(kPoolEnd, 256), std::string(256, '\x33'));
    EXPECT_EQ(g.bytes(kPoolFx.base - 64, 64), std::string(64, '\x44'));
    EXPECT_EQ(g.r[29], kStack);
}

// The effect pool's own loop reaches the kinds by their words in the kind table: the piece,
// the fluttering particle and the stream effect start in its first pass; with kind 3's word
// rewritten, its record goes to the routine the word names and the others run on.
TEST(EffectGroupBehaviour, TheEffectPoolsLoopDispatchesTheKindsByTheirTableWords)
{
    GameMachine g;
    clear_fx_pool(g);
    put_bank(g);
    put_modes(g);
    put_effect_bank(g, kFlutterBank, 0x11, 0x0101);
    put_effect_bank(g, kStreamBank, 0x22, 0x0202);
    put_group(g, {16, 0, 0, {{.base = 1, .vy = 0x10000}}});
    g.put_word(kKindTableFx + 4 * kFxKindGroupPiece, kFxGroupPiece);
    g.put_word(kKindTableFx + 4 * kFxKindFlutter, kFlutterUpdate);
    g.put_word(kKindTableFx + 4 * kFxKindStream, kStreamUpdate);
    g.put_word(kFlutterStates, kFlutterInit);
    g.put_word(kFlutterStates + 4, kFlutterSwayStep);
    g.put_word(kStreamStates, kStreamInit);
    g.put_word(kStreamStates + 4, kStreamDrift);
    g.put_half(kCameraX, 0);
    g.put_half(kCameraY, 0);
    const u32 piece = record_of(kPoolFx, 3), flutter = record_of(kPoolFx, 10), stream = record_of(kPoolFx, 20);
    for (auto [rec, kind, param] : {std::tuple{piece, kFxKindGroupPiece, u8{16}},
                                    std::tuple{flutter, kFxKindFlutter, u8{0}},
                                    std::tuple{stream, kFxKindStream, u8{5}}}) {
        put_byte(g, rec + kObjInUse, 1);
        put_byte(g, rec + kObjKind, kind);
        put_byte(g, rec + kObjParam, param);
        put_byte(g, rec + kObjAnimBank, kBank);
        g.put_half(rec + kObjXPixel, 150);
        g.put_half(rec + kObjYPixel, 100);
    }
    ASSERT_EQ(g.call(kFxUpdateAll), End::Returned);
    EXPECT_EQ(g.word(piece + kObjAy), kGroupPieceGravity);
    EXPECT_EQ(byte_at(g, flutter + kObjAnimBank), kFlutterBank);
    EXPECT_EQ(byte_at(g, stream + kObjAnimBank), kStreamBank);
    for (u32 rec : {piece, flutter, stream}) {
        EXPECT_EQ(byte_at(g, rec + kObjState), 1) << rec;
        EXPECT_EQ(g.word(rec + kObjX), 150u << 16) << "started, not moved";
    }
    constexpr u32 kOther = 0x80050000;
    g.record_calls(kOther);
    g.put_word(kKindTableFx + 4 * kFxKindFlutter, kOther);
    const std::string before = g.bytes(flutter, 64);
    ASSERT_EQ(g.call(kFxUpdateAll), End::Returned);
    ASSERT_EQ(g.calls_of(kOther).size(), 1u);
    EXPECT_EQ(g.calls_of(kOther)[0].a[0], flutter);
    std::string want = before;
    want.replace(kObjPrevX, 4, g.bytes(flutter + kObjXPixel, 2) + g.bytes(flutter + kObjYPixel, 2));
    EXPECT_EQ(g.bytes(flutter, 64), want) << "its own routine not run";
    EXPECT_NE(g.word(piece + kObjY), 100u << 16) << "the piece moved on";
    EXPECT_NE(g.word(stream + kObjX), 150u << 16) << "the stream drifted on";
}

} // namespace
} // namespace gametest
