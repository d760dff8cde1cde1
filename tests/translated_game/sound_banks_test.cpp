// Loading sound banks: the header open on banks made by the tests' builder (program limit,
// size unit, tone blocks, sample start slots, placement, every refusal with the state it
// leaves), the body transfers whole and in pieces and the close, with the SPU layer's RAM
// write, address conversion and transfer method stood in (another share of the library)
// and their every argument checked; the transfer lock and the completion poll on the
// kernel's events; the envelope-offset switch.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "runtime/sound/spu.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/sound_engine_fixtures.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

namespace {

using namespace gametest;
using namespace game;
using sound::byte_at;
using sound::put_byte;

constexpr u32 kV0 = 2;
constexpr u32 kHeader = 0x80100000;
constexpr u32 kBody = 0x80140000;

// A bank whose programs 0, 2 and 4 have tones, with three samples.
BankHeader three_sample_bank()
{
    BankHeader h;
    h.programs.resize(5);
    h.programs[0].tones.resize(3);
    h.programs[2].tones.resize(5);
    h.programs[4].tones.resize(1);
    h.last_sample = 2;
    h.sizes = {0, 0x20, 0x10};  // 8-byte units: 0, 0x100 and 0x80 bytes
    return h;
}

struct Slots {
    u8 state;
    u16 open_count;
    u32 header, programs, tones, body_src, spu, size;
};

Slots slots(const GameMachine& g, u32 n)
{
    return {byte_at(g, kBankState + n), g.half(kBankOpenCount), g.word(kBankHeaderAddr + 4 * n),
            g.word(kBankProgTable + 4 * n), g.word(kBankToneTable + 4 * n), g.word(kBankBodySrc + 4 * n),
            g.word(kBankSpuAddr + 4 * n), g.word(kBankBodySize + 4 * n)};
}

u16 sample_slot(const GameMachine& g, u32 programs, u32 i)
{
    return g.half(programs + kProgramAttrBytes * (i / 2) + (i % 2 == 0 ? kPrSampleOdd : kPrSampleEven));
}

GameMachine& banks_machine(GameMachine& g)
{
    sound::lay_spu_layer(g);
    sound::lay_fresh_block_table(g);
    g.m.fill(kBankState, kBankSlots, 0);
    g.put_half(kBankOpenCount, 0);
    return g;
}

// The program limit and the size unit by the header's mark and version; the tables' places,
// the body's size and its end slots, the lock held and the bank left in state 2.
TEST(SoundBankOpen, TablesSizesAndSlotsByHeaderKind)
{
    struct Case {
        const char* what;
        u8 mark;
        i32 version;
        u32 limit, unit;
    } cases[] = {
        {"0x70, version 5: 128 programs, 8-byte units", 0x70, 5, 128, 8},
        {"0x70, version 4: 64 programs, 4-byte units", 0x70, 4, 64, 4},
        {"another mark, version 7: 64 programs but 8-byte units", 0x71, 7, 64, 8},
    };
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        banks_machine(g);
        BankHeader h = three_sample_bank();
        h.mark = c.mark;
        h.version = c.version;
        g.put_bytes(kHeader, bank_header_bytes(h));
        ASSERT_EQ(g.call(kBankOpenAt, {kHeader, 3, 0x2000}), End::Returned);
        EXPECT_EQ(g.r[kV0], 3u);
        EXPECT_EQ(static_cast<i16>(g.half(kProgSlotCount)), static_cast<i16>(c.limit));
        const Slots s = slots(g, 3);
        EXPECT_EQ(s.state, kBankHeaderOpen);
        EXPECT_EQ(s.open_count, 1u);
        EXPECT_EQ(s.header, kHeader);
        EXPECT_EQ(s.programs, kHeader + 32);
        EXPECT_EQ(s.tones, kHeader + 32 + 16 * c.limit);
        EXPECT_EQ(s.body_src, kHeader + bank_header_bytes_size(h));
        EXPECT_EQ(s.spu, 0x2000u);
        const u32 one = 0x20 * c.unit, two = 0x10 * c.unit;
        EXPECT_EQ(s.size, one + two);
        EXPECT_EQ(sample_slot(g, s.programs, 0), 0x2000u >> 3);
        EXPECT_EQ(sample_slot(g, s.programs, 1), (0x2000u + one) >> 3);
        EXPECT_EQ(sample_slot(g, s.programs, 2), (0x2000u + one + two) >> 3);
        EXPECT_EQ(g.half(s.programs + kProgramAttrBytes + kPrSampleEven), 0xEEEEu) << "slot 3 is not the bank's";
        EXPECT_EQ(g.word(kSpuTransferDone), 0u) << "the lock held for the body";
    }
}

