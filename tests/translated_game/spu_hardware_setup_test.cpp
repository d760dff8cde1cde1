// The SPU layer's lowest routines on the machine's SPU model: the key writer's registers and
// key-on bits, the hardware set-up's register writes in order (both modes), its bounded wait
// timing out on a status that never clears (the register block moved into RAM through
// `spu_reg_base`), the FIFO upload into SPU RAM in 64-byte blocks, and the DMA channel's
// completion callback with and without a completion routine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/sound/spu.h"
#include "tests/translated_game/game_image_sound.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/sound_fixtures.h"
#include "translated_bios/tty_line_log.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/spu_addresses.h"

namespace {

using namespace gametest;
using namespace game;
using biostest::DeviceWrite;
using virezazi::tty_line_clear;
using virezazi::tty_line_written;

constexpr u32 kV0 = 2, kV1 = 3;
constexpr u32 kSpu = kSpuConsoleBase;
constexpr u32 kDpcr = 0x1F8010F0;
constexpr u32 kData = 0x80100000;
constexpr u32 kRamRegisters = 0x80150000;  // a register block in RAM for the waits' time-outs

// The device writes of the last call to the SPU's registers only.
std::vector<DeviceWrite> spu_writes(const GameMachine& g)
{
    std::vector<DeviceWrite> out;
    for (const DeviceWrite& w : physical_writes(g))
        if (w.address >= kSpu && w.address < kSpu + 0x400)
            out.push_back(w);
    return out;
}

u32 spu_register(u32 offset)
{
    return spu_read(kSpu + offset);
}

TEST(SpuKeys, KeyOnAndOffWriteBothRegistersAndTheKeyOnBits)
{
    struct Case {
        u32 op, mask, bits_before;
        std::vector<DeviceWrite> writes;
        u32 bits_after;
    } cases[] = {
        {1, 0x00FFFFFF, 0, {spu_write16(kSpuKeyOnLow, 0xFFFF), spu_write16(kSpuKeyOnHigh, 0x00FF)}, 0x00FFFFFF},
        {1, 0xFF000001, 0x10, {spu_write16(kSpuKeyOnLow, 1), spu_write16(kSpuKeyOnHigh, 0)}, 0x11},
        // A key-off of a voice the bits do not record still writes the registers.
        {0, 0x00050004, 0x00010001, {spu_write16(kSpuKeyOffLow, 4), spu_write16(kSpuKeyOffHigh, 5)},
         0x00010001 & ~0x00050004u},
        {2, 0x00FFFFFF, 0x123, {}, 0x123},
        {0xFFFFFFFF, 1, 0x123, {}, 0x123},
    };
    GameMachine g;
    for (const Case& c : cases) {
        g.put_word(kSpuKeyOnBits, c.bits_before);
        ASSERT_EQ(g.call(kSpuKeyWrite, {c.op, c.mask}), End::Returned);
        EXPECT_EQ(spu_writes(g), c.writes) << c.op << " " << std::hex << c.mask;
        EXPECT_EQ(g.word(kSpuKeyOnBits), c.bits_after) << c.op << " " << std::hex << c.mask;
    }
    // A key-on's path: the operation tests, then ten instructions with two loads.
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kSpuKeyWrite, {1, 1}), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{0x800C0BF8, 0x800C0C0C}, {0x800C0C0C, 0x800C0C18}, {0x800C0C18, 0x800C0C40},
                                           {0x800C0C68, 0x800C0C70}}) - 2);
}

