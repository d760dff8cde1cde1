/*
 * Builds the surroundings in which the device layer's routines run: kernel-call table entries,
 * device records with recording operations, descriptors opened without an open call, and a
 * recorder for printed messages. Routing comes first where a test needs kernel calls, and devices
 * are then written over the table entries they name. A routine that calls an operation word lands
 * on a double, which notes the four argument registers before it answers. The doubles hold
 * pointers to their DoubleDevice or PrintRecorder, so those objects must outlive the calls made on
 * the machine.
 */
#include "tests/translated_bios/device_layer_fixture.h"

#include <gtest/gtest.h>

#include "translated_bios/cd_file_system_addresses.h"
#include "translated_bios/device_layer_addresses.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/service_addresses.h"

namespace biostest {

namespace {

using namespace virezazi;
using namespace virezazi::devlayer;

constexpr u32 kDoubleDevices = 0x80170000;  // 0x100 of op addresses per table entry
constexpr u32 kV0 = 2;
constexpr u32 kKernelReturnZero = 0x2074;

} // namespace

void route_device_layer_calls(BiosMachine& m, bool lay_out)
{
    if (lay_out)
        m.install_kernel_calls();
    const std::pair<u32, u32> a0[] = {
        {kA0Strcmp, kCompare},         {kA0Memcpy, kBlockCopy},          {kA0Printf, kConsolePrintf},
        {kA0FlushCache, kCacheFlush},  {kA0AddCdDevice, kCdInstallerDouble}, {kA0AddCardDevice, kCardInstallerDouble},
        {kA0AddConsole, kTtyInstallB}, {kA0AddAltConsole, kTtyInstallA}, {kA0Exit, kExitDouble},
        {kA0IoAbort, kIoAbortDouble},
    };
    for (const auto& [number, routine] : a0)
        m.set_kernel_call(kA0Vector, number, routine);
    const std::pair<u32, u32> b0[] = {
        {0x32, kFileOpen},          {0x33, kFileSeek},          {0x34, kFileRead},
        {0x35, kFileWrite},         {0x36, kFileClose},         {0x37, kFileControl},
        {0x39, kDescriptorDeviceFlag}, {0x3A, kFileGetChar},    {0x3B, kFilePutChar},
        {0x3C, kConsoleGetChar},    {0x3D, kConsolePutChar},    {0x3E, kConsoleReadLine},
        {0x3F, kConsolePutString},  {0x41, kFormatDevice},      {0x42, kFirstFile},
        {0x43, kNextFile},          {0x44, kFileRename},        {0x45, kFileErase},
        {0x47, kAddDeviceRoutine},         {0x48, kRemoveDevice},      {0x49, kListDevices},
    };
    for (const auto& [number, routine] : b0)
        m.set_kernel_call(kB0Vector, number, routine);
    m.set_kernel_call(kC0Vector, 0x12, kInitDeviceLayer);
    m.set_kernel_call(kC0Vector, kTtyScan, kKernelReturnZero);
    // The exit and abort doubles return to their caller, so a routine runs on past a call that
    // would otherwise end it.
    for (u32 d : {kCdInstallerDouble, kCardInstallerDouble, kExitDouble, kIoAbortDouble})
        m.stand_in(d, returning_v0(1));
}

// Replaces two entries that route_device_layer_calls points at doubles, so it has to run after
// that function; in the other order the doubles would win.
void route_device_installers(BiosMachine& m)
{
    m.set_kernel_call(kA0Vector, kA0AddCdDevice, cdfs::kAddCdDevice);
    m.set_kernel_call(kA0Vector, kA0AddCardDevice, cdfs::kAddCardDevice);
}

DoubleDevice::DoubleDevice(BiosMachine& m, u32 entry, u32 name_address, const std::string& name, u32 flags,
                           u32 block_size)
    : m_(m), record_(kDeviceTable + kDeviceBytes * entry), base_(kDoubleDevices + 0x100 * entry),
      answers_(kDeviceBytes / 4, 0), actions_(kDeviceBytes / 4)
{
    m.put_text(name_address, name);
    m.put_word(record_ + kDevName, name_address);
    m.put_word(record_ + kDevFlags, flags);
    m.put_word(record_ + kDevBlockSize, block_size);
    m.put_word(record_ + kDevDescription, name_address);
    // The operation words run from kOpInit to the end of the record. Entry 1's operation at offset
    // op gets the double at 0x80170100 + op, so devices never share an address.
    for (u32 op = kOpInit; op < kDeviceBytes; op += 4) {
        m.put_word(record_ + op, base_ + op);
        Double d;
        d.action = [this, op](CPUState* ctx) {
            calls_.push_back({op, {ctx->gpr[4], ctx->gpr[5], ctx->gpr[6], ctx->gpr[7]}});
            if (actions_[op / 4])
                actions_[op / 4](ctx);
            else
                ctx->gpr[kV0] = answers_[op / 4];
        };
        m.stand_in(base_ + op, d);
    }
}

void DoubleDevice::answer(u32 op, u32 v0)
{
    answers_[op / 4] = v0;
    // The double tries an action first, so an old one left here would hide the new answer.
    actions_[op / 4] = nullptr;
}

void DoubleDevice::on(u32 op, std::function<void(CPUState*)> action)
{
    actions_[op / 4] = std::move(action);
}

std::vector<OpCall> DoubleDevice::calls(u32 op) const
{
    std::vector<OpCall> out;
    for (const OpCall& c : calls_)
        if (c.op == op)
            out.push_back(c);
    return out;
}

// Writes the descriptor fields directly, without calling the device's open. The device flags are
// copied now, so a later change to the record does not reach the descriptor; the unit and error
// words keep what they held.
void open_by_hand(BiosMachine& m, u32 number, u32 mode, const DoubleDevice& device)
{
    const u32 fd = descriptor_address(number);
    m.put_word(fd + kFdMode, mode);
    m.put_word(fd + kFdDevice, device.record());
    m.put_word(fd + kFdDeviceFlags, m.word(device.record() + kDevFlags));
    m.put_word(fd + kFdNumber, number);
}

PrintRecorder::PrintRecorder(BiosMachine& m)
{
    Double d;
    d.action = [this](CPUState* ctx) {
        messages_.push_back({ctx->gpr[4], ctx->gpr[5], ctx->gpr[6], ctx->gpr[7]});
    };
    m.stand_in(kPrintForwarder, d);
}

} // namespace biostest
