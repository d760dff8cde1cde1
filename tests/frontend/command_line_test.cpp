// The argument loop and its value-joining rule, and the number readers of the traces.
#include <gtest/gtest.h>

#include <cstdlib>

#include "frontend/command_line.h"
#include "frontend/runtime_options.h"
#include "frontend/runtime_paths.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

struct Parsed {
    Startup s;
    std::string err;
};

Parsed parse(std::vector<std::string> words)
{
    words.insert(words.begin(), "durezavor");
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    Parsed p;
    g_headless = 0;
    testing::internal::CaptureStderr();
    parse_command_line(int(argv.size()), argv.data(), p.s);
    p.err = testing::internal::GetCapturedStderr();
    return p;
}

} // namespace

TEST(CommandLine, PathWithBlanksIsJoinedWhenItExists)
{
    test_support::TempDir dir;
    frontend_test::write_text(dir / "my bios dir/a b.bin", "x");
    test_support::ScopedCwd cwd(dir.path());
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
    Parsed p = parse({"--bios", "--game", "game.toml"});
    EXPECT_EQ(p.s.bios_path, "--game");
    EXPECT_FALSE(p.s.has_game_arg);
    EXPECT_EQ(p.err, "durezavor: ignoring unexpected positional argument after BIOS selection: game.toml\n");

    p = parse({"first.bin", "second.bin", "--game"});
    EXPECT_EQ(p.s.bios_path, "first.bin");
    EXPECT_FALSE(p.s.has_game_arg);
    EXPECT_EQ(p.err, "durezavor: ignoring unexpected positional argument after BIOS selection: second.bin\n");

    p = parse({"--renderer", "metal"});
    EXPECT_EQ(p.s.cli_renderer, -1);
    struct Renderer {
        const char* word;
        int value;
    } renderers[] = {{"software", 0}, {"opengl", 1}, {"vulkan", 2}};
    for (const Renderer& r : renderers)
        EXPECT_EQ(parse({"--renderer", r.word}).s.cli_renderer, r.value);

    p = parse({"--window-title", "My", "Game", "--debug-port", "4370", "--memcard-dir", "cards", "--no-launcher"});
    EXPECT_EQ(p.s.cli_window_title, "My");
    EXPECT_EQ(p.s.bios_path, "Game");
    EXPECT_EQ(p.s.cli_memcard_dir, "cards");
    EXPECT_TRUE(p.s.skip_launcher);
    EXPECT_EQ(p.err, "") << "the debug port's value is taken, not a second positional word";
    // Any value is taken and ignored, a number or not; as the last word the option is ignored.
    for (const char* value : {"5000", "70000", "none"}) {
        p = parse({"--debug-port", value, "bios.bin"});
        EXPECT_EQ(p.s.bios_path, "bios.bin") << value;
        EXPECT_EQ(p.err, "") << value;
    }
    p = parse({"bios.bin", "--debug-port"});
    EXPECT_EQ(p.s.bios_path, "bios.bin");
    EXPECT_EQ(p.err, "");

    p = parse({"--headless", "--launcher"});
    EXPECT_EQ(g_headless, 1);
    EXPECT_TRUE(p.s.skip_launcher && p.s.force_launcher);
    g_headless = 0;

    p = parse({"--net-peer", std::string(80, 'p'), "--net-session-id", "4294967295", "--net-delay", "3"});
    EXPECT_TRUE(p.s.netplay.enabled);
    EXPECT_EQ(std::string(p.s.netplay.peer), std::string(63, 'p'));
    EXPECT_EQ(p.s.netplay.session_id, 4294967295u);
    EXPECT_EQ(p.s.netplay.input_delay, 3);
    EXPECT_FALSE(parse({"--net-slot"}).s.netplay.enabled);
}

TEST(CommandLine, NumbersWithCPrefixRules)
{
    setenv("DZ_TEST_UINT", "0x800CD3F8", 1);
    EXPECT_EQ(env_uint("DZ_TEST_UINT", 7), 0x800CD3F8u);
    setenv("DZ_TEST_UINT", "017", 1);
    EXPECT_EQ(env_uint("DZ_TEST_UINT", 7), 15u);
    setenv("DZ_TEST_UINT", "", 1);
    EXPECT_EQ(env_uint("DZ_TEST_UINT", 7), 7u);
    unsetenv("DZ_TEST_UINT");
    EXPECT_EQ(env_uint("DZ_TEST_UINT", 9), 9u);

    EXPECT_EQ(parse_watch_list("0x10,,0x20"), (std::vector<uint32_t>{0x10, 0x20}));
    EXPECT_EQ(parse_watch_list(",,"), std::vector<uint32_t>{});
    EXPECT_EQ(parse_watch_list("1,2,3,4,5,6,7,8").size(), 6u);
}
