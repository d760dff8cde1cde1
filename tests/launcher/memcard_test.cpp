// The memory-card slots (the new-card image, creating a card without ever replacing a
// file unasked, the host's inspection and an unknown usage), the multitap rows and the
// audio device.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "runtime/sio/memcard.h"
#include "tests/launcher/launcher_test_support.h"

using launcher_test::make_model;
using launcher_test::psx_info;
using launcher_test::Scratch;
using launcher_test::slurp;

namespace fs = std::filesystem;

namespace {

// The host's card summary, as the frontend gives it.
int inspect(const char* path, TavrixLauncherCMemcard* out)
{
    // The return values run opposite ways: this callback gives 1 for success and 0 for failure,
    // while memcard_summary_path gives 0 for success. `out` is written after a successful read and
    // left alone otherwise.
    if (!path || !*path || !out)
        return 0;
    MemcardSummary summary{};
    if (memcard_summary_path(path, &summary) != 0)
        return 0;
    out->formatted = summary.formatted;
    out->used_blocks = summary.used_blocks;
    // One byte for each of the 15 data blocks; the card's first block of 16 holds the directory.
    std::memcpy(out->block_used, summary.used, 15);
    return 1;
}

TavrixLauncherCGameInfo card_info()
{
    TavrixLauncherCGameInfo g = psx_info();
    g.memcard_inspect = inspect;
    return g;
}

// A card frame is 128 bytes and its last byte is the XOR of the 127 before it. `frame` counts from
// the start of the image, so frame 2 begins at byte 256.
uint8_t frame_xor(const std::string& image, int frame)
{
    uint8_t x = 0;
    for (int i = 0; i < 127; ++i)
        x ^= uint8_t(image[size_t(frame) * 128 + size_t(i)]);
    return x;
}

TEST(LauncherMemcard, ANewCardIsAFormattedEmptyImage)
{
    Scratch scratch;
    const auto path = scratch / "new.mcd";
    ASSERT_EQ(tavrixui_memcard_format_file(path.c_str()), 0);
    const std::string image = slurp(path);
    ASSERT_EQ(image.size(), 131072u);
    auto byte = [&](int frame, int i) { return uint8_t(image[size_t(frame) * 128 + size_t(i)]); };
    EXPECT_EQ(byte(0, 0), 'M');
    EXPECT_EQ(byte(0, 1), 'C');
    // 'M' is 0x4D and 'C' is 0x43; their XOR is 0x0E, the rest of the frame being zero.
    EXPECT_EQ(byte(0, 127), 0x0E);
    // One directory frame for each data block: 0xA0 marks it free and 0xFFFF means no following
    // block. The two 0xFF bytes cancel out, which leaves 0xA0 as the checksum.
    for (int f = 1; f <= 15; ++f) {
        EXPECT_EQ(byte(f, 0), 0xA0) << f;
        EXPECT_EQ(byte(f, 8), 0xFF) << f;
        EXPECT_EQ(byte(f, 9), 0xFF) << f;
        EXPECT_EQ(byte(f, 127), 0xA0) << f;
    }
    // The list of replaced sectors, where four 0xFF bytes mean an unused entry; an even number of
    // equal bytes gives a checksum of zero.
    for (int f = 16; f <= 35; ++f) {
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(byte(f, i), 0xFF) << f;
        EXPECT_EQ(byte(f, 127), 0x00) << f;
    }
    for (int f = 0; f <= 63; ++f) {
        // Frames 36 to 62 are left out because the next loop requires every byte of them to be
        // zero.
        if (f < 36 || f == 63) {
            EXPECT_EQ(byte(f, 127), frame_xor(image, f)) << "checksum of frame " << f;
        }
    }
    for (int f = 36; f <= 62; ++f)
        EXPECT_EQ(image.substr(size_t(f) * 128, 128), std::string(128, '\0')) << f;
    EXPECT_EQ(image.substr(63 * 128, 128), image.substr(0, 128));
    // 64 frames of 128 bytes are the first 8 KiB block; the other 122880 bytes are the 15 data
    // blocks, filled with 0xFF.
    EXPECT_EQ(image.substr(64 * 128), std::string(131072 - 64 * 128, '\xFF'));

    // Null, an empty path and a folder that does not exist all give -1; the function does not
    // create parent folders.
    EXPECT_EQ(tavrixui_memcard_format_file(nullptr), -1);
    EXPECT_EQ(tavrixui_memcard_format_file(""), -1);
    EXPECT_EQ(tavrixui_memcard_format_file((scratch / "no/such/folder/x.mcd").c_str()), -1);
}

TEST(LauncherMemcard, CreatingACardSetsTheSlotAndInspectsIt)
{
    Scratch scratch;
    TavrixLauncherCGameInfo g = card_info();
    auto m = make_model(nullptr, &g);
    const auto path = scratch / "card1.mcd";
    launcher_model_new_memcard(m.get(), 0, path.c_str());
    EXPECT_TRUE(fs::exists(path));
    EXPECT_STREQ(m->settings.memcard_path[0], path.c_str());
    EXPECT_TRUE(m->card_created[0]);
    EXPECT_TRUE(m->card_inspected[0]);
    EXPECT_TRUE(m->card_formatted[0]);
    EXPECT_EQ(launcher_model_memcard_used_blocks(m.get(), 0), 0);
    EXPECT_STREQ(launcher_model_memcard_usage_label(m.get(), 0), "0 / 15 blocks used");

    // Choosing another path for the slot forgets that the card is new.
    launcher_model_set_memcard_path(m.get(), 0, (scratch / "other.mcd").c_str());
    EXPECT_FALSE(m->card_created[0]);

    // A folder that does not exist: nothing written, the slot as it was.
    const std::string before = m->settings.memcard_path[0];
    launcher_model_new_memcard(m.get(), 0, (scratch / "missing/x.mcd").c_str());
    EXPECT_EQ(before, m->settings.memcard_path[0]);
    EXPECT_FALSE(m->card_created[0]);
    // The slots are 0 and 1. An index outside them has to be refused before anything is written,
    // which is why the file is looked for afterwards.
    launcher_model_new_memcard(m.get(), 2, (scratch / "c.mcd").c_str());
    EXPECT_FALSE(fs::exists(scratch / "c.mcd"));
}

// Creation over an existing file takes two steps: new_memcard just notes the request for that
// slot, and confirm carries it out. Cancel drops the request, so a confirm after it has nothing to
// act on. While the request waits, both the file and the slot's path stay as they were.
TEST(LauncherMemcard, ANewCardOverAnExistingFileWaitsForTheYes)
{
    Scratch scratch;
    TavrixLauncherCGameInfo g = card_info();
    auto m = make_model(nullptr, &g);
    const std::string saves = scratch.file("saves.mcd", 131072, 9);
    const std::string original = slurp(saves);

    launcher_model_new_memcard(m.get(), 1, saves.c_str());
    EXPECT_EQ(slurp(saves), original) << "an existing file is never replaced unasked";
    EXPECT_EQ(launcher_model_memcard_replace_pending(m.get(), 1), 1);
    EXPECT_EQ(launcher_model_memcard_replace_pending(m.get(), 0), 0);
    EXPECT_STREQ(m->settings.memcard_path[1], "");

    launcher_model_cancel_replace_memcard(m.get());
    EXPECT_EQ(launcher_model_memcard_replace_pending(m.get(), 1), 0);
    launcher_model_confirm_replace_memcard(m.get()); // nothing pending any more
    EXPECT_EQ(slurp(saves), original);

    launcher_model_new_memcard(m.get(), 1, saves.c_str());
    launcher_model_confirm_replace_memcard(m.get());
    // The old content was pseudo-random, so the "MC" mark together with zero used blocks shows
    // that the file was really formatted anew.
    EXPECT_EQ(slurp(saves).substr(0, 2), "MC");
    EXPECT_STREQ(m->settings.memcard_path[1], saves.c_str());
    EXPECT_TRUE(m->card_created[1]);
    EXPECT_EQ(launcher_model_memcard_used_blocks(m.get(), 1), 0);
}

TEST(LauncherMemcard, UsageComesFromTheHostOrIsUnknown)
{
    Scratch scratch;
    const auto path = scratch / "used.mcd";
    ASSERT_EQ(tavrixui_memcard_format_file(path.c_str()), 0);
    std::string image = slurp(path);
    for (int frame : {1, 3, 6}) {
        image[size_t(frame) * 128] = char(0x51); // first block of a file
        uint8_t x = 0;
        for (int i = 0; i < 127; ++i)
            x ^= uint8_t(image[size_t(frame) * 128 + size_t(i)]);
        // Byte 127 covers byte 0, so changing the block state from 0xA0 to 0x51 calls for a new
        // checksum; the old one would no longer fit the frame.
        image[size_t(frame) * 128 + 127] = char(x);
    }
    test_support::write_file(path, image.data(), image.size());

    TavrixLauncherCSettings s{};
    std::strcpy(s.memcard_path[0], path.c_str());
    std::strcpy(s.memcard_path[1], (scratch / "absent.mcd").c_str());
    TavrixLauncherCGameInfo g = card_info();
    auto m = make_model(&s, &g);
    EXPECT_TRUE(m->card_inspected[0]);
    // Directory frame n describes data block n - 1, so frames 1, 3 and 6 set bits 0, 2 and 5: 1 +
    // 4 + 32 = 0x25.
    EXPECT_EQ(m->card_used_mask[0], 0x25);
    EXPECT_EQ(launcher_model_memcard_used_blocks(m.get(), 0), 3);
    EXPECT_STREQ(launcher_model_memcard_usage_label(m.get(), 0), "3 / 15 blocks used");
    EXPECT_TRUE(m->card_inspected[1]) << "a missing file reads as an unformatted card";
    EXPECT_FALSE(m->card_formatted[1]);

    // Nobody inspected the card: its usage is unknown, not a made-up figure.
    TavrixLauncherCGameInfo blind = psx_info();
    // psx_info leaves memcard_inspect null, so the same settings give -1 and not 0, which would
    // claim an empty card. A slot index out of range gives -1 as well.
    auto u = make_model(&s, &blind);
    EXPECT_FALSE(u->card_inspected[0]);
    EXPECT_EQ(launcher_model_memcard_used_blocks(u.get(), 0), -1);
    EXPECT_STREQ(launcher_model_memcard_usage_label(u.get(), 0), "Usage unknown");
    EXPECT_EQ(launcher_model_memcard_used_blocks(u.get(), 5), -1);

    launcher_model_toggle_memcard(u.get(), 0);
    EXPECT_EQ(u->settings.memcard_enabled[0], 0);
    // Index 2 has no slot, so slot 1 must still read as enabled. A toggle that wrapped round or
    // was clamped to the last slot would have switched it off.
    launcher_model_toggle_memcard(u.get(), 2);
    EXPECT_EQ(u->settings.memcard_enabled[1], 1);
}

TEST(LauncherMemcard, TheMultitapShowsMorePlayersOnlyWhenThereAreMore)
{
    TavrixLauncherCGameInfo g = psx_info();
    g.max_players = 2;
    auto two = make_model(nullptr, &g);
    EXPECT_EQ(launcher_model_multitap_available(two.get()), 0);
    // With two players the toggle must do nothing, so the stored setting cannot be turned on where
    // it has no meaning.
    launcher_model_toggle_multitap(two.get());
    EXPECT_EQ(two->settings.multitap, 0);
    EXPECT_EQ(launcher_model_visible_player_count(two.get()), 2);
    EXPECT_EQ(launcher_model_multitap_analog_available(two.get()), 0);

    g.max_players = 8;
    auto eight = make_model(nullptr, &g);
    EXPECT_EQ(launcher_model_multitap_available(eight.get()), 1);
    EXPECT_EQ(launcher_model_visible_player_count(eight.get()), 2);
    launcher_model_toggle_multitap(eight.get());
    EXPECT_EQ(launcher_model_multitap_enabled(eight.get()), 1);
    EXPECT_EQ(launcher_model_visible_player_count(eight.get()), 8);
    // Player 5 has a row just while the multitap is on. Turning it off leaves two rows, so the
    // player being configured has to go back to 1 instead of pointing at a hidden one.
    eight->config_player = 5;
    launcher_model_toggle_multitap(eight.get());
    EXPECT_EQ(launcher_model_visible_player_count(eight.get()), 2);
    EXPECT_EQ(eight->config_player, 1);
    // The multitap is off at this point, and its analog option can be switched on all the same.
    launcher_model_toggle_multitap_analog(eight.get());
    EXPECT_EQ(launcher_model_multitap_analog_enabled(eight.get()), 1);

    // Eight players are still offered; it is the fixed pad type that takes the analog option away.
    g.pad_type_selectable = 0;
    g.fixed_pad_type = 2;
    EXPECT_EQ(launcher_model_multitap_analog_available(make_model(nullptr, &g).get()), 0);
    TavrixLauncherCGameInfo snes{};
    snes.console_name = "SUPER NINTENDO";
    EXPECT_EQ(launcher_model_multitap_available(make_model(nullptr, &snes).get()), 0);
    // Without a model the count is 1, not 0.
    EXPECT_EQ(launcher_model_visible_player_count(nullptr), 1);
}

TEST(LauncherMemcard, TheAudioDeviceNameIsCutAndEmptyMeansTheDefault)
{
    TavrixLauncherCGameInfo g = psx_info();
    auto m = make_model(nullptr, &g);
    EXPECT_STREQ(launcher_model_audio_device_label(m.get()), "(system default)");
    const std::string long_name(200, 'd');
    launcher_model_set_audio_device(m.get(), long_name.c_str());
    // 127 of the 200 characters are kept. Passing null afterwards stores an empty string, the form
    // in which the default device is kept.
    EXPECT_EQ(std::string(launcher_model_audio_device_label(m.get())), long_name.substr(0, 127));
    launcher_model_set_audio_device(m.get(), nullptr);
    EXPECT_STREQ(m->settings.audio_device, "");
}

} // namespace
