// The stores' shared ini writer: one "key = value" line replaced or added in its section.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console_binds/console_binds_io.h"
#include "tests/console_binds/bind_test_support.h"

namespace {

namespace fs = std::filesystem;
using bind_test::put;
using bind_test::Scratch;
using bind_test::slurp;

// The cases fix the writer's rules. Section and key match in any letter case but as whole names, a
// commented-out line of the key is replaced, and CRLF becomes LF. A new key goes after the
// section's last non-blank line, so the blank lines before [Next] stay where they were.
TEST(BindIniWriter, ReplacesOrAddsOneLine)
{
    Scratch scratch;
    const auto path = scratch / "config.ini";
    struct Case {
        const char* before; // null: no file
        const char* after;
    } cases[] = {
        {nullptr, "[KeyMap]\nPause = F9\n"},
        {"", "[KeyMap]\nPause = F9\n"},
        {"[Other]\na = 1\n", "[Other]\na = 1\n\n[KeyMap]\nPause = F9\n"},
        {"[Other]\na = 1\n\n", "[Other]\na = 1\n\n[KeyMap]\nPause = F9\n"},
        {"[KeyMap]\n  # Pause = old\n", "[KeyMap]\nPause = F9\n"},
        {"[KeyMap]\nReset = R\n\n\n[Next]\nb = 2", "[KeyMap]\nReset = R\nPause = F9\n\n\n[Next]\nb = 2\n"},
        {"[keymap]\r\npause\t= Y\r\n", "[keymap]\nPause = F9\n"},
        {"[KeyMap]\nPauseDimmed = P\n", "[KeyMap]\nPauseDimmed = P\nPause = F9\n"},
        {"[KeyMap]\n\n\n", "[KeyMap]\nPause = F9\n\n\n"},
        {"[KeyMapExtra]\nPause = Q\n", "[KeyMapExtra]\nPause = Q\n\n[KeyMap]\nPause = F9\n"},
    };
    for (const Case& c : cases) {
        // Without this the null case would find the file of the case before it.
        fs::remove(path);
        if (c.before)
            put(path.string(), c.before);
        bind_ini_write_key(path.c_str(), "KeyMap", "Pause", "F9");
        EXPECT_EQ(slurp(path), c.after) << (c.before ? c.before : "(no file)");
    }
    // A value cannot open a section of its own.
    fs::remove(path);
    // The line breaks are dropped from the value, so "[Evil]" ends up in the middle of the Pause
    // line, where it opens nothing.
    bind_ini_write_key(path.c_str(), "KeyMap", "Pause", "F9\n[Evil]\nx = 1");
    EXPECT_EQ(slurp(path), "[KeyMap]\nPause = F9[Evil]x = 1\n");
}

}  // namespace
