// The sound library's reverb on the machine's SPU: the attribute setter's presets (the game
// image's table, written through the masked register write), its delay and feedback
// registers worked out from the description's formulas, the output volumes and the master
// enable around a type change, its refusals; the work-area checks against the block table;
// the area's clear in chunks with the SPU layer's transfer control and the kernel's event
// wait stood in; and the entry points that fill the library's `reverb_attr`.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <tuple>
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
using biostest::DeviceWrite;

constexpr u32 kV0 = 2;
constexpr u32 kRecord = 0x80180000;
constexpr u32 kControl = kSpuConsoleBase + kSpuControlReg;
constexpr u32 kDepthLeft = kSpuConsoleBase + kSpuReverbDepthLeftReg, kDepthRight = kSpuConsoleBase + kSpuReverbDepthRightReg;

u32 reverb_reg(u32 i)
{
    return kSpuConsoleBase + kSpuReverbRegs + 2 * i;
}

// The register writes of a `reverb_regs` as the masked write makes them.
std::vector<DeviceWrite> register_writes(const ReverbRegs& regs)
{
    std::vector<DeviceWrite> w;
    for (u32 i = 0; i < 32; ++i)
        if (regs.mask == 0 || ((regs.mask >> i) & 1) != 0)
            w.push_back({reverb_reg(i), regs.values[i], 2});
    return w;
}

std::vector<DeviceWrite> operator+(std::vector<DeviceWrite> a, const std::vector<DeviceWrite>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct ReverbState {
    u32 type, area, delay, feedback;
    u16 left, right;
    bool operator==(const ReverbState&) const = default;
};

ReverbState state(const GameMachine& g)
{
    return {g.word(kSpuReverbState + kRsType), g.word(kSpuReverbState + kRsWorkStart), g.word(kSpuReverbState + kRsDelay),
            g.word(kSpuReverbState + kRsFeedback), g.half(kReverbDepthShadow), g.half(kReverbDepthShadow + 2)};
}

GameMachine& reverb_machine(GameMachine& g)
{
    sound::lay_spu_layer(g);
    sound::lay_fresh_block_table(g);
    g.record_calls(kSpuRegisterWrite, 0);
    g.record_calls(kReverbClearArea);
    spu_write(kControl, 0);
    return g;
}

u32 set_attr(GameMachine& g, const ReverbAttr& a)
{
    g.put_bytes(kRecord, reverb_attr_bytes(a));
    g.forget_calls();
    EXPECT_EQ(g.call(kReverbSetAttr, {kRecord}), End::Returned);
    return g.r[kV0];
}

// The delay and feedback registers over preset 7's values, as the description gives them.
ReverbRegs delay_feedback_values(u32 delay, u32 feedback, u32 mask)
{
    ReverbRegs v = reverb_preset(7);
    const i32 d13 = static_cast<i32>(delay << 13) / 127, d12 = static_cast<i32>(delay << 12) / 127;
    const auto low = [](i32 x) { return static_cast<u16>(x); };
    v.values[10] = low(d13 - v.values[0]);
    v.values[11] = low(d12 - v.values[1]);
    v.values[16] = low(v.values[17] + d12);
    v.values[12] = low(v.values[13] + d12);
    v.values[26] = low(v.values[28] + d12);
    v.values[27] = low(v.values[29] + d12);
    v.values[7] = low(static_cast<i32>(feedback * 33024) / 127);
    v.mask = mask;
    return v;
}

// A type loads its preset (written with the preset's own mask), moves the work area, sets
// the delay and feedback state to the type's defaults and zeroes the output volumes (the
// record's depths are not applied); the area start register is set last through the SPU
// layer's register write.
TEST(ReverbSetter, ATypeLoadsItsPreset)
{
    struct Case {
        u32 type;
        u32 delay, feedback;
    } cases[] = {{3, 0, 0}, {7, 127, 127}, {8, 127, 0}, {0, 0, 0}, {9, 0, 0}};
    GameMachine g;
    reverb_machine(g);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        g.put_half(kReverbDepthShadow, 0x1111);
        EXPECT_EQ(set_attr(g, {kRaTypeBit, c.type, 0x3000, 0x3000, 50, 60}), 0u);
        EXPECT_EQ(state(g), (ReverbState{c.type, reverb_work_start(c.type), c.delay, c.feedback, 0, 0}));
        EXPECT_EQ(g.device_writes(), (std::vector<DeviceWrite>{{kDepthLeft, 0, 2}, {kDepthRight, 0, 2}} +
                                      register_writes(reverb_preset(c.type))));
        ASSERT_EQ(g.calls_of(kSpuRegisterWrite).size(), 1u);
        EXPECT_EQ(g.calls_of(kSpuRegisterWrite)[0].a[0], kSpuReverbWorkIndex);
        EXPECT_EQ(g.calls_of(kSpuRegisterWrite)[0].a[1], reverb_work_start(c.type));
        EXPECT_EQ(g.calls_of(kSpuRegisterWrite)[0].a[2], 0u);
        EXPECT_TRUE(g.calls_of(kReverbClearArea).empty());
    }
}

