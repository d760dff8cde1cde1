// The kit's guide (the opening comment of runtime/core/translated_kit.h) shows routines of
// translated_bios/: each example must be a routine of one of its files, line for line, and
// runs here as the guide says it behaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/cpu_state.h"
#include "runtime/core/psx_cycles.h"
#include "runtime/core/translated_kit_base.h"
#include "tests/translated_bios/bios_machine.h"
#include "translated_bios/kernel_core_addresses.h"
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/library_addresses.h"

extern "C" void VireZAZI_func_00002060(CPUState* ctx);

namespace {

using namespace biostest;
using namespace virezazi;

std::vector<std::string> lines_of(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The guide's examples: runs of comment lines "//   | code".
std::vector<std::vector<std::string>> guide_examples()
{
    std::vector<std::vector<std::string>> out;
    bool in_example = false;
    for (const std::string& line : lines_of(std::filesystem::path(DUREZAVOR_SOURCE_DIR) / "runtime/core/translated_kit.h")) {
        const bool example = line.rfind("//   |", 0) == 0;
        if (example && !in_example)
            out.emplace_back();
        if (example)
            out.back().push_back(line.size() > 7 ? line.substr(7) : "");
        in_example = example;
    }
    return out;
}

bool contains(const std::vector<std::string>& file, const std::vector<std::string>& example)
{
    for (size_t i = 0; i + example.size() <= file.size(); ++i) {
        size_t j = 0;
        while (j < example.size() && file[i + j] == example[j])
            ++j;
        if (j == example.size())
            return true;
    }
    return false;
}

TEST(KitGuide, EveryExampleIsARoutineOfTheTranslatedBiosAsItStands)
{
    const auto examples = guide_examples();
    ASSERT_EQ(examples.size(), 3u) << "the guide's three examples";
    for (const auto& example : examples) {
        ASSERT_FALSE(example.empty());
        SCOPED_TRACE(example.front());
        EXPECT_EQ(example.back(), "}") << "an example is a whole routine";
        int found = 0;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(DUREZAVOR_SOURCE_DIR) / "translated_bios"))
            if (entry.path().extension() == ".cpp" && contains(lines_of(entry.path()), example))
                ++found;
        EXPECT_EQ(found, 1) << "the example stands in exactly one file of translated_bios/";
    }
}

// The length routine: the bytes before the terminator, back to ra; a loop pass per byte.
TEST(KitGuide, TheLengthRoutineCountsTheBytesBeforeTheTerminator)
{
    for (const std::string& text : {std::string(""), std::string("hello"), std::string(40, 'x')}) {
        BiosMachine m;
        m.put_text(0x80100000, text);
        const u64 before = psx_get_cycle_count();
        ASSERT_EQ(m.call(kLength, {0x80100000}), End::Returned);
        EXPECT_EQ(m.ctx->gpr[kit::V0], text.size());
        EXPECT_GT(psx_get_cycle_count() - before, 6u * text.size()) << "every pass charged";
    }
}

// The first free thread control block: the table's size / 192 blocks, in use or free.
TEST(KitGuide, TheFreeBlockSearchDividesTheTableSizeAndFindsTheFirstFree)
{
    constexpr u32 kTable = 0x80120000;
    const struct {
        std::vector<u32> statuses;
        u32 index;
    } cases[] = {
        {{kTcbInUse, kTcbFree, kTcbFree}, 1},
        {{kTcbFree}, 0},
        {{kTcbInUse, kTcbInUse}, 0xFFFFFFFF},
        {{}, 0xFFFFFFFF},  // a table of size 0: DIVU gives 0 blocks
    };
    for (const auto& c : cases) {
        BiosMachine m;
        m.put_word(kThreadTableWord, kTable);
        m.put_word(kThreadTableSizeWord, static_cast<u32>(c.statuses.size()) * kTcbBytes + 100);
        for (size_t i = 0; i < c.statuses.size(); ++i)
            m.put_word(kTable + static_cast<u32>(i) * kTcbBytes, c.statuses[i]);
        ASSERT_EQ(m.call(kFindFreeThread), End::Returned);
        EXPECT_EQ(m.ctx->gpr[kit::V0], c.index) << c.statuses.size() << " blocks";
        EXPECT_EQ(m.ctx->lo, static_cast<u32>(c.statuses.size())) << "the count through LO";
        EXPECT_EQ(m.ctx->hi, 100u) << "the rest through HI";
    }
}

// A0:40h as a tail call: t1 = 0x40, ra from the frame, the frame released in the delay slot
// (the first word of the next body), and on at the A0 vector.
TEST(KitGuide, TheTailCallReleasesTheFrameInItsDelaySlotAndLeavesForTheVector)
{
    BiosMachine m;
    constexpr u32 kFrame = 0x801FF000;
    m.put_word(kFrame + 20, 0x80012345);
    m.ctx->gpr[kit::SP] = kFrame;
    m.ctx->pc = 0;
    VireZAZI_func_00002060(m.ctx);
    EXPECT_EQ(m.ctx->pc, kA0Vector);
    EXPECT_EQ(m.ctx->gpr[kit::T1], kExceptionCall);
    EXPECT_EQ(m.ctx->gpr[kit::RA], 0x80012345u);
    EXPECT_EQ(m.ctx->gpr[kit::T9], kA0Vector);
    EXPECT_EQ(m.ctx->gpr[kit::SP], kFrame + 24);
    EXPECT_EQ(g_psx_cyc_bb_defer, 0);
}

} // namespace
