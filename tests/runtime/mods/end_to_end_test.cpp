// A mod plan from packages to the running game, on a disc made here: xorriso's ISO of a
// game built with the mipsel cross compiler, as Mode 2 sectors with a cue sheet and as a
// CHD made of them by chdman. One package patches the executable (an instruction and a
// sparse data byte), a disc sector of a file and lays a payload over that file, guarded by
// the stock bytes' SHA-256; another derives a disc with a VCDIFF delta xdelta3 makes here.
// The commit builds the derived disc, which reads back byte-exact; the disc reader hands
// out its sectors patched; the game's entry dispatch patches guest RAM before the game's
// code runs; and a disc the packages were not made for is refused.
#include <gtest/gtest.h>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/disc/iso_reader.h"
#include "runtime/disc/iso_reader_c.h"
#include "runtime/mods/mod_hooks.h"
#include "runtime/mods/mod_runtime.h"
#include "tests/runtime/core/dispatch_doubles.h"
#include "tests/runtime/core/test_bios.h"
#include "tests/runtime/disc/disc_fixture.h"
#include "tests/runtime/guest_code/guest_program.h"
#include "tests/runtime/mods/mod_disc_support.h"
#include "tests/support/test_support.h"

using namespace DUREzavorV4;
using namespace mod_disc;

