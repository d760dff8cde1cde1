// What the CD drive engine's and library's tests share: a scripted controller in place of
// the drive model's ports (for what the model never answers: a cause that changes between
// reads, more than eight response bytes, causes 6 and 7; and sector data of a case's own),
// the engine's state read back, the discs a case makes, and a double that answers what a
// case's function gives (for the routines of other areas the CD code calls by address: the
// vertical-blank count, the manager's dispatch flag).
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "runtime/machine/device_ports.h"
#include "runtime/machine/device_table.h"
#include "tests/translated_game/game_machine.h"

namespace gametest {

// The controller's four byte registers answered from a script while this lives.
class ScriptedDrive {
public:
    ScriptedDrive();
    ~ScriptedDrive();
    ScriptedDrive(const ScriptedDrive&) = delete;
    ScriptedDrive& operator=(const ScriptedDrive&) = delete;

    // Successive reads of the interrupt flags (index 1 or 3), the last one repeated; an
    // acknowledge of flags 0-2 clears what follows.
    std::vector<u8> flags;
    // The response bytes, one a read of register 1 (0 once none is left).
    std::vector<u8> response;
    // The flags stay 0 until a command is written (a command's answer, not one pending).
    bool answers_a_command = false;
    // The sector data the drive offers DMA channel 3, a word a read; while any is left the
    // status register shows its data FIFO not empty.
    std::vector<u32> data;

    struct Access {
        char kind;  // 'R' or 'W'
        u32 reg;    // 0-3
        u8 index;   // the index when it was made
        u8 value;
        bool operator==(const Access&) const = default;
    };
    std::vector<Access> log;
    size_t response_left() const { return response.size() - response_read_; }
    size_t data_left() const { return data.size() - data_read_; }
    u32 flag_reads() const { return flag_reads_; }

private:
    static u32 read(u32 address);
    static void write(u32 address, u32 value);
    PsxDevicePorts saved_;
    // Its own row in the CD-ROM's slot while it lives.
    PsxDeviceRegistration row_;
    u8 index_ = 0;
    size_t response_read_ = 0;
    size_t data_read_ = 0;
    u32 flag_reads_ = 0;
    bool acknowledged_ = false;
    bool commanded_ = false;
};

void PrintTo(const ScriptedDrive::Access& a, std::ostream* os);

// The engine's states and buffers as RAM holds them.
struct CdStates {
    u8 sync, ready, end;
    bool operator==(const CdStates&) const = default;
};
CdStates cd_states(const GameMachine& g);
void set_cd_states(GameMachine& g, CdStates s);
std::string cd_result(const GameMachine& g, u32 buffer);  // 8 bytes
std::string bytes_of(std::initializer_list<int> values);

// A disc made for a case: xorriso's ISO 9660 image of the files (ISO level 2), and the same
// sectors as a Mode 2 Form 1 bin with its cue; `sectors` the image's 2048-byte sectors.
struct CdDisc {
    std::filesystem::path iso, cue;
    std::vector<u8> sectors;
};
CdDisc make_cd_disc(const std::filesystem::path& dir, const std::map<std::string, std::string>& files);
// The first of the disc's sectors that holds the first 2048 bytes of `file` (the sector
// count when none does).
u32 first_sector_of(const CdDisc& disc, const std::string& file);

// A double whose v0 is what `value` gives at the call (a count that moves, a flag a case
// sets).
biostest::Double answering(std::function<u32()> value);

} // namespace gametest