// The set-up's register writes as its steps order them; `full` adds mode 0's. The high key
// registers are ORed with 0x00FF over what they read: the key-on one as it was before, the
// key-off one as its first write left it (the model reads both back as written).
std::vector<DeviceWrite> set_up_writes(bool full, u32 dpcr_before, u32 key_on_high, const std::string& init_block)
{
    std::vector<DeviceWrite> w{{kDpcr, dpcr_before | kDmaSpuChannelEnable, 4},
                               spu_write16(kSpuMainVolLeft, 0),
                               spu_write16(kSpuMainVolRight, 0),
                               spu_write16(kSpuControlReg, 0),
                               spu_write16(kSpuMainVolLeft, 0),
                               spu_write16(kSpuMainVolRight, 0),
                               spu_write16(kSpuTransferCtrlReg, 4),
                               spu_write16(kSpuReverbDepthLeftReg, 0),
                               spu_write16(kSpuReverbDepthRightReg, 0),
                               spu_write16(kSpuKeyOffLow, 0xFFFF),
                               spu_write16(kSpuKeyOffHigh, 0xFFFF),
                               spu_write16(kSpuReverbOnLow, 0),
                               spu_write16(kSpuReverbOnHigh, 0)};
    if (full) {
        for (u32 r : {kSpuPitchModLow, kSpuPitchModHigh, kSpuNoiseLow, kSpuNoiseHigh, kSpuCdVolLeft, kSpuCdVolRight,
                      kSpuExtVolLeft, kSpuExtVolRight})
            w.push_back(spu_write16(r, 0));
        // The upload of the 16-byte block to 0x1000 (units 0x200): one block of eight words.
        w.push_back(spu_write16(kSpuTransferAddrReg, 0x200));
        for (u32 i = 0; i < 16; i += 2)
            w.push_back(spu_write16(kSpuFifoReg, static_cast<u8>(init_block[i]) | static_cast<u8>(init_block[i + 1]) << 8));
        w.push_back(spu_write16(kSpuControlReg, kSpuControlFifoWrite));
        w.push_back(spu_write16(kSpuControlReg, 0));
        for (u32 v = 0; v < kSpuVoices; ++v)
            for (const auto& [offset, value] : {std::pair<u32, u32>{kSpuVoiceVolLeft, 0}, {kSpuVoiceVolRight, 0},
                                                {kSpuVoicePitchReg, 0x3FFF}, {kSpuVoiceStartReg, 0x200},
                                                {kSpuVoiceEnvLow, 0}, {kSpuVoiceEnvHigh, 0}})
                w.push_back(spu_write16(kSpuVoiceBytes * v + offset, value));
        w.push_back(spu_write16(kSpuKeyOnLow, 0xFFFF));
        w.push_back(spu_write16(kSpuKeyOnHigh, key_on_high | 0x00FF));
        w.push_back(spu_write16(kSpuKeyOffLow, 0xFFFF));
        w.push_back(spu_write16(kSpuKeyOffHigh, 0xFFFF | 0x00FF));
    }
    w.push_back(spu_write16(kSpuControlReg, kSpuControlOn));
    return w;
}

TEST(SpuHardwareSetUp, BothModesWriteTheRegistersInTheirOrderAndSetTheStateWords)
{
    GameMachine g;
    const std::string block(kSpuInitBlockValue, kSpuInitBlockBytes);
    for (u32 mode : {0u, 1u, 7u}) {
        SCOPED_TRACE(mode);
        // State words as an earlier run left them.
        for (u32 a : {kSpuTransferFifo, kSpuSetUpWord, kSpuTransferCallback, kSpuSetUpWord2, kSpuTransferDone})
            g.put_word(a, 0x55);
        g.put_word(kSpuKeyOnBits, 0x1234);
        g.put_word(kSpuWaitCounter, 77);
        g.put_half(kSpuTransferUnits, 0x1111);
        std::memset(spu_get_ram() + 0x1000, 0xEE, 16);
        const u32 dpcr = g.m.ctx->read_word(kDpcr);
        const u32 key_on_high = spu_register(kSpuKeyOnHigh);
        ASSERT_EQ(g.call(kSpuHardwareSetUp, {mode}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0u);
        std::vector<DeviceWrite> writes;
        for (const DeviceWrite& w : g.device_writes())
            writes.push_back({w.address & 0x1FFFFFFF, w.value, w.width});
        const std::vector<DeviceWrite> expected = set_up_writes(mode == 0, dpcr, key_on_high, block);
        EXPECT_EQ(writes.size(), expected.size());
        for (size_t i = 0; i < std::min(writes.size(), expected.size()); ++i)
            ASSERT_EQ(writes[i], expected[i]) << "write " << i;
        EXPECT_EQ(g.word(kSpuAddrRound), 2u);
        EXPECT_EQ(g.word(kSpuAddrShift), 3u);
        EXPECT_EQ(g.word(kSpuAddrUnit), 8u);
        EXPECT_EQ(g.word(kSpuAddrMask), 7u);
        EXPECT_EQ(g.word(kSpuTransferDone), 1u);
        for (u32 a : {kSpuTransferFifo, kSpuSetUpWord, kSpuTransferCallback, kSpuSetUpWord2})
            EXPECT_EQ(g.word(a), 0u) << std::hex << a;
        EXPECT_EQ(g.word(kSpuKeyOnBits), 0x1234u) << "the key-on bits are the library start-up's";
        EXPECT_EQ(g.word(kSpuWaitCounter), 0u) << "the wait found the status clear";
        EXPECT_EQ(g.half(kSpuTransferUnits), mode == 0 ? 0x200u : 0u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(spu_get_ram()) + 0x1000, 16),
                  mode == 0 ? block : std::string(16, '\xEE'));
    }
}

