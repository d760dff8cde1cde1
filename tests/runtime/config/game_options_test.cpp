// Game options: the declarations of game_options.toml, range rejection, and values that
// travel from guest RAM into the options file and back into the store hook.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/machine/memory.h"
#include "runtime/config/game_options.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using DUREzavorV4::GameOption;
using test_support::TempDir;

// The options read guest RAM through the machine core's bus; the tests write the bytes
// straight into its main RAM.
namespace {
// Indexed by physical offset: the option address 0x800A1000 is byte 0x0A1000 here, whichever
// segment the option names.
uint8_t* const g_test_ram = memory_get_ram_ptr();
}

namespace {

std::string slurp(const fs::path& path)
{
    auto bytes = test_support::read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

void write_text(const fs::path& path, const std::string& text)
{
    test_support::write_file(path, text.data(), text.size());
}

// Arms the table the way the frontend does: bounds cut to 32 bits when given.
void arm(const fs::path& file, const std::vector<GameOption>& options)
{
    // These arrays live only for this call, and several tests pass a temporary list of options
    // whose names die right after it. The tests therefore rely on game_options_configure keeping
    // copies of what it needs later.
    std::vector<uint32_t> addrs;
    std::vector<uint8_t> sizes;
    std::vector<const char*> names;
    std::vector<int32_t> mins, maxs;
    for (const GameOption& o : options) {
        addrs.push_back(o.addr);
        sizes.push_back(uint8_t(o.size));
        names.push_back(o.name.c_str());
        // An option without bounds gets the whole signed 32-bit range, so the range check cannot
        // reject any value for it.
        mins.push_back(o.has_bounds ? int32_t(o.min) : INT32_MIN);
        maxs.push_back(o.has_bounds ? int32_t(o.max) : INT32_MAX);
    }
    game_options_configure(file.c_str(), addrs.data(), sizes.data(), names.data(), mins.data(), maxs.data(),
                           int(options.size()));
}

// Builds an option in one expression. Through arm, min and max count only when bounded is true.
GameOption option(const std::string& name, uint32_t addr, int size = 1, bool bounded = false, int64_t min = 0,
                  int64_t max = 0)
{
    GameOption o;
    o.name = name;
    o.addr = addr;
    o.size = size;
    o.has_bounds = bounded;
    o.min = min;
    o.max = max;
    return o;
}

std::string debug_json()
{
    std::vector<char> buffer(8192);
    const int n = game_options_debug_json(buffer.data(), buffer.size());
    // The result is the length of the whole text without its terminator. If it reached the buffer
    // size the text would have been cut, and searches in it would mislead.
    EXPECT_LT(size_t(n), buffer.size());
    return std::string(buffer.data());
}

class GameOptions : public ::testing::Test {
protected:
    // RAM and the option table are shared by the whole process, so both are cleared, or values
    // from an earlier test would leak into this one. A call with null arrays and a count of 0
    // disarms the table.
    void SetUp() override
    {
        std::fill(g_test_ram, g_test_ram + kRamSize, 0);
        game_options_configure(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    }
    // Disarms while the temporary folder still exists, since the members of the fixture are
    // destroyed only after this call.
    void TearDown() override { game_options_configure(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0); }

    TempDir dir_;
};

TEST_F(GameOptions, DeclarationsAreReadInFileOrder)
{
    const fs::path path = dir_ / "game_options.toml";
    // The three addresses name the same area of RAM through three segments, and each is expected
    // back as written. The entries also cover both bounds, min alone and a negative range.
    write_text(path, R"([[option]]
name = "language"
addr = "800A1000"
size = 1
min = 0
max = 3

[[option]]
name = "volume"
addr = "0x000A1002"
size = 2
init_store_pc = "80012345"
min = 20

[[option]]
name = "negative"
addr = "A00A1004"
size = 1
min = -5
max = -1
)");
    const auto options = DUREzavorV4::load_game_options(path);
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options[0].name, "language");
    EXPECT_EQ(options[0].addr, 0x800A1000u);
    EXPECT_EQ(options[0].size, 1);
    EXPECT_TRUE(options[0].has_bounds);
    EXPECT_EQ(options[0].max, 3);
    EXPECT_EQ(options[1].addr, 0x000A1002u);
    EXPECT_EQ(options[1].init_store_pc, 0x80012345u);
    EXPECT_FALSE(options[1].has_bounds) << "min alone gives no bounds";
    EXPECT_EQ(options[1].min, 0) << "and is not read";
    EXPECT_EQ(options[2].min, -5);
    EXPECT_EQ(options[2].max, -1);

    // An empty path, an absent file and a file without any [[option]] all mean a game with no
    // options, not an error.
    EXPECT_TRUE(DUREzavorV4::load_game_options("").empty());
    EXPECT_TRUE(DUREzavorV4::load_game_options(dir_ / "absent.toml").empty());
    write_text(path, "[other]\nx = 1\n");
    EXPECT_TRUE(DUREzavorV4::load_game_options(path).empty());
}

TEST_F(GameOptions, BadDeclarationsAndTheirMessages)
{
    const fs::path path = dir_ / "game_options.toml";
    // Supplies the header and the name, so that each case spells out only the lines that matter to
    // it.
    auto entry = [](const std::string& lines) { return "[[option]]\nname = \"x\"\n" + lines; };
    // The large numbers would turn into acceptable ones if they were narrowed before the check:
    // 4294967297 cut to 32 bits is 1, a valid size, and 4294967295 is -1. With max alone, min
    // counts as 0, so a max of -1 is below it. A name with '=' or a leading '#' could not be read
    // back from the options file, where '=' ends the name and '#' starts a comment.
    struct Case {
        std::string toml;
        std::string message;
    } cases[] = {
        {entry("addr = \"1\"\nsize = 3\n"), "game_options [[option]] 'x' size must be 1 or 2: 3"},
        {entry("addr = \"1\"\nsize = 4294967297\n"), "game_options [[option]] 'x' size must be 1 or 2: 4294967297"},
        {entry("addr = \"1\"\nsize = 1\nmin = 20\nmax = 10\n"), "game_options 'x' max (10) < min (20)"},
        {entry("addr = \"1\"\nsize = 1\nmax = -1\n"), "game_options 'x' max (-1) < min (0)"},
        {entry("addr = \"1\"\nsize = 1\nmax = 4294967295\n"),
         "game_options 'x' max out of range (-2147483648..2147483647): 4294967295"},
        {entry("addr = \"1\"\nsize = 1\nmin = -2147483649\nmax = 0\n"),
         "game_options 'x' min out of range (-2147483648..2147483647): -2147483649"},
        {entry("addr = \"q\"\nsize = 1\n"), "config field 'game_options [[option]] 'x' addr': expected hex string, got 'q' (stoul)"},
        {entry("addr = \"1\"\nsize = 1\ninit_store_pc = \"\"\n"),
         "config field 'game_options 'x' init_store_pc': expected hex string, got '' (stoul)"},
        {"[[option]]\nname = \"a=b\"\naddr = \"1\"\nsize = 1\n",
         "game_options [[option]] 'a=b' name must not contain '=' or a line break, nor begin with '#'"},
        {"[[option]]\nname = \"#x\"\naddr = \"1\"\nsize = 1\n",
         "game_options [[option]] '#x' name must not contain '=' or a line break, nor begin with '#'"},
    };
    for (const Case& c : cases) {
        write_text(path, c.toml);
        try {
            (void)DUREzavorV4::load_game_options(path);
            ADD_FAILURE() << "loaded: " << c.toml;
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.toml;
        }
    }
    // The library's own errors and a folder in the file's place end the reading too.
    write_text(path, "[[option]]\naddr = \"1\"\nsize = 1\n");
    // The entry has no name, and the library reports a missing key with a different exception type
    // than a syntax error.
    EXPECT_THROW(DUREzavorV4::load_game_options(path), std::out_of_range);
    write_text(path, "[[option]\n");
    EXPECT_THROW(DUREzavorV4::load_game_options(path), std::runtime_error);
    fs::create_directory(dir_ / "folder.toml");
    EXPECT_THROW(DUREzavorV4::load_game_options(dir_ / "folder.toml"), std::runtime_error);
}

TEST_F(GameOptions, ValuesRoundTripThroughTheOptionsFile)
{
    const fs::path file = dir_ / "SLUS-87106.options";
    const std::vector<GameOption> options = {option("language", 0x800A1000, 1, true, 0, 3),
                                             option("volume", 0x000A1002, 2)};
    arm(file, options);
    // The hook returns the value the game should store. Without a remembered value that is the
    // game's own 9.
    EXPECT_EQ(psx_game_option_store(0x800A1000, 9), 9u) << "nothing remembered yet";

    game_options_save_now();
    EXPECT_FALSE(fs::exists(file)) << "a game that never set its options leaves no file";

    g_test_ram[0x0A1000] = 2;
    // The two bytes are little-endian: 0x34 and then 0x12 make 0x1234, which is saved as decimal
    // 4660.
    g_test_ram[0x0A1002] = 0x34;
    g_test_ram[0x0A1003] = 0x12;
    game_options_save_now();
    EXPECT_EQ(slurp(file), "# Persistent game options (issue #5). Written by the runtime on exit.\n"
                           "format_version=1\n"
                           "language=2\n"
                           "volume=4660\n");

    // The next run remembers them, whatever segment the store goes through.
    std::fill(g_test_ram, g_test_ram + kRamSize, 0);
    // Arming reads the file. RAM has just been cleared, so the 2 and the 4660 below can only come
    // from there.
    arm(file, options);
    EXPECT_EQ(psx_game_option_store(0x800A1000, 0), 2u);
    // A second store to the same option is replaced as well; the remembered value is not used up
    // by the first.
    EXPECT_EQ(psx_game_option_store(0x000A1000, 0), 2u);
    EXPECT_EQ(psx_game_option_store(0xA00A1002, 7), 4660u);
    EXPECT_EQ(psx_game_option_store(0x800A1001, 7), 7u) << "not an option's address";

    // A remembered file is rewritten at exit even when every value is now zero.
    game_options_save_now();
    // The hook only returns values and leaves RAM alone, so RAM still holds zeros and those are
    // what gets saved.
    EXPECT_EQ(slurp(file), "# Persistent game options (issue #5). Written by the runtime on exit.\n"
                           "format_version=1\nlanguage=0\nvolume=0\n");
}

TEST_F(GameOptions, RemembersOnlyValuesInRange)
{
    const fs::path file = dir_ / "game.options";
    // Mixes usable lines with a comment, a blank line, a line without '=', an unknown name and a
    // number too large for 32 bits. The lines that cannot be used are passed over without spoiling
    // the others.
    write_text(file, "# comment\n\nlanguage=7\nvolume=0x10\nmode=010\nmissing_equals\nformat_version = 9\n"
                     "unknown=1\nbig=99999999999\nmode=011\n");
    arm(file, {option("language", 0x800A1000, 1, true, 0, 3), option("volume", 0x800A1002),
               option("mode", 0x800A1003), option("big", 0x800A1004)});
    EXPECT_EQ(psx_game_option_store(0x800A1000, 1), 1u) << "7 is outside 0..3";
    EXPECT_EQ(psx_game_option_store(0x800A1002, 0), 16u);
    // A leading 0 selects octal, so 010 is 8 and 011 is 9; the second line replaces the first.
    EXPECT_EQ(psx_game_option_store(0x800A1003, 0), 9u) << "octal, and the later line wins";
    EXPECT_EQ(psx_game_option_store(0x800A1004, 0), uint32_t(INT32_MAX)) << "held to 32 bits";

    const std::string json = debug_json();
    EXPECT_NE(json.find("\"have_file\":1"), std::string::npos) << json;
    EXPECT_NE(json.find("\"matched\":4"), std::string::npos) << json;
    EXPECT_NE(json.find("\"rejected\":1"), std::string::npos) << json;
    EXPECT_NE(json.find("\"version_rejected\":0"), std::string::npos) << "a version line with blanks is no version line";

    // At exit the current value is written whatever its range.
    g_test_ram[0x0A1000] = 200;
    game_options_save_now();
    EXPECT_NE(slurp(file).find("\nlanguage=200\n"), std::string::npos);
}

TEST_F(GameOptions, ANewerFileIsNeitherUsedNorOverwritten)
{
    const fs::path file = dir_ / "game.options";
    // Version 2 is above the 1 that the runtime writes itself. The extra key stands for data this
    // runtime would lose by rewriting the file.
    const std::string newer = "format_version=2\nlanguage=1\nsomething_new=5\n";
    write_text(file, newer);
    arm(file, {option("language", 0x800A1000)});
    EXPECT_EQ(psx_game_option_store(0x800A1000, 0), 0u);
    EXPECT_NE(debug_json().find("\"version_rejected\":1"), std::string::npos);
    // A non-zero value gives the save something to write, so an unchanged file shows that it
    // really held back.
    g_test_ram[0x0A1000] = 3;
    game_options_save_now();
    EXPECT_EQ(slurp(file), newer);
}

// The values are the player's: a file that cannot be written is said so, and the old
// file stays as it was.
TEST_F(GameOptions, AFailedSaveIsReported)
{
    const fs::path file = dir_ / "game.options";
    const std::string before = "format_version=1\nlanguage=1\n";
    write_text(file, before);
    // Permissions change only after the content is written. The file can still be read, so arming
    // works and only the save has to fail.
    fs::permissions(file, fs::perms::owner_read);
    arm(file, {option("language", 0x800A1000)});
    g_test_ram[0x0A1000] = 3;
    testing::internal::CaptureStderr();
    game_options_save_now();
    const std::string err = testing::internal::GetCapturedStderr();
    // Checks that the message starts with this text. What follows the last colon is a reason, of
    // which only the word "read-only" is required.
    EXPECT_EQ(err.rfind("durezavor: game options not saved: cannot replace " + file.string() + ": ", 0), 0u) << err;
    EXPECT_NE(err.find("read-only"), std::string::npos) << err;
    EXPECT_EQ(slurp(file), before);
}

TEST_F(GameOptions, ArmingRemovesTheTemporaryFileOfAKilledSave)
{
    const fs::path file = dir_ / "game.options";
    write_text(file, "format_version=1\nlanguage=2\n");
    // The name is the options file's own name plus ".tmp.", a process id and a number. The id
    // belongs to no running process, which marks the file as left behind.
    const fs::path leftover = dir_ / ("game.options.tmp." + std::to_string(test_support::dead_pid()) + ".4");
    write_text(leftover, "format_version=1\nlang");
    arm(file, {option("language", 0x800A1000)});
    EXPECT_FALSE(fs::exists(leftover));
    // The 2 comes from the complete file; the half-written one contributes nothing.
    EXPECT_EQ(psx_game_option_store(0x800A1000, 0), 2u);
}

TEST_F(GameOptions, TableLimits)
{
    const fs::path file = dir_ / "game.options";
    std::vector<GameOption> many;
    // Makes 33 one-byte options at consecutive addresses, one more than the table holds.
    for (uint32_t i = 0; i < 33; ++i)
        many.push_back(option("opt" + std::to_string(i), 0x800B0000 + i));
    const std::string long_name(40, 'n');
    many[0].name = long_name;
    arm(file, many);
    const std::string json = debug_json();
    EXPECT_NE(json.find("\"count\":32"), std::string::npos) << json;
    EXPECT_EQ(json.find("opt32"), std::string::npos) << "the 33rd option is not armed";

    // Every byte gets its index plus 1, so no value is zero and each one identifies its option.
    for (uint32_t i = 0; i < 33; ++i)
        g_test_ram[0x0B0000 + i] = uint8_t(i + 1);
    game_options_save_now();
    const std::string text = slurp(file);
    // The name is cut to 31 characters. The line break in front makes sure that the match starts
    // at the beginning of a line.
    EXPECT_NE(text.find("\n" + long_name.substr(0, 31) + "=1\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("opt32"), std::string::npos);

    // The cut name is the name the next run matches.
    arm(file, many);
    EXPECT_EQ(psx_game_option_store(0x800B0000, 0), 1u);
    // 0x1F is index 31, the last option that fits, and its saved value is 32.
    EXPECT_EQ(psx_game_option_store(0x800B001F, 0), 32u);

    // A path that does not fit is never cut down to some other file's name.
    testing::internal::CaptureStderr();
    arm(dir_ / std::string(1100, 'p'), many);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "durezavor: game options not persisted: the options file path is longer than 1023 characters\n");
    EXPECT_NE(debug_json().find("\"count\":0"), std::string::npos);
    game_options_save_now();
    // The refused path leaves nothing armed, not even the table from the call before, so the
    // remembered 1 is gone and the stored 0 comes back.
    EXPECT_EQ(psx_game_option_store(0x800B0000, 0), 0u);
}

TEST_F(GameOptions, DebugJson)
{
    const fs::path file = dir_ / "odd \"name\".options";
    // There is no version line, and the file is accepted as version 1. The name contains a quote,
    // as the path does, to exercise the escaping of both.
    write_text(file, "quote\"d=1\n");
    arm(file, {option("quote\"d", 0x800A1000, 2, true, 0, 5)});
    g_test_ram[0x0A1000] = 4;
    const std::string json = debug_json();
    // Only the quotes are escaped here, so the comparison needs a temporary folder whose own path
    // has nothing to escape.
    const std::string expected_path = (dir_ / "odd \\\"name\\\".options").string();
    EXPECT_EQ(json, "{\"count\":1,\"have_file\":1,\"fopen\":1,\"matched\":1,\"rejected\":0,\"version_rejected\":0,"
                    "\"format_version\":1,\"path\":\"" + expected_path + "\",\"fields\":[{\"name\":\"quote\\\"d\","
                    "\"addr\":\"0x800A1000\",\"size\":2,\"min\":0,\"max\":5,\"loaded\":1,\"valid\":1,\"cur\":4}]}");

    // A small buffer holds the start of the text; the result is the whole length.
    char small[16];
    // Of the 16 bytes one goes to the terminator, which leaves 15 characters of text, while the
    // result still reports the full length.
    EXPECT_EQ(game_options_debug_json(small, sizeof small), int(json.size()));
    EXPECT_EQ(std::string(small), json.substr(0, 15));

    // Disarmed: an empty table.
    game_options_configure(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_NE(debug_json().find("\"count\":0"), std::string::npos);
    EXPECT_EQ(psx_game_option_store(0x800A1000, 3), 3u);
}

} // namespace
