// BIOS profile files: a whole profile, the defaults, the image search hand-off, and every
// check that refuses a profile.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "runtime/config/bios_profile.h"
#include "runtime/config/config_services.h"
#include "tests/runtime/config/config_test_support.h"

namespace fs = std::filesystem;
using config_test::Project;
using DUREzavorV4::BiosProfile;

// The frontend's BIOS image search, stood in: it notes what it was asked and answers
// from a table the test fills (the path itself when the table has nothing).
namespace {
// Both are globals because the hook is a plain function with no access to the fixture; they
// outlive a test and would leak its entries into the next one without SetUp.
std::vector<fs::path> g_rom_asked;
std::map<fs::path, fs::path> g_rom_found;
} // namespace

namespace DUREzavorV4 {
// The lookup compares whole paths, so a table entry works only when its key is spelled as the
// loader asks for it, which is the absolute form.
fs::path resolve_bios_rom(const fs::path& path)
{
    g_rom_asked.push_back(path);
    auto it = g_rom_found.find(path);
    return it == g_rom_found.end() ? path : it->second;
}
// The configuration reaches it through its hook.
[[maybe_unused]] const bool s_resolver_filled = (g_bios_rom_resolver = resolve_bios_rom, true);
} // namespace DUREzavorV4

namespace {

// The tests build their variants by searching this text for exact pieces such as "[program]" or
// "seeds =", so a change of spacing or quoting here breaks them: a failed find hands npos to
// replace, which throws. It ends inside [dezedurira] with a line break, so appended text starts on
// a line of its own.
const char* const kMinimal = R"([program]
name = "VireZAZI"
rom = "images/Boot.BIN"
load_address = "BFC00000"
text_size = "80000"

[dezedurira]
seeds = "seeds/bios.txt"
)";

// Gives each test its own project folder and two ways to load a profile: load() for text that
// should be accepted, error() for text that should be refused.
class BiosProfiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_rom_asked.clear();
        g_rom_found.clear();
    }

    // An exception is not caught here, so a refused profile fails the test that called it.
    BiosProfile load(const std::string& text)
    {
        const fs::path path = project_.write(text, "bios/profile.toml");
        return DUREzavorV4::load_bios_config(path);
    }

    // Returns the message of the refusal, or an empty string when the profile loads. No expected
    // message is empty, so a check that stops refusing shows up as a mismatch instead of passing
    // unnoticed.
    std::string error(const std::string& text)
    {
        const fs::path path = project_.write(text, "bios/profile.toml");
        try {
            (void)DUREzavorV4::load_bios_config(path);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }

    // The loader's messages name the profile by its absolute path, so expected messages are built
    // from this and not from the relative name.
    std::string path_text() const { return fs::absolute(project_.root() / "bios/profile.toml").string(); }

    Project project_;
};

