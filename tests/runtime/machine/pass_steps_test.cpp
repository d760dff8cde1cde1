// What one pass of a loop moves, read from its words (pass_steps.h): each loop of the table
// is read from a state at its head, and the verdict, the passes that go the same way, and the
// steps of the registers and RAM words it moves are what running the loop gives. Each
// counted case is also run: its passes, stepped one at a time by a tiny R3000 of this test
// over the same words, must go the way of the first for exactly `same` passes (the next goes
// another way, unless the bound is a store the bus makes otherwise), and every place must
// move by its step each pass; read again from a state some passes on (from what the last
// reading kept, and afresh), it must give the same steps for that many fewer passes.
#include <gtest/gtest.h>

#include <cstring>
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

enum Reg : u32 { ZERO = 0, V0 = 2, V1 = 3, A0 = 4, A1 = 5, A2 = 6, A3 = 7, T0 = 8, T1 = 9, T2 = 10, SP = 29 };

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

// A reading of another loop, which the next reading cannot take for the last one's.
constexpr u32 kOtherLoop = kCode + 0x1000;
void forget_the_last_reading()
{
    const u32 loop[] = {addiu(A1, A1, -1), branch(kBgtz, A1, 0, 1, 0), kNop};
    std::memcpy(&g_psx_memory.ram[kOtherLoop & kRamMask], loop, sizeof loop);
    u32 gpr[32] = {};
    gpr[A1] = 9;
    PassSteps steps;
    ASSERT_EQ(static_cast<int>(psx_pass_steps_read(kOtherLoop, gpr, &steps)), static_cast<int>(PassVerdict::kCounts));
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
        // Read again from here, k + 1 passes on (from what the last reading kept, then afresh):
        // the same steps, for k + 1 fewer passes.
        if (k + 1 < steps.same && (k < 20 || k + 2 == steps.same)) {
            for (const bool afresh : {false, true}) {
                if (afresh)
                    forget_the_last_reading();
                PassSteps again;
                ASSERT_EQ(static_cast<int>(psx_pass_steps_read(kCode, r, &again, c.calls)), static_cast<int>(c.verdict))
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