// Mask 0 applies all five: the type's preset with the record's delay and feedback worked into
// it in the same call (overwriting the type's defaults), the depths not applied.
TEST(ReverbSetter, MaskZeroAppliesEverything)
{
    GameMachine g;
    reverb_machine(g);
    EXPECT_EQ(set_attr(g, {0, 7, 0x7FFF, 0x7FFF, 64, 126}), 0u);
    EXPECT_EQ(state(g), (ReverbState{7, reverb_work_start(7), 64, 126, 0, 0}));
    EXPECT_EQ(g.device_writes(), (std::vector<DeviceWrite>{{kDepthLeft, 0, 2}, {kDepthRight, 0, 2}} +
                                  register_writes(delay_feedback_values(64, 126, 0))));
}

// With type 7 current: a delay alone refills the working copy from the preset and writes the
// six delay registers, a feedback alone register 7, both together the seven; worked values
// 64 -> 4128 and 2064, feedback 127 -> 0x8100. Type 3 current: the state words go to 0, no
// register is written and the call succeeds.
TEST(ReverbSetter, DelayAndFeedbackOnTheirTypes)
{
    struct Case {
        const char* what;
        u32 current, mask, delay, feedback;
        u32 regs_mask;  // 0: nothing written
        u32 delay_after, feedback_after;
    } cases[] = {
        {"delay 64", 7, kRaDelayBit, 64, 5, kReverbDelayRegsMask, 64, 127},
        {"feedback 127", 8, kRaFeedbackBit, 5, 127, kReverbFeedbackRegMask, 127, 127},
        {"both", 7, kRaDelayBit | kRaFeedbackBit, 127, 64, kReverbDelayRegsMask | kReverbFeedbackRegMask, 127, 64},
        {"a type without them", 3, kRaDelayBit | kRaFeedbackBit, 64, 64, 0, 0, 0},
    };
    GameMachine g;
    reverb_machine(g);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(set_attr(g, {kRaTypeBit, c.current, 0, 0, 0, 0}), 0u);
        EXPECT_EQ(set_attr(g, {c.mask, 0, 0x2222, 0x2222, c.delay, c.feedback}), 0u);
        // Type 8's preset differs from 7's only where its one register (7) is not written.
        const ReverbRegs expected = delay_feedback_values(c.delay, c.feedback, c.regs_mask);
        EXPECT_EQ(g.device_writes(), c.regs_mask == 0 ? std::vector<DeviceWrite>{} : register_writes(expected));
        EXPECT_EQ(g.word(kSpuReverbState + kRsDelay), c.delay_after);
        EXPECT_EQ(g.word(kSpuReverbState + kRsFeedback), c.feedback_after);
        EXPECT_TRUE(g.calls_of(kSpuRegisterWrite).empty()) << "no type set: the area stays";
    }
    EXPECT_EQ(delay_feedback_values(64, 127, 0).values[7], 0x8100u);
}

// The depths when no type is set: the output volume registers and their state halfwords.
TEST(ReverbSetter, DepthsWithoutAType)
{
    GameMachine g;
    reverb_machine(g);
    EXPECT_EQ(set_attr(g, {kRaDepthLeftBit, 0, 0x1234, 0x5678, 0, 0}), 0u);
    EXPECT_EQ(set_attr(g, {kRaDepthRightBit, 0, 0x1234, 0x5678, 0, 0}), 0u);
    EXPECT_EQ(g.device_writes(), (std::vector<DeviceWrite>{{kDepthRight, 0x5678, 2}}));
    EXPECT_EQ(g.half(kReverbDepthShadow), 0x1234u);
    EXPECT_EQ(g.half(kReverbDepthShadow + 2), 0x5678u);
}

// A type change with the master enable on turns it off for the writes, the clear and the
// area register, and on again at the end; off, it stays off. Bit 8 of the type asks for the
// clear of the new area, after the registers and before the area register.
TEST(ReverbSetter, TheMasterEnableAndTheClearAroundATypeChange)
{
    GameMachine g;
    reverb_machine(g);
    spu_write(kControl, 0xC0C0);
    EXPECT_EQ(set_attr(g, {kRaTypeBit, 0x105, 0, 0, 0, 0}), 0u);
    EXPECT_EQ(g.device_writes(), (std::vector<DeviceWrite>{{kControl, 0xC040, 2}, {kDepthLeft, 0, 2}, {kDepthRight, 0, 2}} +
                                  register_writes(reverb_preset(5)) +
                                  std::vector<DeviceWrite>{{kControl, 0xC0C0, 2}}));
    ASSERT_EQ(g.calls_of(kReverbClearArea).size(), 1u);
    EXPECT_EQ(g.calls_of(kReverbClearArea)[0].a[0], 5u);
    EXPECT_EQ(g.m.sequence_of({kReverbWriteRegs, kReverbClearArea, kSpuRegisterWrite}),
              (std::vector<u32>{kReverbWriteRegs, kReverbClearArea, kSpuRegisterWrite}));
    EXPECT_EQ(g.word(kSpuReverbState + kRsType), 5u);
}

