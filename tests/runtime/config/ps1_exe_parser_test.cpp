// The PS-X EXE parser on executables built by the guest toolchain, and on copies of them
// with single header words patched to make each bad case.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "runtime/config/ps1_exe_parser.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using DUREzavor::PS1Executable;
using DUREzavor::PS1ExeParser;
using test_support::le32;

namespace {

constexpr size_t kPc = 0x10, kGp = 0x14, kLoad = 0x18, kSize = 0x1C, kDataAddr = 0x20, kBssAddr = 0x28,
                 kBssSize = 0x2C, kStackAddr = 0x30, kStackSize = 0x34, kSp = 0x38;

std::vector<uint8_t> probe_exe()
{
    return test_support::read_file(test_support::guest_dir() / "config_probe.exe");
}

void put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = uint8_t(value >> (8 * i));
}

std::map<std::string, uint32_t> symbols(const char* name)
{
    auto bytes = test_support::read_file(test_support::guest_dir() / name);
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::map<std::string, uint32_t> out;
    std::string value, kind, symbol;
    while (in >> value >> kind >> symbol)
        out[symbol] = uint32_t(std::stoul(value, nullptr, 16));
    return out;
}

TEST(Ps1ExeParser, ParsesTheToolchainsExecutable)
{
    const auto bytes = probe_exe();
    auto sym = symbols("config_probe.sym");
    std::string error;
    auto exe = PS1ExeParser::parse_buffer(bytes, error);
    ASSERT_TRUE(exe) << error;
    EXPECT_EQ(error, "") << "a clean parse leaves the error text alone";

    const auto& h = exe->header;
    EXPECT_EQ(std::string(h.magic, 8), "PS-X EXE");
    EXPECT_EQ(h.initial_pc, sym["_start"]);
    EXPECT_EQ(h.initial_gp, sym["_gp"]);
    EXPECT_EQ(h.load_address, 0x80010000u);
    EXPECT_EQ(h.file_size, bytes.size() - 2048);
    EXPECT_EQ(h.bss_address, sym["__bss_start"]);
    EXPECT_EQ(h.bss_size, sym["_end"] - sym["__bss_start"]);
    EXPECT_EQ(h.stack_address, 0x801FFF00u);
    EXPECT_EQ(h.initial_sp, 0x801FFF00u);
    ASSERT_EQ(exe->code.size(), h.file_size);
    EXPECT_EQ(std::memcmp(exe->code.data(), bytes.data() + 2048, h.file_size), 0);

    // The toolchain pads the image to a 2048-byte multiple, so the zero-filled area starts
    // inside the image, over the padding: the accepted BSS case.
    EXPECT_LT(h.bss_address, h.load_address + h.file_size);
    EXPECT_EQ(exe->code[sym["option_byte"] - h.load_address], 2u) << "initialised data is in the image";

    // The same file through parse_file.
    error.clear();
    auto from_file = PS1ExeParser::parse_file(test_support::guest_dir() / "config_probe.exe", error);
    ASSERT_TRUE(from_file) << error;
    EXPECT_EQ(from_file->code, exe->code);
    EXPECT_EQ(std::memcmp(&from_file->header, &exe->header, sizeof exe->header), 0);
}

