// game.toml: loading, [game] with the executable header fall-back, the value readers,
// and the [netplay], [tavrixiler], [data_shards] and [load_accel] tables.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "runtime/config/config_loader.h"
#include "tests/runtime/config/config_test_support.h"

namespace fs = std::filesystem;
using namespace config_test;
using DUREzavorV4::GameConfig;
using DUREzavorV4::load_game_config;

namespace {

// kMinimalGame with one more table (or key lines) after it.
std::string minimal_plus(const std::string& extra)
{
    // The minimal text ends inside its last table, so bare key lines in extra join that table,
    // while text that opens with a header starts a new one.
    return std::string(kMinimalGame) + "\n" + extra;
}

// Joins the given number of "a" parts with dots: 3 gives "a.a.a". Anything below 2 gives a single
// "a".
std::string dotted_key(int parts)
{
    std::string key = "a";
    for (int i = 1; i < parts; ++i)
        key += ".a";
    return key;
}

// Ends while [game] is still open, so a test can append layout keys directly and must add the next
// table header itself.
const char* const kGameOnlyLayout = R"([game]
name = "Probe"
exe = "game.exe"
)";

// One rejected configuration. The label is printed only when the comparison fails, to tell apart
// the cases that share one loop.
struct ErrorCase {
    const char* what;
    std::string toml;
    std::string message;   // "{path}" stands for the configuration path text
};

// Runs every case in the same project. Each load rewrites the same game.toml, so the path put into
// the expected messages can be worked out once, before the loop. A text that loads by mistake
// gives "", which matches none of the messages and so fails its case.
void expect_errors(const std::vector<ErrorCase>& cases)
{
    Project project;
    const fs::path config = project.root() / "game.toml";
    for (const ErrorCase& c : cases)
        EXPECT_EQ(load_error(project, c.toml), with_path(c.message, config)) << c.what;
}

TEST(GameConfig, MalformedGameTablesAndTheirMessages)
{
    // The calls to replace(0, 7, ...) swap the seven characters of "[game]" and its line break for
    // the same header plus one key, because a key added at the end would land in the last table.
    // The number 4294967297 is 2^32 + 1: cut to 32 bits it would pass as 1 player, so the range
    // has to be tested before narrowing. The nesting and dotted key cases use 40 levels or parts,
    // well past the limit of 32.
    expect_errors({
        {"no [game] or [program]", "[dezedurira]\nseeds = \"s\"\n", "{path}: missing [game] (or [program]) block"},
        {"neither exe nor rom", "[game]\nname = \"x\"\n[dezedurira]\nseeds = \"s\"\n",
         "{path}: [game] missing 'exe' or 'rom' field"},
        {"no layout and no executable", std::string(kGameOnlyLayout) + "[dezedurira]\nseeds = \"s\"\n",
         "game.toml: missing 'load_address' in [game] and could not auto-detect from EXE header"},
        {"no text_size and no executable",
         std::string(kGameOnlyLayout) + "load_address = \"80010000\"\n[dezedurira]\nseeds = \"s\"\n",
         "game.toml: missing 'text_size' in [game] and could not auto-detect from EXE header"},
        {"load_address not hex",
         std::string(kGameOnlyLayout) + "load_address = \"zz\"\ntext_size = \"1000\"\n[dezedurira]\nseeds = \"s\"\n",
         "config field 'game.load_address': expected hex string, got 'zz' (stoul)"},
        {"disc_crc over 32 bits", minimal_plus("").replace(0, 7, "[game]\ndisc_crc = \"123456789\"\n"),
         "config field 'game.disc_crc': expected hex string, got '123456789' (stoul)"},
        {"players past 32 bits", minimal_plus("").replace(0, 7, "[game]\nplayers = 4294967297\n"),
         "{path}: [game] players out of range (-2147483648..2147483647): 4294967297"},
        {"deeply nested array", minimal_plus("deep = " + std::string(40, '[') + std::string(40, ']') + "\n"),
         "TOML syntax error in {path}: arrays and tables nested deeper than 32 levels"},
        {"a dotted key of many parts", minimal_plus("[x]\n" + dotted_key(40) + " = 1\n"),
         "TOML syntax error in {path}: a dotted key of more than 32 parts"},
    });
}

