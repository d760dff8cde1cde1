// The guest toolchain: a C program built with the mipsel cross compiler and wrapped as a
// PS-X EXE, whose header is checked against nm's symbols and objcopy's image; and
// assembled instruction words checked against their known encodings.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "guest/encodings.h"
#include "tests/support/test_support.h"

namespace {

using test_support::le32;

std::map<std::string, uint32_t> nm_symbols(const std::filesystem::path& path)
{
    auto bytes = test_support::read_file(path);
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::map<std::string, uint32_t> out;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string value, kind, name;
        if (fields >> value >> kind >> name)
            out[name] = uint32_t(std::stoul(value, nullptr, 16));
    }
    return out;
}

TEST(GuestToolchain, PsxExeHeaderFieldByField)
{
    auto exe = test_support::read_file(test_support::guest_dir() / "toolchain_probe.exe");
    auto image = test_support::read_file(test_support::guest_dir() / "toolchain_probe.bin");
    auto sym = nm_symbols(test_support::guest_dir() / "toolchain_probe.sym");
    ASSERT_GE(exe.size(), 2048u + 2048u);
    ASSERT_TRUE(sym.count("_start") && sym.count("_gp") && sym.count("__bss_start") && sym.count("_end"));

    EXPECT_EQ(std::string(reinterpret_cast<const char*>(exe.data()), 8), "PS-X EXE");
    EXPECT_EQ(le32(exe, 0x08), 0u);
    EXPECT_EQ(le32(exe, 0x0C), 0u);
    EXPECT_EQ(le32(exe, 0x10), sym["_start"]) << "initial pc";
    EXPECT_EQ(le32(exe, 0x14), sym["_gp"]) << "initial gp";
    EXPECT_EQ(le32(exe, 0x18), 0x80010000u) << "text address";
    EXPECT_EQ(sym["_start"], 0x80010000u) << "the start-up code comes first";
    uint32_t file_size = le32(exe, 0x1C);
    EXPECT_EQ(file_size % 2048, 0u);
    EXPECT_EQ(exe.size(), 2048u + file_size);
    EXPECT_GE(file_size, image.size());
    EXPECT_LT(file_size - image.size(), 2048u);
    EXPECT_EQ(le32(exe, 0x28), sym["__bss_start"]) << "bss address";
    EXPECT_EQ(le32(exe, 0x2C), sym["_end"] - sym["__bss_start"]) << "bss size";
    EXPECT_GE(le32(exe, 0x2C), 64u * 4) << "the program's array is in bss";
    EXPECT_EQ(le32(exe, 0x30), 0x801FFF00u) << "stack base";
    EXPECT_EQ(le32(exe, 0x34), 0u) << "stack size";
    EXPECT_EQ(le32(exe, 0x38), 0x801FFF00u) << "initial sp";
    for (size_t off = 0x3C; off < 2048; ++off)
        ASSERT_EQ(exe[off], 0) << "header byte " << off;

    // The image equals objcopy's flat binary, zero-padded to the 2048-byte multiple.
    EXPECT_EQ(std::memcmp(exe.data() + 2048, image.data(), image.size()), 0);
    for (size_t off = 2048 + image.size(); off < exe.size(); ++off)
        ASSERT_EQ(exe[off], 0) << "padding byte " << off;

    // The string and the initialised variable sit in the image where nm says.
    uint32_t counter = sym["counter"] - 0x80010000u;
    EXPECT_EQ(le32(exe, 2048 + counter), 3u);
}

TEST(GuestToolchain, AssembledWordsHaveTheirEncodings)
{
    using namespace guest_words;
    const uint32_t expected[] = {
        0x24020001u, // addiu v0, zero, 1
        0x3C011F80u, // lui at, 0x1F80
        0x8C281070u, // lw t0, 0x1070(at)
        0x1100FFFCu, // beq t0, zero, start (back 4 words from the delay slot)
        0x00000000u, // nop
        0x0C008000u, // jal 0x80020000
        0x00000000u,
        0x03E00008u, // jr ra
        0x00000000u,
        0x0000000Cu, // syscall 0
        0x42000010u, // rfe
        0x0007000Du, // break 7 (20-bit code field 0x1C00)
    };
    ASSERT_EQ(sizeof encodings / sizeof encodings[0], sizeof expected / sizeof expected[0]);
    for (size_t i = 0; i < sizeof expected / sizeof expected[0]; ++i)
        EXPECT_EQ(encodings[i], expected[i]) << "word " << i;
    EXPECT_EQ(encodings_address, 0x80020000u);
    EXPECT_EQ(encodings_start, 0x80020000u);
    EXPECT_EQ(encodings_branch_site, 0x8002000Cu);
    EXPECT_EQ(encodings_handler, 0x80020024u);
}

} // namespace