// What the full set-up adds in guest cycles, loads untimed, as mode 0's cost over mode 1's with
// the upload stood in (at no cost): the eight clearing writes (each loads the register
// block's address) and the upload's call, the block's address for the voice loop, 24 voice
// passes (stores alone), the key-on (three loads) and the key-off (three loads), each
// followed by four delay loops: a set-up of its own and 240 passes of the body, whose three
// loads (the work word, the counter twice) go untimed.
TEST(SpuHardwareSetUp, TheFullSetUpsVoiceAndDelayLoopsCostTheirPasses)
{
    GameMachine g;
    g.time_loads(false);
    g.record_calls(kSpuFifoUpload);
    u64 cycles[2] = {};
    for (u32 mode : {0u, 1u}) {
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            ASSERT_EQ(g.call(kSpuHardwareSetUp, {mode}), End::Returned);
        }
        cycles[mode] = g.cycles();
        EXPECT_EQ(g.calls_of(kSpuFifoUpload).size(), mode == 0 ? 1u : 0u);
        EXPECT_EQ(g.word(kSpuWaitCounter), 0u) << "the status wait passed at once";
    }
    struct Delay {
        u32 set_up, body, after;  // the set-up's block (0: the key write's), the body, the block after
    } const delays[] = {{0, 0x800C0FA4, 0x800C0FDC},          {0x800C0FDC, 0x800C0FE8, 0x800C1020},
                        {0x800C1020, 0x800C102C, 0x800C1064}, {0x800C1064, 0x800C1070, 0x800C10A8},
                        {0, 0x800C10D8, 0x800C1110},          {0x800C1110, 0x800C111C, 0x800C1154},
                        {0x800C1154, 0x800C1160, 0x800C1198}, {0x800C1198, 0x800C11A4, 0x800C11DC}};
    u64 want = instructions_of({{0x800C0EB8, 0x800C0F4C}}) - 9 + kSpuVoices * instructions_of({{0x800C0F4C, 0x800C0F74}}) +
               instructions_of({{0x800C0F74, 0x800C0FA4}}) - 3 + instructions_of({{0x800C10A8, 0x800C10D8}}) - 3;
    for (const Delay& d : delays) {
        if (d.set_up != 0)
            want += instructions_of({{d.set_up, d.body}});
        want += kSpuDelayPasses * (instructions_of({{d.body, d.after}}) - 3);
    }
    EXPECT_EQ(cycles[0] - cycles[1], want);
}