TEST(GameConfig, TranslatorNetplayAndQueryTablesAndTheirMessages)
{
    // A patch entry that is valid alone and ends with a line break, so a second entry can follow
    // it. Cutting it before "address" keeps the header and the id line, which lets a case repeat
    // the id with a different address and meet only the duplicate id error.
    const std::string patch = "[[dezedurira.patch]]\nid = \"p1\"\naddress = \"80010000\"\n"
                              "expected = \"24020001\"\nreplacement = \"24020002\"\n";
    // Several cases hold two faults or sit right at a limit. 2147483648 and -2147483649 are the
    // first values outside the signed 32-bit range. 0x80010000 and 0x00010000 are one physical
    // address in two segments, so the second patch counts as a duplicate although the numbers
    // differ. 'Horizontal' comes back in lower case, as the view is folded before it is checked,
    // whereas 'Reachable' is refused for its capital. Inserting at "seeds" places a key inside the
    // last table.
    expect_errors({
        {"view not vertical_split", minimal_plus("[netplay]\nlocal_viewport = \"Horizontal\"\n"),
         "[netplay] local_viewport must be \"vertical_split\", got 'horizontal'"},
        {"aspect not allowed", minimal_plus("[netplay]\nlocal_viewport_aspect = \"4:3\"\n"),
         "[netplay] local_viewport_aspect must be \"16:9\", \"21:9\", or \"adaptive\", got '4:3'"},
        {"aspect without a view", minimal_plus("[netplay]\nlocal_viewport_aspect = \"16:9\"\n"),
         "[netplay] local_viewport_aspect requires local_viewport"},
        {"tracks past 32 bits", minimal_plus("[netplay]\nrequired_tracks = 2147483648\n"),
         "[netplay] required_tracks out of range (-2147483648..2147483647): 2147483648"},
        {"lead-out past 32 bits", minimal_plus("[netplay]\nrequired_leadout_lba = -2147483649\n"),
         "[netplay] required_leadout_lba out of range (-2147483648..2147483647): -2147483649"},
        {"no [tavrixiler], and a bad view reported first",
         "[game]\nname = \"x\"\nexe = \"g\"\nload_address = \"0\"\ntext_size = \"4\"\n"
         "[netplay]\nlocal_viewport = \"x\"\n",
         "[netplay] local_viewport must be \"vertical_split\", got 'x'"},
        {"no [tavrixiler]", "[game]\nname = \"x\"\nexe = \"g\"\nload_address = \"0\"\ntext_size = \"4\"\n",
         "{path}: missing [tavrixiler] block"},
        {"no seeds", "[game]\nname = \"x\"\nexe = \"g\"\nload_address = \"0\"\ntext_size = \"4\"\n[dezedurira]\n",
         "{path}: [tavrixiler] missing 'seeds' field"},
        {"discovery with a capital", minimal_plus("").replace(minimal_plus("").find("seeds"), 0,
                                                               "discovery = \"Reachable\"\n"),
         "{path}: [tavrixiler].discovery must be 'whole-image' or 'reachable'"},
        {"empty patch id, reported before its alignment",
         minimal_plus("[[dezedurira.patch]]\nid = \"\"\naddress = \"80010002\"\nexpected = \"0\"\nreplacement = \"0\"\n"),
         "dezedurira.patch.id must not be empty"},
        {"patch off a word boundary",
         minimal_plus("[[dezedurira.patch]]\nid = \"p1\"\naddress = \"80010002\"\nexpected = \"0\"\nreplacement = \"0\"\n"),
         "{path}: tavrixiler patch 'p1' address 0x80010002 is not instruction-aligned"},
        {"patch id repeated",
         minimal_plus(patch + patch.substr(0, patch.find("address")) + "address = \"80010004\"\nexpected = \"0\"\n"
                      "replacement = \"0\"\n"),
         "{path}: duplicate [[dezedurira.patch]] id 'p1'"},
        {"patch at a KUSEG alias of another",
         minimal_plus(patch + "[[dezedurira.patch]]\nid = \"p2\"\naddress = \"00010000\"\nexpected = \"0\"\n"
                              "replacement = \"0\"\n"),
         "{path}: duplicate [[dezedurira.patch]] physical address 0x00010000 (KUSEG/KSEG aliases are one site)"},
        {"patch word not hex",
         minimal_plus("[[dezedurira.patch]]\nid = \"p1\"\naddress = \"0\"\nexpected = \"xyz\"\nreplacement = \"0\"\n"),
         "config field 'dezedurira.patch.expected': expected hex string, got 'xyz' (stoul)"},
        {"hot function not hex", minimal_plus("").replace(minimal_plus("").find("seeds"), 0, "hot_funcs = [\"g\"]\n"),
         "config field 'dezedurira.hot_funcs': expected hex string, got 'g' (stoul)"},
        {"shard function not hex", minimal_plus("[data_shards]\nfuncs = [\"80010000\", \"-\"]\n"),
         "config field 'data_shards.funcs': expected hex string, got '-' (stoul)"},
        {"only one query address", minimal_plus("[load_accel.vsync_query]\nfunc = \"80010000\"\n"),
         "{path}: [load_accel.vsync_query] func, counter_addr, gpustat_ptr_addr, timer1_ptr_addr, and "
         "timer1_cache_addr must be set together"},
        {"query address not hex",
         minimal_plus("[load_accel.vsync_query]\nfunc = \"1\"\ncounter_addr = \"2\"\ngpustat_ptr_addr = \"3\"\n"
                      "timer1_ptr_addr = \"4\"\ntimer1_cache_addr = \"q\"\n"),
         "config field 'load_accel.vsync_query.timer1_cache_addr': expected hex string, got 'q' (stoul)"},
    });
}