// The Part's slots: sizes 0, 0x100 and 0x80 at 0x2000 end at 0x400, 0x420 and 0x430; tone
// counts 3, 0, 5, 0, 1 number their blocks 0, 1, 1, 2, 2 (every program numbered).
TEST(SoundBankOpen, ToneBlocksAndEndSlots)
{
    GameMachine g;
    banks_machine(g);
    BankHeader h = three_sample_bank();
    h.programs[1].tones.clear();
    g.put_bytes(kHeader, bank_header_bytes(h));
    ASSERT_EQ(g.call(kBankOpenAt, {kHeader, 0, 0x2000}), End::Returned);
    const u32 programs = kHeader + 32;
    const u32 blocks[] = {0, 1, 1, 2, 2, 3, 3};
    for (u32 p = 0; p < std::size(blocks); ++p)
        EXPECT_EQ(g.word(programs + kProgramAttrBytes * p + kPrToneBlock), blocks[p]) << p;
    EXPECT_EQ(g.word(programs + kProgramAttrBytes * 127 + kPrToneBlock), 3u) << "the last program numbered too";
    EXPECT_EQ(sample_slot(g, programs, 0), 0x400u);
    EXPECT_EQ(sample_slot(g, programs, 1), 0x420u);
    EXPECT_EQ(sample_slot(g, programs, 2), 0x430u);
    EXPECT_EQ(g.word(kBankBodySize), 0x180u);
}

// Placement 0: the body's block comes from the allocator (the first one of a fresh table).
TEST(SoundBankOpen, TheBodyGetsItsBlockFromTheAllocator)
{
    GameMachine g;
    banks_machine(g);
    g.put_bytes(kHeader, bank_header_bytes(three_sample_bank()));
    ASSERT_EQ(g.call(kBankOpen, {kHeader, 0xFFFF}), End::Returned) << "any free slot";
    EXPECT_EQ(g.r[kV0], 0u);
    EXPECT_EQ(g.word(kBankSpuAddr), kSpuRamFirstBlock);
    EXPECT_EQ(sound::block_table(g, 2),
              (std::vector<SpuBlock>{{kSpuRamFirstBlock, 0x180}, {kSpuBlockTerminatorBit | (kSpuRamFirstBlock + 0x180),
                                                                   game::kSpuRamBytes - kSpuRamFirstBlock - 0x180}}));
}

// Every refusal gives -1; before a slot is taken the lock is released and nothing else
// changes, after it the slot is freed and the count restored (the header's address kept);
// a load in progress changes nothing at all. Ours: a bank below -1 (it would name the
// note parameters' halfword below the slot table) and a header whose sample slots run past
// its program table are refused too.
TEST(SoundBankOpen, RefusalsAndWhatTheyLeave)
{
    struct Case {
        const char* what;
        u32 bank, placement, address;
        BankHeader header;
        bool locked_before, slot_taken;
        bool bad_magic = false;
    };
    BankHeader too_many_blocks = three_sample_bank();
    too_many_blocks.mark = 0x71;
    too_many_blocks.tone_blocks = 65;
    BankHeader too_many_slots = three_sample_bank();
    too_many_slots.mark = 0x71;
    too_many_slots.last_sample = 128;
    BankHeader too_big = three_sample_bank();
    too_big.sizes = {0x40};  // 0x200 bytes
    too_big.last_sample = 0;
    const Case cases[] = {
        {"a load in progress", 2, 1, 0x2000, three_sample_bank(), true, false},
        {"bank 16", 16, 1, 0x2000, three_sample_bank(), false, false},
        {"bank -2 (ours)", 0xFFFE, 1, 0x2000, three_sample_bank(), false, false},
        {"a bank already taken", 5, 1, 0x2000, three_sample_bank(), false, false},
        {"the magic word", 2, 1, 0x2000, three_sample_bank(), false, true, true},
        {"65 tone blocks for 64 programs", 2, 1, 0x2000, too_many_blocks, false, true},
        {"129 sample slots for 64 programs (ours)", 2, 1, 0x2000, too_many_slots, false, true},
        {"a body past SPU RAM's end", 2, 1, 0x7FF00, too_big, false, true},
        {"no block of the body's size", 2, 0, 0, too_big, false, true},
    };
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        banks_machine(g);
        put_byte(g, kBankState + 5, kBankReady);
        g.put_half(kBankOpenCount, 1);
        g.put_word(kSpuTransferDone, c.locked_before ? 0 : 1);
        g.put_half(kNpToneNumber, 0x1234);
        if (c.placement == 0)
            g.put_word(kSpuBlockTable + 4, 0x100);  // the free tail far too small
        std::string bytes = bank_header_bytes(c.header);
        if (c.bad_magic)
            bytes[3] = 0x55;
        g.put_bytes(kHeader, bytes);
        g.put_word(kBankHeaderAddr + 8, 0xAAAAAAAA);
        ASSERT_EQ(g.call(kBankOpenWorker, {kHeader, c.bank, c.placement, c.address}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0xFFFFFFFFu);
        EXPECT_EQ(byte_at(g, kBankState + 2), 0u);
        EXPECT_EQ(g.half(kBankOpenCount), 1u) << "the count as it was";
        EXPECT_EQ(g.word(kSpuTransferDone), c.locked_before ? 0u : 1u) << "the lock as it was before";
        EXPECT_EQ(g.word(kBankHeaderAddr + 8), c.slot_taken ? kHeader : 0xAAAAAAAA);
        EXPECT_EQ(g.half(kNpToneNumber), 0x1234u) << "nothing written below the slots";
    }
}

