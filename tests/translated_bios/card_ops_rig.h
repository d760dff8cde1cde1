// A BIOS machine with memory cards in both slots, for the card file operations' tests: each
// card is 1024 frames of 128 bytes that the tests build byte by byte (header, directory and
// broken-list frames with their checksums, file data), answering the card driver's sector
// calls at the B0 vector. The directory load, header check, directory search, write-back,
// open and completion waits are the translated routines; the card core's frame writer,
// status request, relocation and operation end, which other code provides, are recording
// doubles that act on the card as the driver would.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/translated_bios/bios_machine.h"

namespace biostest {

struct Card {
    std::vector<std::string> frames = std::vector<std::string>(1024, std::string(128, '\0'));
    bool present = true;
    std::map<u32, u32> fail_at;  // frame -> the completion code its next transfer ends with (1-4)
    std::set<u32> refuse;        // frames whose transfer the driver refuses to start
    std::vector<std::pair<char, u32>> log;  // 'R' / 'W' and the frame, in order

    // The frame with its checksum in byte 127.
    void set(u32 frame, const std::string& bytes);
    static std::string entry(u32 state, u32 size, u16 next, const std::string& name = "");
    // As a format leaves a card: header, 15 free directory frames, 20 free broken entries.
    void format();
    void dir(u32 k, const std::string& entry_bytes) { set(1 + k, entry_bytes); }
    void broken(u32 k, u32 sector);
    // The frames written since the log was last cleared, in order.
    std::vector<u32> written() const;
};

class CardOpsRig {
public:
    CardOpsRig();
    BiosMachine m;
    Card cards[2];
    u32 find_mode = 0;  // the kernel's, as C0:1Ah stores it

    // The directory frame writer: frames written per pass, and a frame at which it fails
    // (the frames before it in the pass are written, then the pass long-jumps back).
    std::vector<u32> directory_frames;
    int fail_directory_frame = -1;
    // The status request: how it answers (0 refused), then the completion codes it ends with,
    // one per request (0 when none is left).
    u32 status_result = 1;
    std::vector<u32> status_codes;
    std::vector<u32> status_units;
    // The relocation: its result, and each request (unit, frame, the 128 bytes).
    u32 relocate_result = 1;
    struct Relocation {
        u32 unit, frame;
        std::string bytes;
    };
    std::vector<Relocation> relocations;
    // The operation end: (port, spec) of each call; it returns the port to idle.
    std::vector<std::pair<u32, u32>> finishes;

    // The real directory load of the unit's card into its cache; true when it succeeded.
    bool load(u32 unit);
    // A descriptor at `address` for the unit (everything else cleared).
    void descriptor(u32 address, u32 unit);
    u32 field(u32 descriptor, u32 offset) const { return m.word(descriptor + offset); }
    std::string cache(u32 port) const;

    // The file's bytes as the card holds them: the frames of its chain, `sectors` of them.
    std::string file_bytes(u32 unit, u32 first_block, u32 sectors) const;
};

} // namespace biostest
