// The argument loop and its value-joining rule, and the number readers of the traces.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>

#include "frontend/command_line.h"
#include "frontend/runtime_options.h"
#include "frontend/runtime_paths.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// What one run of the argument loop leaves behind. An empty status means that start-up goes on; a
// value means it ends there with that exit status.
struct Parsed {
    Startup s;
    std::optional<int> status;  // the exit status the command line ends start-up with
    std::string err;
};

// The pointers in argv point into the strings of words, so the program name is inserted before
// they are taken: a later insert could move the strings. argv has no closing null entry, so the
// loop must stop at the count.
Parsed parse(std::vector<std::string> words)
{
    words.insert(words.begin(), "durezavor");
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    Parsed p;
    // The headless flag is a global, not part of Startup, so it is cleared here; otherwise one
    // command line's --headless would be seen after the next.
    g_headless = 0;
    testing::internal::CaptureStderr();
    p.status = parse_command_line(int(argv.size()), argv.data(), p.s);
    p.err = testing::internal::GetCapturedStderr();
    return p;
}

} // namespace

TEST(CommandLine, PathWithBlanksIsJoinedWhenItExists)
{
    test_support::TempDir dir;
    frontend_test::write_text(dir / "my bios dir/a b.bin", "x");
    test_support::ScopedCwd cwd(dir.path());
    // As an unquoted path arrives from a shell: four words that, joined with single blanks, name
    // the file made above. Joining stops before --disc, which is still read as an option.
    Parsed p = parse({"--bios", "my", "bios", "dir/a", "b.bin", "--disc", "x.cue"});
    EXPECT_EQ(p.s.bios_path, "my bios dir/a b.bin");
    EXPECT_TRUE(p.s.bios_given);
    EXPECT_EQ(p.s.cli_disc, "x.cue");
    EXPECT_EQ(p.err, "");
    // Nothing exists: the single next word, and the rest are positional words.
    p = parse({"--game", "no", "such"});
    EXPECT_EQ(p.s.game_arg, "no");
    EXPECT_EQ(p.s.bios_path, "such");
    EXPECT_TRUE(p.s.bios_given);
}

TEST(CommandLine, OptionsAndTheirEdges)
{
    // An option that needs a value takes the next word even if it looks like an option. --game
    // becomes the BIOS path here, and game.toml is left over as a second positional word.
    Parsed p = parse({"--bios", "--game", "game.toml"});
    EXPECT_EQ(p.s.bios_path, "--game");
    EXPECT_FALSE(p.s.has_game_arg);
    EXPECT_EQ(p.err, "durezavor: ignoring unexpected positional argument after BIOS selection: game.toml\n");

    // The first positional word is the BIOS and a second one is reported and ignored. --game as
    // the last word has no value and is dropped without a message.
    p = parse({"first.bin", "second.bin", "--game"});
    EXPECT_EQ(p.s.bios_path, "first.bin");
    EXPECT_FALSE(p.s.has_game_arg);
    EXPECT_EQ(p.err, "durezavor: ignoring unexpected positional argument after BIOS selection: second.bin\n");

    struct Renderer {
        const char* word;
        int value;
    } renderers[] = {{"software", 0}, {"opengl", 1}, {"vulkan", 2}};
    for (const Renderer& r : renderers)
        EXPECT_EQ(parse({"--renderer", r.word}).s.cli_renderer, r.value);

    // No file "My Game" exists, so the title takes a single word and "Game" falls through to
    // become the BIOS path, by the same rule as for paths.
    p = parse({"--window-title", "My", "Game", "--debug-port", "4370", "--memcard-dir", "cards", "--no-launcher"});
    EXPECT_EQ(p.s.cli_window_title, "My");
    EXPECT_EQ(p.s.bios_path, "Game");
    EXPECT_EQ(p.s.cli_memcard_dir, "cards");
    EXPECT_TRUE(p.s.skip_launcher);
    EXPECT_EQ(p.err, "") << "the debug port's value is taken, not a second positional word";
    // Any number is taken and ignored; as the last word the option is ignored.
    for (const char* value : {"5000", "70000"}) {
        p = parse({"--debug-port", value, "bios.bin"});
        EXPECT_EQ(p.status, std::nullopt) << value;
        EXPECT_EQ(p.s.bios_path, "bios.bin") << value;
        EXPECT_EQ(p.err, "") << value;
    }
    p = parse({"bios.bin", "--debug-port"});
    EXPECT_EQ(p.s.bios_path, "bios.bin");
    EXPECT_EQ(p.err, "");

    p = parse({"--headless", "--launcher"});
    EXPECT_EQ(g_headless, 1);
    // The two launcher flags are recorded independently, and neither clears the other. Which one
    // wins is not decided in the argument loop.
    EXPECT_TRUE(p.s.skip_launcher && p.s.force_launcher);
    g_headless = 0;

    // An 80-character peer is cut to 63 without an error. The session id is the largest unsigned
    // 32-bit value, which a signed reader would refuse.
    p = parse({"--net-peer", std::string(80, 'p'), "--net-session-id", "4294967295", "--net-delay", "3"});
    EXPECT_TRUE(p.s.netplay.enabled);
    EXPECT_EQ(std::string(p.s.netplay.peer), std::string(63, 'p'));
    EXPECT_EQ(p.s.netplay.session_id, 4294967295u);
    EXPECT_EQ(p.s.netplay.input_delay, 3);
    // Netplay is enabled by an option that has its value; a bare --net-slot at the end does not
    // switch it on.
    EXPECT_FALSE(parse({"--net-slot"}).s.netplay.enabled);
}

