// Initialisation, commit and the netplay clear of the mod runtime: what an inactive runtime
// does, how resolution errors come back, the sector indexes of an installed plan, the
// checks a plan must pass before it is installed (executable patches inside guest RAM,
// every disc guard and stock-overlay checksum against the disc), when the disc is hashed,
// and that a failed commit leaves the previous plan in force.
#include <gtest/gtest.h>

#include "runtime/mods/mod_runtime.h"
#include "tests/runtime/mods/mod_disc_support.h"
#include "tests/runtime/mods/mod_test_support.h"

using namespace DUREzavorV4;
using namespace mod_disc;
using mod_test::header;

namespace {

// These tests write small packages as TOML text into a temporary store, initialise the runtime on
// that store, commit against a generated disc image and then inspect the global state(). Packages
// have to be in the store before init(); those added later are picked up by an explicit manager
// scan before the next commit. A commit resolves the packages into a preview, checks it against
// guest RAM and the disc, and only then makes it the committed plan with its sector indexes. Since
// the state is global, the fixture resets it before and after each test.
const std::string kGame = "SLUS-87106";
// The patches and overlays below all belong to feature "f". It is on by default, so they enter the
// plan without any saved selection.
const std::string kFeatureOn = "[[feature]]\nid = \"f\"\nname = \"F\"\ndefault_enabled = true\n";

std::string disc_target(const std::string& disc_sha256)
{
    return "[[target]]\ngame_id = \"" + kGame + "\"\ndisc_sha256 = \"" + disc_sha256 + "\"\n";
}

// The offset counts user data bytes, 2048 to a sector, while expected and replace are hex text
// with two digits a byte.
std::string user_patch(uint64_t offset, const std::string& expected, const std::string& replace)
{
    return "[[patch]]\nfeature = \"f\"\ntarget = \"disc_user\"\noffset = " + std::to_string(offset) + "\nexpected = \"" +
           expected + "\"\nreplace = \"" + replace + "\"\n";
}

// The address goes in without quotes, so text such as 0x80010000 is read as a TOML integer.
std::string main_patch(const std::string& address, const std::string& expected, const std::string& replace)
{
    return "[[patch]]\nfeature = \"f\"\ntarget = \"main_exe\"\naddress = " + address + "\nexpected = \"" + expected +
           "\"\nreplace = \"" + replace + "\"\n";
}

// The range must lie inside the bytes. It is used to write guards that really match the generated
// disc.
std::string hex(const Bytes& bytes, size_t offset, size_t length)
{
    return test_support::hex(bytes.data() + offset, length);
}

class ModCommit : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes first so that nothing from an earlier test, such as a cached disc hash
        // or a committed plan, can decide this one.
        state() = RuntimeMods();
        raw = raw_sectors(12, 5);
        user = user_data(raw);
        disc = write_bin_cue(dir / "game.bin", raw);
        // The hash covers the raw image bytes, not the cue sheet. It has to be set before
        // install() is called, which puts it into the default target.
        disc_sha = sha256(raw);
    }
    void TearDown() override { state() = RuntimeMods(); }

    // A failed ASSERT in here leaves only this helper, and the calling test goes on. No executable
    // is given, so its hash plays no part in tests that use this.
    void init()
    {
        std::string error;
        ASSERT_TRUE(mod_runtime_initialize(store.root(), kGame, 0x80010000, "", &error)) << error;
    }

    // An overlay of the package's payload file "o.bin" (written by install) over the
    // stream at `offset`, with a stock checksum when `stock` is given.
    static std::string overlay(const std::string& target, uint64_t offset, const Bytes& payload,
                               const std::string& stock = "")
    {
        return "[[overlay]]\nfeature = \"f\"\ntarget = \"" + target + "\"\noffset = " + std::to_string(offset) +
               "\nfile = \"o.bin\"\nsha256 = \"" + sha256(payload) + "\"\n" +
               (stock.empty() ? "" : "expected_sha256 = \"" + stock + "\"\n");
    }

    // An empty store again.
    void clear_store()
    {
        fs::remove_all(store.root() / "packages");
        fs::remove(store.root() / "state.toml");
    }

    // An empty target means the generated disc, named by its hash; other text replaces the whole
    // target table. The payload is written as o.bin even when the body declares no overlay, and a
    // test with its own payload must pass the same bytes here and to overlay(), which hashes them.
    void install(const std::string& id, const std::string& body, const std::string& target = "",
                 const Bytes& payload = Bytes(300, 0x77))
    {
        store.add_file(id, "1.0.0", "o.bin", std::string(payload.begin(), payload.end()));
        store.install(id, "1.0.0", header(id) + (target.empty() ? disc_target(disc_sha) : target) + kFeatureOn + body);
    }

    test_support::TempDir dir;
    mod_test::Store store;
    Bytes raw, user;
    fs::path disc;
    std::string disc_sha;
};