namespace {

const std::string kGame = "SLUS-87106";
const char* const kProgram = "mods_probe";
constexpr uint32_t kOverlayAt = 4000;  // into LEVEL.DAT, across its second sector's end
constexpr uint32_t kDiscPatchAt = 10;

// The discs and packages, made once for every test process.
struct World {
    fs::path dir;
    fs::path exe;                 // the game's executable, as the build made it
    Bytes stock, derived;         // raw sectors of the stock disc and of the derived one
    fs::path stock_cue, stock_chd, other_cue;
    uint32_t level_lba = 0;
    Bytes level_stock;            // LEVEL.DAT's bytes
    Bytes overlay;                // the payload laid over it
};

std::string hex(const Bytes& bytes, size_t offset, size_t length)
{
    return test_support::hex(bytes.data() + offset, length);
}

void make_world(World& w)
{
    const Bytes exe = read(w.exe);
    const fs::path root = w.dir / "iso_root";
    fs::remove_all(root);
    write_text(root / "SYSTEM.CNF", "BOOT = cdrom:\\SLUS_871.06;1\r\nTCB = 4\r\nEVENT = 10\r\nSTACK = 801FFFF0\r\n");
    write(root / "SLUS_871.06", exe);
    write(root / "DATA/LEVEL.DAT", disc_test::pseudo_random(9000, 21));
    write(root / "DATA/TITLE.DAT", disc_test::pseudo_random(12000, 22));
    write(root / "DATA/MOVIE.STR", disc_test::pseudo_random(300000, 23));
    std::string log;
    ASSERT_TRUE(disc_test::run_tool("xorriso -as mkisofs -quiet -V 'MOD TEST' -sysid PLAYSTATION -no-pad -o " +
                                        disc_test::shell_quote(w.dir / "stock.iso") + " " + disc_test::shell_quote(root),
                                    &log))
        << log;
    const Bytes iso = read(w.dir / "stock.iso");
    write_bin_cue(w.dir / "stock/game.bin", disc_test::mode2_form1_sectors(iso));
    make_chd(w.dir / "stock/game.cue", w.dir / "stock/game.chd");

    // The derived disc: the same with another TITLE.DAT of the same size.
    PS1::ISOReader reader;
    ASSERT_TRUE(reader.Open((w.dir / "stock/game.cue").string()));
    PS1::ISOFileEntry title;
    ASSERT_TRUE(reader.FindFile("DATA/TITLE.DAT", title));
    Bytes modded_iso = iso;
    const Bytes new_title = disc_test::pseudo_random(title.size, 31);
    std::copy(new_title.begin(), new_title.end(), modded_iso.begin() + long(title.extent_lba) * kUser);
    write(w.dir / "derived.bin", disc_test::mode2_form1_sectors(modded_iso));
    make_delta(w.dir / "stock/game.bin", w.dir / "derived.bin", w.dir / "title.vcdiff");

    // Another pressing: one byte of LEVEL.DAT differs.
    PS1::ISOFileEntry level;
    ASSERT_TRUE(reader.FindFile("DATA/LEVEL.DAT", level));
    Bytes other_iso = iso;
    other_iso[size_t(level.extent_lba) * kUser + kDiscPatchAt + 1] ^= 0x40;
    write_bin_cue(w.dir / "other/game.bin", disc_test::mode2_form1_sectors(other_iso));
}

const World& world()
{
    static World w = [] {
        World made;
        made.dir = test_support::fixture_dir("mods_end_to_end");
        made.exe = test_support::guest_dir() / (std::string(kProgram) + ".exe");
        const Bytes exe = read(made.exe);
        test_support::build_fixture_once(made.dir, "v1 " + sha256(exe), [&] { make_world(made); });
        made.stock = read(made.dir / "stock/game.bin");
        made.derived = read(made.dir / "derived.bin");
        made.stock_cue = made.dir / "stock/game.cue";
        made.stock_chd = made.dir / "stock/game.chd";
        made.other_cue = made.dir / "other/game.cue";
        PS1::ISOReader reader;
        EXPECT_TRUE(reader.Open(made.stock_cue.string()));
        PS1::ISOFileEntry level;
        EXPECT_TRUE(reader.FindFile("DATA/LEVEL.DAT", level));
        made.level_lba = level.extent_lba;
        made.level_stock = Bytes(level.size);
        reader.ReadFile("DATA/LEVEL.DAT", made.level_stock.data(), level.size);
        made.overlay = disc_test::pseudo_random(300, 41);
        return made;
    }();
    return w;
}

// The game's image: where the two patched places are, and their stock bytes.
struct Targets {
    uint32_t main = 0;
    uint32_t immediate = 0;  // the instruction "addiu v0, zero, 0x1234" in magic
    uint32_t word = 0;       // mod_word
};

Targets targets(const GuestProgram& program)
{
    Targets t;
    t.main = program.symbol("main");
    t.word = program.symbol("mod_word");
    const uint32_t magic = program.symbol("magic");
    for (uint32_t at = magic; at < magic + 16; at += 4)
        if (psx_read_word(at) == 0x24021234)
            t.immediate = at;
    EXPECT_NE(t.immediate, 0u) << "magic loads its constant with one addiu";
    return t;
}

std::string main_package(const World& w, const Targets& t, bool with_disc_target = true)
{
    const uint64_t level = uint64_t(w.level_lba) * kUser;
    char address[2][16];
    std::snprintf(address[0], sizeof address[0], "0x%08X", t.immediate);
    std::snprintf(address[1], sizeof address[1], "0x%08X", t.word);
    std::string manifest = "format_version = 5\nid = \"mainmod\"\nversion = \"1.0.0\"\nname = \"Main\"\n"
                           "[[target]]\ngame_id = \"" + kGame + "\"\nexe_sha256 = \"" + sha256(read(w.exe)) + "\"\n";
    if (with_disc_target)
        manifest += "disc_sha256 = \"" + sha256(w.stock) + "\"\n";
    manifest += "[[feature]]\nid = \"main\"\nname = \"Main\"\ndefault_enabled = true\n"
                "[[patch]]\nfeature = \"main\"\ntarget = \"main_exe\"\naddress = " + std::string(address[0]) +
                "\nexpected = \"34120224\"\nreplace = \"21430224\"\n"
                "[[patch]]\nfeature = \"main\"\ntarget = \"main_exe\"\naddress = " + std::string(address[1]) +
                "\nexpected = \"11111111\"\n[[patch.fields]]\noffset = 1\nreplace = \"AB\"\n"
                "[[patch]]\nfeature = \"main\"\ntarget = \"disc_user\"\noffset = " + std::to_string(level + kDiscPatchAt) +
                "\nexpected = \"" + hex(w.level_stock, kDiscPatchAt, 4) + "\"\nreplace = \"DEADBEEF\"\n";
    if (with_disc_target)
        manifest += "[[overlay]]\nfeature = \"main\"\ntarget = \"disc_user\"\noffset = " + std::to_string(level + kOverlayAt) +
                    "\nfile = \"level.bin\"\nsha256 = \"" + sha256(w.overlay) + "\"\nexpected_sha256 = \"" +
                    sha256(w.level_stock, kOverlayAt, w.overlay.size()) + "\"\n";
    return manifest;
}

std::string disc_package(const World& w)
{
    return "format_version = 5\nid = \"discmod\"\nversion = \"1.0.0\"\nname = \"Disc\"\n"
           "[[target]]\ngame_id = \"" + kGame + "\"\n"
           "[[derived_disc]]\npatch = \"title.vcdiff\"\npatch_sha256 = \"" + sha256(read(w.dir / "title.vcdiff")) +
           "\"\noutput_size = " + std::to_string(w.derived.size()) + "\noutput_sha256 = \"" + sha256(w.derived) + "\"\n";
}

class ModsEndToEnd : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        state() = RuntimeMods();
        ASSERT_FALSE(world().stock.empty());
        program = load_guest_program(kProgram);
        where = targets(program);
        // The dispatch loop reaches the mod runtime through the hook its initialisation fills.
    }
    void TearDown() override
    {
        ddoubles::on_dispatch = nullptr;
        state() = RuntimeMods();
    }

    // The two packages in a mods folder beside the program; the derived disc's package is on.
    void install(bool with_disc_package = true, bool with_disc_target = true)
    {
        const World& w = world();
        const fs::path main = mods / "packages/mainmod/1.0.0";
        write_text(main / "manifest.toml", main_package(w, where, with_disc_target));
        write(main / "level.bin", w.overlay);
        if (with_disc_package) {
            const fs::path disc = mods / "packages/discmod/1.0.0";
            write_text(disc / "manifest.toml", disc_package(w));
            write(disc / "title.vcdiff", read(w.dir / "title.vcdiff"));
            write_text(mods / "state.toml", "format_version = 2\n[[package]]\nid = \"discmod\"\nenabled = true\n");
        }
        std::string error;
        ASSERT_TRUE(mod_runtime_initialize(mods, kGame, where.main, w.exe, &error)) << error;
    }

    // Runs the game's main through the dispatch loop; its results.
    std::vector<uint32_t> run_game()
    {
        ctx->gpr[28] = program.gp;  // gp
        ctx->gpr[kRegSp] = 0x801FFF00;
        ctx->gpr[kRegRa] = 0;
        psx_dispatch(ctx, where.main);
        const uint32_t results = program.symbol("results");
        return {psx_read_word(results), psx_read_word(results + 4), psx_read_word(results + 8)};
    }

    // LEVEL.DAT's sectors through the disc reader the CD-ROM controller uses.
    Bytes level_through_the_reader(const fs::path& image)
    {
        iso_handle* disc = iso_open(image.c_str());
        EXPECT_NE(disc, nullptr) << image;
        Bytes bytes;
        if (!disc)
            return bytes;
        Bytes sector(kUser);
        for (uint32_t i = 0; i * kUser < world().level_stock.size(); ++i) {
            EXPECT_EQ(iso_read_sector(disc, int(world().level_lba + i), sector.data()), 1);
            bytes.insert(bytes.end(), sector.begin(), sector.end());
        }
        iso_close(disc);
        bytes.resize(world().level_stock.size());
        return bytes;
    }

    test_support::TempDir dir;
    fs::path mods = dir / "app/mods";
    GuestProgram program;
    Targets where;
};