// With the register block in RAM, a status that never clears: the set-up's wait reads it
// 5,001 times, prints its message once and goes on; the same status read clear passes at
// once.
TEST(SpuHardwareSetUp, ItsStatusWaitGivesUpAfter5001ReadsWithOneMessage)
{
    GameMachine g;
    g.put_word(kSpuBasePointer, kRamRegisters);
    for (u32 status : {0x0001u, 0x0000u}) {
        g.m.fill(kRamRegisters, 0x200, 0);
        g.put_half(kRamRegisters + kSpuStatusReg, static_cast<u16>(status));
        tty_line_clear();
        ASSERT_EQ(g.call(kSpuHardwareSetUp, {1}), End::Returned);
        EXPECT_EQ(g.word(kSpuWaitCounter), status != 0 ? kSpuWaitReads : 0u);
        // (The console's line log keeps the lines without their ends.)
        const std::string expected = status != 0 ? std::string("spu: ") + kSpuSetUpWaitTextValue + " wait" : "";
        EXPECT_NE(tty_line_written().find(expected), std::string::npos) << tty_line_written();
        EXPECT_EQ(tty_line_written().find("spu:") == std::string::npos, status == 0) << tty_line_written();
        // It went on: the control register's last value is the enabled one.
        EXPECT_EQ(g.half(kRamRegisters + kSpuControlReg), kSpuControlOn);
    }
}

TEST(SpuFifoUpload, BlocksOf64BytesGoThroughTheFifoAtTheTransferAddress)
{
    struct Case {
        u32 bytes;
        u32 blocks;
        bool cd_input_on;  // the control's bit 0 set: the last wait comes back to it, not to 0
    } cases[] = {{0, 0, false}, {2, 1, false}, {64, 1, false}, {65, 2, false}, {100, 2, false}, {130, 3, true}};
    GameMachine g;
    std::string data;
    for (u32 i = 0; i < 160; ++i)
        data.push_back(static_cast<char>(0x11 + 7 * i));
    g.put_bytes(kData, data);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        spu_write(kSpu + kSpuControlReg, kSpuControlOn | (c.cd_input_on ? 1 : 0));
        g.put_half(kSpuTransferUnits, 0x300);
        std::memset(spu_get_ram() + 0x1800, 0, 256);
        g.put_word(kSpuWaitCounter, 77);
        ASSERT_EQ(g.call(kSpuFifoUpload, {kData, c.bytes}), End::Returned);
        // The halfwords that went (the last block's last one may carry a byte past the data).
        const u32 halves = (c.bytes / 64) * 32 + (c.bytes % 64 + 1) / 2;
        const char* spu_ram = reinterpret_cast<const char*>(spu_get_ram());
        EXPECT_EQ(std::string(spu_ram + 0x1800, 2 * halves), data.substr(0, 2 * halves));
        EXPECT_EQ(spu_get_ram()[0x1800 + 2 * halves], 0) << "nothing after";
        std::vector<DeviceWrite> expected{spu_write16(kSpuTransferAddrReg, 0x300)};
        const u32 control = kSpuControlOn | (c.cd_input_on ? 1 : 0);
        for (u32 b = 0; b < c.blocks; ++b) {
            const u32 n = b + 1 < c.blocks || c.bytes % 64 == 0 ? 64 : c.bytes % 64;
            for (u32 i = 0; i < (n + 1) / 2; ++i) {
                const u32 at = 64 * b + 2 * i;
                expected.push_back(spu_write16(kSpuFifoReg, static_cast<u8>(data[at]) | static_cast<u8>(data[at + 1]) << 8));
            }
            expected.push_back(spu_write16(kSpuControlReg, control | kSpuControlFifoWrite));
        }
        expected.push_back(spu_write16(kSpuControlReg, control));
        EXPECT_EQ(spu_writes(g), expected);
        EXPECT_EQ(g.word(kSpuWaitCounter), 0u) << "every wait found its status at once";
    }
    spu_write(kSpu + kSpuControlReg, kSpuControlOn);
}

