#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/build/constant_repeats.h"
#include "tests/support/test_support.h"

namespace {

// The runtime's code and the translated code are read apart: a translated unit includes the
// kit and its area headers only (the runtime's device headers would weigh on thousands of
// small routines), so an area header that names a guest-side value the runtime also names
// is no copy of it.
const std::vector<std::vector<std::string>> kSourceGroups = {
    {"runtime", "frontend", "console_binds", "launcher", "netplay"}, {"translated_bios", "translated_game"}};

// Repeats the tree still has, each to be folded into its owner's header. The list only
// shrinks: a repeat not in it fails, and so does an entry that no longer repeats.
const std::set<std::string> kStillRepeated = {
};

} // namespace

TEST(ConstantRepeats, NoSharedConstantIsDefinedTwice)
{
    std::map<std::string, std::vector<std::string>> defined;
    std::vector<std::string> found;
    for (const std::vector<std::string>& group : kSourceGroups) {
        const auto group_defined = constant_repeats::read(DZ_SOURCE_DIR, group);
        for (const std::string& repeat : constant_repeats::repeats(group_defined))
            found.push_back(repeat);
        defined.insert(group_defined.begin(), group_defined.end());
    }
    // The scan is the real one: the I/O registers the BIOS areas share are written once.
    for (const char* once : {"kIStat = 0xBF801070", "kGp0 = 0x1F801810", "kDpcr = 0x1F8010F0",
                             "kSerialAckClear = 0xFFFFFF7F"}) {
        ASSERT_TRUE(defined.count(once)) << once;
        EXPECT_EQ(defined.at(once).size(), 1u) << once;
    }
    const auto acknowledge = std::find_if(defined.begin(), defined.end(), [](const auto& entry) {
        return entry.first.rfind("#define CARD_ACKNOWLEDGE()", 0) == 0;
    });
    ASSERT_NE(acknowledge, defined.end());
    EXPECT_EQ(acknowledge->second, std::vector<std::string>{"translated_bios/sio_driver_addresses.h"});
    for (const std::string& repeat : found)
        if (!kStillRepeated.count(repeat)) {
            std::string files;
            for (const std::string& file : defined.at(repeat))
                files += " " + file;
            ADD_FAILURE() << repeat << " is defined in" << files << ": define it once, in its owner's header";
        }
    for (const std::string& listed : kStillRepeated)
        EXPECT_NE(std::find(found.begin(), found.end(), listed), found.end())
            << listed << " no longer repeats: drop it from the list";
}

TEST(ConstantRepeats, ARepeatThroughAHeaderOrAMacroIsFoundAndALocalIsNot)
{
    test_support::TempDir root;
    const auto write = [&](const std::string& name, const std::string& text) {
        std::filesystem::create_directories((root / name).parent_path());
        std::ofstream(root / name) << text;
    };
    write("runtime/a/regs.h", "#pragma once\ninline constexpr u32 kIStat = 0x1F801070;\n#define ACK() x = 1\n");
    write("runtime/a/one.cpp", "namespace {\nconstexpr u32 kLow29 = 0x1FFFFFFF;\n}\nvoid f()\n{\n"
                               "    constexpr u32 kIStat = 0x1F801070;\n}\n");
    write("runtime/b/two.cpp", "namespace {\nconstexpr u32 kLow29 = 0x1FFFFFFF;\n"
                               "constexpr u32 kIStat = 0xBF801070;\n}\n");
    write("runtime/b/notes.txt", "inline constexpr u32 kIStat = 0x1F801070;\n");
    EXPECT_TRUE(constant_repeats::repeats(constant_repeats::read(root.path(), {"runtime"})).empty())
        << "two sources' own constants, a local and a different value are no repeats";

    write("runtime/b/own.cpp", "#define ACK() \\\n    y = 2\n");
    EXPECT_TRUE(constant_repeats::repeats(constant_repeats::read(root.path(), {"runtime"})).empty())
        << "a macro of the same name with another body is another file's own";

    write("runtime/b/copy.cpp", "constexpr u32 kIStat = 0x1F801070;\n#define ACK()   x = 1\n");
    write("translated/c.h", "inline constexpr u32 kLow29 = 0x1FFFFFFF;\n");
    EXPECT_EQ(constant_repeats::repeats(constant_repeats::read(root.path(), {"runtime", "translated"})),
              (std::vector<std::string>{"#define ACK() x = 1", "kIStat = 0x1F801070", "kLow29 = 0x1FFFFFFF"}));
}
