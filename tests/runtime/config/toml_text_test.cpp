// Text that is not UTF-8 in any TOML file the program reads (game.toml, settings.toml,
// game_options.toml, BIOS profiles, translation tables): refused before the TOML library
// sees it, with the file and the byte offset in the message; valid UTF-8 of every length
// still reads.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/config/bios_profile.h"
#include "runtime/config/config_loader.h"
#include "runtime/config/config_services.h"
#include "runtime/config/game_options.h"
#include "runtime/config/user_settings.h"
#include "tests/runtime/config/config_test_support.h"
#include "tests/runtime/config/xlate_test_support.h"

namespace fs = std::filesystem;
using namespace config_test;

namespace {

std::string refusal(const fs::path& file, size_t offset, size_t line)
{
    return file.string() + ": not valid UTF-8 at byte offset " + std::to_string(offset) + " (line " +
           std::to_string(line) + "); TOML files must be UTF-8";
}

template <typename F>
std::string thrown(F&& load)
{
    try {
        load();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// Each malformed sequence, after a valid prefix, in game.toml: the offset is that of the
// first byte of the sequence that is not UTF-8.
TEST(TomlText, EveryKindOfMalformedSequenceIsFoundAtItsOffset)
{
    struct Case {
        const char* what;
        std::string text;   // appended to the minimal game.toml
        size_t offset;      // within `text`
        size_t line;        // within `text`, from 1
    };
    const std::vector<Case> cases = {
        {"a stray continuation byte in a literal string", "x = 'a\x9D'\n", 6, 1},
        {"the same in a basic string", "x = \"a\x9D\"\n", 6, 1},
        {"a lead byte followed by no continuation", "x = '\xC3('\n", 5, 1},
        {"an overlong form of '/'", "x = '\xC0\xAF'\n", 5, 1},
        {"an overlong three-byte form", "x = '\xE0\x80\xAF'\n", 5, 1},
        {"a surrogate half", "x = '\xED\xA0\x80'\n", 5, 1},
        {"a code point above U+10FFFF", "x = '\xF4\x90\x80\x80'\n", 5, 1},
        {"a byte that never starts a sequence", "x = 1\ny = 2\n# \xFF\n", 14, 3},
        {"a key", "\xFE = 1\n", 0, 1},
        {"a sequence cut off by the end of the file", "# \xE3\x81", 2, 1},
        {"valid text before the fault", "x = 'é体😀'\ny = '\x80'\n", 21, 2},
    };
    Project project;
    const fs::path config = project.root() / "game.toml";
    const std::string prefix = std::string(kMinimalGame) + "\n";
    const size_t prefix_lines = 11;   // the minimal game.toml's lines and the blank line
    for (const Case& c : cases) {
        EXPECT_EQ(load_error(project, prefix + c.text),
                  "TOML syntax error in " + config.string() + ": " +
                      refusal(config, prefix.size() + c.offset, prefix_lines + c.line))
            << c.what;
    }
}

TEST(TomlText, ValidUtf8OfEveryLengthStillReads)
{
    Project project;
    const std::string name = "Probe é 体力 😀 \xF4\x8F\xBF\xBF";
    std::string text = kMinimalGame;
    text.replace(text.find("\"Probe\""), 7, "\"" + name + "\"");
    EXPECT_EQ(load_ok(project, text + "# комментарий\n").name, name);
}

// Every reader goes through the check: the fault of the report (a literal string with one
// byte 0x9D in it) reaches none of them.
TEST(TomlText, EveryReaderRefusesTheFile)
{
    const std::string bad = "x = 'a\x9D'\n";
    Project project;

    const fs::path game = project.write(kMinimalGame + bad);
    const size_t game_offset = std::string(kMinimalGame).size() + 6;
    EXPECT_EQ(thrown([&] { DUREzavorV4::load_game_config(game); }),
              "TOML syntax error in " + game.string() + ": " + refusal(game, game_offset, 11));

    const fs::path profile = project.write(bad + "[program]\nname = \"B\"\n", "bios/profile.toml");
    EXPECT_EQ(thrown([&] { DUREzavorV4::load_bios_config(profile); }),
              "TOML syntax error in " + profile.string() + ": " + refusal(profile, 6, 1));

    const fs::path options = project.write("[[option]]\nname = 'a'\n" + bad, "game_options.toml");
    EXPECT_EQ(thrown([&] { DUREzavorV4::load_game_options(options); }), refusal(options, 28, 3));

    // settings.toml is lenient about values, not about text: the well-formed key before the
    // fault is not applied either.
    const fs::path settings = project.write("[video]\nwindow_width = 800\n" + bad, "settings.toml");
    const DUREzavorV4::UserSettings s = DUREzavorV4::load_user_settings(settings);
    EXPECT_TRUE(s.parse_failed);
    EXPECT_FALSE(s.has_window_width);
}

class TomlTextTables : public xlate_test::XlateTest {};

// A translation table that is not UTF-8 is skipped with a report naming it and the offset;
// the other tables still load.
TEST_F(TomlTextTables, ATableThatIsNotUtf8IsSkippedAndNamed)
{
    xlate_test::Tables tables;
    tables.write("10-good.toml", "[[entry]]\nsrc_hex = '82a0'\nen = 'A'\n");
    tables.write("20-bad.toml", "[[entry]]\nsrc_hex = '82a2'\nen = 'a\x9D'\n");
    const std::string log = xlate_test::init(tables.root(), "en");
    const fs::path bad = tables.folder() / "20-bad.toml";
    EXPECT_NE(log.find("durezavor: translations: " + bad.string() + ": not read: " + refusal(bad, 34, 3)),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("[xlate] loaded 1 entries + 0 glyph-labels + 0 vram-patches + 0 msg-inplace from 1 file(s)"),
              std::string::npos)
        << log;
}

} // namespace