TEST(GameConfig, PathsThatAreNotAGameToml)
{
    // Declared before the working directory guard, so it is destroyed after it: the process leaves
    // the folder before the folder is removed.
    Project project;
    // Relative argument, absolute message.
    test_support::ScopedCwd cwd(project.root());
    try {
        (void)load_game_config("nowhere/game.toml");
        ADD_FAILURE() << "a missing file loaded";
    } catch (const std::exception& e) {
        // The message holds the path joined to the working directory, not the relative text that
        // was passed in.
        EXPECT_EQ(std::string(e.what()), "game config not found: " + (project.root() / "nowhere/game.toml").string());
    }
    // A folder does exist, so it gets past the "not found" check and must be refused by a separate
    // one with its own message.
    fs::create_directory(project.root() / "folder.toml");
    try {
        (void)load_game_config(project.root() / "folder.toml");
        ADD_FAILURE() << "a folder loaded";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()),
                  "game config is not a regular file: " + (project.root() / "folder.toml").string());
    }
}

// Checks only fragments of these messages, since the rest of the wording comes from the TOML
// library. What matters is that the loader lets the library's explanation through.
TEST(GameConfig, LibraryErrorsPassThrough)
{
    Project project;
    const std::string syntax = load_error(project, minimal_plus("broken = = 1\n"));
    // Searching backwards from position 0 can only match at the very start, so a result of 0 means
    // that the message begins with this prefix.
    EXPECT_EQ(syntax.rfind(with_path("TOML syntax error in {path}: ", project.root() / "game.toml"), 0), 0u)
        << syntax;

    // Position 7 is just behind the [game] line, so the integer id becomes a key of that table,
    // where a string is expected.
    const std::string wrong_type = load_error(project, minimal_plus("").replace(7, 0, "id = 5\n"));
    EXPECT_NE(wrong_type.find("bad_cast"), std::string::npos) << wrong_type;
    EXPECT_NE(wrong_type.find("id = 5"), std::string::npos) << "the message shows the offending line: " << wrong_type;

    const std::string missing = load_error(project, "[game]\nexe = \"g\"\n[dezedurira]\nseeds = \"s\"\n");
    EXPECT_NE(missing.find("\"name\" not found"), std::string::npos) << missing;

    // Without quotes TOML reads 0x80010000 as an integer, and the loader asks for a string.
    // Addresses in game.toml therefore have to be quoted, even when they carry the 0x prefix.
    const std::string hex_as_integer =
        load_error(project, "[game]\nname = \"x\"\nexe = \"g\"\nload_address = 0x80010000\ntext_size = \"4\"\n");
    EXPECT_NE(hex_as_integer.find("bad_cast to string"), std::string::npos) << hex_as_integer;
}

