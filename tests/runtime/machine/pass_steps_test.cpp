// What one pass of a loop moves, read from its words (pass_steps.h): each loop of the table
// is read from a state at its head, and the verdict, the passes that go the same way, and the
// steps of the registers and RAM words it moves are what running the loop gives. Each
// counted case is also run: its passes, stepped one at a time by a tiny R3000 of this test
// over the same words, must go the way of the first for exactly `same` passes (the next goes
// another way, unless the bound is a store the bus makes otherwise), and every place must
// move by its step each pass; read again from a state some passes on (from memory, and
// afresh from the words), it must give the same steps for that many fewer passes. A reading
// remembered is given again only where it is the one the words give: for the states its
// passes lead to, and for none where anything it was read from changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/machine/interrupts.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/pass_steps.h"
#include "tests/runtime/machine/doubles.h"

namespace {

constexpr u32 kCode = 0x80040000;
constexpr u32 kData = 0x80050000;

enum Reg : u32 { ZERO = 0, V0 = 2, V1 = 3, A0 = 4, A1 = 5, A2 = 6, A3 = 7, T0 = 8, T1 = 9, T2 = 10, T3 = 11, SP = 29 };

constexpr u32 i_type(u32 op, u32 rs, u32 rt, u32 imm)
{
    return op << 26 | rs << 21 | rt << 16 | (imm & 0xFFFF);
}
constexpr u32 r_type(u32 funct, u32 rs, u32 rt, u32 rd, u32 sa = 0)
{
    return rs << 21 | rt << 16 | rd << 11 | sa << 6 | funct;
}
// A branch at word `at` of the loop to word `to`.
constexpr u32 branch(u32 op, u32 rs, u32 rt, u32 at, u32 to)
{
    return i_type(op, rs, rt, to - at - 1);
}
constexpr u32 kNop = 0;
constexpr u32 kBeq = 0x04, kBne = 0x05, kBlez = 0x06, kBgtz = 0x07;
constexpr u32 addiu(u32 rt, u32 rs, u32 imm)
{
    return i_type(0x09, rs, rt, imm);
}
constexpr u32 andi(u32 rt, u32 rs, u32 imm)
{
    return i_type(0x0C, rs, rt, imm);
}
constexpr u32 lw(u32 rt, u32 rs, u32 off)
{
    return i_type(0x23, rs, rt, off);
}
constexpr u32 sw(u32 rt, u32 rs, u32 off)
{
    return i_type(0x2B, rs, rt, off);
}

struct Case {
    const char* name;
    std::vector<u32> words;  // the loop from its head (word 0)
    std::map<u32, u32> regs;
    std::map<u32, u32> ram;  // words at addresses
    PassVerdict verdict;
    u64 same;                // for kCounts
    std::map<u32, u32> reg_steps;
    std::map<u32, u32> word_steps;
    bool bound_by_way = true;  // the pass after `same` goes another way (else a store ends them)
    bool calls = false;        // read for a caller that follows calls
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// The loop's words and data in RAM, its registers.
void place(const Case& c, u32* gpr)
{
    std::memset(gpr, 0, 32 * 4);
    for (const auto& [r, v] : c.regs)
        gpr[r] = v;
    for (size_t i = 0; i < c.words.size(); ++i)
        std::memcpy(&g_psx_memory.ram[(kCode & kRamMask) + 4 * i], &c.words[i], 4);
    std::memset(&g_psx_memory.ram[(kCode & kRamMask) + 4 * c.words.size()], 0, 64 * 4);
    for (const auto& [a, v] : c.ram)
        std::memcpy(&g_psx_memory.ram[a & kRamMask], &v, 4);
}

u32 ram_word(u32 a)
{
    u32 v;
    std::memcpy(&v, &g_psx_memory.ram[a & kRamMask], 4);
    return v;
}

// One pass by a plain R3000 of the instructions the table uses (no load delay): true when it
// comes back to the head; the transfers' destinations in *way.
bool step_pass(u32* r, std::vector<u32>* way)
{
    u32 pc = kCode;
    for (u32 n = 0; n < 200; ++n) {
        u32 w;
        std::memcpy(&w, &g_psx_memory.ram[pc & kRamMask], 4);
        auto exec = [&](u32 w) {
            const u32 op = w >> 26, rs = (w >> 21) & 31, rt = (w >> 16) & 31, rd = (w >> 11) & 31;
            const u32 simm = static_cast<u32>(static_cast<i32>(static_cast<i16>(w)));
            switch (op) {
            case 0x00:
                switch (w & 0x3F) {
                case 0x00: r[rd] = r[rt] << ((w >> 6) & 31); break;
                case 0x21: r[rd] = r[rs] + r[rt]; break;
                case 0x23: r[rd] = r[rs] - r[rt]; break;
                case 0x24: r[rd] = r[rs] & r[rt]; break;
                case 0x26: r[rd] = r[rs] ^ r[rt]; break;
                case 0x2A: r[rd] = static_cast<i32>(r[rs]) < static_cast<i32>(r[rt]) ? 1 : 0; break;
                default: ADD_FAILURE() << "funct " << (w & 0x3F);
                }
                break;
            case 0x09: r[rt] = r[rs] + simm; break;
            case 0x0A: r[rt] = static_cast<i32>(r[rs]) < static_cast<i32>(simm) ? 1 : 0; break;
            case 0x0B: r[rt] = r[rs] < simm ? 1 : 0; break;
            case 0x0C: r[rt] = r[rs] & (w & 0xFFFF); break;
            case 0x0F: r[rt] = w << 16; break;
            case 0x23: r[rt] = ((r[rs] + simm) & 0x1FFFFFFF) >= 0x1F800000u ? i_stat : ram_word(r[rs] + simm); break;
            case 0x2B: {
                const u32 v = r[rt];
                std::memcpy(&g_psx_memory.ram[(r[rs] + simm) & kRamMask], &v, 4);
                break;
            }
            default: ADD_FAILURE() << "op " << op;
            }
            r[0] = 0;
        };
        const u32 op = w >> 26;
        if ((op >= 0x03 && op <= 0x07) || (op == 0x00 && (w & 0x3F) == 0x08)) {
            const u32 a = r[(w >> 21) & 31], b = r[(w >> 16) & 31];
            const bool taken = op == 0x04 ? a == b : op == 0x05 ? a != b : op == 0x06 ? static_cast<i32>(a) <= 0 : static_cast<i32>(a) > 0;
            u32 to = taken ? pc + 4 + (static_cast<u32>(static_cast<i32>(static_cast<i16>(w))) << 2) : pc + 8;
            if (op == 0x03) {  // JAL: the link before the delay slot
                to = ((pc + 4) & 0xF0000000u) | ((w & 0x03FFFFFFu) << 2);
                r[31] = pc + 8;
            } else if (op == 0x00) {  // JR
                to = a;
            }
            u32 slot;
            std::memcpy(&slot, &g_psx_memory.ram[(pc + 4) & kRamMask], 4);
            exec(slot);
            pc = to;
            way->push_back(pc);
        } else {
            exec(w);
            pc += 4;
        }
        if (pc == kCode)
            return true;
    }
    return false;
}

class PassStepsRead : public CoreTest, public ::testing::WithParamInterface<Case> {};

TEST_P(PassStepsRead, WhatAPassMovesAndForHowLongAsRunningItGives)
{
    const Case& c = GetParam();
    u32 gpr[32];
    place(c, gpr);
    i_stat = 0;
    PassSteps steps;
    ASSERT_EQ(static_cast<int>(psx_pass_steps_read(kCode, gpr, &steps, c.calls)), static_cast<int>(c.verdict));
    if (c.verdict != PassVerdict::kCounts)
        return;
    EXPECT_EQ(steps.same, c.same);
    u32 regs = 0;
    for (const auto& [r, step] : c.reg_steps) {
        regs |= 1u << r;
        EXPECT_EQ(steps.reg_step[r], step) << "register " << r;
    }
    EXPECT_EQ(steps.regs, regs);
    ASSERT_EQ(steps.words, c.word_steps.size());
    for (u32 i = 0; i < steps.words; ++i) {
        bool found = false;
        for (const auto& [a, step] : c.word_steps)
            if ((a & kRamMask) == steps.word_at[i]) {
                found = true;
                EXPECT_EQ(steps.word_step[i], step) << "word " << std::hex << a;
            }
        EXPECT_TRUE(found) << "a word the loop does not move: " << std::hex << steps.word_at[i];
    }
    // Running it: `same` passes go the first one's way with every place moving by its step,
    // and (when bounded) the next goes another way.
    if (steps.same > 100000)
        return;
    std::vector<u32> first_way;
    u32 r[32];
    std::memcpy(r, gpr, sizeof r);
    std::map<u32, u32> words;
    for (const auto& [a, step] : c.word_steps)
        words[a] = ram_word(a);
    for (u64 k = 0; k <= steps.same; ++k) {
        std::vector<u32> way;
        u32 before[32];
        std::memcpy(before, r, sizeof r);
        const bool back = step_pass(r, &way);
        if (k == 0)
            first_way = way;
        if (k == steps.same) {
            if (c.bound_by_way) {
                EXPECT_FALSE(back && way == first_way) << "pass " << k << " goes the same way";
            }
            break;
        }
        ASSERT_TRUE(back && way == first_way) << "pass " << k << " goes another way";
        for (u32 q = 1; q < 32; ++q)
            ASSERT_EQ(r[q], before[q] + (((steps.regs >> q) & 1) != 0 ? steps.reg_step[q] : 0)) << "pass " << k;
        for (auto& [a, v] : words) {
            v += c.word_steps.at(a);
            ASSERT_EQ(ram_word(a), v) << "pass " << k;
        }
        // Read again from here, k + 1 passes on (from the reading remembered at the first
        // pass, then afresh from the words): the same steps, for k + 1 fewer passes.
        if (k + 1 < steps.same && (k < 20 || k + 2 == steps.same)) {
            for (const bool afresh : {false, true}) {
                g_pass_steps_remembered = afresh ? 0 : 1;
                const u64 remembered = g_pass_steps_readings_remembered;
                PassSteps again;
                const PassVerdict v = psx_pass_steps_read(kCode, r, &again, c.calls);
                g_pass_steps_remembered = 1;
                ASSERT_EQ(static_cast<int>(v), static_cast<int>(c.verdict)) << "pass " << k << (afresh ? ", afresh" : "");
                EXPECT_EQ(g_pass_steps_readings_remembered - remembered, afresh ? 0u : 1u)
                    << "pass " << k << (afresh ? ", afresh" : "");
                EXPECT_EQ(again.same, steps.same - (k + 1)) << "pass " << k << (afresh ? ", afresh" : "");
                EXPECT_EQ(again.regs, steps.regs);
                EXPECT_EQ(again.words, steps.words);
                for (u32 q = 1; q < 32; ++q)
                    if (((steps.regs >> q) & 1) != 0) {
                        EXPECT_EQ(again.reg_step[q], steps.reg_step[q]);
                    }
            }
        }
    }
}

// Two readings of a pass say the same.
void expect_same_steps(const PassSteps& a, const PassSteps& b)
{
    EXPECT_EQ(a.head, b.head);
    EXPECT_EQ(a.insns, b.insns);
    ASSERT_EQ(a.transfers, b.transfers);
    for (u32 i = 0; i < a.transfers; ++i)
        EXPECT_EQ(a.dest[i], b.dest[i]) << "transfer " << i;
    ASSERT_EQ(a.regs, b.regs);
    for (u32 q = 0; q < 32; ++q) {
        if (((a.regs >> q) & 1) != 0) {
            EXPECT_EQ(a.reg_step[q], b.reg_step[q]) << "register " << q;
        }
    }
    ASSERT_EQ(a.words, b.words);
    for (u32 i = 0; i < a.words; ++i) {
        EXPECT_EQ(a.word_at[i], b.word_at[i]);
        EXPECT_EQ(a.word_step[i], b.word_step[i]);
    }
    ASSERT_EQ(a.stores, b.stores);
    for (u32 i = 0; i < a.stores; ++i) {
        EXPECT_EQ(a.store_at[i], b.store_at[i]);
        EXPECT_EQ(a.store_width[i], b.store_width[i]);
    }
    EXPECT_EQ(a.interrupt_reads, b.interrupt_reads);
    EXPECT_EQ(a.device_reads, b.device_reads);
    EXPECT_EQ(a.device_unseen, b.device_unseen);
    EXPECT_EQ(a.calls, b.calls);
    EXPECT_EQ(a.same, b.same);
}

// One state read twice, from memory (when it holds a reading that gives it) and from the
// words: the same verdict and, when it counts, the same reading. Whether memory gave it in
// *remembered.
PassVerdict read_both_ways(const u32* gpr, bool calls, const PassDeviceReads* seen, bool* remembered = nullptr)
{
    PassSteps from_memory, from_words;
    PassDeviceReads taken_memory{}, taken_words{};
    const u64 before = g_pass_steps_readings_remembered;
    const PassVerdict v_memory = psx_pass_steps_read(kCode, gpr, &from_memory, calls, seen, &taken_memory);
    if (remembered != nullptr)
        *remembered = g_pass_steps_readings_remembered != before;
    g_pass_steps_remembered = 0;
    const PassVerdict v_words = psx_pass_steps_read(kCode, gpr, &from_words, calls, seen, &taken_words);
    g_pass_steps_remembered = 1;
    EXPECT_EQ(static_cast<int>(v_memory), static_cast<int>(v_words));
    if (v_memory == PassVerdict::kCounts && v_words == PassVerdict::kCounts) {
        expect_same_steps(from_memory, from_words);
        EXPECT_EQ(taken_memory.count, taken_words.count);
        for (u32 i = 0; i < taken_memory.count && i < taken_words.count; ++i)
            EXPECT_EQ(taken_memory.read[i], taken_words.read[i]);
    }
    return v_words;
}

// A loop's counters move between two of its readings: the reading remembered from one state
// is given again for the states its passes lead to, as running them leaves them one by one
// and as the passes counted at once leave them (short of, at and past the passes it said go
// its way), and it must say there what reading the words says.
TEST_P(PassStepsRead, AReadingFromMemoryIsWhatTheWordsSay)
{
    const Case& c = GetParam();
    u32 gpr[32];
    place(c, gpr);
    i_stat = 0;
    u64 from_memory = 0;
    for (u32 k = 0; k < 40; ++k) {
        SCOPED_TRACE("pass " + std::to_string(k));
        bool remembered = false;
        if (read_both_ways(gpr, c.calls, nullptr, &remembered) == PassVerdict::kNever)
            break;
        from_memory += remembered ? 1 : 0;
        std::vector<u32> way;
        if (!step_pass(gpr, &way))
            break;
    }
    if (c.verdict == PassVerdict::kCounts && c.same > 1) {
        EXPECT_GT(from_memory, 0u) << "the passes after the first were read from memory";
    }
    if (c.verdict != PassVerdict::kCounts || c.same >= 0xFFFFFFFFu)
        return;
    for (const u64 n : {u64{1}, c.same - 1, c.same, c.same + 1}) {
        SCOPED_TRACE(std::to_string(n) + " passes on at once");
        place(c, gpr);
        PassSteps steps;
        ASSERT_EQ(static_cast<int>(psx_pass_steps_read(kCode, gpr, &steps, c.calls)), static_cast<int>(c.verdict));
        psx_pass_steps_make(steps, n, gpr);
        read_both_ways(gpr, c.calls, nullptr);
    }
}

// n passes' places made at once are what n passes leave.
TEST_F(CoreTest, PassStepsMakeSetsEveryPlaceThatManyStepsOn)
{
    PassSteps steps{};
    steps.regs = 1u << T0 | 1u << A2;
    steps.reg_step[T0] = 0xFFFFFFFF;
    steps.reg_step[A2] = 4;
    steps.words = 1;
    steps.word_at[0] = kData & kRamMask;
    steps.word_step[0] = 3;
    u32 gpr[32] = {};
    gpr[T0] = 10;
    gpr[A2] = 0x80100000;
    gpr[V0] = 77;
    const u32 v = 0xFFFFFFF0;
    std::memcpy(&g_psx_memory.ram[kData & kRamMask], &v, 4);
    psx_pass_steps_make(steps, 7, gpr);
    EXPECT_EQ(gpr[T0], 3u);
    EXPECT_EQ(gpr[A2], 0x8010001Cu);
    EXPECT_EQ(gpr[V0], 77u);
    EXPECT_EQ(ram_word(kData), 0xFFFFFFF0u + 21u);
}

constexpr u32 kIStat = 0x1F801070;
constexpr u32 RA = 31;
constexpr u32 jal(u32 word)
{
    return 0x03u << 26 | (((kCode + 4 * word) >> 2) & 0x03FFFFFFu);
}
constexpr u32 kJrRa = r_type(0x08, RA, 0, 0);
// A count down in a1 whose every pass calls word 6, which reads a RAM word for it (a0 = -1
// in the call's delay slot, as a blank count is asked for); the link as the last call left it.
const std::vector<u32> kCallingLoop = {jal(6), addiu(A0, 0, -1), addiu(A1, A1, -1), branch(kBgtz, A1, 0, 3, 0), kNop,
                                       kNop, lw(V0, A2, 0), kJrRa, kNop};

INSTANTIATE_TEST_SUITE_P(
    Loops, PassStepsRead,
    ::testing::Values(
        // a1 counted down from 5, bgtz on it: four passes go back.
        Case{"CountdownBgtz", {addiu(A1, A1, -1), branch(kBgtz, A1, 0, 1, 0), kNop}, {{A1, 5}}, {},
             PassVerdict::kCounts, 4, {{A1, 0xFFFFFFFF}}, {}},
        // t0 up by 2 to a register: equal after four passes; never equal when the end is odd.
        Case{"UpByTwoToARegister", {addiu(T0, T0, 2), branch(kBne, T0, A1, 1, 0), kNop}, {{T0, 0}, {A1, 10}}, {},
             PassVerdict::kCounts, 4, {{T0, 2}}, {}},
        Case{"UpByTwoPastAnOddEnd", {addiu(T0, T0, 2), branch(kBne, T0, A1, 1, 0), kNop}, {{T0, 0}, {A1, 11}}, {},
             PassVerdict::kCounts, kPassSameUnbounded, {{T0, 2}}, {}},
        // The compiler's poll of I_STAT with its pass count in a register (counted_waits.c).
        Case{"IStatPollWithARegisterCount",
             {branch(kBeq, V1, A1, 0, 8), kNop, lw(V0, A0, 0), kNop, i_type(0x0C, V0, V0, 1),
              branch(kBeq, V0, 0, 5, 0), addiu(V1, V1, 1), kNop, kNop},
             {{A0, kIStat}, {A1, 0x10000}, {V1, 1}}, {}, PassVerdict::kCounts, 0xFFFF, {{V1, 1}}, {}},
        // The bounded wait: a RAM counter read, a count in the frame going down to -1.
        Case{"StackCountDownToMinusOne",
             {lw(V0, V1, 0), kNop, r_type(0x2A, V0, A0, V0), branch(kBeq, V0, 0, 3, 12), kNop, lw(V0, SP, 0), kNop,
              addiu(V0, V0, -1), sw(V0, SP, 0), branch(kBne, V0, A1, 9, 0), kNop, kNop, kNop},
             {{V0, 40}, {V1, kData}, {A0, 1}, {A1, 0xFFFFFFFF}, {SP, 0x801FF000}}, {{kData, 0}, {0x801FF000, 40}},
             PassVerdict::kCounts, 40, {{V0, 0xFFFFFFFF}}, {{0x801FF000, 0xFFFFFFFF}}},
        // A count that crosses zero, signed against a constant.
        Case{"SignedCountThroughZero", {addiu(T0, T0, 1), i_type(0x0A, T0, T1, 2), branch(kBne, T1, 0, 2, 0), kNop},
             {{T0, 0xFFFFFFFD}, {T1, 1}}, {}, PassVerdict::kCounts, 4, {{T0, 1}}, {}},
        // Up to a constant, unsigned.
        Case{"UpToAnUnsignedConstant", {addiu(A1, A1, 1), i_type(0x0B, A1, T1, 0x7FFF), branch(kBne, T1, 0, 2, 0), kNop},
             {{A1, 0x7FF0}, {T1, 1}}, {}, PassVerdict::kCounts, 14, {{A1, 1}}, {}},
        // Down by 3 to blez, in the frame.
        Case{"StackDownByThreeToBlez",
             {lw(T0, SP, 8), kNop, addiu(T0, T0, -3), sw(T0, SP, 8), branch(kBlez, T0, 0, 4, 7), kNop,
              branch(kBeq, 0, 0, 6, 0), kNop},
             {{T0, 30}, {SP, 0x801FF000}}, {{0x801FF008, 30}}, PassVerdict::kCounts, 9, {{T0, 0xFFFFFFFD}},
             {{0x801FF008, 0xFFFFFFFD}}},
        // A counter that moves with another: t1 = t0 + 1 every pass.
        Case{"ACounterFollowingAnother", {addiu(T0, T0, 1), addiu(T1, T0, 1), branch(kBne, T0, A1, 2, 0), kNop},
             {{T0, 5}, {T1, 6}, {A1, 9}}, {}, PassVerdict::kCounts, 3, {{T0, 1}, {T1, 1}}, {}},
        // Stores of a counter into RAM stop short of the card's busy value.
        Case{"ACountStoppingShortOfTheCardsBusyValue",
             {lw(T0, A2, 0), kNop, addiu(T0, T0, 1), sw(T0, A2, 0), branch(kBne, T0, A1, 4, 0), kNop},
             {{T0, 0x1FF0}, {A2, kData}, {A1, 0x3000}}, {{kData, 0x1FF0}}, PassVerdict::kCounts, 15, {{T0, 1}}, {{kData, 1}},
             false},
        Case{"AStoreOfTheCardsBusyValueNow",
             {lw(T0, A2, 0), kNop, addiu(T0, T0, 1), sw(T0, A2, 0), branch(kBne, T0, A1, 4, 0), kNop},
             {{T0, 0x1FFF}, {A2, kData}, {A1, 0x3000}}, {{kData, 0x1FFF}}, PassVerdict::kNotNow, 0, {}, {}},
        // A register written with a constant other than it holds moves once: not yet.
        Case{"APlaceThatMovesOnce", {addiu(V0, 0, 7), addiu(A1, A1, -1), branch(kBgtz, A1, 0, 2, 0), kNop},
             {{A1, 9}, {V0, 3}}, {}, PassVerdict::kNotNow, 0, {}, {}},
        Case{"ThePlaceSettled", {addiu(V0, 0, 7), addiu(A1, A1, -1), branch(kBgtz, A1, 0, 2, 0), kNop},
             {{A1, 9}, {V0, 7}}, {}, PassVerdict::kCounts, 8, {{A1, 0xFFFFFFFF}}, {}},
        // Loads through a pointer that moves: what they read may differ every pass.
        Case{"ALoadThroughAMovingPointer", {lw(V0, A0, 0), addiu(A0, A0, 4), branch(kBne, A0, A1, 2, 0), kNop},
             {{A0, kData}, {A1, kData + 64}}, {}, PassVerdict::kNever, 0, {}, {}},
        // A store of data that moves through a pointer that moves.
        Case{"AFill", {sw(A1, A2, 0), addiu(A2, A2, 4), addiu(A1, A1, 1), branch(kBne, A2, A3, 3, 0), kNop},
             {{A2, kData}, {A3, kData + 64}}, {}, PassVerdict::kNever, 0, {}, {}},
        // The low bits of a count tested: they move with it up to the pass where they come
        // round to 0 (t0 reaches 256 in the 255th).
        Case{"TheLowBitsOfACountTested", {addiu(T0, T0, 1), andi(T1, T0, 0xFF), branch(kBne, T1, 0, 2, 0), kNop},
             {{T0, 1}, {T1, 1}}, {}, PassVerdict::kCounts, 254, {{T0, 1}, {T1, 1}}, {}},
        // The compiler's two-block poll of I_STAT: the count moved in the first block's delay
        // slot, its low 16 bits tested in the second block, the bit's handling between them.
        Case{"ATwoBlockPollOnTheLowBitsOfItsCount",
             {lw(V0, A0, 0), kNop, andi(V0, V0, 1), branch(kBeq, V0, 0, 3, 6), addiu(A3, A3, 1), kJrRa,
              andi(V0, A3, 0xFFFF), branch(kBne, V0, 0, 7, 0), kNop},
             {{A0, kIStat}, {A3, 0x3FFF0}, {V0, 0xFFF0}}, {}, PassVerdict::kCounts, 15, {{A3, 1}, {V0, 1}}, {}},
        // The same counting down, the mask in a register.
        Case{"LowBitsCountingDownUnderAMaskInARegister",
             {addiu(A3, A3, -1), r_type(0x24, A3, T2, V0), branch(kBne, V0, 0, 2, 0), kNop},
             {{A3, 0x305}, {V0, 5}, {T2, 0xFF}}, {}, PassVerdict::kCounts, 4, {{A3, 0xFFFFFFFF}, {V0, 0xFFFFFFFF}}, {}},
        // Low bits that come round untested: the passes stop short of the one where they no
        // longer move by the count's step.
        Case{"LowBitsComingRoundUntested",
             {addiu(T0, T0, 1), andi(T1, T0, 0xFF), addiu(A1, A1, -1), branch(kBgtz, A1, 0, 3, 0), kNop},
             {{T0, 0xF0}, {T1, 0xF0}, {A1, 100}}, {}, PassVerdict::kCounts, 15,
             {{T0, 1}, {T1, 1}, {A1, 0xFFFFFFFF}}, {}, false},
        // Low bits that come round every other pass: not worth counting.
        Case{"ALowBitToggled", {addiu(T0, T0, 1), andi(T1, T0, 1), branch(kBne, T1, 0, 2, 0), kNop},
             {{T0, 2}, {T1, 0}}, {}, PassVerdict::kNever, 0, {}, {}},
        // Bits of a count other than its low ones: no step follows them into the test.
        Case{"OtherBitsOfACountTested", {addiu(T0, T0, 1), andi(T1, T0, 0xFF00), branch(kBne, T1, 0, 2, 0), kNop},
             {{T0, 0x100}, {T1, 0x100}}, {}, PassVerdict::kNever, 0, {}, {}},
        // A value no step follows, stored.
        Case{"AHashStored",
             {r_type(0x00, 0, T0, T1, 5), r_type(0x26, T0, T1, T0), sw(T0, A2, 0), addiu(A1, A1, -1),
              branch(kBgtz, A1, 0, 4, 0), kNop},
             {{T0, 3}, {A1, 9}, {A2, kData}}, {}, PassVerdict::kNever, 0, {}, {}},
        // A store into the loop's own words.
        Case{"AStoreIntoItsOwnWords", {sw(T0, A2, 8), addiu(A1, A1, -1), branch(kBgtz, A1, 0, 2, 0), kNop},
             {{A1, 9}, {A2, kCode}}, {}, PassVerdict::kNever, 0, {}, {}},
        // A read of a device's register other than the interrupt controller's.
        Case{"AGpuStatusRead", {lw(V0, A0, 0), kNop, branch(kBeq, V0, 0, 2, 0), kNop}, {{A0, 0x1F801814}}, {},
             PassVerdict::kNever, 0, {}, {}},
        // A pass that calls a routine: followed through it only when asked to; a link other
        // than the one the call leaves moves once.
        Case{"ACallFollowed", kCallingLoop, {{A0, 0xFFFFFFFF}, {A1, 5}, {A2, kData}, {RA, kCode + 8}}, {{kData, 0}},
             PassVerdict::kCounts, 4, {{A1, 0xFFFFFFFF}}, {}, true, true},
        Case{"ACallNotFollowed", kCallingLoop, {{A0, 0xFFFFFFFF}, {A1, 5}, {A2, kData}, {RA, kCode + 8}}, {{kData, 0}},
             PassVerdict::kNever, 0, {}, {}},
        Case{"ACallWithAnotherLink", kCallingLoop, {{A0, 0xFFFFFFFF}, {A1, 5}, {A2, kData}, {RA, 0x80001000}}, {{kData, 0}},
             PassVerdict::kNotNow, 0, {}, {}, true, true},
        // A pass that leaves and never comes back to the head.
        Case{"APassThatLeaves", {addiu(A1, A1, -1), branch(kBgtz, A1, 0, 1, 0), kNop}, {{A1, 1}}, {},
             PassVerdict::kNotNow, 0, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

// A poll of GPUSTAT's ready bit with its passes counted down in a1: its read of the status
// is followed only as a measured pass's read gave it, which the reading says it took.
TEST_F(CoreTest, PassStepsReadADeviceRegisterAsTheMeasuredPassGaveIt)
{
    constexpr u32 kGpuStat = 0x1F801814, kGpuRead = 0x1F801810;
    constexpr u32 kReady = 0x04000000;
    const std::vector<u32> poll = {lw(V0, V1, 0x1814),          i_type(0x0F, 0, T0, kReady >> 16),
                                   r_type(0x24, V0, T0, V0),     branch(kBne, V0, ZERO, 3, 7),
                                   addiu(A1, A1, -1),            branch(kBne, A1, ZERO, 5, 0),
                                   kNop};
    struct Seen {
        const char* what;
        std::vector<PassDeviceRead> seen;
        bool with_seen;
        PassVerdict verdict;
        bool unseen;
    };
    const Seen cases[] = {
        {"no pass measured: not followed", {}, false, PassVerdict::kNever, false},
        {"the measured pass read GPUSTAT busy", {{kGpuStat, 4, 0x10802000}}, true, PassVerdict::kCounts, false},
        {"it read the status ready: the pass leaves", {{kGpuStat, 4, 0x10802000 | kReady}}, true, PassVerdict::kNotNow,
         false},
        {"it read another register", {{kGpuRead, 4, 0}}, true, PassVerdict::kNotNow, true},
        {"it read the status as a half-word", {{kGpuStat, 2, 0x2000}}, true, PassVerdict::kNotNow, true},
    };
    for (const Seen& c : cases) {
        SCOPED_TRACE(c.what);
        // At the head as a pass leaves it: t0 holds the ready bit, v0 the busy status's.
        Case loop{"poll", poll, {{V1, 0x1F800000}, {A1, 9}, {T0, kReady}}, {}, PassVerdict::kCounts, 0, {}, {}};
        u32 gpr[32];
        place(loop, gpr);
        PassDeviceReads seen{};
        for (const PassDeviceRead& r : c.seen)
            seen.read[seen.count++] = r;
        PassDeviceReads taken{};
        PassSteps steps;
        const PassVerdict verdict =
            psx_pass_steps_read(kCode, gpr, &steps, false, c.with_seen ? &seen : nullptr, &taken);
        ASSERT_EQ(static_cast<int>(verdict), static_cast<int>(c.verdict));
        if (verdict == PassVerdict::kNotNow) {
            EXPECT_EQ(steps.device_unseen, c.unseen);
        }
        if (verdict != PassVerdict::kCounts)
            continue;
        EXPECT_EQ(steps.device_reads, 1u);
        ASSERT_EQ(taken.count, 1u);
        EXPECT_EQ(taken.read[0], c.seen[0]);
        EXPECT_EQ(steps.interrupt_reads, 0u);
        EXPECT_EQ(steps.same, 8u) << "a1 reaches 0 in the ninth pass";
        EXPECT_EQ(steps.regs, 1u << A1);
        EXPECT_EQ(steps.reg_step[A1], 0xFFFFFFFFu);
    }
}

// A reading is given from memory only while what it was read from stands. A poll that reads
// a RAM word, a byte, I_STAT and GPUSTAT (as a measured pass gave it), stores the byte it
// finds, and counts down by two in a1: read, then changed one way at a time k passes on; the
// reading from memory where it is given, and the words' everywhere, must agree.
TEST_F(CoreTest, PassStepsRememberedOnlyWhileWhatItWasReadFromStands)
{
    constexpr u32 kGpuStat = 0x1F801814;
    constexpr u32 kStatus = 0x10802000;
    const std::vector<u32> poll = {lw(V0, V1, 0),
                                   i_type(0x24, V1, T1, 4),  // lbu t1, 4(v1)
                                   lw(T2, A0, 0),
                                   lw(T3, A2, 0x1814),
                                   i_type(0x28, V1, T1, 5),  // sb t1, 5(v1)
                                   addiu(A1, A1, -2),
                                   branch(kBne, A1, ZERO, 6, 0),
                                   kNop};
    const Case loop{"poll",
                    poll,
                    {{V0, 77}, {V1, kData}, {T1, 0x5A}, {A0, kIStat}, {A2, 0x1F800000}, {T3, kStatus}, {A1, 20}},
                    {{kData, 77}, {kData + 4, 0x5A5A}},
                    PassVerdict::kCounts,
                    9,
                    {{A1, 0xFFFFFFFE}},
                    {}};
    PassDeviceReads seen{};
    seen.read[seen.count++] = {kGpuStat, 4, kStatus};
    struct Change {
        const char* what;
        u64 passes;  // passes on from the state read
        std::function<void(u32* gpr, PassDeviceReads* seen)> make;
        bool remembered;
    };
    auto code = [](u32 word, u32 value) { std::memcpy(&g_psx_memory.ram[(kCode & kRamMask) + 4 * word], &value, 4); };
    auto ram_byte = [](u32 a, u8 value) { g_psx_memory.ram[a & kRamMask] = value; };
    const Change changes[] = {
        {"nothing", 3, [](u32*, PassDeviceReads*) {}, true},
        {"the pass before the last that goes its way", 8, [](u32*, PassDeviceReads*) {}, true},
        {"the pass that leaves", 9, [](u32*, PassDeviceReads*) {}, false},
        {"a count its steps do not reach", 0, [](u32* gpr, PassDeviceReads*) { gpr[A1] = 15; }, false},
        {"a register that does not move", 3, [](u32* gpr, PassDeviceReads*) { gpr[T3] = 0; }, false},
        {"a word of the pass", 3, [&](u32*, PassDeviceReads*) { code(5, addiu(A1, A1, -4)); }, false},
        {"the RAM word it reads", 3, [&](u32*, PassDeviceReads*) { ram_byte(kData, 78); }, false},
        {"the byte it reads", 3, [&](u32*, PassDeviceReads*) { ram_byte(kData + 4, 0x5B); }, false},
        {"the byte it stores over", 3, [&](u32*, PassDeviceReads*) { ram_byte(kData + 5, 0x5B); }, false},
        {"I_STAT", 3, [](u32*, PassDeviceReads*) { i_stat = 1; }, false},
        {"what the measured pass read of GPUSTAT", 3, [](u32*, PassDeviceReads* s) { s->read[0].value = 0; }, false},
        {"another read the measured pass made first", 3,
         [](u32*, PassDeviceReads* s) {
             s->read[1] = s->read[0];
             s->read[0].value ^= 1;
             s->count = 2;
         },
         false},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        u32 gpr[32];
        place(loop, gpr);
        i_stat = 0;
        PassDeviceReads measured = seen;
        PassSteps steps;
        ASSERT_EQ(static_cast<int>(psx_pass_steps_read(kCode, gpr, &steps, false, &measured)),
                  static_cast<int>(PassVerdict::kCounts));
        ASSERT_EQ(steps.same, 9u);
        psx_pass_steps_make(steps, change.passes, gpr);
        change.make(gpr, &measured);
        bool remembered = false;
        read_both_ways(gpr, false, &measured, &remembered);
        EXPECT_EQ(remembered, change.remembered);
    }
    i_stat = 0;
}

// A pass whose words lie in two runs (a branch goes over words the pass does not run): the
// reading is remembered while both runs stand, and forgotten when a word of either changes,
// but not for a word the pass goes over.
TEST_F(CoreTest, PassStepsRememberedWhileEveryRunOfItsWordsStands)
{
    const Case loop{"over",
                    {addiu(A1, A1, -1),
                     branch(kBeq, ZERO, ZERO, 1, 5),
                     kNop,
                     addiu(T0, T0, 7),  // gone over
                     addiu(T0, T0, 9),  // gone over
                     addiu(A2, A2, 4),
                     branch(kBne, A1, ZERO, 6, 0),
                     kNop},
                    {{A1, 20}, {A2, 0x100}},
                    {},
                    PassVerdict::kCounts,
                    19,
                    {{A1, 0xFFFFFFFF}, {A2, 4}},
                    {}};
    auto code = [](u32 word, u32 value) { std::memcpy(&g_psx_memory.ram[(kCode & kRamMask) + 4 * word], &value, 4); };
    struct Change {
        const char* what;
        u32 word;
        u32 value;
        bool remembered;
    };
    const Change changes[] = {
        {"a word of the first run", 0, addiu(A1, A1, -2), false},
        {"the first run's delay slot", 2, addiu(T1, T1, 1), false},
        {"a word the pass goes over", 3, addiu(T0, T0, 1), true},
        {"the other word it goes over", 4, addiu(T0, T0, 2), true},
        {"the first word of the second run", 5, addiu(A2, A2, 8), false},
        {"the second run's delay slot", 7, addiu(T1, T1, 1), false},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        u32 gpr[32];
        place(loop, gpr);
        PassSteps steps;
        ASSERT_EQ(static_cast<int>(psx_pass_steps_read(kCode, gpr, &steps)), static_cast<int>(PassVerdict::kCounts));
        ASSERT_EQ(steps.same, 19u);
        psx_pass_steps_make(steps, 2, gpr);
        bool remembered = false;
        read_both_ways(gpr, false, nullptr, &remembered);
        EXPECT_TRUE(remembered) << "nothing changed yet";
        code(change.word, change.value);
        read_both_ways(gpr, false, nullptr, &remembered);
        EXPECT_EQ(remembered, change.remembered);
    }
}

// A state whose long pass cannot be counted from it (a register written with a constant it
// does not hold yet moves once) read again: the answer comes from memory for that very state,
// and from the words once anything the reading read differs, as the words say. (A short pass
// is read again: reading it costs less than keeping it.)
TEST_F(CoreTest, PassStepsNotNowRememberedForItsStateAlone)
{
    constexpr u32 kPadding = 60;
    std::vector<u32> pass = {lw(V0, V1, 0),
                             i_type(0x24, V1, T1, 4),  // lbu t1, 4(v1)
                             lw(T2, A0, 0),
                             addiu(T3, ZERO, 7)};
    pass.insert(pass.end(), kPadding, kNop);
    pass.push_back(addiu(A1, A1, -1));
    pass.push_back(branch(kBgtz, A1, ZERO, 5 + kPadding, 0));
    pass.push_back(kNop);
    const Case loop{"once", pass, {{V0, 77}, {V1, kData}, {T1, 0x5A}, {A0, kIStat}, {T3, 3}, {A1, 20}},
                    {{kData, 77}, {kData + 4, 0x5A}}, PassVerdict::kNotNow, 0, {}, {}};
    auto code = [](u32 word, u32 value) { std::memcpy(&g_psx_memory.ram[(kCode & kRamMask) + 4 * word], &value, 4); };
    struct Change {
        const char* what;
        std::function<void(u32* gpr)> make;
        bool remembered;
        PassVerdict verdict;
    };
    const Change changes[] = {
        {"nothing", [](u32*) {}, true, PassVerdict::kNotNow},
        {"the register that moves once", [](u32* gpr) { gpr[T3] = 4; }, false, PassVerdict::kNotNow},
        {"the register settled", [](u32* gpr) { gpr[T3] = 7; }, false, PassVerdict::kCounts},
        {"the count", [](u32* gpr) { gpr[A1] = 19; }, false, PassVerdict::kNotNow},
        {"a register a load writes", [](u32* gpr) { gpr[V0] = 78; }, false, PassVerdict::kNotNow},
        {"the RAM word it reads", [](u32*) { g_psx_memory.ram[kData & kRamMask] = 78; }, false, PassVerdict::kNotNow},
        {"the byte it reads", [](u32*) { g_psx_memory.ram[(kData + 4) & kRamMask] = 0x5B; }, false,
         PassVerdict::kNotNow},
        {"I_STAT", [](u32*) { i_stat = 1; }, false, PassVerdict::kNotNow},
        {"a word of the pass", [&](u32*) { code(3, addiu(T3, ZERO, 3)); }, false, PassVerdict::kCounts},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        u32 gpr[32];
        place(loop, gpr);
        i_stat = 0;
        PassSteps steps;
        ASSERT_EQ(static_cast<int>(psx_pass_steps_read(kCode, gpr, &steps, false)), static_cast<int>(PassVerdict::kNotNow));
        change.make(gpr);
        const u64 before = g_pass_steps_not_now_answers;
        bool counted_remembered = false;
        EXPECT_EQ(static_cast<int>(read_both_ways(gpr, false, nullptr, &counted_remembered)),
                  static_cast<int>(change.verdict));
        EXPECT_EQ(g_pass_steps_not_now_answers != before, change.remembered);
        EXPECT_FALSE(counted_remembered) << "no reading that counted gave it";
        // Off, the words are read again.
        g_pass_steps_not_now_remembered = 0;
        const u64 off_before = g_pass_steps_not_now_answers;
        EXPECT_EQ(static_cast<int>(psx_pass_steps_read(kCode, gpr, &steps, false)), static_cast<int>(change.verdict));
        g_pass_steps_not_now_remembered = 1;
        EXPECT_EQ(g_pass_steps_not_now_answers, off_before);
    }
    // The same state of a short pass: read again from the words.
    const Case short_loop{"short once",
                          {addiu(T3, ZERO, 7), addiu(A1, A1, -1), branch(kBgtz, A1, ZERO, 2, 0), kNop},
                          {{T3, 3}, {A1, 20}},
                          {},
                          PassVerdict::kNotNow,
                          0,
                          {},
                          {}};
    u32 gpr[32];
    place(short_loop, gpr);
    PassSteps steps;
    ASSERT_EQ(static_cast<int>(psx_pass_steps_read(kCode, gpr, &steps, false)), static_cast<int>(PassVerdict::kNotNow));
    const u64 before = g_pass_steps_not_now_answers;
    EXPECT_EQ(static_cast<int>(psx_pass_steps_read(kCode, gpr, &steps, false)), static_cast<int>(PassVerdict::kNotNow));
    EXPECT_EQ(g_pass_steps_not_now_answers, before);
    i_stat = 0;
}

// A loop run to its end as a caller counts it: each reading's passes made at once (at most
// `most` of them, so the next reading comes some passes on from the last), then one pass run.
struct CountedRun {
    std::vector<u64> counted;  // the passes made at once, reading by reading
    u32 gpr[32];
    u64 remembered;  // readings given from memory
};

CountedRun count_to_the_end(const Case& c, u64 most, bool memory)
{
    CountedRun run{};
    place(c, run.gpr);
    g_pass_steps_remembered = memory ? 1 : 0;
    const u64 before = g_pass_steps_readings_remembered;
    for (u32 reading = 0; reading < 10000; ++reading) {
        PassSteps steps;
        const PassVerdict v = psx_pass_steps_read(kCode, run.gpr, &steps, false);
        if (memory) {
            // Each reading is also held to the words' from the same state.
            g_pass_steps_remembered = 0;
            PassSteps from_words;
            EXPECT_EQ(static_cast<int>(psx_pass_steps_read(kCode, run.gpr, &from_words, false)), static_cast<int>(v))
                << "reading " << reading;
            if (v == PassVerdict::kCounts)
                expect_same_steps(steps, from_words);
            g_pass_steps_remembered = 1;
        }
        if (v == PassVerdict::kCounts) {
            const u64 n = std::min(steps.same, most);
            psx_pass_steps_make(steps, n, run.gpr);
            run.counted.push_back(n);
        }
        std::vector<u32> way;
        if (!step_pass(run.gpr, &way))
            break;
    }
    run.remembered = g_pass_steps_readings_remembered - before;
    g_pass_steps_remembered = 1;
    return run;
}

// The low bits of a count coming round again and again in a long loop: its passes counted
// with readings from memory and with every reading from the words count the same passes and
// leave what running every pass leaves. The pass where the low bits come round goes its own
// way but leaves no mark of its own (the masked value is cleared in the loop's last slot), so
// the one thing that keeps a reading from being given past it is the passes it said go its
// way.
TEST_F(CoreTest, PassStepsLowBitsOfACountComingRoundCountedFromMemoryAsFromTheWords)
{
    const Case loops[] = {
        {"counting up, the mask in the AND",
         {addiu(T0, T0, 1), andi(T1, T0, 0xFF), branch(kBne, T1, ZERO, 2, 5), addiu(A1, A1, -1), kNop,
          branch(kBgtz, A1, ZERO, 5, 0), r_type(0x21, ZERO, ZERO, T1)},
         {{T0, 0x1F3}, {A1, 700}},
         {},
         PassVerdict::kCounts,
         0,
         {},
         {}},
        {"counting down, the mask in a register",
         {addiu(A3, A3, -1), r_type(0x24, A3, T2, V0), branch(kBeq, V0, ZERO, 2, 5), addiu(A1, A1, -1), kNop,
          branch(kBgtz, A1, ZERO, 5, 0), r_type(0x21, ZERO, ZERO, V0)},
         {{A3, 0x5123}, {T2, 0x3FF}, {A1, 2500}},
         {},
         PassVerdict::kCounts,
         0,
         {},
         {}},
    };
    for (const Case& c : loops) {
        SCOPED_TRACE(c.name);
        // Every pass run.
        u32 ran[32];
        place(c, ran);
        u64 passes = 0;
        for (std::vector<u32> way; passes < 10000 && step_pass(ran, &way); way.clear())
            ++passes;
        ASSERT_EQ(ran[A1], 0u) << "the loop ran to its end";
        for (const u64 most : {u64{37}, kPassSameUnbounded}) {
            SCOPED_TRACE("at most " + std::to_string(most) + " passes at once");
            const CountedRun words = count_to_the_end(c, most, false);
            const CountedRun memory = count_to_the_end(c, most, true);
            EXPECT_EQ(words.remembered, 0u);
            // Stretches shorter than a reading's passes are read again from memory; the
            // readings after whole stretches all stand past the last one's passes.
            if (most != kPassSameUnbounded) {
                EXPECT_GT(memory.remembered, words.counted.size() / 2) << "most readings came from memory";
            }
            EXPECT_EQ(memory.counted, words.counted);
            u64 counted = 0;
            for (const u64 n : words.counted)
                counted += n;
            EXPECT_GT(counted, passes / 2) << "most passes were counted";
            for (u32 q = 1; q < 32; ++q) {
                EXPECT_EQ(words.gpr[q], ran[q]) << "register " << q;
                EXPECT_EQ(memory.gpr[q], ran[q]) << "register " << q;
            }
        }
    }
}
