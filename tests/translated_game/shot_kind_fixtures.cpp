#include "tests/translated_game/shot_kind_fixtures.h"

#include "translated_game/object_addresses.h"

namespace gametest {

using namespace game;

namespace {

// Free RAM above the game's data: each bank's script list, then its scripts.
constexpr u32 kScriptLists = 0x801E4000;
// Lists take 4 x 64 = 256 bytes a bank, so the 0x4000 bytes below this address hold banks 0 to 63;
// a higher bank's list would overlap the scripts.
constexpr u32 kScripts = 0x801E8000;
constexpr u32 kScriptBytes = 16;
constexpr u32 kBankAnimations = 64;

} // namespace

void put_bank(GameMachine& g, u8 bank, const std::vector<BankAnimation>& animations)
{
    const u32 list = kScriptLists + 4 * kBankAnimations * bank;
    g.put_word(kAnimBankTable + 4u * bank, list);
    for (const BankAnimation& a : animations) {
        // Bank 6, animation 3 lands at 0x801E8000 + 16 x 387 = 0x801E9830. A number of 64 or more
        // would take the next bank's slots, and a script over 16 bytes the next number's.
        const u32 script = kScripts + kScriptBytes * (kBankAnimations * bank + a.number);
        g.put_word(list + 4u * a.number, script);
        g.put_bytes(script, anim_script_bytes(a.entries));
    }
}

BankAnimation held_animation(u8 bank, u8 number)
{
    return {number, {{held_frame(bank, number), 0, 0}}};
}

void put_player_at(GameMachine& g, i32 x, i32 y, u8 flip, u8 script_byte)
{
    g.put_half(kPlayerRecord + kObjXPixel, static_cast<u16>(x));
    g.put_half(kPlayerRecord + kObjYPixel, static_cast<u16>(y));
    put_byte(g, kPlayerFlipByte, flip);
    put_byte(g, kPlayerRecord + kObjFrameParam, script_byte);
}

void put_camera(GameMachine& g, i32 x, i32 y)
{
    g.put_half(kCameraX, static_cast<u16>(x));
    g.put_half(kCameraY, static_cast<u16>(y));
}

void stand_in_attach(BehaviourRunner& run)
{
    GameMachine& g = run.g;
    run.listen(kAttachToPlayerFrame, "attach", 0, [&g](CPUState* c) {
        const u32 record = c->gpr[4];
        const i32 px = s16_of(g, kPlayerRecord + kObjXPixel), py = s16_of(g, kPlayerRecord + kObjYPixel);
        g.put_half(record + kObjXPixel, static_cast<u16>(attach_x(px, byte_at(g, kPlayerFlipByte))));
        g.put_half(record + kObjYPixel, static_cast<u16>(attach_y(py)));
    });
}

void put_hit(GameMachine& g, u32 record, u8 outcome, i16 x, i16 y)
{
    put_byte(g, record + kObjState, outcome);
    put_byte(g, record + kObjSubState, 0);
    g.put_half(record + kObjHotSpotX, static_cast<u16>(x));
    g.put_half(record + kObjHotSpotY, static_cast<u16>(y));
    // The kind must already be in the record; a burst's lock byte keeps its old value.
    if (byte_at(g, record + kObjKind) != kBurstKind)
        put_byte(g, record + kObjHitLock, 1);
}

std::vector<PoolRecord> records_in(const GameMachine& g, const ObjPool& pool)
{
    std::vector<PoolRecord> shards;
    for (u32 i = 0; i < pool.records; ++i) {
        const u32 record = record_of(pool, i);
        // Free records are skipped, so a result's index need not match its pool index.
        if (byte_at(g, record + kObjInUse) == 0)
            continue;
        shards.push_back({s16_of(g, record + kObjXPixel), s16_of(g, record + kObjYPixel),
                          byte_at(g, record + kObjKind), byte_at(g, record + kObjParam)});
    }
    return shards;
}

} // namespace gametest
