/*
 * Writes the guest RAM state that the sound library's routines expect, so a test can call one
 * routine without running the start-up first. Most of the set-up stores words and tables straight
 * into guest memory; load_bank instead runs the guest's own bank open, then sets the state a
 * finished transfer leaves. The readers turn guest bytes back into host values for comparison.
 */
#include "tests/translated_game/sound_engine_fixtures.h"

#include "runtime/machine/memory.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

namespace gametest::sound {

namespace {

constexpr u32 kV0 = 2;

} // namespace

void lay_spu_layer(GameMachine& g)
{
    using namespace game;
    g.put_word(kSpuAddrShift, 3);
    g.put_word(kSpuAddrUnit, 8);
    g.put_word(kSpuAddrMask, 7);
    g.put_word(kSpuAddrRound, 2);
    g.put_word(kSpuTransferDone, 1);
    g.put_word(kSpuTransferCallback, 0);
    g.put_word(kSpuTransferFifo, 0);
    g.put_word(kSpuTransferMode, 0);
    for (u32 w = kSpuReverbState + kRsOn; w < kSpuReverbState + kRsFeedback + 4; w += 4)
        g.put_word(w, 0);
    // Read from guest memory, so the table must be in place before this call; storing it after the
    // loop keeps the clearing from touching it.
    g.put_word(kSpuReverbState + kRsWorkStart, g.word(kReverbWorkStartTable));
}

void lay_block_table(GameMachine& g, const std::vector<SpuBlock>& entries, u32 terminator, u32 capacity)
{
    using namespace game;
    g.put_bytes(kSpuBlockTable, spu_blocks_bytes(entries));
    g.put_word(kSpuBlockCapacity, capacity);
    // An index into the table, not a number of blocks: 0 makes the first entry the terminator.
    g.put_word(kSpuBlockCount, terminator);
    g.put_word(kSpuBlockTablePtr, kSpuBlockTable);
}

void lay_fresh_block_table(GameMachine& g)
{
    using namespace game;
    lay_block_table(g, {{kSpuBlockTerminatorBit | kSpuRamFirstBlock, kSpuRamBytes - kSpuRamFirstBlock}}, 0);
}

std::vector<SpuBlock> block_table(const GameMachine& g, u32 entries)
{
    return spu_blocks_from(g.bytes(game::kSpuBlockTable, game::kSpuBlockBytes * entries));
}

u32 block_terminator(const GameMachine& g)
{
    return g.word(game::kSpuBlockCount);
}

void lay_voices(GameMachine& g, u32 count)
{
    using namespace game;
    // The whole table is cleared, but the loop fills just the first `count` voices; with a count
    // of 8, voice 8 keeps owner 0, not 0xFFFF.
    g.m.fill(kVoiceTable, kVoiceEntryBytes * kSoundVoices, 0);
    for (u32 v = 0; v < count; ++v) {
        const u32 e = kVoiceTable + kVoiceEntryBytes * v;
        g.put_half(e + kVeAge, 24);
        g.put_half(e + kVeOwner, 0xFFFF);
        g.put_half(e + kVeTone, 255);
        put_byte(g, e + kVePan, 64);
    }
    g.m.fill(kVoiceRegShadow, kSpuVoiceBytes * kSoundVoices, 0);
    g.m.fill(kVoiceDirty, kSoundVoices, 0);
    for (u32 w : {kKeyOnLow, kKeyOnHigh, kKeyOffLow, kKeyOffHigh, kReverbOnLow, kReverbOnHigh})
        g.put_word(w, 0);
    put_byte(g, kVoiceCount, static_cast<u8>(count));
}

u32 load_bank(GameMachine& g, u32 slot, u32 address, const BankHeader& header, u32 spu_address)
{
    using namespace game;
    g.put_bytes(address, bank_header_bytes(header));
    g.call(kBankOpenAt, {address, slot, spu_address});
    const u32 result = g.r[kV0];
    // Set whatever the open returned, so a caller has to check the result to notice a refused
    // bank.
    put_byte(g, kBankState + slot, kBankReady);
    g.put_word(kSpuTransferDone, 1);
    return result;
}

u8 byte_at(const GameMachine& g, u32 address)
{
    return static_cast<u8>(g.bytes(address, 1)[0]);
}

void put_byte(GameMachine& g, u32 address, u8 value)
{
    g.put_bytes(address, std::string(1, static_cast<char>(value)));
}

} // namespace gametest::sound