// The members get values that differ from their defaults where possible, so one that is skipped
// shows. Addresses are written with and without 0x and in both letter cases, and all must parse
// alike.
TEST_F(BiosProfiles, AWholeProfileFillsEveryMemberInFileOrder)
{
    const BiosProfile p = load(R"([program]
name = "VireZAZI"
id = "vz-1"
rom = "bios/virezazi.bin"
load_address = "0xBFC00000"
entry_pc = "bfc00100"
text_size = "80000"

[program.image]
sha256 = "AbC123"
redistributable = true

[game]
name = "ignored: [program] is read"

[dezedurira]
seeds = "seeds/bios.txt"
out_dir = "out/bios"
strict = false
out_stem = "vz"

[[dezedurira.bios_vectors]]
ram_addr = "A0"
index_reg = 9
table_rom_addr = "BFC10000"
table_count = 0xC0
table_ram_addr = "200"

[[dezedurira.bios_vectors]]
ram_addr = "B0"
index_reg = 0x100000009
table_rom_addr = "BFC10300"
table_count = -1

[[dezedurira.bios_aliases]]
ram_addr = "80001000"
target_key = "BFC01000"

[dezedurira.address_model]
normalize_mask = "0x1fffffff"

[[dezedurira.address_model.copy]]
name = "kernel"
rom_lo = "BFC10000"
rom_hi = "BFC18000"
ram_lo = "500"
runtime_base = "80000500"
dispatch_key = "ram"
kernel_bless = true

[[dezedurira.address_model.copy]]
name = "shell"
rom_lo = "BFC18000"
rom_hi = "BFC60000"
ram_lo = "30000"
runtime_base = "80030000"
dispatch_key = "rom"

[[dezedurira.install_slots]]
ram_addr = "8000C000"

[[dezedurira.install_slots]]
ram_addr = "8000D000"

[dezedurira.runtime_exports]
shell_entry_phys = "30000"
deliver_event_ret = "BFC04A18"
)");
    // The profile lies in bios/, yet its relative paths are expected under the project root:
    // "seeds/bios.txt" means root/seeds, not root/bios/seeds.
    const fs::path root = project_.root();
    EXPECT_EQ(p.config_path, fs::absolute(root / "bios/profile.toml"));
    EXPECT_EQ(p.project_root, root);
    // The text also has a [game] table with another name; [program] wins when both are present.
    EXPECT_EQ(p.name, "VireZAZI");
    EXPECT_EQ(p.id, "vz-1");
    EXPECT_EQ(p.rom_path, fs::absolute(root / "bios/virezazi.bin"));
    EXPECT_EQ(p.load_address, 0xBFC00000u);
    EXPECT_EQ(p.entry_pc, 0xBFC00100u);
    EXPECT_EQ(p.text_size, 0x80000u);
    // The digest keeps its mixed case, so code that compares it has to allow for that.
    EXPECT_EQ(p.sha256, "AbC123");
    EXPECT_TRUE(p.redistributable);
    EXPECT_EQ(p.seeds, fs::absolute(root / "seeds/bios.txt"));
    EXPECT_EQ(p.out_dir, fs::absolute(root / "out/bios"));
    EXPECT_FALSE(p.strict);
    EXPECT_EQ(p.out_stem, "vz");

    // ASSERT and not EXPECT: with fewer entries the indexing below would read past the end of the
    // vector.
    ASSERT_EQ(p.bios_vectors.size(), 2u);
    EXPECT_EQ(p.bios_vectors[0].ram_addr, 0xA0u);
    EXPECT_EQ(p.bios_vectors[0].index_reg, 9);
    EXPECT_EQ(p.bios_vectors[0].table_rom_addr, 0xBFC10000u);
    EXPECT_EQ(p.bios_vectors[0].table_count, 0xC0);
    EXPECT_EQ(p.bios_vectors[0].table_ram_addr, 0x200u);
    EXPECT_EQ(p.bios_vectors[1].index_reg, 9);       // the low 32 bits
    // A negative count passes through unchanged; the loader does not refuse it.
    EXPECT_EQ(p.bios_vectors[1].table_count, -1);
    // The second vector leaves table_ram_addr out, which reads as 0, the same as an explicit zero.
    EXPECT_EQ(p.bios_vectors[1].table_ram_addr, 0u);

    ASSERT_EQ(p.bios_aliases.size(), 1u);
    EXPECT_EQ(p.bios_aliases[0].ram_addr, 0x80001000u);
    EXPECT_EQ(p.bios_aliases[0].target_key, 0xBFC01000u);

    ASSERT_EQ(p.copies.size(), 2u);
    EXPECT_EQ(p.copies[0].name, "kernel");
    EXPECT_EQ(p.copies[0].rom_lo, 0xBFC10000u);
    EXPECT_EQ(p.copies[0].rom_hi, 0xBFC18000u);
    EXPECT_EQ(p.copies[0].ram_lo, 0x500u);
    EXPECT_EQ(p.copies[0].runtime_base, 0x80000500u);
    // The text "ram" or "rom" is reduced to a flag, true for "ram". The second copy omits
    // kernel_bless and must come out false.
    EXPECT_TRUE(p.copies[0].dispatch_ram);
    EXPECT_TRUE(p.copies[0].kernel_bless);
    EXPECT_EQ(p.copies[1].name, "shell");
    EXPECT_FALSE(p.copies[1].dispatch_ram);
    EXPECT_FALSE(p.copies[1].kernel_bless);

    EXPECT_EQ(p.install_slots, (std::vector<uint32_t>{0x8000C000, 0x8000D000}));
    EXPECT_EQ(p.shell_entry_phys, 0x30000u);
    EXPECT_EQ(p.deliver_event_ret, 0xBFC04A18u);
}