TEST_F(ModCommit, NothingHappensBeforeASuccessfulInitialisation)
{
    // The package would fit the disc, so the empty result below comes from the runtime being
    // inactive and not from having nothing to apply.
    install("a", user_patch(100, hex(user, 100, 2), "0102"));
    std::string error = "untouched";
    // Committing an inactive runtime counts as success and does not even clear the error text.
    EXPECT_TRUE(mod_runtime_commit(disc, &error));
    EXPECT_EQ(error, "untouched");
    EXPECT_TRUE(mod_runtime_effective_disc_path().empty());
    EXPECT_EQ(mod_runtime_fingerprint(), "");
    EXPECT_FALSE(state().committed.ok);

    // A selection file that cannot be used: initialisation fails and the runtime stays off.
    test_support::write_file(store.root() / "state.toml", "format_version = [", 18);
    // The array in the file is never closed, so it is not valid TOML. The 18 above is the length
    // of that text.
    EXPECT_FALSE(mod_runtime_initialize(store.root(), kGame, 0x80010000, "", &error));
    EXPECT_NE(error.find("state.toml"), std::string::npos) << error;
    EXPECT_FALSE(state().active);
    EXPECT_TRUE(mod_runtime_commit(disc, &error));
    EXPECT_FALSE(state().committed.ok);
}

TEST_F(ModCommit, InitialisationKeepsTheGameAndHashesTheExecutable)
{
    write(dir / "GAME.EXE", Bytes{9, 8, 7});
    std::string error;
    ASSERT_TRUE(mod_runtime_initialize(store.root(), kGame, 0x80012345, dir / "GAME.EXE", &error)) << error;
    EXPECT_TRUE(state().active);
    EXPECT_EQ(state().game_id, kGame);
    // The top bits that select the memory segment are dropped: 0x80012345 and, further down,
    // 0xA0012345 both become 0x00012345.
    EXPECT_EQ(state().entry_address, 0x00012345u);
    EXPECT_EQ(state().exe_sha256, sha256(Bytes{9, 8, 7}));
    // This second initialisation follows one that had a hash, so the empty value below shows that
    // the old hash is not carried over.
    ASSERT_TRUE(mod_runtime_initialize(store.root(), kGame, 0xA0012345, dir / "missing.exe", &error)) << error;
    EXPECT_EQ(state().exe_sha256, "") << "an executable that cannot be read leaves no hash, and no error";
    EXPECT_EQ(state().last_error, "");
    EXPECT_EQ(state().entry_address, 0x00012345u);
}

TEST_F(ModCommit, AnEmptyPlanCommitsAndNothingIsWrittenWithoutMods)
{
    init();
    std::string error;
    ASSERT_TRUE(mod_runtime_commit(disc, &error)) << error;
    EXPECT_TRUE(state().committed.ok);
    EXPECT_TRUE(state().committed.writes.empty() && state().raw_write_index.empty() &&
                state().user_overlay_index.empty());
    EXPECT_TRUE(mod_runtime_effective_disc_path().empty());
    EXPECT_FALSE(fs::exists(store.root() / "state.toml")) << "no package and no choice: no selection file";
    EXPECT_EQ(state().disc_sha256, "") << "nothing needs the disc's hash";

    // A package without patches is enough to make the next commit write the selection file.
    install("a", "");
    init();
    ASSERT_TRUE(mod_runtime_commit(disc, &error)) << error;
    EXPECT_TRUE(fs::exists(store.root() / "state.toml"));
}