// Loads one table with nearly every [game] key, written so that the conversions show: relative and
// absolute paths, hex with a prefix or leading blanks, and mixed letter case. It also sets keys
// that must lose, namely disc beside discs and a [program] table beside [game].
TEST(GameConfig, GameTableValues)
{
    Project project;
    const GameConfig c = load_ok(project, R"([game]
name = "Probe"
id = "SLUS-87106"
region = "NTSC-U"
players = 5
exe = "bin/main.exe"
load_address = "0x80010000"
entry_pc = "80010100"
text_size = "  1000"
stack_base = "801FFF00"
discs = ["disc/a.cue", "/abs/b.chd"]
disc = "ignored.cue"
disc_serials = ["SLUS-871.06", "slus-871.07"]
disc_crc = "DEADBEEF"
disc_sha1 = "ABCDEF0123"

[program]
name = "never read"

[dezedurira]
seeds = "seeds.txt"
)");
    EXPECT_EQ(c.config_path, project.root() / "game.toml");
    EXPECT_EQ(c.project_root, project.root());
    EXPECT_EQ(c.name, "Probe");
    EXPECT_EQ(c.id, "SLUS-87106");
    EXPECT_EQ(c.region, "NTSC-U");
    EXPECT_EQ(c.players, 5);
    EXPECT_EQ(c.exe_path, project.root() / "bin/main.exe");
    EXPECT_EQ(c.load_address, 0x80010000u);
    EXPECT_EQ(c.entry_pc, 0x80010100u);
    // The two blanks before the digits are skipped, and "1000" is read as hex, giving 4096 bytes
    // rather than 1000.
    EXPECT_EQ(c.text_size, 0x1000u);
    EXPECT_EQ(c.stack_base, 0x801FFF00u);
    ASSERT_EQ(c.discs.size(), 2u);
    // Relative disc paths are joined to the project root; the absolute one below is kept as it
    // stands.
    EXPECT_EQ(c.discs[0], project.root() / "disc/a.cue");
    EXPECT_EQ(c.discs[1], fs::path("/abs/b.chd"));
    // Serials keep their letter case and punctuation, unlike the SHA-1 text below, which is folded
    // to lower case.
    EXPECT_EQ(c.disc_serials, (std::vector<std::string>{"SLUS-871.06", "slus-871.07"}));
    // The flag tells a given CRC from an absent one, so that 0 remains usable as a real value.
    EXPECT_TRUE(c.has_disc_crc);
    EXPECT_EQ(c.disc_crc, 0xDEADBEEFu);
    EXPECT_EQ(c.disc_sha1, "abcdef0123");

    // [program] alone reads as [game]; an empty discs list hides disc.
    const GameConfig p = load_ok(project, R"([program]
name = "Program"
rom = "main.bin"
load_address = "80010000"
text_size = "1000"
discs = []
disc = "one.cue"
[dezedurira]
seeds = "s"
)");
    EXPECT_EQ(p.name, "Program");
    EXPECT_EQ(p.exe_path, project.root() / "main.bin");
    // An empty list still counts as given, so the loader does not fall back to the single disc
    // key.
    EXPECT_TRUE(p.discs.empty());
    EXPECT_EQ(p.entry_pc, 0x80010000u) << "no header: the entry is the load address";
    // No main.bin exists in this project, so the stack takes the built-in default. The second text
    // also leaves out players, which then becomes 1.
    EXPECT_EQ(p.stack_base, 0x801FFFF0u);
    EXPECT_EQ(p.players, 1);
    EXPECT_FALSE(p.has_disc_crc);
}

// The header fall-back with a real executable, copied into the project and patched.
class HeaderFallback : public ::testing::Test {
protected:
    // Runs before each test, so every test starts from the unpatched bytes of the guest
    // executable.
    void SetUp() override { exe_ = test_support::read_file(test_support::guest_dir() / "config_probe_high.exe"); }