// A type not below 10, or one whose work area holds SPU RAM in use (checked even for the
// current type), is refused before anything changes, whatever else the record asks.
TEST(ReverbSetter, RefusedTypesChangeNothing)
{
    GameMachine g;
    reverb_machine(g);
    EXPECT_EQ(set_attr(g, {kRaTypeBit, 4, 0, 0, 0, 0}), 0u);
    const ReverbState before = state(g);
    sound::lay_block_table(g, {{8 * reverb_work_start(4) + 0x10, 0x100}, {kSpuBlockTerminatorBit | 0x7FF00, 0x100}}, 1);
    for (u32 type : {10u, 0xFFFFFFFFu, 0x10Au, 4u}) {
        EXPECT_EQ(set_attr(g, {0, type, 0x1000, 0x1000, 64, 64}), 0xFFFFFFFFu) << std::hex << type;
        EXPECT_EQ(state(g), before);
        EXPECT_TRUE(g.device_writes().empty());
        EXPECT_TRUE(g.calls_of(kSpuRegisterWrite).empty());
    }
}

// The masked write: all 32 registers for mask 0, else those of its bits, in order.
TEST(ReverbSetter, TheMaskedRegisterWrite)
{
    GameMachine g;
    reverb_machine(g);
    for (u32 mask : {0u, 0x80000001u, 0x0C011C80u}) {
        ReverbRegs regs = reverb_preset(2);
        regs.mask = mask;
        g.put_bytes(kRecord, reverb_regs_bytes(regs));
        g.forget_calls();
        ASSERT_EQ(g.call(kReverbWriteRegs, {kRecord}), End::Returned);
        EXPECT_EQ(g.device_writes(), register_writes(regs)) << std::hex << mask;
    }
}

// Interrupted after its calls and resumed there, a type change with the clear leaves the
// registers and state it leaves without the interrupt.
TEST(ReverbSetter, ResumedAfterItsCalls)
{
    GameMachine g;
    reverb_machine(g);
    const auto run = [&](size_t) {
        spu_write(kControl, 0x8080);
        const u32 v0 = set_attr(g, {0, 0x107, 0, 0, 99, 33});
        std::string left = std::to_string(v0);
        for (const DeviceWrite& w : g.device_writes())
            left += " " + std::to_string(w.address) + "=" + std::to_string(w.value);
        const ReverbState s = state(g);
        return left + " " + std::to_string(s.type) + " " + std::to_string(s.delay) + " " + std::to_string(s.feedback);
    };
    EXPECT_EQ(check_resumes(g, {0x800C81EC, 0x800C84CC, 0x800C84E8, 0x800C8504}, 1, run), std::vector<u32>{});
}

// ---- Work-area checks ----

// SPU RAM at or above the start is in use when a block in use begins there or above, or
// begins below and reaches past it; free blocks are passed over; the terminator ends the
// scan with 0.
TEST(ReverbArea, BusyWhereABlockInUseReachesIn)
{
    constexpr u32 kStart = 0x6000;  // units: byte 0x30000
    struct Case {
        const char* what;
        std::vector<SpuBlock> table;
        u32 busy;
    } cases[] = {
        {"nothing allocated", {{kSpuBlockTerminatorBit | 0x1010, 0x7EFF0}}, 0},
        {"a block ending at the start", {{0x2F000, 0x1000}, {kSpuBlockTerminatorBit | 0x30000, 0x50000}}, 0},
        {"a block ending a byte past it", {{0x2F000, 0x1001}, {kSpuBlockTerminatorBit | 0x30008, 0x4FFF8}}, 1},
        {"a free block across it", {{kSpuBlockFreeBit | 0x2F000, 0x2000}, {kSpuBlockTerminatorBit | 0x31000, 0x4F000}}, 0},
        {"a block above it", {{0x1010, 0x100}, {0x40000, 0x100}, {kSpuBlockTerminatorBit | 0x40100, 0x3FF00}}, 1},
    };
    GameMachine g;
    reverb_machine(g);
    for (const Case& c : cases) {
        sound::lay_block_table(g, c.table, static_cast<u32>(c.table.size() - 1));
        ASSERT_EQ(g.call(kReverbAreaBusy, {kStart}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.busy) << c.what;
        ASSERT_EQ(g.call(kReverbAreaBusyBytes, {kStart << 3}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.busy) << c.what << " (bytes)";
    }
}

// An empty table's check runs the entry, one entry's tests and the answer: its instructions
// less its three loads (shift, table, entry).
TEST(ReverbArea, AnEmptyTablesCheckCostsItsBlocks)
{
    GameMachine g;
    reverb_machine(g);
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kReverbAreaBusy, {0x6000}), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{kReverbAreaBusy, 0x800C801C}, {0x800C8048, 0x800C8050}}) - 3);
}