TEST_F(ModCommit, ResolutionErrorsComeBackOnLinesAndThePreviousPlanStays)
{
    install("a", user_patch(100, hex(user, 100, 2), "0102"));
    init();
    std::string error;
    ASSERT_TRUE(mod_runtime_commit(disc, &error)) << error;
    const std::string fingerprint = mod_runtime_fingerprint();
    ASSERT_EQ(fingerprint.size(), 64u);

    for (const char* id : {"x", "y", "z"})
        install(id, "", "[[target]]\ngame_id = \"OTHER\"\n");
    // The three packages were installed after init(), so the manager has to scan again to see
    // them.
    state().manager.scan();
    EXPECT_FALSE(mod_runtime_commit(disc, &error));
    const std::string expected = "package does not target this game/image: x\npackage does not target this "
                                 "game/image: y\npackage does not target this game/image: z";
    // There is one line for each package that does not fit, in order of id and without a newline
    // at the end. Package "a" still fits, but that does not save the commit.
    EXPECT_EQ(error, expected);
    EXPECT_EQ(state().last_error, expected);
    // The failed result stays in preview, while the fingerprint and the indexes go on describing
    // the committed plan.
    EXPECT_FALSE(state().preview.ok);
    EXPECT_EQ(state().preview.errors.size(), 3u);
    EXPECT_EQ(mod_runtime_fingerprint(), fingerprint) << "the plan in force is the earlier one";
    EXPECT_EQ(state().user_write_index.size(), 1u);
}

TEST_F(ModCommit, TheIndexesListEverySectorAPatchTouches)
{
    const Bytes big(3000, 0x11), one{0x22};
    // The overlay covers user bytes 1500 to 4499. Sectors begin at 0, 2048 and 4096, so it touches
    // 0, 1 and 2. The patch lies 100 bytes into sector 5.
    install("a", overlay("disc_user", 1500, big) + user_patch(5 * 2048 + 100, hex(user, 5 * 2048 + 100, 1), "55"), "",
            big);
    // Raw offsets count 2352 bytes to a sector. Offset 2351 is the last byte of sector 0, and 7060
    // is 4 bytes past 3 * 2352 = 7056, so the patch falls in sector 3.
    install("b",
            overlay("disc_raw", 2351, one) + "[[patch]]\nfeature = \"f\"\ntarget = \"disc_raw\"\noffset = 7060\nexpected = \"" +
                hex(raw, 7060, 4) + "\"\nreplace = \"00000000\"\n",
            "", one);
    init();
    std::string error;
    ASSERT_TRUE(mod_runtime_commit(disc, &error)) << error;
    const RuntimeMods& s = state();
    // An index maps a sector number to positions in the plan's list. Overlay 0 is the one from "a"
    // and overlay 1 the one from "b".
    EXPECT_EQ(s.user_overlay_index, (ModSectorIndex{{0, {0}}, {1, {0}}, {2, {0}}}));
    EXPECT_EQ(s.raw_overlay_index, (ModSectorIndex{{0, {1}}}));
    ASSERT_EQ(s.committed.writes.size(), 2u);
    // The order of the two writes is not taken for granted: the disc_user one is looked up, and
    // the other then has position 1 - user_write.
    const size_t user_write = s.committed.writes[0].target == ModPatchTarget::disc_user ? 0 : 1;
    EXPECT_EQ(s.user_write_index, (ModSectorIndex{{5, {user_write}}}));
    EXPECT_EQ(s.raw_write_index, (ModSectorIndex{{3, {1 - user_write}}}));
    EXPECT_EQ(s.disc_sha256, disc_sha) << "the packages name the disc by hash";
}