// With the register block in RAM: a busy status that never clears makes the block's wait read
// it 5,001 times and print its message; the print (stood in) then leaves a status other than
// the one the upload began with, so the last wait times out too with its own message. In
// guest cycles, loads untimed, against the same upload whose waits both pass at once: each
// wait's count up to 5,001 (the counter's load), 5,000 status reads (one load) with the branch
// back, and the message's call.
TEST(SpuFifoUpload, BothWaitsGiveUpAfter5001Reads)
{
    GameMachine g;
    g.time_loads(false);
    g.put_word(kSpuBasePointer, kRamRegisters);
    g.put_bytes(kData, std::string(40, '\x42'));
    g.record_calls(kPrintfStub, 0, 0, [&](CPUState*) { g.put_half(kRamRegisters + kSpuStatusReg, 0x0005); });
    u64 cycles[2] = {};
    for (u32 busy : {0u, 1u}) {
        SCOPED_TRACE(busy);
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            g.m.fill(kRamRegisters, 0x200, 0);
            g.put_half(kRamRegisters + kSpuStatusReg, busy != 0 ? kSpuStatusBusy : 0);
            ASSERT_EQ(g.call(kSpuFifoUpload, {kData, 40}), End::Returned);
        }
        cycles[busy] = g.cycles();
        EXPECT_EQ(g.word(kSpuWaitCounter), busy != 0 ? kSpuWaitReads : 0u);
        const auto& prints = g.calls_of(kPrintfStub);
        ASSERT_EQ(prints.size(), busy != 0 ? 2u : 0u);
        if (busy != 0) {
            EXPECT_EQ(prints[0].a[0], kSpuWaitFormat);
            EXPECT_EQ(prints[0].a[1], kSpuBlockWaitText);
            EXPECT_EQ(prints[1].a[0], kSpuWaitFormat);
            EXPECT_EQ(prints[1].a[1], kSpuUploadWaitText);
        }
        EXPECT_EQ(g.half(kRamRegisters + kSpuControlReg), 0u) << "transfer mode 0 at the end";
        EXPECT_EQ(g.half(kRamRegisters + kSpuTransferAddrReg), g.half(kSpuTransferUnits));
    }
    const auto timing_out = [](u32 w1, u32 w2, u32 w3, u32 out, u32 done) {
        return kSpuWaitReads * (instructions_of({{w1, w2}}) - 1) +
               (kSpuWaitReads - 1) * (instructions_of({{w2, w3}}) - 1 + instructions_of({{w3, out}})) +
               instructions_of({{out, done}});
    };
    EXPECT_EQ(cycles[1] - cycles[0], timing_out(0x800C13A0, 0x800C13C0, 0x800C13D0, 0x800C13D8, 0x800C13F0) +
                                         timing_out(0x800C14CC, 0x800C14EC, 0x800C14FC, 0x800C1504, 0x800C151C));
}

// The transfer mode's poll after a completion, its control register read through a block
// address four bytes on (so that it reads the status register, whose mode bits follow the
// control register's DMA write mode and take no stores): 3,840 further reads, then on to the
// completion routine. In guest cycles, loads untimed, each further read costs the count's step
// and the read (one load) and the count's test.
TEST(SpuDmaCompletion, TheModesPollGivesUpAfter3840FurtherReads)
{
    constexpr u32 kRoutine = 0x800F0800;
    GameMachine g;
    g.record_calls(kRoutine);
    g.time_loads(false);
    g.put_word(kSpuTransferCallback, kRoutine);
    g.put_word(kSpuTransferDir, 1);
    spu_write(kSpu + kSpuControlReg, kSpuControlOn | kSpuControlDmaWrite);
    const u32 base = g.word(kSpuBasePointer);
    g.put_word(kSpuBasePointer, base + 4);
    for (int warm = 0; warm < 2; ++warm) {
        g.forget_calls();
        ASSERT_EQ(g.call(kSpuDmaCompletion), End::Returned);
    }
    ASSERT_EQ(g.calls_of(kRoutine).size(), 1u);
    EXPECT_EQ(g.calls_of(kRoutine)[0].a[0], kSpuCallbackArgument);
    const u64 read_path = instructions_of({{0x800C154C, 0x800C1568}, {0x800C1634, 0x800C1660}, {0x800C1680, 0x800C16B8}});
    const u64 poll = instructions_of({{0x800C1660, 0x800C1680}}) - 1;
    EXPECT_EQ(g.cycles(), read_path - 6 + kSpuPollRetries * poll);
    g.put_word(kSpuBasePointer, base);
    spu_write(kSpu + kSpuControlReg, kSpuControlOn);
}