// Both scans' entries in guest cycles, loads untimed: the start (11 with the shift, two loads:
// the shift and the table; 9 for the byte address, one load); an entry's word and free test (4,
// one load), a free one's step (2); a block in use: the terminator's test (2), the start's test
// (3), the reach's (4, one load) and the step (2); the answers (2 each).
TEST(ReverbArea, TheScansEntryPassesCostTheirBlocks)
{
    constexpr u32 kStart = 0x6000;
    struct Case {
        const char* what;
        std::vector<SpuBlock> table;
        u64 entries; // the passes' cycles before the answer
    } const cases[] = {
        {"the terminator", {{kSpuBlockTerminatorBit | 0x1010, 0x7EFF0}}, 3 + 2},
        {"one below, then the terminator",
         {{0x2F000, 0x1000}, {kSpuBlockTerminatorBit | 0x30000, 0x50000}},
         (3 + 2 + 3 + 3 + 2) + (3 + 2)},
        {"a free one, then the terminator",
         {{kSpuBlockFreeBit | 0x2F000, 0x2000}, {kSpuBlockTerminatorBit | 0x31000, 0x4F000}},
         (3 + 2) + (3 + 2)},
        {"two below, then one above",
         {{0x1010, 0x100}, {0x2000, 0x100}, {0x40000, 0x100}, {kSpuBlockTerminatorBit | 0x40100, 0x3FF00}},
         2 * (3 + 2 + 3 + 3 + 2) + (3 + 2 + 3)},
        {"one reaching in", {{0x2F000, 0x1001}, {kSpuBlockTerminatorBit | 0x30008, 0x4FFF8}}, 3 + 2 + 3 + 3},
    };
    GameMachine g;
    reverb_machine(g);
    g.time_loads(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sound::lay_block_table(g, c.table, static_cast<u32>(c.table.size() - 1));
        for (int warm = 0; warm < 2; ++warm)
            ASSERT_EQ(g.call(kReverbAreaBusy, {kStart}), End::Returned);
        EXPECT_EQ(g.cycles(), 11 - 2 + c.entries + 2);
        for (int warm = 0; warm < 2; ++warm)
            ASSERT_EQ(g.call(kReverbAreaBusyBytes, {kStart << 3}), End::Returned);
        EXPECT_EQ(g.cycles(), 9 - 1 + c.entries + 2);
    }
}