// What ends start-up: the word refused is named with the hint; what comes after it is
// not looked at. Numbers are decimal and fit their field.
TEST(CommandLine, RefusedWordsEndStartUpWithStatusTwo)
{
    // Renderer names are compared with case, so OpenGL is refused, while the disc image's
    // extension is not, so .CHD is caught. 3000000000 is above 2147483647 and doesn't fit a signed
    // field. game.cue after a chosen BIOS would be a surplus word, but as a disc image it ends
    // start-up instead of being ignored with a message.
    const struct {
        std::vector<std::string> words;
        const char* said;
    } cases[] = {
        {{"--frobnicate", "--headless"}, "durezavor: unknown option --frobnicate; see durezavor --help\n"},
        {{"-x"}, "durezavor: unknown option -x; see durezavor --help\n"},
        {{"-"}, "durezavor: unknown option -; see durezavor --help\n"},
        {{"--renderer", "metal"},
         "durezavor: --renderer metal: not a renderer (software, opengl or vulkan); see durezavor --help\n"},
        {{"--renderer", "OpenGL"},
         "durezavor: --renderer OpenGL: not a renderer (software, opengl or vulkan); see durezavor --help\n"},
        {{"--debug-port", "none"}, "durezavor: --debug-port none: not a number; see durezavor --help\n"},
        {{"--net-slot", "1x"}, "durezavor: --net-slot 1x: not a number; see durezavor --help\n"},
        {{"--net-delay", "3000000000"}, "durezavor: --net-delay 3000000000: not a number; see durezavor --help\n"},
        {{"--net-session-id", "-1"}, "durezavor: --net-session-id -1: not a number; see durezavor --help\n"},
        {{"--net-input-player", ""}, "durezavor: --net-input-player : not a number; see durezavor --help\n"},
        {{"Game.CHD"},
         "durezavor: Game.CHD is a disc image, not a BIOS image: give it as --disc Game.CHD; see durezavor --help\n"},
        {{"--bios", "b.bin", "game.cue"},
         "durezavor: game.cue is a disc image, not a BIOS image: give it as --disc game.cue; see durezavor --help\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words[0]);
        const Parsed p = parse(c.words);
        EXPECT_EQ(p.status, 2);
        EXPECT_EQ(p.err, c.said);
        EXPECT_EQ(g_headless, 0) << "nothing after the refused word is taken";
    }
    // Signed fields take a minus, the session id every 32-bit value; a BIOS image's .bin is
    // no disc image.
    Parsed p = parse({"--net-slot", "-1", "--net-session-id", "4294967295", "SCPH1001.BIN"});
    EXPECT_EQ(p.status, std::nullopt) << p.err;
    EXPECT_EQ(p.s.netplay.local_slot, -1);
    EXPECT_EQ(p.s.bios_path, "SCPH1001.BIN");
}

TEST(CommandLine, HelpAndVersionEndStartUpWithStatusZero)
{
    for (const char* word : {"--help", "-h", "--version"}) {
        SCOPED_TRACE(word);
        testing::internal::CaptureStdout();
        const Parsed p = parse({"--headless", word, "--frobnicate"});
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(p.status, 0);
        EXPECT_EQ(p.err, "") << "the word after it is not looked at";
        // The third character tells the words apart: 'v' in --version, 'h' in --help. For -h it is
        // the closing null, which is still inside the string.
        EXPECT_EQ(out, word[2] == 'v' ? command_line_version() : command_line_help());
    }
    // The help names every option the loop takes, each with its value: each option's line
    // given back to the loop with a value of its kind is taken.
    const std::string help = command_line_help();
    size_t lines = 0;
    for (size_t at = help.find("\n  --"); at != std::string::npos; at = help.find("\n  --", at + 1)) {
        // at stands on the newline, so at + 3 skips it and the two blanks, and the line begins
        // with the option's dashes. If it is the last line and has no newline, the length is huge
        // and substr cuts it to what is left.
        std::istringstream line(help.substr(at + 3, help.find('\n', at + 1) - at - 3));
        std::string option, value;
        line >> option >> value;
        // These two end start-up with status 0, so the check below that start-up goes on can't
        // hold for them. The comma belongs to the word because the line is split at blanks.
        if (option == "--help," || option == "--version")
            continue;
        ++lines;
        std::vector<std::string> words = {option};
        // An upper-case second word is a placeholder for a value; anything else is the start of
        // the description, so the option stands alone. N needs a number and NAME a real renderer,
        // since "x" would be refused for both.
        if (value == "N")
            words.push_back("7");
        else if (value == "NAME")
            words.push_back("software");
        else if (!value.empty() && value == uppercase_ascii(value))
            words.push_back("x");
        SCOPED_TRACE(option);
        const Parsed p = parse(words);
        EXPECT_EQ(p.status, std::nullopt) << p.err;
        EXPECT_EQ(p.err, "");
    }
    // The count guards the search itself: if the help's indentation changed, the loop would find
    // no lines and pass without testing anything. Adding or removing an option in the help means
    // changing this number.
    EXPECT_EQ(lines, 17u);
}

TEST(CommandLine, NumbersWithCPrefixRules)
{
    // The value is above 0x7FFFFFFF, so it must be read as unsigned. The prefix picks the base, as
    // in C: 0x is hexadecimal, and a leading 0 is octal, so "017" is 1 * 8 + 7 = 15. An empty
    // variable counts as unset and gives the default.
    setenv("DZ_TEST_UINT", "0x800CD3F8", 1);
    EXPECT_EQ(env_uint("DZ_TEST_UINT", 7), 0x800CD3F8u);
    setenv("DZ_TEST_UINT", "017", 1);
    EXPECT_EQ(env_uint("DZ_TEST_UINT", 7), 15u);
    setenv("DZ_TEST_UINT", "", 1);
    EXPECT_EQ(env_uint("DZ_TEST_UINT", 7), 7u);
    unsetenv("DZ_TEST_UINT");
    EXPECT_EQ(env_uint("DZ_TEST_UINT", 9), 9u);

    // Empty entries between commas are skipped, not read as address 0. The list keeps at most six
    // entries: of the eight given last, two are dropped.
    EXPECT_EQ(parse_watch_list("0x10,,0x20"), (std::vector<uint32_t>{0x10, 0x20}));
    EXPECT_EQ(parse_watch_list(",,"), std::vector<uint32_t>{});
    EXPECT_EQ(parse_watch_list("1,2,3,4,5,6,7,8").size(), 6u);
}
