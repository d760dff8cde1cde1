// The GTE against 1,150 cases recorded on a real console: the 64 registers written in order
// through the transfer functions, the command executed, the 64 registers read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/machine/cpu_state.h"
#include "runtime/gpu/gte.h"
#include "tests/support/test_support.h"

namespace {

// Indices 0 to 31 of both arrays are the data registers and 32 to 63 the control registers. A
// register the log does not mention stays 0.
struct RecordedCase {
    int number = 0;
    std::string name;        // command name, "" when nothing was executed
    bool execute = false;
    u32 command = 0;
    u32 in[64] = {};
    u32 out[64] = {};
};

// Each "Test " line opens a case, and the lines after it fill that case until the next one. Lines
// of other forms are skipped. A file that cannot be opened gives an empty list, which the count
// check in the test catches.
std::vector<RecordedCase> load_cases(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::vector<RecordedCase> cases;
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind("Test ", 0) == 0) {
            cases.emplace_back();
            cases.back().number = std::stoi(line.substr(5));
            continue;
        }
        if (cases.empty())
            continue;
        // Valid for this pass of the loop only, because a later emplace_back may move the cases.
        RecordedCase& c = cases.back();
        unsigned reg = 0, value = 0;
        char dir = 0;
        // "> r[5] = 0x1f" sets in[5] to 0x1f; another leading character selects `out`. The bound
        // on `reg` keeps the write inside the arrays.
        if (std::sscanf(line.c_str(), "%c r[%u] = 0x%x", &dir, &reg, &value) == 3 && reg < 64) {
            (dir == '>' ? c.in : c.out)[reg] = value;
            continue;
        }
        unsigned op = 0, sf = 0, lm = 0, tx = 0, vx = 0, mx = 0;
        char name[16] = {};
        if (std::sscanf(line.c_str(), "GTE 0x%x %15s (sf=%u, lm=%u, tx=%u, vx=%u, mx=%u)", &op, name, &sf, &lm, &tx,
                        &vx, &mx) == 7) {
            c.execute = true;
            c.name = name;
            // Packs the fields into the command word: sf 1, mx 1, vx 2, tx 3, lm 1 and op 0x12
            // give 0xB6412.
            c.command = (sf << 19) | (mx << 17) | (vx << 15) | (tx << 13) | (lm << 10) | op;
        }
    }
    return cases;
}

// Runs one case; returns the registers that differ as text (empty when all match).
std::string run_case(const RecordedCase& c)
{
    // A zeroed CPU per case, so no register carries over. The ascending order matters: on the GTE,
    // writing data register 15 pushes the screen XY queue and writing 28 sets IR1 to IR3, changing
    // registers written earlier.
    CPUState ctx{};
    for (u32 i = 0; i < 64; ++i) {
        if (i < 32)
            gte_write_data(&ctx, i, c.in[i]);
        else
            gte_write_ctrl(&ctx, i - 32, c.in[i]);
    }
    if (c.execute)
        gte_execute(&ctx, c.command);
    std::ostringstream diff;
    for (u32 i = 0; i < 64; ++i) {
        const u32 got = i < 32 ? gte_read_data(&ctx, i) : gte_read_ctrl(&ctx, i - 32);
        if (got != c.out[i]) {
            char text[80];
            std::snprintf(text, sizeof text, " r[%u] console 0x%08x ours 0x%08x;", i, c.out[i], got);
            diff << text;
        }
    }
    return diff.str();
}

TEST(gte_conformance, recorded_console_cases_match_bit_for_bit)
{
    const auto path = test_support::data_dir() / "conformance" / "gte" / "gte_valid_0xc0ffee_50.log";
    const std::vector<RecordedCase> cases = load_cases(path);
    // Stops here on a missing or shortened log, which would otherwise run few cases or none.
    ASSERT_EQ(cases.size(), 1150u) << "cases read from " << path;

    int matching = 0;
    std::map<std::string, std::pair<int, int>> by_command;  // name -> (match, total)
    int reported = 0;
    for (const RecordedCase& c : cases) {
        const std::string name = c.execute ? c.name : "0x40 (transfers only)";
        const std::string diff = run_case(c);
        auto& tally = by_command[name];
        ++tally.second;
        if (diff.empty()) {
            ++matching;
            ++tally.first;
        } else if (reported++ < 20) {
            // Only the first 20 mismatches are detailed; later ones still count in the tallies and
            // fail the final check.
            ADD_FAILURE() << name << " test " << c.number << " (command word 0x" << std::hex << c.command
                          << "):" << diff;
        }
    }
    std::printf("%d of %zu cases match\n", matching, cases.size());
    for (const auto& [name, tally] : by_command)
        if (tally.first != tally.second)
            std::printf("  %s: %d of %d\n", name.c_str(), tally.first, tally.second);
    EXPECT_EQ(matching, 1150);
}

} // namespace