// The masked register write's passes in guest cycles, the SPU's registers at RAM words and
// loads untimed: the start (295, the mask loaded); a register: the mask's test (4), the write
// when its bit is set or the mask is 0 (4, two loads: the value and the SPU's base word), the
// count's test (3); the return (2).
TEST(ReverbSetter, TheMaskedWritesPassesCostTheirBlocks)
{
    constexpr u32 kRegs = 0x80181000, kBase = kRegs - 0x100;
    GameMachine g;
    reverb_machine(g);
    g.time_loads(false);
    const u32 base_word = g.word(kSpuBasePointer);
    g.put_word(kSpuBasePointer, kBase);
    for (u32 mask : {0u, 1u, 0x80000001u, 0x00FF00F0u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(mask);
        ReverbRegs regs = reverb_preset(3);
        regs.mask = mask;
        g.put_bytes(kRecord, reverb_regs_bytes(regs));
        for (int warm = 0; warm < 2; ++warm) {
            g.m.fill(kBase + kSpuReverbRegs, 64, 0xEE);
            ASSERT_EQ(g.call(kReverbWriteRegs, {kRecord}), End::Returned);
        }
        u64 want = 295 - 1;
        for (u32 i = 0; i < 32; ++i) {
            const bool written = mask == 0 || ((mask >> i) & 1) != 0;
            want += 4 + (written ? 4 - 2 : 0) + 3;
            EXPECT_EQ(g.half(kBase + kSpuReverbRegs + 2 * i), written ? regs.values[i] : 0xEEEE) << i;
        }
        EXPECT_EQ(g.cycles(), want + 2);
    }
    g.put_word(kSpuBasePointer, base_word);
}

// A type's call in guest cycles (type 3, the master enable off, no clear asked), the area check,
// the register write, the masked write and the clear stood in (at no cost), loads untimed: the
// frame and the mask (88, one load), the type's tests (2, 4 with one load, 2), its work area's
// check (4, one load; 2), the type and area stored and the preset's start (11, two loads), 68
// passes of a preset byte copied and the count's test (6, one load), the delay and echo types'
// tests (3, 2) and the zero defaults (2 + 2), the delay's and the feedback's mask tests (3 each),
// the output volumes' test (2), the control read (4, two loads), the two depth registers zeroed
// and their shadow (9, two loads), the masked write's call (2), the clear flag (3, one load), the
// area start's register write (2, 5 with one load, 2), the result (2) and the end (13, ten loads).
TEST(ReverbSetter, ATypesPresetCopyPassesCostTheirBlocks)
{
    GameMachine g;
    reverb_machine(g);
    g.record_calls(kReverbAreaBusy, 0, 0);
    g.record_calls(kReverbWriteRegs);
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        EXPECT_EQ(set_attr(g, {kRaTypeBit, 3, 0x3000, 0x3000, 50, 60}), 0u);
    EXPECT_EQ(g.cycles(), (88u - 1) + 2 + (4 - 1) + 2 + (4 - 1) + 2 + (11 - 2) + 68 * (6 - 1) + 3 + 2 + 2 + 2 + 3 + 3 +
                              2 + (4 - 2) + (9 - 2) + 2 + (3 - 1) + 2 + (5 - 1) + 2 + 2 + (13 - 10));
    ASSERT_EQ(g.calls_of(kReverbWriteRegs).size(), 1u);
    const ReverbRegs preset = reverb_preset(3);
    const std::string copy = g.bytes(g.calls_of(kReverbWriteRegs)[0].a[0], 68);
    EXPECT_EQ(copy, reverb_regs_bytes(preset)) << "the preset's 68 bytes in the working copy";
}

// ---- The work area's clear ----

struct Transfer {
    u32 address, bytes;
};

// The clear's transfers as the SPU layer's transfer control receives them (address,
// direction, data), each followed by the event wait with the completion event's handle.
std::vector<Transfer> transfers(const GameMachine& g)
{
    std::vector<Transfer> out;
    const auto& calls = g.calls_of(kSpuTransferControl);
    for (size_t i = 0; i + 2 < calls.size(); i += 3) {
        EXPECT_EQ(calls[i].a[0], 2u);
        EXPECT_EQ(calls[i + 1].a[0], 1u);
        EXPECT_EQ(calls[i + 2].a[0], 3u);
        EXPECT_EQ(calls[i + 2].a[1], kReverbClearSource);
        out.push_back({calls[i].a[1], calls[i + 2].a[2]});
    }
    return out;
}

// The whole area in chunks of 1024 bytes (the last one the rest), each waited for; type 0
// its last 16 units whatever its table entry says; the I/O mode and a completion callback
// held off while it runs and put back after.
TEST(ReverbClear, TheAreaInChunks)
{
    struct Case {
        const char* what;
        u32 type, table_entry, io_mode, callback;
        std::vector<std::pair<u32, u32>> chunks;
    } cases[] = {
        {"2,504 bytes", 4, 0xFEC7, 0, 0, {{0x7F638, 1024}, {0x7FA38, 1024}, {0x7FE38, 456}}},
        {"type 0: 128 bytes at the end", 0, 0x8000, 0, 0, {{0x7FF80, 128}}},
        {"a multiple of 1024", 6, 0xFF00, 1, 0x800C1000, {{0x7F800, 1024}, {0x7FC00, 1024}}},
    };
    GameMachine g;
    reverb_machine(g);
    g.m.take_out(kReverbClearArea);
    g.put_word(kSpuTransferEvent, 0xF1000003);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g.put_word(kReverbWorkStartTable + 4 * c.type, c.table_entry);
        g.put_word(kSpuTransferFifo, c.io_mode);
        g.put_word(kSpuTransferCallback, c.callback);
        g.record_calls(kSpuTransferControl, 0);
        g.record_calls(kWaitEventStub);
        ASSERT_EQ(g.call(kReverbClearArea, {c.type}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0u);
        const std::vector<Transfer> sent = transfers(g);
        ASSERT_EQ(sent.size(), c.chunks.size());
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].address, c.chunks[i].first) << i;
            EXPECT_EQ(sent[i].bytes, c.chunks[i].second) << i;
        }
        ASSERT_EQ(g.calls_of(kWaitEventStub).size(), c.chunks.size());
        for (const auto& wait : g.calls_of(kWaitEventStub))
            EXPECT_EQ(wait.a[0], 0xF1000003u);
        EXPECT_EQ(g.word(kSpuTransferFifo), c.io_mode);
        EXPECT_EQ(g.word(kSpuTransferCallback), c.callback);
    }
}