TEST_F(ModsEndToEnd, ThePlanReachesTheDiscAndTheGame)
{
    const World& w = world();
    for (const fs::path& disc : {w.stock_cue, w.stock_chd}) {
        SCOPED_TRACE(disc.filename().string());
        load_guest_program(kProgram);
        install();
        std::string error;
        const Printed commit = printed([&] { ASSERT_TRUE(mod_runtime_commit(disc, &error)) << error; });
        EXPECT_EQ(state().disc_sha256, sha256(w.stock)) << "a CHD of the disc hashes as its track file";

        // The derived disc reads back byte-exact (with the cue sheet: its track is kept).
        const fs::path derived = mod_runtime_effective_disc_path();
        ASSERT_FALSE(derived.empty());
        PS1::ISOReader reader;
        ASSERT_TRUE(reader.Open(derived.string())) << reader.OpenError();
        ASSERT_EQ(uint64_t(reader.GetSectorCount()) * kRaw, w.derived.size());
        Bytes sector(kRaw), all;
        for (uint32_t lba = 0; lba < reader.GetSectorCount(); ++lba) {
            ASSERT_TRUE(reader.ReadRawSector(lba, sector.data()));
            all.insert(all.end(), sector.begin(), sector.end());
        }
        EXPECT_TRUE(all == w.derived) << "the derived disc is the delta's target, byte for byte";

        // The machine is built: the game's reads of LEVEL.DAT carry the disc patch and the
        // overlay, over the derived disc it boots.
        EXPECT_EQ(level_through_the_reader(derived), w.level_stock) << "no disc patch before the machine runs";
        mod_runtime_enable_disc_patches();
        Bytes expected = w.level_stock;
        const Bytes beef{0xDE, 0xAD, 0xBE, 0xEF};
        std::copy(beef.begin(), beef.end(), expected.begin() + kDiscPatchAt);
        std::copy(w.overlay.begin(), w.overlay.end(), expected.begin() + kOverlayAt);
        EXPECT_EQ(level_through_the_reader(derived), expected);

        // The game's entry dispatch patches its code and data before the code runs.
        EXPECT_EQ(run_game(), (std::vector<uint32_t>{0x4321, 0x1111AB11, 0xC0FFEE})) << commit.out;
        EXPECT_EQ(psx_read_word(where.immediate), 0x24024321u);

        // A state saved before the patch is loaded: the plan goes in again.
        load_guest_program(kProgram);
        const Printed restore = printed([] { mod_runtime_on_savestate_loaded(); });
        EXPECT_EQ(restore.out,
                  "durezavor: reapplied mod plan " + mod_runtime_fingerprint() + " after savestate restore\n");
        EXPECT_EQ(run_game(), (std::vector<uint32_t>{0x4321, 0x1111AB11, 0xC0FFEE}));
        fs::remove_all(mods);
    }
}

