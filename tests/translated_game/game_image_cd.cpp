// The CD drive engine's and library's data in the standard game image: the controller's,
// the SPU's, the bus's, DMA channel 3's and the movie stream's register pointers, the
// start-up's state table, the cause handlers' table, the per-command tables (the console's
// command set: parameter counts, second responses, commands that start a data flow or seek,
// acknowledges that carry no status), the command and state names and the messages.
#include <string>

#include "tests/translated_game/cd_drive_data.h"
#include "tests/translated_game/game_image.h"
#include "translated_game/cd_addresses.h"
#include "translated_game/stream_addresses.h"

namespace gametest {

namespace {

using namespace game;

// name, params, has_complete, clears_ready, ack_status, position_first
constexpr std::array<CdCommandEntry, 32> kCommands{{
    {"Sync", 0, 0, 0, 1, 0},       {"Nop", 0, 0, 0, 1, 0},        {"Setloc", 3, 0, 0, 1, 0},
    {"Play", 0, 0, 1, 1, 1},       {"Forward", 0, 0, 0, 1, 0},    {"Backward", 0, 0, 0, 1, 0},
    {"ReadN", 0, 0, 1, 1, 1},      {"Standby", 0, 1, 0, 1, 0},    {"Stop", 0, 1, 0, 1, 0},
    {"Pause", 0, 1, 0, 1, 0},      {"Init", 0, 1, 0, 1, 0},       {"Mute", 0, 0, 0, 1, 0},
    {"Demute", 0, 0, 0, 1, 0},     {"Setfilter", 2, 0, 0, 1, 0},  {"Setmode", 1, 0, 0, 1, 0},
    {nullptr, 0, 0, 0, 0, 0},      {"GetlocL", 0, 0, 0, 0, 0},    {"GetlocP", 0, 0, 0, 0, 0},
    {nullptr, 0, 0, 0, 0, 0},      {"GetTN", 0, 0, 0, 1, 0},      {"GetTD", 1, 0, 0, 1, 0},
    {"SeekL", 0, 1, 0, 1, 1},      {"SeekP", 0, 1, 0, 1, 1},      {nullptr, 0, 0, 0, 0, 0},
    {nullptr, 0, 0, 0, 0, 0},      {nullptr, 1, 0, 0, 0, 0},      {nullptr, 0, 1, 0, 1, 0},
    {"ReadS", 0, 0, 1, 1, 1},      {nullptr, 0, 0, 0, 0, 0},      {nullptr, 0, 0, 0, 0, 0},
    {nullptr, 0, 1, 0, 1, 0},      {nullptr, 0, 0, 0, 0, 0},
}};

// The index is the state's value. Slots 6 and 7 have texts of their own too, so no state falls
// back on the placeholder as the nameless commands do.
constexpr const char* kStateNames[kCdStateSlots] = {"NoIntr", "DataReady", "Complete", "Acknowledge",
                                                    "DataEnd", "DiskError", "s6", "s7"};

constexpr u32 kNamesStart = 0x800C0440;
constexpr u32 kNamesEnd = kCdTimeOutText;

// Guest addresses, not texts: the pointer tables and the texts are both written from this one
// layout, so a pointer can't miss its name.
struct NameLayout {
    u32 command[32];
    u32 state[kCdStateSlots];
};

// Each name after the one before, word-aligned, around the placeholder's word.
NameLayout name_layout()
{
    NameLayout out{};
    u32 at = kNamesStart;
    auto place = [&](const char* name) {
        // The length with its terminator, rounded up to a multiple of four: "Nop" takes 4 bytes,
        // "Sync" needs 5 and takes 8.
        const u32 bytes = (static_cast<u32>(std::string(name).size()) + 1 + 3) & ~3u;
        // True when the name's bytes would overlap the placeholder's four. The name then moves
        // whole to just after them, and the gap it leaves stays unused.
        if (at < kCdPlaceholderName + 4 && at + bytes > kCdPlaceholderName)
            at = kCdPlaceholderName + 4;
        const u32 here = at;
        at += bytes;
        return here;
    };
    // Both loops advance the same cursor, so the state names follow the last command name. A null
    // name must not reach `place`, which builds a std::string from it; those commands share the
    // placeholder's address and take no room.
    for (u32 i = 0; i < 32; ++i)
        out.command[i] = kCommands[i].name != nullptr ? place(kCommands[i].name) : kCdPlaceholderName;
    for (u32 i = 0; i < kCdStateSlots; ++i)
        out.state[i] = place(kStateNames[i]);
    return out;
}

const NameLayout& names()
{
    // Built on the first call and kept, so the returned reference stays valid for the rest of the
    // run.
    static const NameLayout layout = name_layout();
    return layout;
}

} // namespace

const std::array<CdCommandEntry, 32>& cd_command_entries()
{
    return kCommands;
}

u32 cd_command_name_address(u32 command)
{
    // The mask keeps the index inside the 32 entries: 33 reads entry 1, "Nop".
    return names().command[command & 31];
}

u32 cd_state_name_address(u32 state)
{
    // Wraps at eight in the same way: state 9 reads slot 1, "DataReady".
    return names().state[state & 7];
}

void add_cd_data(GameImage& image)
{
    image.words(kCdRegPtr0, {0x1F801800, 0x1F801801, 0x1F801802, 0x1F801803, 0x1F801020, 0x1F801C00});
    image.words(kCdStateTable, {kCdSyncState, kCdSyncResult, kCdCommand, kCdLastStatus, kCdLastSetloc,
                                kCdStateTableText});
    // The bus's word, the DMA control register shared by all channels, then channel 3's address,
    // block and control.
    image.words(kCdBusConfigPtr, {0x1F801018, 0x1F8010F0, 0x1F8010B0, 0x1F8010B4, 0x1F8010B8});
    // The movie stream's register pointers.
    image.word(kStreamStopReg0Ptr, 0x1F801800);
    image.word(kStreamStopReg3Ptr, 0x1F801803);
    image.word(kStreamReg0Ptr, 0x1F801800);
    // The last three are the DMA control register, the DMA interrupt register and channel 1's
    // control.
    image.words(kStreamReg2Ptr, {0x1F801802, 0x1F801803, 0x1F801018, 0x1F801020, 0x1F8010F0, 0x1F8010F4, 0x1F801098});
    image.word(kStreamDma3ControlPtr, 0x1F8010B8);
    // The order is that of kStateNames from slot 1 on. "NoIntr" has no handler, so "DiskError",
    // slot 5, is the fifth word.
    image.words(kCdCauseTable, {kCdCauseDataReady, kCdCauseComplete, kCdCauseAcknowledge, kCdCauseDataEnd,
                                kCdCauseDiskError});
    // The drive idle as the read layer's reset leaves it.
    image.bytes(kCdSyncState, std::string{2, 0, 0});

    // Each table holds one word per command, hence the step of 4: Setloc, command 2, puts its 3
    // parameters at kCdCmdParamCount + 8.
    for (u32 i = 0; i < 32; ++i) {
        const CdCommandEntry& c = kCommands[i];
        image.word(kCdCommandNames + 4 * i, names().command[i]);
        image.word(kCdCmdParamCount + 4 * i, c.params);
        image.word(kCdCmdHasComplete + 4 * i, c.has_complete);
        image.word(kCdCmdClearsReady + 4 * i, c.clears_ready);
        image.word(kCdCmdAckStatus + 4 * i, c.ack_status);
        image.word(kCdCmdPositionFirst + 4 * i, c.position_first);
        // A nameless command's pointer leads to the placeholder, whose text is written once, after
        // the loop.
        if (c.name != nullptr)
            image.text_before(names().command[i], kNamesEnd, c.name);
    }
    image.text_before(kCdPlaceholderName, kCdPlaceholderName + 4, "?");
    for (u32 i = 0; i < kCdStateSlots; ++i) {
        image.word(kCdStateNames + 4 * i, names().state[i]);
        // The bound is the end of the whole name area, not the next name; only the layout keeps
        // the names apart.
        image.text_before(names().state[i], kNamesEnd, kStateNames[i]);
    }

    // Here the bound is the next datum's address, so a longer text has to fit before its
    // neighbour.
    image.text_before(kCdStartUpFailedText, kCdUnknownName, kCdStartUpFailedTextValue);
    image.text_before(kCdUnknownName, kNamesStart, kCdUnknownNameValue);
    image.text_before(kCdTimeOutText, kCdTimeOutFormat, kCdTimeOutTextValue);
    image.text_before(kCdTimeOutFormat, kCdDiskErrorText, kCdTimeOutFormatValue);
    image.text_before(kCdDiskErrorText, kCdDiskErrorFormat, kCdDiskErrorTextValue);
    image.text_before(kCdDiskErrorFormat, kCdUnknownCauseText, kCdDiskErrorFormatValue);
    image.text_before(kCdUnknownCauseText, kCdUnknownCauseFormat, kCdUnknownCauseTextValue);
    image.text_before(kCdUnknownCauseFormat, kCdCauseTable, kCdUnknownCauseFormatValue);
    image.text_before(kCdSyncWaitName, kCdReadyWaitName, kCdSyncWaitNameValue);
    image.text_before(kCdReadyWaitName, kCdTraceFormat, kCdReadyWaitNameValue);
    image.text_before(kCdTraceFormat, kCdMissingParamsFormat, kCdTraceFormatValue);
    image.text_before(kCdMissingParamsFormat, kCdIssueName, kCdMissingParamsFormatValue);
    // The bound is a fixed room of 8 bytes rather than another datum's address; the DMA wait's
    // name and the stream's busy message below have 12 and 24.
    image.text_before(kCdIssueName, kCdIssueName + 8, kCdIssueNameValue);
    image.text_before(kCdStartText, kCdStartFormat, kCdStartTextValue);
    image.text_before(kCdStartFormat, kCdDmaWaitName, kCdStartFormatValue);
    image.text_before(kCdDmaWaitName, kCdDmaWaitName + 12, kCdDmaWaitNameValue);
    image.text_before(kStreamDmaBusyFormat, kStreamDmaBusyFormat + 24, kStreamDmaBusyFormatValue);
}

} // namespace gametest
