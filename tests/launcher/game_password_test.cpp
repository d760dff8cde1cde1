// The game-password store: the record in a save file and the text-file form.
#include "launcher/game_password.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/launcher/launcher_test_support.h"

namespace {

using launcher_test::Scratch;
using launcher_test::slurp;

// The tests write through the store, then look at the result twice: through the store's own reader
// and in the raw bytes of the file. The fixture gives them a scratch directory and the string that
// holds the save path.
class GamePassword : public ::testing::Test {
protected:
    std::string read(const GamePasswordPlace& place)
    {
        // The buffer starts uninitialized, so every comparison with an empty string also requires
        // the reader to terminate the text when it finds no password.
        char text[kGamePasswordTextSize];
        game_password_read(place, text);
        return text;
    }
    GamePasswordPlace save_place(int32_t offset = 0x100)
    {
        // The place holds a raw pointer into this string, so the string is a member that outlives
        // the place and not a local.
        save_ = (scratch_ / "game.sav").string();
        return GamePasswordPlace{nullptr, save_.c_str(), offset, 0};
    }
    static mode_t mode_of(const std::string& path)
    {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0);
        // Drops the file type bits, so the result compares directly with a mode such as 0600.
        return st.st_mode & 0777;
    }
    Scratch scratch_;
    std::string save_;
};

TEST_F(GamePassword, TypedDigitsInAnyGroupingRoundTripThroughTheRecord)
{
    const GamePasswordPlace place = save_place();
    // All four spell the same twelve digits, so one expected text serves for every spelling.
    const char* accepted[] = {"123456781234", "1234-5678-1234", " 12 34 56\t78-12-34\n", "1-2-3-4-5-6-7-8-1-2-3-4"};
    for (const char* typed : accepted) {
        SCOPED_TRACE(typed);
        ASSERT_TRUE(game_password_write(place, typed));
        EXPECT_EQ(read(place), "1234-5678-1234");
    }
    // The record as written: magic, version, digit values, checksum; zero bytes before it.
    const std::string bytes = slurp(save_);
    // The record ends at 0x100 + 22 = 278, yet a save that did not exist is created 2048 bytes
    // long.
    ASSERT_EQ(bytes.size(), 2048u);
    EXPECT_EQ(bytes.substr(0, 0x100), std::string(0x100, '\0'));
    // The length is given because the literal holds a zero byte, which would otherwise end the
    // string after seven letters.
    EXPECT_EQ(bytes.substr(0x100, 9), std::string("QMVPASS\0\1", 9));
    EXPECT_EQ(bytes[0x100 + 9], 1);
    // The twelve digits take bytes 9 to 20 of the record, one value per byte, which puts the
    // checksum at 21 and makes the record 22 bytes long.
    EXPECT_EQ(bytes[0x100 + 20], 4);
    const uint8_t digits[12] = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4};
    EXPECT_EQ(uint8_t(bytes[0x100 + 21]), game_password_checksum(digits));
    EXPECT_EQ(mode_of(save_), 0600u);
}

TEST_F(GamePassword, InvalidTextsChangeNothing)
{
    const GamePasswordPlace place = save_place();
    ASSERT_TRUE(game_password_write(place, "8888-8888-8888"));
    const std::string before = slurp(save_);
    // In order: the digits 0 and 9, which a password cannot hold, a letter, eleven digits,
    // thirteen digits, no digits, and a separator that is not accepted.
    const char* rejected[] = {"1234-5678-1230", "1234-5678-1239", "1234-5678-123a", "1234-5678-123",
                              "1234-5678-12341", "", "1234_5678_1234"};
    for (const char* typed : rejected) {
        SCOPED_TRACE(typed);
        EXPECT_FALSE(game_password_write(place, typed));
        // Comparing the whole file catches a refused write that touched any byte, not just the
        // record.
        EXPECT_EQ(slurp(save_), before);
        EXPECT_EQ(read(place), "8888-8888-8888");
    }
    EXPECT_FALSE(game_password_write(place, nullptr));
}