    // Stores the bytes as game.exe, the name that kGameOnlyLayout refers to, and loads a
    // configuration around them. The layout keys are placed while [game] is still open, so a
    // non-empty argument must end with a line break or it would run into the next header.
    GameConfig load_with(const std::vector<uint8_t>& exe, const std::string& layout_keys)
    {
        test_support::write_file(project_.root() / "game.exe", exe.data(), exe.size());
        return load_ok(project_, std::string(kGameOnlyLayout) + layout_keys + "[dezedurira]\nseeds = \"s\"\n");
    }

    // Writes the value least significant byte first, the order of the header fields: 0x801F0000
    // becomes 00 00 1F 80. The offset is not checked, so offset + 4 must lie within the vector.
    void put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = uint8_t(value >> (8 * i));
    }

    Project project_;
    std::vector<uint8_t> exe_;
};

TEST_F(HeaderFallback, EveryMissingLayoutKeyComesFromTheHeader)
{
    // The size and the entry are read from the raw header, so these expectations follow the
    // executable if it is rebuilt. The load address and the stack below are fixed numbers and have
    // to match how that executable was linked.
    const uint32_t file_size = test_support::le32(exe_, 0x1C);
    const uint32_t pc = test_support::le32(exe_, 0x10);
    const GameConfig c = load_with(exe_, "");
    EXPECT_EQ(c.load_address, 0x80040000u);
    EXPECT_EQ(c.entry_pc, pc);
    // Rounds the file size up to a whole 4096-byte page: 0x1234 gives 0x2000, and a size that is
    // already a multiple stays unchanged.
    EXPECT_EQ(c.text_size, (file_size + 4095) & ~4095u);
    EXPECT_EQ(c.text_size % 4096, 0u);
    EXPECT_EQ(c.stack_base, 0x801F8000u);

    // A key wins over the header; the rest still come from it.
    const GameConfig k = load_with(exe_, "load_address = \"80050000\"\n");
    EXPECT_EQ(k.load_address, 0x80050000u);
    // Moving the load address does not move the entry: it still comes from the header, not from
    // the key that was given.
    EXPECT_EQ(k.entry_pc, pc);
    EXPECT_EQ(k.stack_base, 0x801F8000u);
}

TEST_F(HeaderFallback, TheHeaderIsReadAsTheParserNormalisesIt)
{
    auto exe = exe_;
    // Patches a copy with addresses that lack the segment bits. The loader has to report them in
    // KSEG0, so 0x00040000 is expected back as 0x80040000.
    put32(exe, 0x18, 0x00040000);          // physical load address
    // Clears the top three bits, which select the segment, and leaves the physical part of the
    // entry as it was.
    put32(exe, 0x10, test_support::le32(exe, 0x10) & 0x1FFFFFFF);
    // Differs from the value at 0x38, so the result shows which of the two fields the stack base
    // was taken from.
    put32(exe, 0x30, 0x801F0000);          // stack_address is not the stack base
    put32(exe, 0x38, 0x001F7000);          // initial_sp, physical
    GameConfig c = load_with(exe, "");
    EXPECT_EQ(c.load_address, 0x80040000u);
    // Compares only the three segment bits, since the rest of the entry depends on the executable.
    EXPECT_EQ(c.entry_pc & 0xE0000000u, 0x80000000u);
    EXPECT_EQ(c.stack_base, 0x801F7000u);

    // The field at 0x30 still holds 0x801F0000 here, so getting the default proves that it does
    // not serve as a second choice either.
    put32(exe, 0x38, 0);
    c = load_with(exe, "");
    EXPECT_EQ(c.stack_base, 0x801FFFF0u) << "an initial_sp of 0 gives the default stack";
}