TEST_F(BiosProfiles, TheDefaultsOfAMinimalProfile)
{
    // [game] stands in for [program].
    std::string text = kMinimal;
    text.replace(text.find("[program]"), 9, "[game]");
    const BiosProfile p = load(text);
    EXPECT_EQ(p.name, "VireZAZI");
    EXPECT_EQ(p.id, "");
    // With no entry_pc the entry falls back to load_address, here BFC00000, and not to zero.
    EXPECT_EQ(p.entry_pc, 0xBFC00000u);
    EXPECT_EQ(p.sha256, "");
    EXPECT_FALSE(p.redistributable);
    EXPECT_EQ(p.out_dir, fs::absolute(project_.root() / "generated"));
    // Strict is on unless the file turns it off, unlike the other switches, which start false.
    EXPECT_TRUE(p.strict);
    EXPECT_EQ(p.out_stem, "Boot");   // images/Boot.BIN without its folder and extension
    EXPECT_TRUE(p.bios_vectors.empty());
    EXPECT_TRUE(p.bios_aliases.empty());
    EXPECT_TRUE(p.copies.empty());
    EXPECT_TRUE(p.install_slots.empty());
    EXPECT_EQ(p.shell_entry_phys, 0u);
    EXPECT_EQ(p.deliver_event_ret, 0u);

    // "exe" names the image when "rom" is absent.
    text.replace(text.find("rom = "), 6, "exe = ");
    // The text still uses [game], so this covers the second image key together with the second
    // table name.
    EXPECT_EQ(load(text).out_stem, "Boot");
}

TEST_F(BiosProfiles, TheImageIsFoundByTheFrontendsModelSearch)
{
    std::string text = kMinimal;
    text.replace(text.find("images/Boot.BIN"), 15, "bios/virezazi-scph1001.bin");
    const fs::path asked = fs::absolute(project_.root() / "bios/virezazi-scph1001.bin");
    const fs::path found = project_.root() / "bios/SCPH1001.BIN";
    // The answer differs from the question in its file name, so the check below passes only if the
    // loader stores what the search returned and not what it asked for.
    g_rom_found[asked] = found;
    EXPECT_EQ(load(text).rom_path, found);
    // One load asks exactly once. The count is taken before the second load, because the log is
    // not cleared in between.
    ASSERT_EQ(g_rom_asked.size(), 1u);
    EXPECT_EQ(g_rom_asked[0], asked);

    // No match: the given path, made absolute.
    g_rom_found.clear();
    EXPECT_EQ(load(text).rom_path, asked);
}

