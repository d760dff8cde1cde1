// The kit's guide (the opening comment of runtime/kit/translated_kit.h) shows routines of
// translated_bios/ and translated_game/: each example must be a routine of one of their
// files, or a stretch of one, line for line, and the BIOS's run here as the guide says they
// behave (the game's with the game's tests).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/kit/translated_kit_base.h"
#include "tests/translated_bios/bios_machine.h"
#include "translated_bios/kernel_core_addresses.h"
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/library_addresses.h"

extern "C" void VireZAZI_func_00002060(CPUState* ctx);
extern "C" void VireZAZI_func_0000081C(CPUState* ctx);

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
    for (const std::string& line : lines_of(std::filesystem::path(DUREZAVOR_SOURCE_DIR) / "runtime/kit/translated_kit.h")) {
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

// Where each example stands: the library whose files hold it.
struct GuideExample {
    const char* first_line;
    const char* library;
};

TEST(KitGuide, EveryExampleIsARoutineOfTheTranslatedCodeAsItStands)
{
    const GuideExample expected[] = {
        {"GAME_ROUTINE_DATA_ENTRY(kVlcSetLimit, 1, 9, 0x800D8024)", "translated_game"},
        {"BIOS_ROUTINE(VireZAZI, 1FC059CC, 10, 0xBFC059D0, 0xBFC059E4, 0xBFC059EC)", "translated_bios"},
        {"    RESUME(0x80032D88)", "translated_bios"},
        {"    RESUME(0x2740)", "translated_bios"},
        {"BIOS_ROUTINE(VireZAZI, 1FC06834, 22, 0xBFC06850, 0xBFC06854, not_taken(0xBFC0685C), 0xBFC06860, 0xBFC06868, "
         "0xBFC06870,",
         "translated_bios"},
        {"BIOS_ROUTINE(VireZAZI, 0000081C, 1)", "translated_bios"},
        {"BIOS_ROUTINE(VireZAZI, 00002060, 4)", "translated_bios"},
    };
    const auto examples = guide_examples();
    ASSERT_EQ(examples.size(), std::size(expected)) << "the guide's examples";
    for (size_t i = 0; i < examples.size(); ++i) {
        const auto& example = examples[i];
        ASSERT_FALSE(example.empty());
        SCOPED_TRACE(example.front());
        EXPECT_EQ(example.front(), expected[i].first_line);
        // A whole routine begins at its declaration and ends with its body; a stretch is
        // indented as the body is.
        if (example.front().front() != ' ') {
            EXPECT_EQ(example.back(), "}") << "an example that is no stretch is a whole routine";
        }
        int found = 0;
        for (const char* library : {"translated_bios", "translated_game"})
            for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(DUREZAVOR_SOURCE_DIR) / library))
                if (entry.path().extension() == ".cpp" && contains(lines_of(entry.path()), example)) {
                    ++found;
                    EXPECT_EQ(library, std::string(expected[i].library));
                }
        EXPECT_EQ(found, 1) << "the example stands in exactly one file of the translated code";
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

// A count of 0 becomes -1 at 0x824, any other goes on at 0x828; the bank-0 select in the
// branch's delay slot (the next body's first word) is made either way, at its own address,
// and both ways charge the branch and its delay slot.
TEST(KitGuide, TheBranchAtTheRangesEndRunsItsDelaySlotInTheNextBodyEitherWay)
{
    const struct {
        u32 v0;
        u32 on_at;
    } cases[] = {{0, 0x824}, {5, 0x828}};
    std::vector<u64> cycles;
    for (const auto& c : cases) {
        BiosMachine m;
        m.ctx->gpr[kit::V0] = c.v0;
        m.ctx->gpr[kit::A0] = 0x1F800000;
        m.ctx->pc = 0;
        m.forget_log();
        g_debug_last_store_pc = 0;
        const u64 before = psx_get_cycle_count();
        VireZAZI_func_0000081C(m.ctx);
        EXPECT_EQ(m.ctx->pc, c.on_at) << "v0 = " << c.v0;
        EXPECT_EQ(m.device_writes(), (std::vector<DeviceWrite>{{0x1F801800, 0, 1}})) << "v0 = " << c.v0;
        EXPECT_EQ(g_debug_last_store_pc, kit::store_pc_of(kit::Flavor::Bios, 0x820)) << "the delay slot's own address";
        cycles.push_back(psx_get_cycle_count() - before);
        EXPECT_GE(cycles.back(), 2u) << "the branch and its delay slot";
        EXPECT_EQ(g_psx_cyc_bb_defer, 0);
    }
    EXPECT_EQ(cycles[0], cycles[1]) << "both ways charge the same two instructions";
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