TEST_F(HeaderFallback, AnUnusableHeaderIsNoErrorWhenTheKeysSuffice)
{
    auto exe = exe_;
    // Breaking the first byte spoils the signature. The load address and the text size are the two
    // keys without a default, so with both given the load still succeeds. The entry then equals
    // the load address and the stack takes its default.
    exe[0] = 'X';   // not an executable any more
    const GameConfig c = load_with(exe, "load_address = \"80010000\"\ntext_size = \"2000\"\n");
    EXPECT_EQ(c.entry_pc, 0x80010000u);
    EXPECT_EQ(c.stack_base, 0x801FFFF0u);

    // With all four keys the executable is never opened: a folder in its place is fine.
    fs::remove(project_.root() / "game.exe");
    // The file has to be removed first, because a directory cannot be created under a name that a
    // file already holds.
    fs::create_directory(project_.root() / "game.exe");
    const GameConfig all = load_ok(project_, kMinimalGame);
    EXPECT_EQ(all.text_size, 0x1000u);
}

TEST(GameConfig, TranslatorAndNetplayValues)
{
    Project project;
    // The minimal text sets none of the optional keys, so the checks below pin the defaults.
    GameConfig d = load_ok(project, kMinimalGame);
    EXPECT_FALSE(d.require_cue);
    EXPECT_EQ(d.required_tracks, 0);
    EXPECT_FALSE(d.has_required_leadout_lba);
    EXPECT_TRUE(d.required_disc_fps.empty());
    EXPECT_TRUE(d.strict);
    EXPECT_EQ(d.discovery, "whole-image");
    // Taken from the executable name "game.exe" with its extension removed.
    EXPECT_EQ(d.out_stem, "game");
    EXPECT_EQ(d.out_dir, project.root() / "generated");
    EXPECT_EQ(d.seeds, project.root() / "seeds.txt");
    EXPECT_TRUE(d.bios_thunks.empty());
    EXPECT_FALSE(d.offer_vulkan);

    // Gives nearly every optional key a value different from its default, so that a key which was
    // not read would show. Mixed letter case, repeated functions and both path forms are there on
    // purpose.
    const GameConfig c = load_ok(project, R"([game]
name = "Probe"
exe = "disc/GAME.BIN"
load_address = "80010000"
text_size = "1000"

[netplay]
require_cue = true
required_tracks = 2
required_leadout_lba = 0
required_disc_fp = "ABC"
required_disc_fps = ["DEF", "ghi"]
local_viewport = "Vertical_Split"
local_viewport_aspect = "ADAPTIVE"

[dezedurira]
seeds = "t/seeds.txt"
bios_thunks = "t/thunks.txt"
bios_config = "/etc/profile.toml"
out_dir = "out"
strict = false
discovery = "reachable"
mod_function_entry_funcs = ["80020000"]
hot_funcs = ["80030000", "80030000"]
load_charge_batch = true

[[dezedurira.patch]]
id = "first"
address = "80010000"
expected = "24020001"
replacement = "24020002"
note = "keeps v0 at 2"

[[dezedurira.patch]]
id = "second"
address = "00010004"
expected = "0"
replacement = "1"

[video]
offer_vulkan = true

[data_shards]
funcs = ["80040000", "80040000"]

[load_accel.vsync_query]
func = "80050000"
counter_addr = "800A0000"
gpustat_ptr_addr = "800A0004"
timer1_ptr_addr = "800A0008"
timer1_cache_addr = "800A000C"
event_horizon_sites = ["80050010"]
event_horizon_extra_sites = ["80050020", "80050030"]
event_horizon_any = true
)");
    EXPECT_TRUE(c.require_cue);
    EXPECT_EQ(c.required_tracks, 2);
    EXPECT_TRUE(c.has_required_leadout_lba) << "a lead-out of 0 is still given";
    // Fingerprints are folded to lower case, both the single one and those in the list, so later
    // comparisons need not care how they were typed.
    EXPECT_EQ(c.required_disc_fp, "abc");
    EXPECT_EQ(c.required_disc_fps, (std::vector<std::string>{"def", "ghi"}));
    EXPECT_EQ(c.local_viewport, "vertical_split");
    EXPECT_EQ(c.local_viewport_aspect, "adaptive");
    EXPECT_EQ(c.seeds, project.root() / "t/seeds.txt");
    EXPECT_EQ(c.bios_thunks, project.root() / "t/thunks.txt");
    EXPECT_EQ(c.bios_config, fs::path("/etc/profile.toml"));
    EXPECT_EQ(c.out_dir, project.root() / "out");
    EXPECT_FALSE(c.strict);
    EXPECT_EQ(c.discovery, "reachable");
    // The stem comes from "disc/GAME.BIN": folder and extension are gone and the letter case is
    // kept. derive_out_stem alone would leave "disc/GAME".
    EXPECT_EQ(c.out_stem, "GAME");
    ASSERT_EQ(c.patches.size(), 2u);
    EXPECT_EQ(c.patches[0].id, "first");
    EXPECT_EQ(c.patches[0].address, 0x80010000u);
    EXPECT_EQ(c.patches[0].expected, 0x24020001u);
    EXPECT_EQ(c.patches[0].replacement, 0x24020002u);
    EXPECT_EQ(c.patches[0].note, "keeps v0 at 2");
    // The segment is dropped only when looking for duplicates; the record keeps the address from
    // the file.
    EXPECT_EQ(c.patches[1].address, 0x00010004u) << "kept as written";
    EXPECT_EQ(c.patches[1].note, "");
    EXPECT_TRUE(c.offer_vulkan);
    EXPECT_EQ(c.data_shard_funcs, (std::vector<uint32_t>{0x80040000, 0x80040000})) << "duplicates stay";
    EXPECT_EQ(c.mod_function_entry_funcs, (std::vector<uint32_t>{0x80020000}));
    EXPECT_EQ(c.load_charge_batch_funcs, c.hot_funcs) << "a batch without its own list takes the hot functions";
    EXPECT_EQ(c.vsync_query_func, 0x80050000u);
    EXPECT_EQ(c.vsync_query_counter_addr, 0x800A0000u);
    EXPECT_EQ(c.vsync_query_gpustat_ptr_addr, 0x800A0004u);
    EXPECT_EQ(c.vsync_query_timer1_ptr_addr, 0x800A0008u);
    EXPECT_EQ(c.vsync_query_timer1_cache_addr, 0x800A000Cu);
    EXPECT_EQ(c.event_horizon_sites, (std::vector<uint32_t>{0x80050010}));
    EXPECT_EQ(c.event_horizon_extra_sites.size(), 2u);
    EXPECT_TRUE(c.event_horizon_any);
}