TEST_F(BiosProfiles, EveryCheckNamesWhatIsWrong)
{
    const std::string min = kMinimal;
    // Swaps the first occurrence of `from` in a fresh copy of the minimal profile, so each case
    // differs from a valid file in one place and the cases cannot affect each other.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string t = min;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    const std::string p = path_text();
    struct Case {
        const char* name;
        std::string text;
        std::string message;   // the whole message, or its start when `prefix`
        bool prefix = false;
    };
    // Messages are compared in full, so rewording one in the loader means changing it here too.
    // Only the syntax error is matched by its start, as the parser's own details follow it.
    const std::vector<Case> cases = {
        {"a syntax error", min + "x = [\n", "TOML syntax error in " + p + ": ", true},
        {"a [runtime] table, even an empty one", min + "[runtime]\n",
         p + ": a BIOS profile has no [runtime] block — it describes an image, not a preference. Runtime options "
             "belong in game.toml / settings.toml. (The BIOS-dependent HLE gating is expressed by "
             "[dezedurira.runtime_exports]: shell_entry_phys enables the boot-skip, deliver_event_ret enables the "
             "kernel-call HLE tier.)"},
        {"no [program] or [game]", with("[program]", "[image]"), p + ": missing [program] (or [game]) block"},
        {"no image", with("rom = \"images/Boot.BIN\"", ""), p + ": [program] missing 'rom' or 'exe' field"},
        {"an address that is no hexadecimal", with("\"BFC00000\"", "\"xyz\""),
         "config field 'program.load_address': expected hex string, got 'xyz' (stoul)"},
        {"no [tavrixiler]", with("[dezedurira]", "[other]"), p + ": missing [tavrixiler] block"},
        {"no seeds", with("seeds =", "seed ="), p + ": [tavrixiler] missing 'seeds' field"},
        {"a mask other than 0x1FFFFFFF", min + "[dezedurira.address_model]\nnormalize_mask = \"0x0FFFFFFF\"\n",
         p + ": address_model.normalize_mask must be 0x1FFFFFFF"},
        {"a dispatch key in upper case",
         min + "[[dezedurira.address_model.copy]]\nname = \"kernel\"\nrom_lo = \"0\"\nrom_hi = \"1\"\nram_lo = \"0\"\n"
               "runtime_base = \"0\"\ndispatch_key = \"RAM\"\n",
         p + ": address_model.copy 'kernel': dispatch_key must be \"ram\" or \"rom\", got 'RAM'"},
        {"a slot address that is no hexadecimal", min + "[[dezedurira.install_slots]]\nram_addr = \"slot\"\n",
         "config field 'install_slots.ram_addr': expected hex string, got 'slot' (stoul)"},
        {"an export that is no hexadecimal", min + "[dezedurira.runtime_exports]\nshell_entry_phys = \"-\"\n",
         "config field 'runtime_exports.shell_entry_phys': expected hex string, got '-' (stoul)"},
    };
    // The case name is streamed into the failure, since all cases share these two lines.
    for (const Case& c : cases) {
        const std::string got = error(c.text);
        if (c.prefix)
            EXPECT_EQ(got.substr(0, c.message.size()), c.message) << c.name << ": " << got;
        else
            EXPECT_EQ(got, c.message) << c.name;
    }

    // A missing file, and the library's own errors for missing keys and wrong types.
    try {
        (void)DUREzavorV4::load_bios_config(project_.root() / "none.toml");
        // Reached only when nothing was thrown; without it a loader that accepts a missing file
        // would pass.
        ADD_FAILURE() << "a missing profile loaded";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "config file not found: " + fs::absolute(project_.root() / "none.toml").string());
    }
    // These errors come from the TOML library, whose full wording is not ours to fix, so a case
    // asks only for a telling part: the missing key's name or "bad_cast" for a wrong type.
    struct LibraryCase {
        const char* name;
        std::string text;
        const char* mentions;
    };
    // An address must be a quoted string: the bare integer 0xBFC00000 is valid TOML but is refused
    // as the wrong type. Likewise bios_vectors needs [[ ]], even for a single entry.
    for (const LibraryCase& c : std::vector<LibraryCase>{
             {"no text_size", with("text_size = \"80000\"", ""), "text_size"},
             {"an address given as an integer", with("\"BFC00000\"", "0xBFC00000"), "bad_cast"},
             {"bios_vectors as one table", min + "[dezedurira.bios_vectors]\nram_addr = \"A0\"\n", "bad_cast"},
             {"a vector without its count",
              min + "[[dezedurira.bios_vectors]]\nram_addr = \"A0\"\nindex_reg = 9\ntable_rom_addr = \"0\"\n",
              "table_count"},
             {"kernel_bless as text",
              min + "[[dezedurira.address_model.copy]]\nname = \"k\"\nrom_lo = \"0\"\nrom_hi = \"1\"\nram_lo = \"0\"\n"
                    "runtime_base = \"0\"\ndispatch_key = \"rom\"\nkernel_bless = \"yes\"\n",
              "bad_cast"},
         }) {
        // If the profile loads after all, got is empty, the search finds nothing and the case
        // fails.
        const std::string got = error(c.text);
        EXPECT_NE(got.find(c.mentions), std::string::npos) << c.name << ": " << got;
    }
}

} // namespace
