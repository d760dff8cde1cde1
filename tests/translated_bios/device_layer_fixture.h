// What the device layer's tests share: the kernel-call table entries its routines reach,
// pointed at the translated routines (the string compare, block copy, cache flush, the
// file calls and console routines themselves, the console installers) and at recording
// doubles for what other parts of the BIOS serve (the CD-ROM and memory-card installers,
// the exit and the I/O abort); and a device whose operations are recording doubles at
// addresses of their own, its record written into a device-table entry.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/translated_bios/bios_machine.h"

namespace biostest {

// Doubles standing in for the kernel calls no routine of the device layer serves (the
// installers' doubles for the tests that keep the devices out).
inline constexpr u32 kCdInstallerDouble = 0x80160000;
inline constexpr u32 kCardInstallerDouble = 0x80160010;
inline constexpr u32 kExitDouble = 0x80160020;
inline constexpr u32 kIoAbortDouble = 0x80160030;

// The kernel-call layer laid out with the device layer's entries (B0 numbers as the
// console's library stubs use them: 32h open, 33h seek, 34h read, 35h write, 36h close,
// 37h control, 39h device flag, 3Ah/3Bh character on a descriptor, 3Ch/3Dh console
// character, 3Eh line, 3Fh string, 41h format, 42h/43h directory search, 44h rename, 45h
// erase, 47h/48h/49h add, remove and list devices; A0:3Fh printf; C0:12h the start-up).
// `lay_out` false keeps the kernel-call layer the test already laid out (only the entries
// are set).
void route_device_layer_calls(BiosMachine& m, bool lay_out = true);
// A0:96h and A0:97h to the translated CD-ROM and memory-card installers, for tests that run
// the devices underneath the file calls.
void route_device_installers(BiosMachine& m);

struct OpCall {
    u32 op;  // the operation's offset in the device record
    u32 a[4];
};

class DoubleDevice {
public:
    // Entry `entry` of the device table, named by the text at `name_address` (written
    // there); every operation word points at a double of this device's own.
    DoubleDevice(BiosMachine& m, u32 entry, u32 name_address, const std::string& name, u32 flags,
                 u32 block_size = 0);
    DoubleDevice(const DoubleDevice&) = delete;
    DoubleDevice& operator=(const DoubleDevice&) = delete;

    u32 record() const { return record_; }
    u32 op_address(u32 op) const { return base_ + op; }
    // What an operation answers in v0 (0 unless set; replaces an action), or an action run
    // in its place (the action sets v0 itself).
    void answer(u32 op, u32 v0);
    void on(u32 op, std::function<void(CPUState*)> action);
    const std::vector<OpCall>& calls() const { return calls_; }
    std::vector<OpCall> calls(u32 op) const;

private:
    BiosMachine& m_;
    u32 record_;
    u32 base_;
    std::vector<OpCall> calls_;
    std::vector<u32> answers_;
    std::vector<std::function<void(CPUState*)>> actions_;
};

// Descriptor `number` made open by hand on `device` with `mode`.
void open_by_hand(BiosMachine& m, u32 number, u32 mode, const DoubleDevice& device);

// The messages printed through the print stub, recorded by a double that stands in for it:
// the format's address and the three argument registers.
struct Message {
    u32 format, a1, a2, a3;
};
class PrintRecorder {
public:
    explicit PrintRecorder(BiosMachine& m);
    const std::vector<Message>& messages() const { return messages_; }

private:
    std::vector<Message> messages_;
};

} // namespace biostest