// The three entries hand the worker the header, the bank narrowed to 16 bits and the
// placement (0 and no address for the open that allocates; 1 and the caller's address for the
// two that place the body), and narrow its result to 16 bits: twelve cycles besides the
// worker's (stood in), ra's reload untimed.
TEST(SoundBankOpen, TheEntriesHandTheWorkerTheirArguments)
{
    struct Case {
        const char* what;
        u32 entry;
        u32 placement;
        bool address_passed;
    } const cases[] = {
        {"the open that allocates", kBankOpen, 0, false},
        {"the open at an address", kBankOpenAt, 1, true},
        {"its twin nothing calls", kBankOpenAtOther, 1, true},
    };
    GameMachine g;
    g.time_loads(false);
    g.record_calls(kBankOpenWorker, 0, 0x00018003);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            g.r[7] = 0x77777777;
            ASSERT_EQ(g.call(c.entry, {kHeader, 0x0001FFFE, 0x5008}), End::Returned);
        }
        EXPECT_EQ(g.cycles(), 13u - 1);
        EXPECT_EQ(g.r[kV0], 0xFFFF8003u);
        EXPECT_EQ(g.r[29], kStack);
        ASSERT_EQ(g.calls_of(kBankOpenWorker).size(), 1u);
        const GameMachine::GuestCall& w = g.calls_of(kBankOpenWorker)[0];
        EXPECT_EQ(w.a[0], kHeader);
        EXPECT_EQ(w.a[1], 0xFFFFFFFEu);
        EXPECT_EQ(w.a[2], c.placement);
        EXPECT_EQ(w.a[3], c.address_passed ? 0x5008u : 0u);
    }
}

// Any free slot (-1) with all sixteen taken: the search ends without one, the lock is released
// and nothing else changes. The search in guest cycles, loads untimed: a slot found taken
// costs one pass of the state's test (one load) and the step and test more than one found
// free at once.
TEST(SoundBankOpen, TheFreeSlotSearchAndItsEnd)
{
    GameMachine g;
    g.time_loads(false);
    g.put_bytes(kHeader, bank_header_bytes(three_sample_bank()));
    const auto open_with_taken = [&](u32 taken) {
        for (int warm = 0; warm < 2; ++warm) {
            banks_machine(g);
            for (u32 n = 0; n < taken; ++n)
                put_byte(g, kBankState + n, kBankReady);
            put_byte(g, kBankState + kBankSlots, 0); // the byte after the table is no slot
            g.put_word(kSpuTransferDone, 1);
            ASSERT_EQ(g.call(kBankOpenWorker, {kHeader, 0xFFFFFFFF, 1, 0x2000}), End::Returned);
        }
    };
    open_with_taken(kBankSlots);
    EXPECT_EQ(g.r[kV0], 0xFFFFFFFFu);
    for (u32 n = 0; n < kBankSlots; ++n)
        EXPECT_EQ(byte_at(g, kBankState + n), kBankReady) << n;
    EXPECT_EQ(g.half(kBankOpenCount), 0u);
    EXPECT_EQ(g.word(kSpuTransferDone), 1u) << "the lock released";
    EXPECT_EQ(g.word(kBankHeaderAddr), 0u) << "no slot given the header";
    EXPECT_EQ(byte_at(g, kBankState + kBankSlots), 0u);

    const u64 pass = instructions_of({{0x800C7048, 0x800C7064}}) - 1;
    open_with_taken(0);
    const u64 none_taken = g.cycles();
    for (u32 taken : {1u, 5u, 15u}) {
        SCOPED_TRACE(taken);
        open_with_taken(taken);
        EXPECT_EQ(g.r[kV0], taken);
        EXPECT_EQ(byte_at(g, kBankState + taken), kBankHeaderOpen);
        EXPECT_EQ(g.cycles() - none_taken, taken * pass);
    }
}