TEST(Ps1ExeParser, PhysicalAddressesBecomeKseg0)
{
    auto bytes = probe_exe();
    const uint32_t pc = le32(bytes, kPc);
    const uint32_t gp = le32(bytes, kGp);
    const uint32_t bss = le32(bytes, kBssAddr);
    for (size_t off : {kPc, kGp, kLoad, kBssAddr, kStackAddr, kSp})
        put32(bytes, off, le32(bytes, off) & 0x1FFFFFFF);
    put32(bytes, kStackSize, 0x001FFFFF);   // the highest value that is normalised
    put32(bytes, kDataAddr, 0x00001234);    // kept as it is: not a normalised word
    put32(bytes, 0x08, 0x00000010);         // text_offset, likewise

    std::string error;
    auto exe = PS1ExeParser::parse_buffer(bytes, error);
    ASSERT_TRUE(exe) << error;
    EXPECT_EQ(exe->header.initial_pc, pc);
    EXPECT_EQ(exe->header.initial_gp, gp);
    EXPECT_EQ(exe->header.load_address, 0x80010000u);
    EXPECT_EQ(exe->header.bss_address, bss);
    EXPECT_EQ(exe->header.stack_address, 0x801FFF00u);
    EXPECT_EQ(exe->header.initial_sp, 0x801FFF00u);
    EXPECT_EQ(exe->header.stack_size, 0x801FFFFFu);
    EXPECT_EQ(exe->header.data_address, 0x00001234u);
    EXPECT_EQ(exe->header.text_offset, 0x10u);

    // 0 and values from 0x200000 up are not RAM addresses and stay.
    put32(bytes, kStackSize, 0x00200000);
    put32(bytes, kSp, 0);
    exe = PS1ExeParser::parse_buffer(bytes, error);
    ASSERT_TRUE(exe) << error;
    EXPECT_EQ(exe->header.stack_size, 0x00200000u);
    EXPECT_EQ(exe->header.initial_sp, 0u);
}

