// What the standard game image holds for the CD drive engine and library (game_image_cd.cpp):
// the per-command table words of the console's command set as the tests give them (the
// game's own come with its image), the command and state names, and the messages; tests
// read their expectations from here rather than from the image.
#pragma once

#include <array>

#include "runtime/platform/psx_types.h"

namespace gametest {

struct CdCommandEntry {
    const char* name;     // nullptr: an undefined number (the placeholder name)
    u32 params;           // `cd_cmd_param_count`
    u32 has_complete;     // `cd_cmd_has_complete`: a second response after the acknowledge
    u32 clears_ready;     // `cd_cmd_clears_ready`
    u32 ack_status;       // `cd_cmd_ack_status`: the acknowledge carries the drive status
    u32 position_first;   // `cd_cmd_position_first`: a Setloc with the same bytes first
};

// Commands 0-31 as the tests' image lays them out.
const std::array<CdCommandEntry, 32>& cd_command_entries();

// Where each name lies in the image (command names, then the placeholder, then the state
// names), for expectations on what a message was given.
u32 cd_command_name_address(u32 command);
u32 cd_state_name_address(u32 state);
inline constexpr u32 kCdPlaceholderName = 0x800C0490;

// Commands the tests issue, by the console's numbers.
inline constexpr u32 kCmdSync = 0x00;       // undefined on the drive: an error response
inline constexpr u32 kCmdGetStat = 0x01;
inline constexpr u32 kCmdSetloc = 0x02;
inline constexpr u32 kCmdPlay = 0x03;
inline constexpr u32 kCmdReadN = 0x06;
inline constexpr u32 kCmdPause = 0x09;
inline constexpr u32 kCmdInit = 0x0A;
inline constexpr u32 kCmdDemute = 0x0C;
inline constexpr u32 kCmdSetmode = 0x0E;
inline constexpr u32 kCmdGetlocL = 0x10;
inline constexpr u32 kCmdSeekL = 0x15;

// The messages of the image.
inline constexpr const char* kCdStartUpFailedTextValue = "dz: cd start failed\n";
inline constexpr const char* kCdUnknownNameValue = "dz:?";
inline constexpr const char* kCdTimeOutTextValue = "dz: cd wait\n";
inline constexpr const char* kCdTimeOutFormatValue = "dz: %s %s %s %s\n";
inline constexpr const char* kCdDiskErrorTextValue = "dz: cd err\n";
inline constexpr const char* kCdDiskErrorFormatValue = "dz: %s %02x %02x\n";
inline constexpr const char* kCdUnknownCauseTextValue = "dz: cd cause?\n";
inline constexpr const char* kCdUnknownCauseFormatValue = "dz: %d\n";
inline constexpr const char* kCdSyncWaitNameValue = "CdSync";
inline constexpr const char* kCdReadyWaitNameValue = "CdReady";
inline constexpr const char* kCdTraceFormatValue = "dz:%s\n";
inline constexpr const char* kCdMissingParamsFormatValue = "dz: %s nopar\n";
inline constexpr const char* kCdIssueNameValue = "CdCmd";
inline constexpr const char* kCdStartTextValue = "dz: cd on\n";
inline constexpr const char* kCdStartFormatValue = "dz: %08x\n";
inline constexpr const char* kCdDmaWaitNameValue = "CdDmaWait";
inline constexpr const char* kStreamDmaBusyFormatValue = "dz: dma busy %08x\n";

} // namespace gametest