// The completion routine in `spu_transfer_callback` is called with a0 = 0xF0000000; without
// one the SPU event is delivered. A write (direction 0) first waits three delay loops: 7,929
// cycles more than a read with loads untimed (three set-ups and 720 passes of eleven), as
// the paths with a completion routine show (the delivery's kernel code, which the delays'
// code evicts from the instruction cache, costs the other pair more).
TEST(SpuDmaCompletion, CallsTheCompletionRoutineOrDeliversTheEvent)
{
    constexpr u32 kRoutine = 0x800F0800;  // a routine of the test's, in no code of the game
    GameMachine g;
    g.record_calls(kRoutine);
    g.time_loads(false);
    u64 cycles[2][2] = {};
    for (u32 callback : {0u, kRoutine})
        for (u32 dir : {0u, 1u}) {
            SCOPED_TRACE(testing::Message() << "callback " << callback << " direction " << dir);
            g.forget_calls();
            g.put_word(kSpuTransferCallback, callback);
            g.put_word(kSpuTransferDir, dir);
            spu_write(kSpu + kSpuControlReg, kSpuControlOn | kSpuControlDmaWrite);
            for (int warm = 0; warm < 2; ++warm)
                ASSERT_EQ(g.call(kSpuDmaCompletion), End::Returned);
            cycles[callback != 0][dir] = g.cycles();
            EXPECT_EQ(spu_writes(g), (std::vector<DeviceWrite>{spu_write16(kSpuControlReg, kSpuControlOn)}));
            // The delivery runs on the kernel; its stub's dispatches say with what.
            const std::vector<biostest::Dispatch> deliveries = g.m.calls_to(kDeliverEventStub);
            if (callback != 0) {
                ASSERT_EQ(g.calls_of(kRoutine).size(), 2u);
                EXPECT_EQ(g.calls_of(kRoutine)[1].a[0], kSpuCallbackArgument);
                EXPECT_TRUE(deliveries.empty());
            } else {
                ASSERT_EQ(deliveries.size(), 2u);
                EXPECT_EQ(deliveries[1].a[0], kSpuEventClass);
                EXPECT_EQ(deliveries[1].a[1], kSpuEventSpec);
                EXPECT_TRUE(g.calls_of(kRoutine).empty());
            }
            spu_write(kSpu + kSpuControlReg, kSpuControlOn | kSpuControlDmaWrite);
        }
    constexpr u64 kThreeDelays = 3 * (3 + kSpuDelayPasses * 11);
    EXPECT_EQ(cycles[1][0] - cycles[1][1], kThreeDelays);
    const u64 read_path = instructions_of({{0x800C154C, 0x800C1568}, {0x800C1634, 0x800C1660}, {0x800C1680, 0x800C16B8}});
    EXPECT_EQ(cycles[1][1], read_path - 6)
        << "a read's path with a routine: its six loads untimed";
    EXPECT_GT(cycles[0][0] - cycles[0][1], kThreeDelays);
    spu_write(kSpu + kSpuControlReg, kSpuControlOn);
}

// The control pulse: the first write through the block address its caller left in v1, the
// second to the control register; v0 = 0.
TEST(SpuControlPulse, WritesThroughV1ThenTheControlRegister)
{
    GameMachine g;
    g.m.fill(kRamRegisters, 0x200, 0);
    g.r[kV1] = kRamRegisters;
    ASSERT_EQ(g.call(kSpuControlPulse, {0xFFFF}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
    EXPECT_EQ(g.half(kRamRegisters + kSpuControlReg), 0x7FCFu);
    EXPECT_EQ(spu_writes(g), (std::vector<DeviceWrite>{spu_write16(kSpuControlReg, 0xFFCF)}));
    spu_write(kSpu + kSpuControlReg, kSpuControlOn);
}

} // namespace
