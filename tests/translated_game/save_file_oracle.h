// The save file and the cards it lies on, as the tests of the save steps and the card menu
// lay them out on their own: the 1,024-byte file (its header, title, icon frames and six
// entries), a card whose directory frames other files take, and the file read back off a
// card image by its directory frame.
#pragma once

#include <string>

#include "tests/translated_game/card_slots.h"
#include "translated_game/save_file_addresses.h"

namespace gametest {

inline const std::string kSaveFileName = "BESLUS-0000SV";  // the card layer takes up to 14 characters

// The file as its layout gives it: the header's magic, the 18-byte title, the icon frames at
// +96 and the entries at +512; every other byte as the cleared buffer leaves it.
inline std::string save_file_bytes(const std::string& title, const std::string& icon, const std::string& entries)
{
    std::string f(game::kSaveImageBytes, '\0');
    f[0] = 0x73;
    f[1] = 0x63;
    f[2] = 0x13;
    f[3] = 0x01;
    f.replace(4, 18, title);
    f.replace(96, game::kSaveIconBytes, icon);
    f.replace(512, entries.size(), entries);
    return f;
}

// The six entries with `entry` in a slot's primary and in its copy three entries on.
inline std::string entries_with(u32 slot, const std::string& entry)
{
    std::string e(6 * game::kSaveEntryBytes, '\0');
    e.replace(slot * game::kSaveEntryBytes, game::kSaveEntryBytes, entry);
    e.replace((slot + 3) * game::kSaveEntryBytes, game::kSaveEntryBytes, entry);
    return e;
}

// A directory frame of a file's first block, as the card format gives it.
inline std::string used_dir_frame(const std::string& name)
{
    return with_check(le32(0x51) + le32(8192) + "\xFF\xFF" + name);
}

// A formatted card with `files` one-block files of others in its first directory frames.
inline std::string card_with_files(u32 files)
{
    std::string card = formatted_card();
    for (u32 k = 1; k <= files; ++k)
        card.replace(k * kCardFrame, kCardFrame, used_dir_frame("BESLUS-FILL" + std::to_string(10 + k)));
    return card;
}

// The file of that name on a card image: the file's bytes at the start of its block.
inline std::string file_on_card(const std::string& card, const std::string& name)
{
    for (u32 k = 1; k <= 15; ++k) {
        const std::string frame = card.substr(k * kCardFrame, kCardFrame);
        if (frame.substr(0, 4) == le32(0x51) && frame.substr(10, name.size() + 1) == name + std::string(1, '\0'))
            return card.substr(k * 8192, game::kSaveImageBytes);
    }
    return {};
}

} // namespace gametest