TEST_F(ModCommit, ExecutablePatchesMustStayInGuestRam)
{
    const struct {
        const char* address;
        int length;
        bool accepted;
    } cases[] = {
        {"0x80010000", 4, true},  {"0x00000010", 4, true},  {"0xA01FFFFC", 4, true},
        {"0x801FFFFE", 4, false},  // runs past the end of RAM
        {"0x1F801070", 4, false},  // the interrupt controller
        {"0x9F000000", 4, false},  // the mod memory area: not the game's image
        {"0x40000000", 4, false}, {"0xC0000000", 4, false}, {"0x00200000", 1, false},
    };
    for (const auto& c : cases) {
        clear_store();
        // Two hex digits make a byte, so a length of 4 gives eight digits. The target "*" fits any
        // game, and the zeros are not compared with an executable here, since none was given.
        install("a", main_patch(c.address, std::string(2 * c.length, '0'), std::string(2 * c.length, '1')),
                "[[target]]\ngame_id = \"*\"\n");
        init();
        std::string error;
        EXPECT_EQ(mod_runtime_commit(disc, &error), c.accepted) << c.address;
        EXPECT_EQ(state().committed.writes.size(), c.accepted ? 1u : 0u) << c.address;
        if (!c.accepted) {
            // The message prints the address as eight uppercase hex digits, so the table has to
            // spell its addresses the same way.
            EXPECT_EQ(error, std::string("a/f: executable patch at ") + c.address + " is outside guest RAM");
        }
    }
}

TEST_F(ModCommit, TheDiscIsCheckedWhenThePlanIsCommitted)
{
    const Bytes payload(300, 0x77);
    // A disc the reader cannot mount (its cue sheet's track starts past the end) but
    // whose data file hashes: only a plan that must read the disc is refused.
    write_text(dir / "bad/game.cue", "FILE \"game.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:10:00\n");
    // The bytes are those of the good disc, so the hash in the package's target still matches. The
    // track's index of 10 seconds is sector 750, far beyond the 12 sectors in the file.
    write(dir / "bad/game.bin", raw);
    const struct {
        const char* what;
        std::string body;
        fs::path disc;
        std::string error;  // "" when it commits
    } cases[] = {
        {"guards that hold", user_patch(5000, hex(user, 5000, 4), "01020304") +
                                 overlay("disc_user", 9000, payload, sha256(user, 9000, 300)),
         disc, ""},
        {"a disc guard that fails", user_patch(5000, "00000000", "01020304"), disc,
         "a/f: disc expected-byte guard failed at LBA 2+904 (the disc is not the one the mod was made for)"},
        {"a stock checksum that fails", overlay("disc_user", 9000, payload, sha256(user, 9001, 300)), disc,
         "a/f: stock overlay range checksum failed"},
        {"a stock range past the disc", overlay("disc_user", 12 * 2048 - 10, payload, sha256(payload)), disc,
         "overlay expected range exceeds stock image"},
        {"no stock checksum: the disc is not read", overlay("disc_user", 9000, payload), dir / "bad/game.cue", ""},
        {"a stock checksum on a disc that cannot be read",
         overlay("disc_user", 9000, payload, sha256(user, 9000, 300)), dir / "bad/game.cue",
         "cannot open stock image range: " + (dir / "bad/game.cue").string()},
    };
    // The values can be followed by hand: offset 5000 is 2 * 2048 + 904, hence "LBA 2+904" in the
    // message. The stock range at 12 * 2048 - 10 has 10 bytes left on the disc for a 300-byte
    // payload.
    for (const auto& c : cases) {
        clear_store();
        install("a", c.body);
        init();
        std::string error;
        EXPECT_EQ(mod_runtime_commit(c.disc, &error), c.error.empty()) << c.what << ": " << error;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(state().committed.ok, c.error.empty()) << c.what;
        if (c.error.empty()) {
            // Of the cases that commit, the one with a patch also has an overlay, which makes 2
            // items; the other has just its overlay.
            EXPECT_EQ(state().committed.writes.size() + state().committed.overlays.size(),
                      c.body.find("[[patch]]") != std::string::npos ? 2u : 1u)
                << c.what << ": the plan holds what the package declares";
        }
    }
    // Without a disc the plan cannot be checked.
    clear_store();
    // With the target "*" no disc hash is needed to choose the package, so the refusal comes from
    // the patch having no disc to be checked against.
    install("a", user_patch(5000, hex(user, 5000, 4), "01020304"), "[[target]]\ngame_id = \"*\"\n");
    init();
    std::string error;
    EXPECT_FALSE(mod_runtime_commit("", &error));
    EXPECT_EQ(error, "the selected mods patch the disc, but no disc image was chosen");
}