TEST_F(GamePassword, DamagedRecordsReadAsNoPassword)
{
    const GamePasswordPlace place = save_place(0);
    ASSERT_TRUE(game_password_write(place, "1111-2222-3333"));
    ASSERT_EQ(read(place), "1111-2222-3333");
    const std::string good = slurp(save_);
    struct Damage {
        const char* name;
        size_t at;
        char value;
    };
    // Each case changes one byte of a good record at offset 0. Byte 12 is the fourth digit (9 +
    // 3), and the checksum is left as it was in the digit cases.
    const Damage cases[] = {
        {"checksum off by one", 21, char(good[21] + 1)},
        {"magic", 0, 'X'},
        {"version", 8, 2},
        {"digit 0", 12, 0},
        {"digit 9", 12, 9},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.name);
        std::string bytes = good;
        bytes[d.at] = d.value;
        test_support::write_file(save_, bytes.data(), bytes.size());
        EXPECT_EQ(read(place), "");
    }
    // Bytes 0 to 20 are present, so only the checksum at 21 is lacking.
    const std::string cut = good.substr(0, 21);
    test_support::write_file(save_, cut.data(), cut.size());
    EXPECT_EQ(read(place), "");
}

TEST_F(GamePassword, OtherBytesOfTheSaveAreKeptAndALargerFileKeepsItsLength)
{
    const GamePasswordPlace place = save_place(0x40);
    std::string bytes(4096, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + 3);
    test_support::write_file(save_, bytes.data(), bytes.size());
    ::chmod(save_.c_str(), 0640);
    ASSERT_TRUE(game_password_write(place, "2222-3333-4444"));
    const std::string after = slurp(save_);
    ASSERT_EQ(after.size(), 4096u);
    EXPECT_EQ(after.substr(0, 0x40), bytes.substr(0, 0x40));
    // The record covers 0x40 to 0x55, so everything from 0x56 on must be as before.
    EXPECT_EQ(after.substr(0x40 + 22), bytes.substr(0x40 + 22));
    EXPECT_EQ(read(place), "2222-3333-4444");
    EXPECT_EQ(mode_of(save_), 0640u);  // the user's own choice for an existing save stays

    // A save the store cannot read is never replaced.
    ::chmod(save_.c_str(), 0200);
    // A privileged user can read the file in spite of mode 0200, so the refusal is expected only
    // where reading really fails.
    if (::access(save_.c_str(), R_OK) != 0) {
        EXPECT_FALSE(game_password_write(place, "5555-5555-5555"));
        ::chmod(save_.c_str(), 0600);
        EXPECT_EQ(slurp(save_), after);
    }
    ::chmod(save_.c_str(), 0600);
}

TEST_F(GamePassword, TextFileFormStoresAnyTextVerbatim)
{
    const std::string path = (scratch_ / "password.txt").string();
    const GamePasswordPlace place{path.c_str(), nullptr, 0, 0};
    EXPECT_EQ(read(place), "");
    // This text breaks the digit rules of the save record; the text-file form does not apply them.
    ASSERT_TRUE(game_password_write(place, "Xy-9 free text!"));
    EXPECT_EQ(slurp(path), "Xy-9 free text!\n");
    EXPECT_EQ(read(place), "Xy-9 free text!");
    EXPECT_EQ(mode_of(path), 0600u);
    const std::string by_hand = "HAND WRITTEN\r\nsecond line\n";
    test_support::write_file(path, by_hand.data(), by_hand.size());
    // Only the first line counts, and the carriage return before its newline is dropped as well.
    EXPECT_EQ(read(place), "HAND WRITTEN");
    // With neither a text file nor a save there is nowhere to store, so even a valid password is
    // refused.
    const GamePasswordPlace nowhere{nullptr, nullptr, 0, 0};
    EXPECT_FALSE(game_password_write(nowhere, "1234-5678-1234"));
    EXPECT_EQ(read(nowhere), "");
}

TEST_F(GamePassword, TheModelReadsTheSaveWhenBuiltAndCommitsThroughIt)
{
    const GamePasswordPlace place = save_place(0x10);
    // The record has to exist before the model is made, since the model takes its text from the
    // save at that point.
    ASSERT_TRUE(game_password_write(place, "7777-6666-5555"));
    TavrixLauncherCGameInfo info = launcher_test::psx_info();
    info.password_offered = 1;
    info.password_save_path = save_.c_str();
    info.password_save_offset = 0x10;
    auto model = launcher_test::make_model(nullptr, &info);
    EXPECT_STREQ(model->password_text, "7777-6666-5555");
    launcher_model_password_commit(model.get(), "1234 5678 8765");
    EXPECT_STREQ(model->password_text, "1234-5678-8765");
    // A refused commit keeps the last good text in the model; the read below shows that the save
    // kept it too.
    launcher_model_password_commit(model.get(), "not a password");
    EXPECT_STREQ(model->password_text, "1234-5678-8765");
    EXPECT_EQ(read(place), "1234-5678-8765");
}

}  // namespace