std::string hex8(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

std::string parse_error_of(const std::vector<uint8_t>& bytes, bool* parsed = nullptr)
{
    std::string error;
    auto exe = PS1ExeParser::parse_buffer(bytes, error);
    if (parsed)
        *parsed = bool(exe);
    else
        EXPECT_FALSE(exe) << "the bad executable parsed";
    return error;
}

TEST(Ps1ExeParser, RefusesBadHeadersWithTheirMessages)
{
    const auto good = probe_exe();
    const uint32_t size = le32(good, kSize);
    const uint32_t end = 0x80010000u + size;
    using Patch = std::vector<std::pair<size_t, uint32_t>>;
    struct Case {
        const char* what;
        Patch words;
        std::string message;
    } cases[] = {
        {"magic", {{0x04, 0x46584520u}}, "Invalid magic identifier. Expected 'PS-X EXE', got 'PS-X EXF'"},
        {"magic cut at a zero byte", {{0x00, 0x002D5350u}}, "Invalid magic identifier. Expected 'PS-X EXE', got 'PS-'"},
        {"KSEG1 load address", {{kLoad, 0xA0010000u}},
         "Invalid load address 0xA0010000. Must be in KSEG0 (0x80000000-0x9FFFFFFF)"},
        {"load address past KSEG0", {{kLoad, 0xC0000000u}},
         "Invalid load address 0xC0000000. Must be in KSEG0 (0x80000000-0x9FFFFFFF)"},
        {"empty image", {{kSize, 0}}, "Invalid file size: 0 bytes"},
        {"image larger than RAM", {{kSize, 0x200001}},
         "Suspicious file size: 2097153 bytes (> 2MB). PS1 only has 2MB RAM"},
        {"image one byte past the end of RAM", {{kLoad, 0x80100000u}, {kPc, 0x80100000u}, {kSize, 0x100001}},
         "Load region overflows RAM: 0x80100000-0x80200001 (beyond 0x80200000)"},
        {"entry point in the BIOS", {{kPc, 0xBFC00000u}}, "Invalid entry point 0xBFC00000. Must be in KSEG0"},
        {"entry point zero", {{kPc, 0}}, "Invalid entry point 0x00000000. Must be in KSEG0"},
        {"zero-filled area before the image", {{kBssAddr, 0x8000F000u}, {kBssSize, 0x2000}},
         "BSS section [0x8000F000, 0x80011000) begins before code [0x80010000, " + hex8(end) + ")"},
    };
    for (const Case& c : cases) {
        auto bytes = good;
        for (const auto& [offset, value] : c.words)
            put32(bytes, offset, value);
        EXPECT_EQ(parse_error_of(bytes), c.message) << c.what;
        if (c.words.front().first != kBssAddr) {
            // The header test alone gives the same verdict.
            DUREzavor::PS1ExeHeader header;
            std::memcpy(&header, bytes.data(), sizeof header);
            std::string error;
            EXPECT_FALSE(PS1ExeParser::validate_header(header, error)) << c.what;
            EXPECT_EQ(error, c.message) << c.what;
        }
    }
}

TEST(Ps1ExeParser, ImageEndingExactlyAtTheEndOfRamIsAccepted)
{
    auto bytes = probe_exe();
    const uint32_t size = le32(bytes, kSize);
    const uint32_t load = 0x80200000u - size;
    put32(bytes, kLoad, load);
    put32(bytes, kPc, load);
    put32(bytes, kBssAddr, 0);
    put32(bytes, kBssSize, 0);
    std::string error;
    auto exe = PS1ExeParser::parse_buffer(bytes, error);
    ASSERT_TRUE(exe) << error;
    EXPECT_EQ(exe->header.load_address + exe->header.file_size, 0x80200000u);

    put32(bytes, kLoad, load + 4);
    put32(bytes, kPc, load + 4);
    EXPECT_EQ(parse_error_of(bytes), "Load region overflows RAM: " + hex8(load + 4) + "-0x80200004 (beyond 0x80200000)");
}

TEST(Ps1ExeParser, ZeroFilledAreaRules)
{
    const auto good = probe_exe();
    const uint32_t size = le32(good, kSize);
    const uint32_t end = 0x80010000u + size;
    const uint32_t bss = le32(good, kBssAddr);
    const uint32_t bss_end = bss + le32(good, kBssSize);

    // One non-zero byte in the image after the area's start, here the very last byte of
    // the image (which may lie beyond the area's own end), refuses the executable.
    auto bytes = good;
    bytes.back() = 0x5A;
    EXPECT_EQ(parse_error_of(bytes), "BSS section [" + hex8(bss) + ", " + hex8(bss_end) +
                                         ") overlaps non-zero code/data [0x80010000, " + hex8(end) + ")");

    // The same byte before the area's start is ordinary data.
    bytes = good;
    put32(bytes, kBssAddr, end - 4);
    put32(bytes, kBssSize, 4);
    bytes[bytes.size() - 8] = 0x5A;
    bool parsed = false;
    parse_error_of(bytes, &parsed);
    EXPECT_TRUE(parsed);

    // An area at or after the image's end, or of size zero, is not tested against it.
    for (auto [address, bss_size] : {std::pair{end, 0x100u}, std::pair{0x80000000u, 0u}}) {
        bytes = good;
        bytes.back() = 0x5A;
        put32(bytes, kBssAddr, address);
        put32(bytes, kBssSize, bss_size);
        parse_error_of(bytes, &parsed);
        EXPECT_TRUE(parsed) << hex8(address) << " size " << bss_size;
    }
}

TEST(Ps1ExeParser, EntryPointOutsideTheImageIsAWarningOnly)
{
    auto bytes = probe_exe();
    const uint32_t end = 0x80010000u + le32(bytes, kSize);
    put32(bytes, kPc, end);
    std::string error;
    auto exe = PS1ExeParser::parse_buffer(bytes, error);
    ASSERT_TRUE(exe) << error;
    EXPECT_EQ(error, "Warning: Entry point " + hex8(end) + " is outside loaded range [0x80010000, " + hex8(end) +
                         "). This may indicate overlay-based loading.");
}

TEST(Ps1ExeParser, BufferAndFileSizes)
{
    const auto good = probe_exe();

    std::vector<uint8_t> small(good.begin(), good.begin() + 2051);
    EXPECT_EQ(parse_error_of(small), "Buffer too small: 2051 bytes (minimum 2052 bytes)");

    // The smallest executable: a header and one word.
    std::vector<uint8_t> tiny(good.begin(), good.begin() + 2052);
    put32(tiny, kSize, 4);
    put32(tiny, kPc, 0x80010000u);
    put32(tiny, kBssAddr, 0);
    put32(tiny, kBssSize, 0);
    std::string error;
    auto exe = PS1ExeParser::parse_buffer(tiny, error);
    ASSERT_TRUE(exe) << error;
    EXPECT_EQ(exe->code.size(), 4u);

    const uint32_t size = le32(good, kSize);
    const std::string total = std::to_string(2048 + size);
    auto longer = good;
    longer.insert(longer.end(), 4, 0);
    EXPECT_EQ(parse_error_of(longer), "File size mismatch: header specifies " + total + " bytes total (2048 + " +
                                          std::to_string(size) + "), got " + std::to_string(longer.size()));
    std::vector<uint8_t> shorter(good.begin(), good.end() - 4);
    EXPECT_EQ(parse_error_of(shorter), "File size mismatch: header specifies " + total + " bytes total (2048 + " +
                                           std::to_string(size) + "), got " + std::to_string(shorter.size()));
}

TEST(Ps1ExeParser, FilesThatAreNotExecutables)
{
    test_support::TempDir dir;
    const fs::path missing = dir / "missing.exe";
    const fs::path folder = dir / "folder.exe";
    fs::create_directory(folder);
    const fs::path small = dir / "small.exe";
    test_support::write_file(small, std::string(2051, '\0').data(), 2051);
    // Sparse: a file one byte longer than a header and all of RAM costs no disk.
    const fs::path huge = dir / "huge.exe";
    { std::ofstream(huge, std::ios::binary).put('\0'); }
    fs::resize_file(huge, 2048 + 0x200000 + 1);

    struct Case {
        fs::path path;
        std::string message;
    } cases[] = {
        {missing, "Failed to open file: " + missing.string()},
        {folder, "Not a regular file: " + folder.string()},
        {small, "File too small: 2051 bytes (minimum 2052 bytes)"},
        {huge, "File too large: 2099201 bytes (maximum 2099200 bytes)"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(PS1ExeParser::parse_file(c.path, error)) << c.path;
        EXPECT_EQ(error, c.message);
    }
}

TEST(Ps1ExeParser, StaticAnalysisBound)
{
    std::string error;
    auto base = PS1ExeParser::parse_buffer(probe_exe(), error);
    ASSERT_TRUE(base) << error;
    base->header.file_size = 0x12345;
    base->code.assign(0x12345, 0);
    base->header.initial_pc = 0x80010000u;

    struct Case {
        uint32_t text_size;
        bool ok;
        uint32_t size_after;
        std::string message;
    } cases[] = {
        {0x13000, true, 0x12345, ""},
        {0x12345, false, 0x12345, "game.text_size 0x12345 is not instruction-aligned"},
        {0x12000, true, 0x12000, ""},
        {0, false, 0x12345, "game.text_size must be nonzero"},
        {0x12346, false, 0x12345, "game.text_size 0x12346 is not instruction-aligned"},
        {0x1F1000, false, 0x12345, "game.text_size 0x1F1000 extends past PS1 RAM"},
        {0x14000, false, 0x12345,
         "game.text_size 0x14000 exceeds PS-X EXE size 0x12345 and is not its canonical page-rounded reservation"},
        {0x12344, false, 0x12345, "truncated game.text_size 0x12344 must be 4 KiB page-aligned"},
    };
    for (const Case& c : cases) {
        PS1Executable exe = *base;
        std::string message;
        EXPECT_EQ(DUREzavor::apply_static_analysis_bound(exe, c.text_size, message), c.ok) << std::hex << c.text_size;
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(exe.header.file_size, c.size_after);
        EXPECT_EQ(exe.code.size(), c.size_after);
    }

    // A text size equal to an aligned image changes nothing.
    PS1Executable exe = *base;
    exe.header.file_size = 0x12344;
    exe.code.resize(0x12344);
    EXPECT_TRUE(DUREzavor::apply_static_analysis_bound(exe, 0x12344, error));
    EXPECT_EQ(exe.code.size(), 0x12344u);

    exe = *base;
    exe.header.initial_pc = 0x80012000u;
    EXPECT_FALSE(DUREzavor::apply_static_analysis_bound(exe, 0x2000, error));
    EXPECT_EQ(error, "game.text_size 0x2000 excludes entry_pc 0x80012000");
    exe = *base;
    exe.code.resize(0x100);
    EXPECT_FALSE(DUREzavor::apply_static_analysis_bound(exe, 0x2000, error));
    EXPECT_EQ(error, "cannot apply analysis bound: EXE payload is 256 bytes, header is 74565");
}

} // namespace