// The header's loops in guest cycles, loads untimed, against a narrow header (mark 0x71,
// version 7: 64 programs, 8-byte units) with samples 0-2: each program numbered costs its
// tone count's test (one load) and the step and test, one more for a program with tones; a
// wide header (mark 0x70) 64 programs more and the mark's and the version's tests; one more
// sample its size kept and summed in the size table's pass (one load less than the block:
// the entry's load comes first in every pass) and its end slot (the size's reload).
TEST(SoundBankOpen, TheHeadersLoopsCostTheirPasses)
{
    struct Case {
        const char* what;
        u8 mark;
        u8 last_sample;
        bool program1_tones;
        u64 more; // than the narrow header with three samples
    };
    const u64 numbered = instructions_of({{0x800C710C, 0x800C7124}}) - 1 + instructions_of({{0x800C7128, 0x800C7134}});
    const u64 sample = instructions_of({{0x800C7170, 0x800C7184}, {0x800C7188, 0x800C7198}}) +
                       instructions_of({{0x800C71F8, 0x800C7220}}) - 1;
    const Case cases[] = {
        {"the same", 0x71, 2, false, 0},
        {"a program more with tones", 0x71, 2, true, 1},
        {"a wide header", 0x70, 2, false, instructions_of({{0x800C70C8, 0x800C70D4}}) + 64 * numbered},
        {"one sample more", 0x71, 3, false, sample},
        {"four samples more", 0x71, 6, false, 4 * sample},
    };
    GameMachine g;
    g.time_loads(false);
    const auto open = [&](const Case& c) {
        BankHeader h = three_sample_bank();
        h.mark = c.mark;
        h.version = 7;
        h.last_sample = c.last_sample;
        h.sizes = {0, 0x20, 0x10, 0x08, 0x18, 0x04, 0x02};
        h.sizes.resize(c.last_sample + 1u);
        if (c.program1_tones)
            h.programs[1].tones.resize(2);
        for (int warm = 0; warm < 2; ++warm) {
            banks_machine(g);
            g.put_bytes(kHeader, bank_header_bytes(h));
            EXPECT_EQ(g.call(kBankOpenWorker, {kHeader, 6, 1, 0x2000}), End::Returned);
        }
        EXPECT_EQ(g.r[kV0], 6u);
        u32 end = 0x2000;
        const u32 programs = kHeader + 32;
        for (u32 i = 0; i <= c.last_sample; ++i) {
            end += 8 * h.sizes[i];
            EXPECT_EQ(sample_slot(g, programs, i), end >> 3) << "sample " << i;
        }
        EXPECT_EQ(g.word(kBankBodySize + 4 * 6), end - 0x2000);
        EXPECT_EQ(g.word(programs + kProgramAttrBytes * 2 + kPrToneBlock), c.program1_tones ? 2u : 1u);
        return g.cycles();
    };
    const u64 base = open(cases[0]);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(open(c) - base, c.more);
    }
}

// A header whose tone blocks equal its program limit opens.
TEST(SoundBankOpen, ToneBlocksUpToTheProgramLimit)
{
    GameMachine g;
    banks_machine(g);
    BankHeader h = three_sample_bank();
    h.mark = 0x71;
    h.tone_blocks = 64;
    g.put_bytes(kHeader, bank_header_bytes(h));
    ASSERT_EQ(g.call(kBankOpenAt, {kHeader, 7, 0x3000}), End::Returned);
    EXPECT_EQ(g.r[kV0], 7u);
    EXPECT_EQ(g.word(kBankBodySrc + 4 * 7), kHeader + 32 + 16 * 64 + 512 * 64 + 512);
}

// ---- Body transfers ----

// The SPU layer stood in: its address conversion (rounded up to the unit, in units), its
// RAM write (kept with the next-write address it starts at) and the transfer method.
struct SpuLayerDoubles {
    std::vector<std::pair<u32, u32>> conversions;  // a0, a1
    struct Write {
        u32 source, bytes, at;
    };
    std::vector<Write> writes;
    std::vector<u32> methods;

    explicit SpuLayerDoubles(GameMachine& g)
    {
        biostest::Double convert;
        convert.action = [this](CPUState* c) {
            conversions.push_back({c->gpr[4], c->gpr[5]});
            c->gpr[kV0] = (((c->gpr[5] + 7) & ~7u) >> 3) & 0xFFFF;
        };
        g.m.stand_in(kSpuAddressConvert, convert);
        biostest::Double write;
        write.action = [this, &g](CPUState* c) {
            writes.push_back({c->gpr[4], c->gpr[5], 8u * g.half(kSpuTransferUnits)});
            c->gpr[kV0] = c->gpr[5];
        };
        g.m.stand_in(kSpuRamWrite, write);
        biostest::Double method;
        method.action = [this](CPUState* c) { methods.push_back(c->gpr[4]); };
        g.m.stand_in(kSpuTransferMethod, method);
    }
};

