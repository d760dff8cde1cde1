// The memory-card model's two slots for the game's card tests: each slot bound to a card file
// of the test's own, a card put in with the bytes it holds or pulled out; the game with its
// card layer started on the booted kernel; and card images as the card format lays them out.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/sio/memcard.h"
#include "runtime/sio/sio.h"
#include "tests/support/test_support.h"
#include "tests/translated_game/game_machine.h"
#include "translated_game/memory_card_addresses.h"

namespace gametest {

inline constexpr u32 kCardFrame = 128, kCardFrames = 1024;

// The two card slots of the memory-card model, each bound to a card file of the test's
// own: a card is put in with the bytes it holds, or pulled out.
class Slots {
public:
    Slots()
    {
        for (int p = 0; p < 2; ++p) {
            path_[p] = (dir_ / (p == 0 ? "card1.mcd" : "card2.mcd")).string();
            config_.card[p] = {path_[p].c_str(), 0};
        }
        memcard_init_slots(nullptr, &config_);
        // The serial port and both cards' protocol state at power-on: a card not yet
        // written since reports itself new.
        sio_init();
    }
    ~Slots()
    {
        memcard_flush_all();
        config_.card[0] = {nullptr, 0};
        config_.card[1] = {nullptr, 0};
        memcard_init_slots(nullptr, &config_);
    }
    Slots(const Slots&) = delete;
    Slots& operator=(const Slots&) = delete;

    void insert(int p, const std::string& image)
    {
        memcard_flush_all();
        std::ofstream(path_[p], std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));
        config_.card[p].enabled = 1;
        memcard_init_slots(nullptr, &config_);
    }
    void pull(int p)
    {
        memcard_flush_all();
        config_.card[p].enabled = 0;
        memcard_init_slots(nullptr, &config_);
    }
    std::string image(int p)
    {
        EXPECT_EQ(memcard_flush_all(), 0);
        std::ifstream in(path_[p], std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    test_support::TempDir dir_;
    std::string path_[2];
    MemcardConfig config_{};
};

// The game with its card layer started on the kernel: the path prefix and the search path
// of its initialised data in place, then its card start-up run.
struct CardGame {
    Slots slots;
    GameMachine g;

    void start()
    {
        g.put_bytes(game::kCardPath, std::string("bu00:") + std::string(15, '\0'));
        g.put_bytes(game::kCardSearchPath, std::string("bu00:*\0", game::kCardSearchPathBytes));
        ASSERT_EQ(g.call(game::kCardStartup, {}, {}, 600), End::Returned);
    }
};

// ---- Card images of the test's own ----

inline std::string with_check(std::string frame)
{
    frame.resize(kCardFrame, '\0');
    u8 x = 0;
    for (u32 i = 0; i + 1 < kCardFrame; ++i)
        x ^= static_cast<u8>(frame[i]);
    frame[kCardFrame - 1] = static_cast<char>(x);
    return frame;
}

inline std::string le32(u32 v)
{
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

// A card the BIOS has formatted, as the card format lays it out: "MC" in the header frame,
// 15 free directory frames (state 0xA0, no size, no next block), 20 broken-sector entries
// naming no sector, every one with its check byte; the write-test frame 63 a copy of the
// header, as the format leaves it and as every directory load that accepts the header
// writes it again.
inline std::string formatted_card()
{
    std::string card(kCardFrames * kCardFrame, '\0');
    card.replace(0, kCardFrame, with_check("MC"));
    card.replace(63 * kCardFrame, kCardFrame, with_check("MC"));
    for (u32 k = 1; k <= 15; ++k)
        card.replace(k * kCardFrame, kCardFrame, with_check(le32(0xA0) + le32(0) + "\xFF\xFF"));
    for (u32 k = 16; k < 36; ++k)
        card.replace(k * kCardFrame, kCardFrame, with_check(le32(0xFFFFFFFF) + le32(0) + "\xFF\xFF"));
    return card;
}

} // namespace gametest