TEST_F(ModsEndToEnd, TheEntryDispatchPrintsThePlanAndAChangedGameIsLeftAlone)
{
    install(false);
    std::string error;
    ASSERT_TRUE(mod_runtime_commit(world().stock_cue, &error)) << error;
    EXPECT_TRUE(mod_runtime_effective_disc_path().empty()) << "no derived disc without its package";
    const Printed patched = printed([&] { EXPECT_EQ(run_game()[0], 0x4321u); });
    EXPECT_EQ(patched.out, "durezavor: applied mod plan " + mod_runtime_fingerprint() + "\n");

    // Another run of a game whose data word is not the one the package was made for.
    state().entry_handled = false;
    load_guest_program(kProgram);
    psx_write_byte(where.word + 3, 0x12);
    const Printed refused = printed([&] {
        EXPECT_EQ(run_game(), (std::vector<uint32_t>{0x1234, 0x12111111, 0xC0FFEE})) << "the game runs unmodified";
    });
    char at[16];
    std::snprintf(at, sizeof at, "0x%08X", where.word + 3);
    EXPECT_EQ(refused.err, "durezavor: mod plan " + mod_runtime_fingerprint() + " rejected at " + at +
                               " (expected-byte guard failed; booting unmodified)\n");
}

TEST_F(ModsEndToEnd, GuardsRefuseADiscTheModsWereNotMadeFor)
{
    const World& w = world();
    const struct {
        const char* what;
        bool disc_package;
        bool disc_target;
        std::string error;
    } cases[] = {
        {"the packages name the stock disc by hash", true, true,
         "package does not target this game/image: mainmod"},
        {"the disc patch's guard", false, false,
         "mainmod/main: disc expected-byte guard failed at LBA " + std::to_string(w.level_lba) + "+" +
             std::to_string(kDiscPatchAt) + " (the disc is not the one the mod was made for)"},
        {"the derived disc's checksum", true, false, "discmod: derived disc checksum failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(mods);
        install(c.disc_package, c.disc_target);
        std::string error;
        printed([&] { EXPECT_FALSE(mod_runtime_commit(w.other_cue, &error)); });
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(state().committed.ok);
        EXPECT_TRUE(mod_runtime_effective_disc_path().empty());
        // The same packages take the stock disc.
        printed([&] { EXPECT_TRUE(mod_runtime_commit(w.stock_cue, &error)) << error; });
    }
}

} // namespace