TEST_F(ModCommit, TheDiscIsHashedOnlyWhenNeededAndAgainOnlyWhenItChanged)
{
    install("plain", "", "[[target]]\ngame_id = \"*\"\n");
    init();
    std::string error;
    ASSERT_TRUE(mod_runtime_commit(disc, &error)) << error;
    EXPECT_EQ(state().disc_sha256, "") << "no package names the disc by hash";

    // This package uses the default target and so names the disc by hash, which makes the next
    // commit compute it.
    install("named", "");
    state().manager.scan();
    ASSERT_TRUE(mod_runtime_commit(disc, &error)) << error;
    EXPECT_EQ(state().disc_sha256, disc_sha);

    // Same size and time: the hash is reused (the changed byte is not seen).
    const fs::file_time_type when = fs::last_write_time(dir / "game.bin");
    Bytes changed = raw;
    // One flipped bit changes the hash but not the file size, so with the old time put back the
    // file looks the same.
    changed[100] ^= 1;
    write(dir / "game.bin", changed);
    fs::last_write_time(dir / "game.bin", when);
    ASSERT_TRUE(mod_runtime_commit(disc, &error)) << error;
    EXPECT_EQ(state().disc_sha256, disc_sha);
    // Another time: read again, and the package no longer fits.
    fs::last_write_time(dir / "game.bin", when + std::chrono::seconds(5));
    // The new hash is stored although the commit fails, and just "named" is refused: "plain"
    // accepts any disc.
    EXPECT_FALSE(mod_runtime_commit(disc, &error));
    EXPECT_EQ(state().disc_sha256, sha256(changed));
    EXPECT_EQ(error, "package does not target this game/image: named");
}

TEST_F(ModCommit, ANetplayClearDropsThePlanButNotTheSelection)
{
    install("a", user_patch(100, hex(user, 100, 2), "0102"));
    init();
    std::string error;
    ASSERT_TRUE(mod_runtime_commit(disc, &error)) << error;
    // The flags are set by hand so that the checks below can tell a reset from a value that was
    // false anyway.
    state().disc_patches_enabled = state().disc_rejected = state().entry_handled = true;
    const Bytes selection = read(store.root() / "state.toml");
    error = "old";
    const Printed out = printed([&] { EXPECT_TRUE(mod_runtime_clear_for_netplay(&error)); });
    EXPECT_EQ(out.out, "durezavor: mods cleared for netplay (vanilla session)\n");
    EXPECT_EQ(error, "");
    EXPECT_EQ(mod_runtime_fingerprint(), "");
    EXPECT_FALSE(state().committed.ok || state().preview.ok);
    EXPECT_TRUE(state().user_write_index.empty());
    EXPECT_FALSE(state().disc_patches_enabled || state().disc_rejected || state().entry_handled);
    EXPECT_EQ(read(store.root() / "state.toml"), selection);
    EXPECT_TRUE(state().manager.feature_enabled("a", "f")) << "the user's choice is kept for the next run";

    state() = RuntimeMods();
    // Unlike a commit on an inactive runtime, which leaves the error text alone, the clear empties
    // it.
    error = "old";
    EXPECT_TRUE(mod_runtime_clear_for_netplay(&error));
    EXPECT_EQ(error, "") << "inactive: nothing to clear";
}

} // namespace