// The clear's chunk loop in guest cycles, the work area's check, the transfers and the wait
// stood in (at no cost), loads untimed: the frame (19), the type's area check (4, one load; 2),
// the shift (4, one load), the area (6, one load), the I/O mode's test (5, one load) and the
// callback's (4, one load), the loop's start (2); a chunk: its size and the address (6), the
// direction (3), the transfer (5), the event's handle (3, one load), the wait (3), the loop's
// test (3); the I/O mode's test (2), the callback's (3, one load), the result (1) and the end
// (10, seven loads).
TEST(ReverbClear, ItsChunkPassesCostTheirBlocks)
{
    struct Case {
        u32 type, table_entry, chunks;
    } const cases[] = {{4, 0xFEC7, 3}, {6, 0xFF00, 2}, {5, 0xFF80, 1}};
    GameMachine g;
    reverb_machine(g);
    g.m.take_out(kReverbClearArea);
    g.record_calls(kReverbAreaBusy, 0, 0);
    g.record_calls(kSpuTransferControl);
    g.record_calls(kWaitEventStub);
    g.time_loads(false);
    g.put_word(kSpuTransferFifo, 0);
    g.put_word(kSpuTransferCallback, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        g.put_word(kReverbWorkStartTable + 4 * c.type, c.table_entry);
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            ASSERT_EQ(g.call(kReverbClearArea, {c.type}), End::Returned);
        }
        EXPECT_EQ(transfers(g).size(), c.chunks);
        EXPECT_EQ(g.cycles(), 19u + (4 - 1) + 2 + (4 - 1) + (6 - 1) + (5 - 1) + (4 - 1) + 2 +
                                  c.chunks * (6 + 3 + 5 + (3 - 1) + 3 + 3) + 2 + (3 - 1) + 1 + (10 - 7));
        EXPECT_EQ(g.r[kV0], 0u);
    }
}

// The wait call's delay-slot word entered alone with the clear's registers and frame (the saved
// callback none at +16, s0-s5 at +24, ra at +48): the address moved on by 1024, then the loop's
// test, here before the last chunk: that chunk's transfer from the moved address, its wait, and
// the end with the registers back.
TEST(ReverbClear, TheWaitsDelaySlotWordMovesTheAddressOn)
{
    constexpr u32 kS0 = 16;
    GameMachine g;
    reverb_machine(g);
    g.m.take_out(kReverbClearArea);
    g.record_calls(kSpuTransferControl);
    g.record_calls(kWaitEventStub);
    g.put_word(kSpuTransferEvent, 0xF1000003);
    g.put_word(kSpuTransferFifo, 0);
    g.put_word(kStack + 16, 0);
    for (u32 i = 0; i < 6; ++i)
        g.put_word(kStack + 24 + 4 * i, 0x5A000000 + i);
    g.put_word(kStack + 48, kSentinel);
    const u32 regs[] = {0x7F000, 600, 0, 4, 0, 1024}; // s0 the address, s1 the bytes left, s4 not the last
    for (u32 i = 0; i < 6; ++i)
        g.r[kS0 + i] = regs[i];
    ASSERT_EQ(g.call(kReverbClearWaitSlot, {}), End::Returned);
    const std::vector<Transfer> sent = transfers(g);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].address, 0x7F000u + 1024);
    EXPECT_EQ(sent[0].bytes, 600u);
    ASSERT_EQ(g.calls_of(kWaitEventStub).size(), 1u);
    EXPECT_EQ(g.calls_of(kWaitEventStub)[0].a[0], 0xF1000003u);
    EXPECT_EQ(g.r[kV0], 0u);
    for (u32 i = 0; i < 6; ++i)
        EXPECT_EQ(g.r[kS0 + i], 0x5A000000 + i);
    EXPECT_EQ(g.r[29], kStack + 56);
}