TEST(GameConfig, LoadChargeBatchAndQueryDefaults)
{
    Project project;
    // Inserts the keys in front of the seeds line, so they belong to the same table as it, and
    // puts the tail behind the whole text. Keys must end with a line break, or the last one would
    // swallow "seeds".
    auto with_translator = [](const std::string& keys, const std::string& tail = "") {
        std::string text = kMinimalGame;
        text.insert(text.find("seeds"), keys);
        return text + tail;
    };
    // The cases pin the order of choice. A non-empty own list is taken whether or not the switch
    // is on, duplicates included. Otherwise the switch decides between the hot functions and an
    // empty list.
    struct Case {
        const char* what;
        std::string keys;
        std::vector<uint32_t> batch;
    } cases[] = {
        {"own list wins", "hot_funcs = [\"1\"]\nload_charge_batch = true\nload_charge_batch_funcs = [\"2\", \"2\"]\n",
         {2, 2}},
        {"empty own list takes the hot functions",
         "hot_funcs = [\"1\"]\nload_charge_batch = true\nload_charge_batch_funcs = []\n", {1}},
        {"switched off: no copy", "hot_funcs = [\"1\"]\n", {}},
        {"switched off but own list", "hot_funcs = [\"1\"]\nload_charge_batch_funcs = [\"3\"]\n", {3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(load_ok(project, with_translator(c.keys)).load_charge_batch_funcs, c.batch) << c.what;

    // No query addresses: the event-horizon keys are not even read.
    const GameConfig q = load_ok(project, with_translator("", "[load_accel.vsync_query]\nevent_horizon_sites = [\"x\"]\n"));
    // "x" is not hex, so the load would have failed if the list had been read at all.
    EXPECT_TRUE(q.event_horizon_sites.empty());
    EXPECT_EQ(q.vsync_query_func, 0u);
}

TEST(ParseHex, ReadsAsStrtoulWithA32BitResult)
{
    using DUREzavorV4::parse_hex;
    // Reading stops at the first character that is not a hex digit, so trailing words are ignored
    // and "0x" alone yields the 0 before the x. A minus sign negates the number and the low 32
    // bits are kept: "-0x10" gives 0xFFFFFFF0. Leading zeros do not count against the range.
    struct Case {
        const char* text;
        uint32_t value;
    } good[] = {
        {"80010000", 0x80010000u}, {"0x80010000", 0x80010000u}, {"  \t0X80010000", 0x80010000u},
        {"80010000 trailing words", 0x80010000u}, {"-1", 0xFFFFFFFFu}, {"+1f", 0x1Fu}, {"FFFFFFFF", 0xFFFFFFFFu},
        {"0x", 0u}, {"00000000000000001", 1u}, {"-0x10", 0xFFFFFFF0u},
    };
    for (const Case& c : good)
        EXPECT_EQ(parse_hex(c.text, "f"), c.value) << c.text;

    // Either there are no digits to read or the value needs more than 32 bits; 100000000 is 2^32,
    // the first one too large. In "x10" the x has no 0 before it, so it is no prefix.
    for (const char* bad : {"", "   ", "ghij", "100000000", "-", "0x100000000", "x10"}) {
        // Only std::runtime_error is caught, so an exception of another kind would escape and fail
        // the test.
        try {
            (void)parse_hex(bad, "game.load_address");
            ADD_FAILURE() << "'" << bad << "' read";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("config field 'game.load_address': expected hex string, got '") + bad + "' (stoul)");
        }
    }
}

TEST(ProjectRoot, FoundByItsMarkersWithinEightFolders)
{
    using DUREzavorV4::find_project_root;
    test_support::TempDir dir;
    const fs::path deep = dir.path() / "a" / "b" / "c";
    fs::create_directories(deep);
    // The search goes by folders and markers, so an empty file is enough here.
    test_support::write_file(deep / "game.toml", "", 0);
    fs::create_directory(dir.path() / "a" / ".git");
    EXPECT_EQ(find_project_root(deep / "game.toml"), dir.path() / "a");

    // The first marker found walking up wins, whatever kind of file it is.
    test_support::write_file(deep.parent_path() / "CMakeLists.txt", "", 0);
    // Folder b now has a marker and is nearer to the file than a, so it wins over the .git folder
    // above it.
    EXPECT_EQ(find_project_root(deep / "game.toml"), deep.parent_path());

    // Eight folders are tested: the start and seven above it.
    fs::path nine = dir.path() / "m";
    // Builds m/x/x/x/x/x/x/x/x. Counting the innermost folder as the first, m is the ninth.
    for (int i = 0; i < 8; ++i)
        nine /= "x";
    fs::create_directories(nine);
    test_support::write_file(dir.path() / "m" / ".gitignore", "", 0);
    // With no marker within reach the result is the file's own folder, not an error.
    EXPECT_EQ(find_project_root(nine / "game.toml"), nine) << "marker nine folders up is out of reach";
    // Starting one folder higher makes m the eighth folder, which is the last one tested.
    EXPECT_EQ(find_project_root(nine.parent_path() / "game.toml"), dir.path() / "m");

    // Relative paths in game.toml then resolve against the file's own folder.
    const fs::path config = nine / "game.toml";
    test_support::write_file(config, kMinimalGame, std::strlen(kMinimalGame));
    EXPECT_EQ(DUREzavorV4::load_game_config(config).exe_path, nine / "game.exe");
}

// The extension is matched without regard to letter case, and the rest of the text is kept,
// folders included. "bin" has no dot and so stays whole, while ".exe" is nothing but extension and
// leaves an empty stem.
TEST(DeriveOutStem, StripsOnlyBinAndExe)
{
    using DUREzavorV4::derive_out_stem;
    const std::pair<const char*, const char*> cases[] = {
        {"game.exe", "game"}, {"MAIN.BIN", "MAIN"}, {"main.Exe", "main"}, {"tool.elf", "tool.elf"},
        {".exe", ""}, {"bin", "bin"}, {"a/b.bin", "a/b"}, {"noext", "noext"},
    };
    for (const auto& [text, stem] : cases)
        EXPECT_EQ(derive_out_stem(text), stem) << text;
}

} // namespace
