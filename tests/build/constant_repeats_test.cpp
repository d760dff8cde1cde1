#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/build/constant_repeats.h"
#include "tests/support/test_support.h"

namespace {

const std::vector<std::string> kSourceFolders = {"runtime", "frontend", "launcher", "translated_bios",
                                                 "translated_game"};

// Repeats the tree still has, each to be folded into its owner's header. The list only
// shrinks: a repeat not in it fails, and so does an entry that no longer repeats.
const std::set<std::string> kStillRepeated = {
    "kCacheSlots = 8192",      "kCardEventClass = 0xF0000011", "kCdEventClass = 0xF0000003",
    "kEvcbBytes = 28",         "kEvcbClass = 0",               "kEvcbHandler = 16",
    "kEvcbMode = 12",          "kEvcbSpec = 8",                "kEvcbStatus = 4",
    "kLow29 = 0x1FFFFFFF",     "kPageShift = 12",              "kRamBytes = 0x200000",
    "kResetVector = 0xBFC00000", "kSyscallEnterCritical = 1",  "kTcbCause = 152",
    "kTcbFree = 0x1000",       "kTcbHi = 140",                 "kTcbInUse = 0x4000",
    "kTcbLo = 144",            "kTcbPc = 136",                 "kTcbRegs = 8",
    "kTcbSr = 148",            "kVectorA0 = 0xA0",             "kVectorB0 = 0xB0",
    "kVectorC0 = 0xC0",        "kVramHeight = 512",            "kVramWidth = 1024",
};

} // namespace

TEST(ConstantRepeats, NoSharedConstantIsDefinedTwice)
{
    const auto defined = constant_repeats::read(DZ_SOURCE_DIR, kSourceFolders);
    // The scan is the real one: the I/O registers the BIOS areas share are written once.
    for (const char* once : {"kIStat = 0xBF801070", "kGp0 = 0x1F801810", "kDpcr = 0x1F8010F0",
                             "kSerialAckClear = 0xFFFFFF7F", "#define CARD_ACKNOWLEDGE"}) {
        ASSERT_TRUE(defined.count(once)) << once;
        EXPECT_EQ(defined.at(once).size(), 1u) << once;
    }
    const std::vector<std::string> found = constant_repeats::repeats(defined);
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

    write("runtime/b/copy.cpp", "constexpr u32 kIStat = 0x1F801070;\n#define ACK() x = 1\n");
    write("translated/c.h", "inline constexpr u32 kLow29 = 0x1FFFFFFF;\n");
    EXPECT_EQ(constant_repeats::repeats(constant_repeats::read(root.path(), {"runtime", "translated"})),
              (std::vector<std::string>{"#define ACK", "kIStat = 0x1F801070", "kLow29 = 0x1FFFFFFF"}));
}