// On the started library with nothing stood in, each chunk's DMA completion reaches the
// kernel's event from the channel's interrupt through the interrupt manager, and the clear's
// wait for it (B0:0Ah) returns: type 4's 2,504 bytes end up holding the clear block's bytes.
TEST(ReverbClear, EachWaitEndsOnTheDmaInterrupt)
{
    GameMachine g;
    ASSERT_EQ(g.call(kSpuLibraryStart, {0}), End::Returned);
    sound::lay_fresh_block_table(g);
    g.put_word(kReverbWorkStartTable + 4 * 4, 0xFEC7);
    std::memset(spu_get_ram() + 0x7F638, 0xEE, 2504);
    g.m.forget_log();
    ASSERT_EQ(g.call(kReverbClearArea, {4}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
    EXPECT_EQ(g.m.calls_to(kWaitEventStub).size(), 3u);
    EXPECT_EQ(g.m.calls_to(kSpuDmaCompletion).size(), 3u) << "one a chunk, from the interrupt";
    for (const u32 at : {0x7F638u, 0x7FA38u, 0x7FE38u}) {
        const u32 bytes = at == 0x7FE38 ? 456 : 1024;
        for (u32 i = 0; i < bytes; ++i)
            ASSERT_EQ(spu_get_ram()[at + i], clear_block_byte(i)) << std::hex << at + i;
    }
    g.put_word(kReverbWorkStartTable + 4 * 4, reverb_work_start(4));
}

// While the clear runs, the I/O mode is 0 and no completion callback is installed.
TEST(ReverbClear, NoCallbackAndDmaWhileItRuns)
{
    GameMachine g;
    reverb_machine(g);
    g.m.take_out(kReverbClearArea);
    g.put_word(kSpuTransferFifo, 1);
    g.put_word(kSpuTransferCallback, 0x800C1000);
    std::vector<std::pair<u32, u32>> seen;
    biostest::Double control;
    control.action = [&](CPUState*) { seen.push_back({g.word(kSpuTransferFifo), g.word(kSpuTransferCallback)}); };
    g.m.stand_in(kSpuTransferControl, control);
    g.record_calls(kWaitEventStub);
    ASSERT_EQ(g.call(kReverbClearArea, {9}), End::Returned);
    ASSERT_FALSE(seen.empty());
    for (const auto& [io, callback] : seen) {
        EXPECT_EQ(io, 0u);
        EXPECT_EQ(callback, 0u);
    }
    EXPECT_EQ(g.word(kSpuTransferFifo), 1u);
    EXPECT_EQ(g.word(kSpuTransferCallback), 0x800C1000u);
}

// A type not below 10, or an area in use, is refused without a transfer and with the
// transfer state as it was.
TEST(ReverbClear, Refusals)
{
    GameMachine g;
    reverb_machine(g);
    g.m.take_out(kReverbClearArea);
    g.record_calls(kSpuTransferControl);
    g.record_calls(kWaitEventStub);
    g.put_word(kSpuTransferFifo, 1);
    sound::lay_block_table(g, {{0x7F000, 0x100}, {kSpuBlockTerminatorBit | 0x7F100, 0xF00}}, 1);
    for (u32 type : {10u, 0x80000000u, 1u}) {
        ASSERT_EQ(g.call(kReverbClearArea, {type}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0xFFFFFFFFu) << type;
    }
    EXPECT_TRUE(g.calls_of(kSpuTransferControl).empty());
    EXPECT_EQ(g.word(kSpuTransferFifo), 1u);
}

// Interrupted after each of its calls (the check and the three transfer calls) and resumed
// there, the clear sends what it sends without the interrupt.
TEST(ReverbClear, ResumedAfterEachCall)
{
    GameMachine g;
    reverb_machine(g);
    g.m.take_out(kReverbClearArea);
    g.record_calls(kWaitEventStub);
    const auto run = [&](size_t) {
        g.record_calls(kSpuTransferControl, 0);
        const End end = g.call(kReverbClearArea, {0});
        std::string left = std::to_string(static_cast<int>(end)) + " " + std::to_string(g.r[kV0]);
        // The arguments each command takes: the address of command 2, the data of command 3.
        for (const auto& call : g.calls_of(kSpuTransferControl)) {
            left += " " + std::to_string(call.a[0]);
            if (call.a[0] != 1)
                left += "," + std::to_string(call.a[1]);
            if (call.a[0] == 3)
                left += "," + std::to_string(call.a[2]);
        }
        return left;
    };
    EXPECT_EQ(check_resumes(g, {0x800C8A8C, 0x800C8B34, 0x800C8B40, 0x800C8B54}, 1, run), std::vector<u32>{});
}

// ---- Entry points ----

// The type's entry: -t asks for type t with the clear; outside -9 to 9 nothing is written;
// type 0 switches reverb off first; the result is the type even when the setter refuses.
TEST(ReverbEntryPoints, TheType)
{
    struct Case {
        u32 a0;
        u32 result, type_word;
        bool cleared, switched_off;
    } cases[] = {
        {0, 0, 0, false, true},
        {0xFFFD, 3, 0x103, true, false},
        {0x10004, 4, 4, false, false},
        {10, 0xFFFFFFFF, 0x5A5A5A5A, false, false},
        {0xFFF6, 0xFFFFFFFF, 0x5A5A5A5A, false, false},
    };
    GameMachine g;
    reverb_machine(g);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.a0);
        spu_write(kControl, 0xC080);
        g.put_word(kSpuReverbState + kRsOn, 1);
        g.put_word(kReverbAttr + kRaType, 0x5A5A5A5A);
        g.forget_calls();
        ASSERT_EQ(g.call(kReverbType, {c.a0}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.result);
        EXPECT_EQ(g.word(kReverbAttr + kRaType), c.type_word);
        EXPECT_EQ(g.calls_of(kReverbClearArea).size(), c.cleared ? 1u : 0u);
        EXPECT_EQ(g.word(kSpuReverbState + kRsOn), c.switched_off ? 0u : 1u);
        if (c.result != 0xFFFFFFFF) {
            EXPECT_EQ(g.word(kReverbAttr + kRaMask), kRaTypeBit);
        }
    }
    // The type read back: the type word's low half, sign-extended.
    for (const auto& [word, type] : {std::pair<u32, u32>{4, 4}, {0x103, 259}, {0x1FFFD, 0xFFFFFFFD}}) {
        g.put_word(kReverbAttr + kRaType, word);
        ASSERT_EQ(g.call(kReverbTypeGet), End::Returned);
        EXPECT_EQ(g.r[kV0], type);
    }
}

// The switch: off clears bit 7 and the word; on sets them, unless SPU RAM in use reaches into
// the work area (without the reserve word at 1), when it switches off and says 0; any other
// argument only reports. The two wrappers pass 1 and 0.
TEST(ReverbEntryPoints, TheSwitch)
{
    struct Case {
        const char* what;
        u32 routine, a0, reserve;
        bool area_busy;
        u32 control_after, result;
    } cases[] = {
        {"on", kReverbSwitch, 1, 0, false, 0xC0C0, 1},
        {"on, the area in use", kReverbSwitch, 1, 0, true, 0xC040, 0},
        {"on, the area in use but reserved", kReverbSwitch, 1, 1, true, 0xC0C0, 1},
        {"off", kReverbSwitch, 0, 0, false, 0xC040, 0},
        {"2 reports", kReverbSwitch, 2, 0, false, 0xC0C0, 1},
        {"the on wrapper", kReverbOn, 0, 0, false, 0xC0C0, 1},
        {"the off wrapper", kReverbOff, 1, 0, false, 0xC040, 0},
    };
    GameMachine g;
    reverb_machine(g);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spu_write(kControl, 0xC040);
        g.put_word(kSpuReverbState + kRsOn, 0);
        if (c.a0 == 2) {
            spu_write(kControl, 0xC0C0);
            g.put_word(kSpuReverbState + kRsOn, 1);
        }
        g.put_word(kSpuReverbState + kRsReserved, c.reserve);
        g.put_word(kSpuReverbState + kRsWorkStart, 0xC000);
        if (c.area_busy)
            sound::lay_block_table(g, {{0x60010, 0x100}, {kSpuBlockTerminatorBit | 0x60110, 0x1FEF0}}, 1);
        else
            sound::lay_fresh_block_table(g);
        ASSERT_EQ(g.call(c.routine, {c.a0}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.result);
        EXPECT_EQ(g.word(kSpuReverbState + kRsOn), c.result);
        EXPECT_EQ(spu_read(kControl), c.control_after);
    }
}

// The depth: each side x 32767 / 127 (signed 16-bit arguments) into `reverb_attr` with the
// depth mask, and through the setter onto the output volume registers.
TEST(ReverbEntryPoints, DepthDelayAndFeedback)
{
    struct Case {
        u32 left, right;
        u16 left_depth, right_depth;
    } cases[] = {{127, 0, 0x7FFF, 0}, {64, 64, 16512, 16512}, {0xFFFF, 0xFFFF, 0xFEFE, 0xFEFE}, {0x1007F, 1, 0x7FFF, 258}};
    GameMachine g;
    reverb_machine(g);
    for (const Case& c : cases) {
        g.forget_calls();
        ASSERT_EQ(g.call(kReverbDepthPair, {c.left, c.right}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0u);
        EXPECT_EQ(g.word(kReverbAttr + kRaMask), kRaDepthLeftBit | kRaDepthRightBit);
        EXPECT_EQ(g.half(kReverbAttr + kRaDepthLeft), c.left_depth);
        EXPECT_EQ(g.half(kReverbAttr + kRaDepthRight), c.right_depth);
        EXPECT_EQ(g.device_writes(),
                  (std::vector<DeviceWrite>{{kDepthLeft, c.left_depth, 2}, {kDepthRight, c.right_depth, 2}}));
    }
    // Delay and feedback while type 2 is current: 0, the state word 0, the record updated.
    EXPECT_EQ(set_attr(g, {kRaTypeBit, 2, 0, 0, 0, 0}), 0u);
    for (const auto& [routine, field, state_word] : {std::tuple<u32, u32, u32>{kReverbDelay, kRaDelay, kSpuReverbState + kRsDelay},
                                                     {kReverbFeedback, kRaFeedback, kSpuReverbState + kRsFeedback}}) {
        g.put_word(state_word, 0x77);
        g.forget_calls();
        ASSERT_EQ(g.call(routine, {0x18000}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0u);
        EXPECT_EQ(g.word(kReverbAttr + field), 0xFFFF8000u) << "sign-extended";
        EXPECT_EQ(g.word(state_word), 0u);
        EXPECT_TRUE(g.device_writes().empty());
    }
}

} // namespace
