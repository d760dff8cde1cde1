// Shared fixtures of the text-translation tests: Shift-JIS bytes made by Python's cp932
// codec, JSON read back by Python's json module, translation folders, guest RAM and the
// function-entry hook called the way the dispatch loop calls it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/machine/cpu_state.h"
#include "tests/support/test_support.h"

namespace xlate_test {

using Bytes = std::vector<uint8_t>;

// The cp932 bytes of each UTF-8 text (one Python run for the lot).
std::vector<Bytes> sjis_all(const std::vector<std::string>& texts);
Bytes sjis(const std::string& text);
// Double-byte codes turned into 16-bit units stored low byte first, as labels and message
// tables hold them.
Bytes units_le(const Bytes& big_endian_codes);
std::string hex_of(const Bytes& bytes);
Bytes operator+(Bytes a, const Bytes& b);

// JSON text parsed by Python: every leaf as "path" -> value ("a.b", "[0].x", "list#" for a
// list's length; booleans true/false, strings as they are). The test fails on invalid JSON.
std::map<std::string, std::string> parse_json(const std::string& text);
// A flat object of strings, numbers and booleans read in place (the frequent "stats"
// checks; the read-out tests parse with Python).
std::map<std::string, std::string> flat_json(const std::string& text);

// The debug read-out for a request, in a buffer of the given size.
std::string debug(const char* request, int size = 1 << 20);
std::map<std::string, std::string> stats();

// Guest RAM, by guest address (any segment).
void put(uint32_t address, const Bytes& bytes);
Bytes get(uint32_t address, size_t count);

// The stack pointer of a call unless a test gives another; its scratch area starts at
// kScratch, and each further translated argument of the same call 520 bytes above.
inline constexpr uint32_t kSp = 0x801FF000;
inline constexpr uint32_t kScratch = (kSp - 0x900) & ~7u;
inline constexpr uint32_t kSlot = 520;

struct Args {
    uint32_t a0 = 0, a1 = 0, a2 = 0, a3 = 0;
    uint32_t sp = kSp;
    uint32_t ra = 0x800C1234;
};
// One function entry at pc; returns the registers as the function would see them.
CPUState call(const Args& args, uint32_t pc = 0x800C1000);
// Enough calls (without text) that every fixed-address pass runs once.
void run_passes();

// A project root with a translations folder in a temporary directory.
class Tables {
public:
    Tables();
    const std::filesystem::path& root() const { return dir_.path(); }
    std::filesystem::path folder() const { return dir_.path() / "translations"; }
    void write(const std::string& name, const std::string& text) const;

private:
    test_support::TempDir dir_;
};

// The fixture project of tests/runtime/config/fixtures/xlate.
std::filesystem::path fixture_root();

// Starts the module on a root in a language; returns what it printed to standard error.
std::string init(const std::filesystem::path& root, const char* language);

// Clean guest RAM, no PSX_LANG, capture off at the next start-up: each test starts the same.
class XlateTest : public ::testing::Test {
protected:
    void SetUp() override;
};

} // namespace xlate_test