// A body in one call: DMA chosen, the write start at the bank's address, the whole body
// written from the source; the bank ready with the lock still held.
TEST(SoundBankBody, AWholeBodyInOneCall)
{
    GameMachine g;
    banks_machine(g);
    SpuLayerDoubles spu(g);
    g.put_bytes(kHeader, bank_header_bytes(three_sample_bank()));
    ASSERT_EQ(g.call(kBankOpenAt, {kHeader, 3, 0x2004}), End::Returned);
    ASSERT_EQ(g.call(kBankBodyTransfer, {kBody, 0x10003}), End::Returned);
    EXPECT_EQ(g.r[kV0], 3u);
    EXPECT_EQ(byte_at(g, kBankState + 3), kBankReady);
    EXPECT_EQ(spu.methods, std::vector<u32>{0});
    ASSERT_EQ(spu.conversions.size(), 1u);
    EXPECT_EQ(spu.conversions[0], (std::pair<u32, u32>{0xFFFFFFFF, 0x2004}));
    ASSERT_EQ(spu.writes.size(), 1u);
    EXPECT_EQ(spu.writes[0].source, kBody);
    EXPECT_EQ(spu.writes[0].bytes, 0x180u);
    EXPECT_EQ(spu.writes[0].at, 0x2008u) << "rounded up to the unit";
    EXPECT_EQ(g.word(kSpuTransferDone), 0u);
    // Loaded already: refused, the lock released.
    ASSERT_EQ(g.call(kBankBodyTransfer, {kBody, 3}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0xFFFFFFFFu);
    EXPECT_EQ(g.word(kSpuTransferDone), 1u);
    EXPECT_EQ(spu.writes.size(), 1u);
}

// A body of 0x20010 bytes in pieces of 0x8000: four calls give -2, the fifth writes the last
// 0x10 bytes and gives the bank; the pieces land back to back. The lock is taken for each.
TEST(SoundBankBody, PiecesLandBackToBack)
{
    GameMachine g;
    banks_machine(g);
    SpuLayerDoubles spu(g);
    BankHeader h = three_sample_bank();
    h.sizes = {0x2000, 0x2002};  // 0x10000 and 0x10010 bytes
    h.last_sample = 1;
    g.put_bytes(kHeader, bank_header_bytes(h));
    ASSERT_EQ(g.call(kBankOpenAt, {kHeader, 6, 0x4000}), End::Returned);
    for (u32 i = 0; i < 5; ++i) {
        g.put_word(kSpuTransferDone, 1);  // the last piece's completion seen
        ASSERT_EQ(g.call(kBankBodyTransferPiece, {kBody + 0x8000 * i, 0x8000, 6}), End::Returned);
        EXPECT_EQ(g.r[kV0], i < 4 ? 0xFFFFFFFEu : 6u) << i;
        EXPECT_EQ(g.word(kSpuTransferDone), 0u) << i;
    }
    ASSERT_EQ(spu.writes.size(), 5u);
    for (u32 i = 0; i < 5; ++i) {
        EXPECT_EQ(spu.writes[i].source, kBody + 0x8000 * i);
        EXPECT_EQ(spu.writes[i].bytes, i < 4 ? 0x8000u : 0x10u);
        EXPECT_EQ(spu.writes[i].at, 0x4000 + 0x8000 * i);
    }
    EXPECT_EQ(spu.methods, std::vector<u32>{0}) << "DMA chosen with the first piece";
    EXPECT_EQ(byte_at(g, kBankState + 6), kBankReady);
    EXPECT_EQ(g.word(kBankPieceRemaining), 0u);
    EXPECT_EQ(g.half(kBankPieceBank), 0xFFFFu);
}

// A piece of 0x1FF bytes is followed by the next at the next multiple of 8; a piece for
// another bank while one is under way is refused (the lock released, the other's state
// kept); one larger than what remains is cut to it.
TEST(SoundBankBody, PiecesRoundCutAndBelongToOneBank)
{
    GameMachine g;
    banks_machine(g);
    SpuLayerDoubles spu(g);
    BankHeader h = three_sample_bank();
    h.sizes = {0x80};  // 0x400 bytes
    h.last_sample = 0;
    g.put_bytes(kHeader, bank_header_bytes(h));
    ASSERT_EQ(g.call(kBankOpenAt, {kHeader, 1, 0x5000}), End::Returned);
    g.put_bytes(kHeader + 0x10000, bank_header_bytes(h));
    g.put_word(kSpuTransferDone, 1);
    ASSERT_EQ(g.call(kBankOpenAt, {kHeader + 0x10000, 2, 0x6000}), End::Returned);
    ASSERT_EQ(g.call(kBankBodyTransferPiece, {kBody, 0x1FF, 1}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0xFFFFFFFEu);
    g.put_word(kSpuTransferDone, 1);
    ASSERT_EQ(g.call(kBankBodyTransferPiece, {kBody, 0x100, 2}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0xFFFFFFFFu) << "bank 1's body is under way";
    EXPECT_EQ(g.word(kSpuTransferDone), 1u);
    EXPECT_EQ(g.word(kBankPieceRemaining), 0x400u - 0x1FF);
    EXPECT_EQ(g.half(kBankPieceBank), 1u);
    ASSERT_EQ(g.call(kBankBodyTransferPiece, {kBody + 0x200, 0x1000, 1}), End::Returned);
    EXPECT_EQ(g.r[kV0], 1u) << "cut to what remains, the last piece";
    ASSERT_EQ(spu.writes.size(), 2u);
    EXPECT_EQ(spu.writes[1].at, 0x5200u) << "after the first piece, rounded up";
    EXPECT_EQ(spu.writes[1].bytes, 0x400u - 0x1FF);
    // The conversion of each piece's end: start + size.
    ASSERT_EQ(spu.conversions.size(), 3u);
    EXPECT_EQ(spu.conversions[1], (std::pair<u32, u32>{0xFFFFFFFF, 0x5000 + 0x1FF}));
}

// The write routines cut a write at 0x7F000 bytes and set the transfer-idle word to 0 unless
// a completion callback is installed; a piecewise count goes down by the whole piece.
TEST(SoundBankBody, WritesAreCutAndLockUnlessACallbackIsInstalled)
{
    struct Case {
        u32 routine, bytes, callback;
        u32 written;
        u32 idle_after;
    } cases[] = {
        {kSpuBodyWrite, 0x100, 0, 0x100, 0},
        {kSpuBodyWrite, 0x80000, 0, kSpuWriteLimit, 0},
        {kSpuBodyWrite, 0x100, 0x800C0000, 0x100, 1},
        {kSpuWriteNext, 0x7F001, 0, kSpuWriteLimit, 0},
        {kSpuWriteNext, 0x30, 0x800C0000, 0x30, 1},
    };
    GameMachine g;
    banks_machine(g);
    SpuLayerDoubles spu(g);
    for (const Case& c : cases) {
        g.put_word(kSpuTransferDone, 1);
        g.put_word(kSpuTransferCallback, c.callback);
        g.put_half(kSpuTransferUnits, 0x100);
        spu.writes.clear();
        ASSERT_EQ(g.call(c.routine, {kBody, c.bytes}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.written);
        ASSERT_EQ(spu.writes.size(), 1u);
        EXPECT_EQ(spu.writes[0].bytes, c.written);
        EXPECT_EQ(spu.writes[0].at, 0x800u);
        EXPECT_EQ(g.word(kSpuTransferDone), c.idle_after) << std::hex << c.routine << " " << c.callback;
        EXPECT_EQ(g.half(kSpuTransferUnits), c.routine == kSpuWriteNext ? 0x100 + ((c.written + 7) >> 3) : 0x100)
            << "only the next write moves the address on";
    }
}

// The one-call load: the header opened into any free slot with its block allocated, the body
// after the header transferred; a bad header gives -1 without a transfer.
TEST(SoundBankBody, ALoadOpensAndTransfersAWholeFile)
{
    GameMachine g;
    banks_machine(g);
    SpuLayerDoubles spu(g);
    put_byte(g, kBankState, kBankReady);
    g.put_bytes(kHeader, bank_header_bytes(three_sample_bank()));
    ASSERT_EQ(g.call(kBankLoad, {kHeader}), End::Returned);
    EXPECT_EQ(g.r[kV0], 1u) << "slot 0 taken: the first free one";
    ASSERT_EQ(spu.writes.size(), 1u);
    EXPECT_EQ(spu.writes[0].source, kHeader + bank_header_bytes_size(three_sample_bank()));
    EXPECT_EQ(spu.writes[0].at, kSpuRamFirstBlock);
    EXPECT_EQ(byte_at(g, kBankState + 1), kBankReady);
    g.put_word(kSpuTransferDone, 1);
    g.put_word(kHeader, 0);
    ASSERT_EQ(g.call(kBankLoad, {kHeader}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0xFFFFFFFFu);
    EXPECT_EQ(spu.writes.size(), 1u);
}

// The close frees the block of a ready bank (low 16 bits of the number) and the slot; a
// bank with only its header open, a free one or one out of range is left as it is.
TEST(SoundBankBody, CloseFreesAReadyBankOnly)
{
    GameMachine g;
    banks_machine(g);
    SpuLayerDoubles spu(g);
    g.put_bytes(kHeader, bank_header_bytes(three_sample_bank()));
    ASSERT_EQ(g.call(kBankOpen, {kHeader, 3}), End::Returned);
    g.put_word(kSpuTransferDone, 1);
    ASSERT_EQ(g.call(kBankClose, {3}), End::Returned);
    EXPECT_EQ(byte_at(g, kBankState + 3), kBankHeaderOpen) << "state 2 is not closed";
    EXPECT_EQ(sound::block_terminator(g), 1u);
    ASSERT_EQ(g.call(kBankBodyTransfer, {kBody, 3}), End::Returned);
    for (u32 number : {0x13u, 0xFFFFu, 4u})
        ASSERT_EQ(g.call(kBankClose, {number}), End::Returned);
    EXPECT_EQ(g.half(kBankOpenCount), 1u);
    ASSERT_EQ(g.call(kBankClose, {0x10003}), End::Returned);
    EXPECT_EQ(byte_at(g, kBankState + 3), kBankFree);
    EXPECT_EQ(g.half(kBankOpenCount), 0u);
    EXPECT_EQ(sound::block_table(g, 1),
              (std::vector<SpuBlock>{{kSpuBlockTerminatorBit | kSpuRamFirstBlock, game::kSpuRamBytes - kSpuRamFirstBlock}}))
        << "its block given back";
}

// Interrupted after each of its calls and resumed there, a piecewise transfer's first piece
// leaves what it leaves without the interrupt.
TEST(SoundBankBody, APieceResumedAfterEachCall)
{
    GameMachine g;
    banks_machine(g);
    SpuLayerDoubles spu(g);
    BankHeader h = three_sample_bank();
    g.put_bytes(kHeader, bank_header_bytes(h));
    const auto run = [&](size_t) {
        g.put_word(kSpuTransferDone, 1);
        g.put_word(kBankPieceRemaining, 0);
        put_byte(g, kBankState + 4, 0);
        g.call(kBankOpenAt, {kHeader, 4, 0x3000});
        spu.writes.clear();
        const End end = g.call(kBankBodyTransferPiece, {kBody, 0x100, 4});
        return std::to_string(static_cast<int>(end)) + " " + std::to_string(g.r[kV0]) + " " +
               std::to_string(g.word(kBankPieceRemaining)) + " " + std::to_string(spu.writes.at(0).at) + " " +
               std::to_string(g.word(kSpuTransferDone));
    };
    EXPECT_EQ(check_resumes(g, {0x800C77A8, 0x800C77B8, 0x800C77E8, 0x800C77F4}, 1, run), std::vector<u32>{});
}

// ---- The transfer lock and the completion poll ----

TEST(SoundTransferLock, BusySetAndTest)
{
    GameMachine g;
    banks_machine(g);
    for (const auto& [a0, idle] : {std::pair<u32, u32>{1, 0}, {0, 1}, {1, 0}, {2, 1}}) {
        ASSERT_EQ(g.call(kSpuTransferBusySet, {a0}), End::Returned);
        EXPECT_EQ(g.r[kV0], 1u);
        EXPECT_EQ(g.word(kSpuTransferDone), idle) << a0;
        ASSERT_EQ(g.call(kSpuTransferBusy), End::Returned);
        EXPECT_EQ(g.r[kV0], idle == 0 ? 1u : 0u);
    }
}

// The poll on the kernel's event: transfers through the data port are done at once (the lock
// left alone), as is any poll while no load holds the lock; otherwise the event is tested
// through B0:0Bh: once delivered it releases the lock and reads 1, and a test resets it.
TEST(SoundTransferLock, ThePollTestsTheCompletionEvent)
{
    GameMachine g;
    banks_machine(g);
    ASSERT_EQ(g.call(kOpenEventStub, {kSpuEventClass, kSpuEventSpec, 0x2000, 0}), End::Returned);
    const u32 event = g.r[kV0];
    ASSERT_EQ(event & 0xFFFF0000, 0xF1000000u) << "an event handle";
    ASSERT_EQ(g.call(kEnableEventStub, {event}), End::Returned);
    g.put_word(kSpuTransferEvent, event);

    struct Step {
        const char* what;
        u32 mode_word, idle, mode;
        bool deliver;
        u32 result, idle_after;
    } steps[] = {
        {"through the data port", 1, 0, 0, false, 1, 0},
        {"no load under way", 0, 1, 0, false, 1, 1},
        {"not delivered yet", 0, 0, 0, false, 0, 0},
        {"delivered", 0, 0, 0, true, 1, 1},
        {"the test reset it", 0, 0, 0, false, 0, 0},
        {"waiting for a delivered event", 0, 0, 0x10001, true, 1, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        g.put_word(kSpuTransferMode, s.mode_word);
        g.put_word(kSpuTransferDone, s.idle);
        if (s.deliver) {
            ASSERT_EQ(g.call(kDeliverEventStub, {kSpuEventClass, kSpuEventSpec}), End::Returned);
        }
        ASSERT_EQ(g.call(kSpuTransferSyncEntry, {s.mode}), End::Returned);
        EXPECT_EQ(g.r[kV0], s.result);
        EXPECT_EQ(g.word(kSpuTransferDone), s.idle_after);
    }
}

// The poll in guest cycles, the event's test stood in (at no cost; it reads 1 at the case's
// test) and loads untimed: the frame and the mode word's test (one load), the lock's test (one
// load); a pass: the event's handle (one load) and its test's call, the mode's test and the
// result's; delivered, the lock released and 1; the end (two loads). A poll that does not wait
// goes from its one test to the result's test there and, undelivered, straight to the end.
TEST(SoundTransferLock, ThePollsPassesCostTheirBlocks)
{
    struct Case {
        const char* what;
        u32 mode;
        u32 tests; // the test that reads 1 (0: none does)
        u32 result;
    } const cases[] = {
        {"waiting, delivered at once", 1, 1, 1},
        {"waiting for three tests", 1, 3, 1},
        {"waiting for seven tests", 1, 7, 1},
        {"not waiting, delivered", 0, 1, 1},
        {"not waiting, not delivered", 0, 0, 0},
    };
    GameMachine g;
    g.time_loads(false);
    const Case* now = nullptr;
    u32 tests = 0;
    g.record_calls(kTestEventStub, 0, 0, [&](CPUState* c) {
        ++tests;
        c->gpr[kV0] = tests == now->tests ? 1 : 0;
    });
    const u64 head = instructions_of({{kSpuTransferSync, 0x800C7964}}) - 2;
    const u64 pass = instructions_of({{0x800C7964, 0x800C7988}}) - 1;
    const u64 end = instructions_of({{0x800C79A4, kSpuTransferSync + 4 * 42}}) - 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        now = &c;
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            tests = 0;
            g.put_word(kSpuTransferMode, 0);
            g.put_word(kSpuTransferDone, 0);
            g.put_word(kSpuTransferEvent, 0xF1000007);
            ASSERT_EQ(g.call(kSpuTransferSync, {c.mode}), End::Returned);
        }
        EXPECT_EQ(g.r[kV0], c.result);
        EXPECT_EQ(g.word(kSpuTransferDone), c.result);
        const u32 made = c.mode == 1 ? c.tests : 1;
        ASSERT_EQ(g.calls_of(kTestEventStub).size(), made);
        for (const GameMachine::GuestCall& t : g.calls_of(kTestEventStub))
            EXPECT_EQ(t.a[0], 0xF1000007u);
        u64 want = head;
        if (c.mode == 1)
            want += c.tests * pass + instructions_of({{0x800C7988, 0x800C7998}});
        else
            want += instructions_of({{0x800C7964, 0x800C7980}}) - 1 + instructions_of({{0x800C7998, 0x800C79A4}}) +
                    (c.result == 1 ? instructions_of({{0x800C7988, 0x800C7998}}) : 0);
        EXPECT_EQ(g.cycles(), want + end);
    }
}

// A bank loaded on the started library with nothing stood in: its body goes to SPU RAM by
// DMA, the channel's completion interrupt reaches the SPU layer's completion routine through
// the interrupt manager, which delivers the transfer event (B0:07h); the poll tests it on
// the kernel (B0:0Bh) until it reads 1, and then the lock is released.
TEST(SoundTransferLock, TheCompletionComesFromTheDmaInterrupt)
{
    GameMachine g;
    ASSERT_EQ(g.call(kSpuLibraryStart, {0}), End::Returned);
    sound::lay_fresh_block_table(g);
    g.m.fill(kBankState, kBankSlots, 0);
    BankHeader h = three_sample_bank();
    std::string body;
    for (u32 i = 0; i < 0x180; ++i)
        body.push_back(static_cast<char>(0x40 + 5 * i));
    g.put_bytes(kHeader, bank_header_bytes(h) + body);
    g.m.forget_log();
    ASSERT_EQ(g.call(kBankLoad, {kHeader}), End::Returned);
    ASSERT_EQ(g.r[kV0], 0u);
    u32 polls = 0;
    for (; polls < 50 && g.word(kSpuTransferDone) == 0; ++polls) {
        ASSERT_EQ(g.call(kSpuTransferSyncEntry, {0}), End::Returned);
        if (g.r[kV0] == 1)
            break;
    }
    EXPECT_EQ(g.r[kV0], 1u) << "after " << polls << " polls";
    EXPECT_EQ(g.word(kSpuTransferDone), 1u);
    ASSERT_EQ(g.m.calls_to(kSpuDmaCompletion).size(), 1u) << "from the interrupt";
    const auto deliveries = g.m.calls_to(kDeliverEventStub);
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].a[0], kSpuEventClass);
    EXPECT_EQ(deliveries[0].a[1], kSpuEventSpec);
    const auto tests = g.m.calls_to(kTestEventStub);
    ASSERT_FALSE(tests.empty());
    EXPECT_EQ(tests.back().a[0], g.word(kSpuTransferEvent));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(spu_get_ram()) + kSpuRamFirstBlock, body.size()), body);
}

// ---- Envelope offset ----

TEST(SoundEnvelopeOffset, OnAndOff)
{
    GameMachine g;
    ASSERT_EQ(g.call(kEnvelopeOffsetTwo), End::Returned);
    EXPECT_EQ(g.half(kVoiceEnvelopeOffset), 2u);
    EXPECT_EQ(g.r[kV0], 2u);
    ASSERT_EQ(g.call(kEnvelopeOffsetZero), End::Returned);
    EXPECT_EQ(g.half(kVoiceEnvelopeOffset), 0u);
}

} // namespace
