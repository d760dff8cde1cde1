// The committed plan in the running machine: the executable writes at the entry dispatch
// (all or nothing) and after a state restore, the disc patches and overlays on sectors
// read through the disc reader, and the plugins with their registries and C interface.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/machine/code_pages.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/core/dispatch_steps.h"
#include "runtime/machine/memory.h"
#include "runtime/disc/iso_reader_c.h"
#include "runtime/mods/mod_hooks.h"
#include "runtime/mods/mod_memory.h"
#include "runtime/mods/mod_plugin_api.h"
#include "runtime/mods/mod_registry.h"
#include "runtime/mods/mod_runtime.h"
#include "tests/runtime/mods/mod_disc_support.h"
#include "tests/runtime/mods/mod_test_support.h"
#include "tests/support/core_power_on.h"

using namespace DUREzavorV4;
using namespace mod_disc;
using mod_test::header;

namespace {

// A KSEG0 address. The fixture stores it with the segment bits masked off, as 0x00010000, which is
// why the same entry reached through KSEG1 at 0xA0010000 counts too.
constexpr uint32_t kEntry = 0x80010000;

// Builds one write to the executable, owned by package "p" and feature "f". The expected bytes are
// its guard; fields, when given, name the offsets that are stored.
ModResolution::Write exe_write(uint32_t address, Bytes expected, Bytes bytes, std::vector<ModResolution::Write::Field> fields = {})
{
    return {ModPatchTarget::main_exe, address, std::move(expected), std::move(bytes), std::move(fields), "p", "f"};
}

// Stores byte by byte through the guest bus, so any address and length will do, such as the single
// byte at 0x80020002. The machine has to be powered on first.
void put(uint32_t address, const Bytes& bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i)
        psx_write_byte(address + uint32_t(i), bytes[i]);
}

// Reads through the guest bus as well, so the tests compare what the running game would see.
Bytes guest(uint32_t address, size_t length)
{
    Bytes bytes;
    for (size_t i = 0; i < length; ++i)
        bytes.push_back(uint8_t(psx_read_byte(address + uint32_t(i))));
    return bytes;
}

// Runs a plan written by hand into the runtime state, with no store, manifest or commit involved.
// Each test starts with stock bytes in RAM and the entry dispatch still to come.
class ExecutablePlan : public ::testing::Test {
protected:
    void SetUp() override
    {
        core_rig::power_on(&ctx, nullptr);
        // The state is global to the process, so it is reset here and in TearDown to keep one
        // test's plan and handled flag out of the next.
        state() = RuntimeMods();
        state().active = true;
        // The mask leaves the physical address: 0x80010000 becomes 0x00010000.
        state().entry_address = kEntry & 0x1FFFFFFF;
        state().committed.ok = true;
        state().committed.fingerprint = std::string(64, 'f');
        // Two writes; the stock bytes are in RAM.
        state().committed.writes = {exe_write(0x80020000, {0xAA, 0xBB, 0xCC, 0xDD}, {1, 2, 3, 4}),
                                    exe_write(0x80030000, {0x11, 0x22, 0x33, 0x44}, {9, 9, 9, 9},
                                              {{1, {0x55}}, {3, {0x66}}})};
        // Comes after power_on, and matches the expected bytes of both writes, so the guards hold
        // unless a test changes them.
        put(0x80020000, {0xAA, 0xBB, 0xCC, 0xDD});
        put(0x80030000, {0x11, 0x22, 0x33, 0x44});
    }
    void TearDown() override { state() = RuntimeMods(); }

    // The second write has fields, so only offsets 1 and 3 change and the result is 11 55 33 66.
    // Its own bytes are all 9, so they would show if they were stored in place of the fields.
    bool patched() const
    {
        return guest(0x80020000, 4) == Bytes{1, 2, 3, 4} && guest(0x80030000, 4) == Bytes{0x11, 0x55, 0x33, 0x66};
    }
    // Not the mere opposite of patched(): RAM with one write applied is neither, so a half-applied
    // plan fails both.
    bool stock() const
    {
        return guest(0x80020000, 4) == Bytes{0xAA, 0xBB, 0xCC, 0xDD} &&
               guest(0x80030000, 4) == Bytes{0x11, 0x22, 0x33, 0x44};
    }

    CPUState ctx{};
    // The whole console line with its newline, compared exactly. Its 64 letters are the
    // fingerprint set in SetUp.
    const std::string applied = "durezavor: applied mod plan " + std::string(64, 'f') + "\n";
    const std::string reapplied = "durezavor: reapplied mod plan " + std::string(64, 'f') + " after savestate restore\n";
};

TEST_F(ExecutablePlan, TheEntryDispatchAppliesEveryWriteOnce)
{
    // Only the entry address itself triggers the plan; four bytes further on nothing is printed or
    // stored.
    EXPECT_EQ(printed([] { mod_runtime_on_dispatch(kEntry + 4); }).out, "") << "another address";
    EXPECT_TRUE(stock());
    // Wipes marks left by earlier stores, so that the bitmap word read below holds the plan's
    // marks and nothing else.
    const u32 zero[kPageBitmapWords] = {};
    dirty_ram_set_bitmap_words(zero, kPageBitmapWords);
    const Printed first = printed([] { mod_runtime_on_dispatch(0xA0010000); });  // KSEG1 of the entry
    EXPECT_EQ(first.out, applied);
    EXPECT_EQ(first.err, "");
    EXPECT_TRUE(patched());
    // Each bit stands for a 4 KB page and word 1 covers pages 32 to 63. The writes lie in pages
    // 0x20 and 0x30, which are bits 0 and 16, so the word is 0x00010001.
    EXPECT_EQ(dirty_ram_get_bitmap_word(1), (1u << (0x20 - 32)) | (1u << (0x30 - 32)))
        << "the patched pages are marked as changed code";
    // Puts the stock bytes back so that the guard would hold again. The silence that follows
    // therefore comes from the handled flag and not from a failed guard.
    put(0x80020000, {0xAA, 0xBB, 0xCC, 0xDD});
    EXPECT_EQ(printed([] { mod_runtime_on_dispatch(kEntry); }).out, "") << "once per run";
    EXPECT_EQ(guest(0x80020000, 1), Bytes{0xAA});

    // A later restore (of a state saved before the patch) gets the writes again, unguarded.
    put(0x80020000, {0x00, 0x00, 0x00, 0x00});
    // The zeros match neither the stock bytes nor the plan's, so a guard would refuse them. Once
    // the plan has been applied in this run, a restore writes it without that check.
    EXPECT_EQ(printed([] { mod_runtime_on_savestate_loaded(); }).out, reapplied);
    EXPECT_TRUE(patched());
}

// What the runtime publishes for the dispatch's recorder: its own check, and a byte that is
// set exactly while the check would return at once (the entry handled), whoever writes it.
TEST_F(ExecutablePlan, TheEntryCheckSaysWhileItWouldReturnAtOnce)
{
    // Installing the hooks changes globals that other tests share, so all three are saved here and
    // put back at the end.
    const MachineHooks saved_hooks = g_machine_hooks;
    const PsxModEntrySettled saved = g_mod_entry_settled;
    const auto saved_sector_hook = g_disc_sector_patch_hook;
    mod_runtime_install_hooks();
    ASSERT_EQ(g_mod_entry_settled.check, g_machine_hooks.mod_runtime_on_dispatch);
    ASSERT_EQ(g_mod_entry_settled.check, &mod_runtime_on_dispatch);
    // The dispatch watch's bit for the entry says the same after every write (the recorder
    // tests the word, not the byte).
    const auto word_says_handled = [] { return (psx_dispatch_watched() & kDispatchWatchModEntry) == 0; };
    // The two views have opposite sense: the byte is set once the entry is handled, while the
    // watch bit is set as long as the check still has work to do.
    EXPECT_FALSE(psx_mod_entry_check_returns_at_once(mod_runtime_on_dispatch)) << "the entry is still to come";
    EXPECT_FALSE(word_says_handled());
    EXPECT_EQ(printed([] { mod_runtime_on_dispatch(kEntry); }).out, applied);
    EXPECT_TRUE(psx_mod_entry_check_returns_at_once(mod_runtime_on_dispatch));
    EXPECT_TRUE(word_says_handled());
    // A plain assignment has to show in both the byte and the watch word without any further call.
    state().entry_handled = false;  // as a commit or a cleared netplay session leaves it
    EXPECT_FALSE(psx_mod_entry_check_returns_at_once(mod_runtime_on_dispatch));
    EXPECT_FALSE(word_says_handled());
    // Makes the flag true first, so that assigning a fresh state really changes it back to false.
    state().entry_handled = true;
    state() = RuntimeMods();
    EXPECT_FALSE(psx_mod_entry_check_returns_at_once(mod_runtime_on_dispatch));
    EXPECT_FALSE(word_says_handled()) << "a fresh state assigned is a write";
    // Shows that the published pointer still refers to the live flag after the whole state object
    // has been assigned over.
    state().entry_handled = true;
    EXPECT_TRUE(psx_mod_entry_check_returns_at_once(mod_runtime_on_dispatch)) << "the state object itself is read";
    EXPECT_TRUE(word_says_handled());
    // The entry is handled at this point, so the answer is false purely because the function asked
    // about is not the published check.
    EXPECT_FALSE(psx_mod_entry_check_returns_at_once([](uint32_t) {})) << "not for another hook";
    g_mod_entry_settled = saved;
    machine_hooks_restore(saved_hooks);
    g_disc_sector_patch_hook = saved_sector_hook;
}

TEST_F(ExecutablePlan, OneFailedGuardStoresNothingAndTheRefusalLastsTheRun)
{
    // The guard expects 0xCC here. The message below names the address of this very byte,
    // 0x80020002, and not the start of the write.
    put(0x80020002, {0x00});  // the first write's third byte
    const Printed out = printed([] { mod_runtime_on_dispatch(kEntry); });
    EXPECT_EQ(out.err, "durezavor: mod plan " + std::string(64, 'f') +
                           " rejected at 0x80020002 (expected-byte guard failed; booting unmodified)\n");
    EXPECT_EQ(out.out, "");
    // Guards are checked for the whole plan before the first store, so a refusal leaves no write
    // behind.
    EXPECT_EQ(guest(0x80030000, 4), (Bytes{0x11, 0x22, 0x33, 0x44})) << "not even the write whose guard holds";
    // A refusal at the entry counts as handled, which is what makes it final for the run.
    EXPECT_TRUE(state().entry_handled);

    // Neither a restore nor another entry dispatch brings the refused plan back.
    put(0x80020002, {0xCC});
    // The byte is stock again, so either call would now pass the guards. Both stay silent because
    // the refusal is remembered.
    const Printed restored = printed([] {
        mod_runtime_on_savestate_loaded();
        mod_runtime_on_dispatch(kEntry);
    });
    EXPECT_EQ(restored.out + restored.err, "");
    EXPECT_TRUE(stock());
}

TEST_F(ExecutablePlan, ARestoreBeforeTheEntryDispatch)
{
    // RAM of a run that had the plan applied: the plan's own bytes pass the guard.
    put(0x80020000, {1, 2, 3, 4});
    // These are the stock bytes with the two fields laid over them, so the guard has to recognise
    // the result of a write with fields and not its nines.
    put(0x80030000, {0x11, 0x55, 0x33, 0x66});
    EXPECT_EQ(printed([] { mod_runtime_on_savestate_loaded(); }).out, reapplied);
    EXPECT_TRUE(patched());
    // A restore that applies the plan uses up the entry, so the dispatch that follows has nothing
    // left to do.
    EXPECT_TRUE(state().entry_handled);
    EXPECT_EQ(printed([] { mod_runtime_on_dispatch(kEntry); }).out, "") << "already applied";

    // RAM of something else: refused for now, and the entry dispatch checks again.
    state().entry_handled = false;
    // 0x77 is neither the stock 0x22 nor the plan's 0x55 at that offset, so the second write
    // fails, and the message names 0x80030001.
    put(0x80030001, {0x77});
    const Printed refused = printed([] { mod_runtime_on_savestate_loaded(); });
    EXPECT_EQ(refused.err, "durezavor: mod plan " + std::string(64, 'f') +
                               " rejected after savestate restore at 0x80030001 (expected-byte guard failed)\n");
    // Unlike a refusal at the entry, this one leaves the flag clear, since the game's code may not
    // be in RAM yet and the entry dispatch can still apply the plan.
    EXPECT_FALSE(state().entry_handled);
    put(0x80020000, {0xAA, 0xBB, 0xCC, 0xDD});
    put(0x80030000, {0x11, 0x22, 0x33, 0x44});
    EXPECT_EQ(printed([] { mod_runtime_on_dispatch(kEntry); }).out, applied);
    EXPECT_TRUE(patched());
}

TEST_F(ExecutablePlan, WithoutExecutableWrites)
{
    // Disc writes only: the entry dispatch still reports the plan, and no guest byte changes.
    state().committed.writes = {{ModPatchTarget::disc_user, 100, {1}, {2}, {}, "p", "f"}};
    // Covers the first 256 KB of RAM, which includes the entry and both areas the fixture fills. A
    // disc offset such as 100 taken for a guest address would show up in it.
    const Bytes before = guest(0x80000000, 0x40000);
    EXPECT_EQ(printed([] { mod_runtime_on_dispatch(kEntry); }).out, applied);
    EXPECT_EQ(guest(0x80000000, 0x40000), before);

    // No writes at all: a restore before the entry only marks it handled.
    state().committed.writes.clear();
    state().entry_handled = false;
    EXPECT_EQ(printed([] { mod_runtime_on_savestate_loaded(); }).out, "");
    EXPECT_TRUE(state().entry_handled);
    // No plan in force: nothing.
    state().committed.ok = false;
    // The plan is not ok, but its guard byte 0xAA is what RAM holds, so only the ok flag can be
    // the reason that nothing happens and the entry stays unhandled.
    state().entry_handled = false;
    state().committed.writes = {exe_write(0x80020000, {0xAA}, {0x01})};
    EXPECT_EQ(printed([] { mod_runtime_on_savestate_loaded(); }).out, "");
    EXPECT_FALSE(state().entry_handled);
}

// ---- Disc patches on sectors the disc reader delivers ----

class DiscPlan : public ::testing::Test {
protected:
    // Goes the full way, unlike the fixture above: builds an image, installs a package for it,
    // initializes and commits, then opens the disc. Patches stay off until a test calls
    // mod_runtime_enable_disc_patches.
    void SetUp() override
    {
        state() = RuntimeMods();
        raw = raw_sectors(8, 11);
        // Bit 0x20 of the submode byte marks Form 2. The subheader is stored twice, at bytes 16
        // and 20, so the bit is set in both copies, at 18 and 22.
        raw[3 * kRaw + 18] |= 0x20;  // sector 3 is Mode 2 Form 2
        raw[3 * kRaw + 22] |= 0x20;
        // Taken after the form bits are set, so the user data, the cue image and the hash in the
        // manifest all describe the same disc.
        user = user_data(raw);
        cue = write_bin_cue(dir / "game.bin", raw);
        Bytes other = raw;
        // The user data of a sector starts 24 bytes into its raw form, so this inverts user byte
        // 100 of sector 2, exactly where the first patch has its guard.
        other[2 * kRaw + 24 + 100] ^= 0xFF;
        other_cue = write_bin_cue(dir / "other.bin", other);

        payload = Bytes(300);
        // The values wrap in a byte: index 127 gives 0xFF and index 128 gives 0x00.
        for (size_t i = 0; i < payload.size(); ++i)
            payload[i] = uint8_t(0x80 + i);
        store.add_file("a", "1.0.0", "o.bin", std::string(payload.begin(), payload.end()));
        // Takes the guard from the first two stock bytes at the offset. The stock argument must be
        // the stream the target names, user data or raw sectors, because the offset indexes
        // straight into it.
        const auto patch = [&](const char* target, uint64_t offset, const Bytes& stock, const std::string& replace) {
            return "[[patch]]\nfeature = \"f\"\ntarget = \"" + std::string(target) + "\"\noffset = " +
                   std::to_string(offset) + "\nexpected = \"" + test_support::hex(stock.data() + offset, 2) +
                   "\"\nreplace = \"" + replace + "\"\n";
        };
        // Two patches fall in sector 2 and two in the Form 2 sector 3, one of each kind. The
        // overlay starts 100 bytes before sector 5, so its 300 bytes split into 100 and 200.
        store.install("a", "1.0.0",
                      header("a") + "[[target]]\ngame_id = \"G\"\ndisc_sha256 = \"" + sha256(raw) + "\"\n" +
                          "[[feature]]\nid = \"f\"\nname = \"F\"\ndefault_enabled = true\n" +
                          patch("disc_user", 2 * kUser + 100, user, "A1A2") +
                          patch("disc_raw", 2 * kRaw + 2100, raw, "B1B2") +
                          patch("disc_user", 3 * kUser + 50, user, "C1C2") +
                          patch("disc_raw", 3 * kRaw + 30, raw, "D1D2") +
                          "[[overlay]]\nfeature = \"f\"\ntarget = \"disc_user\"\noffset = " +
                          std::to_string(5 * kUser - 100) + "\nfile = \"o.bin\"\nsha256 = \"" + sha256(payload) + "\"\n");
        std::string error;
        ASSERT_TRUE(mod_runtime_initialize(store.root(), "G", kEntry, "", &error)) << error;
        ASSERT_TRUE(mod_runtime_commit(cue, &error)) << error;
        // The four patches; the overlay is not counted among the writes.
        ASSERT_EQ(state().committed.writes.size(), 4u);
        disc = iso_open(cue.c_str());
        ASSERT_NE(disc, nullptr);
    }
    void TearDown() override
    {
        iso_close(disc);
        state() = RuntimeMods();
    }

    // Reads one sector of user data. A failed read is reported by the check inside, and the caller
    // then compares whatever the buffer holds.
    Bytes user_read(iso_handle* from, int lba)
    {
        Bytes buffer(kUser);
        EXPECT_EQ(iso_read_sector(from, lba, buffer.data()), 1);
        return buffer;
    }
    Bytes raw_read(iso_handle* from, int lba)
    {
        Bytes buffer(kRaw);
        EXPECT_EQ(iso_read_raw_sector(from, lba, buffer.data(), int(kRaw)), 1);
        return buffer;
    }
    // The unpatched slice of the image. Tests start from it and change only the bytes a patch
    // should reach, so a stray change fails the comparison too.
    Bytes stock_user(int lba) const { return Bytes(user.begin() + lba * kUser, user.begin() + (lba + 1) * kUser); }
    Bytes stock_raw(int lba) const { return Bytes(raw.begin() + lba * kRaw, raw.begin() + (lba + 1) * kRaw); }

    test_support::TempDir dir;
    mod_test::Store store;
    Bytes raw, user, payload;
    fs::path cue, other_cue;
    iso_handle* disc = nullptr;
};

TEST_F(DiscPlan, EveryReadOfASectorGetsItsPatches)
{
    // The plan is committed already, yet reads stay stock until the patches are enabled.
    EXPECT_EQ(user_read(disc, 2), stock_user(2)) << "not before the machine is built";
    mod_runtime_enable_disc_patches();

    Bytes expected = stock_user(2);
    expected[100] = 0xA1, expected[101] = 0xA2;
    EXPECT_EQ(user_read(disc, 2), expected) << "user data read alone";
    Bytes expected_raw = stock_raw(2);
    // User byte 100 is raw byte 24 + 100 = 124. The raw patch at 2100 lies behind the user data,
    // which ends at 24 + 2048 = 2072, so it did not appear in the read above.
    expected_raw[124] = 0xA1, expected_raw[125] = 0xA2;  // the same user bytes inside the raw sector
    expected_raw[2100] = 0xB1, expected_raw[2101] = 0xB2;
    EXPECT_EQ(raw_read(disc, 2), expected_raw);

    // A Form 2 sector holds no user-data stream inside its raw form: raw patches only.
    expected_raw = stock_raw(3);
    // The user patch at byte 50 would be raw byte 74 here, and it is expected to be absent.
    expected_raw[30] = 0xD1, expected_raw[31] = 0xD2;
    EXPECT_EQ(raw_read(disc, 3), expected_raw);
    expected = stock_user(3);
    // The other way round: raw byte 30 would be user byte 6, but a read of the user data alone
    // gets only the disc_user patch.
    expected[50] = 0xC1, expected[51] = 0xC2;
    EXPECT_EQ(user_read(disc, 3), expected);

    // An overlay over the end of sector 4 and the start of sector 5 reaches both.
    expected = stock_user(4);
    // The first 100 payload bytes go to the end of sector 4, and the other 200 to the start of
    // sector 5.
    std::copy(payload.begin(), payload.begin() + 100, expected.end() - 100);
    EXPECT_EQ(user_read(disc, 4), expected);
    expected = stock_user(5);
    std::copy(payload.begin() + 100, payload.end(), expected.begin());
    EXPECT_EQ(user_read(disc, 5), expected);
    // The overlay ends 200 bytes into sector 5, so the sector after it must come back untouched.
    EXPECT_EQ(user_read(disc, 6), stock_user(6));
}

TEST_F(DiscPlan, OneFailedGuardStopsEveryLaterPatch)
{
    mod_runtime_enable_disc_patches();
    // The patches act on sectors from whichever handle is read, so the plan made for game.bin
    // meets the changed byte of this disc.
    iso_handle* other = iso_open(other_cue.c_str());
    ASSERT_NE(other, nullptr);
    Bytes buffer(kUser);
    // A failed guard does not fail the read: it still returns 1, with the disc's own bytes in the
    // buffer.
    const Printed out = printed([&] { EXPECT_EQ(iso_read_sector(other, 2, buffer.data()), 1); });
    iso_close(other);
    EXPECT_EQ(out.err, "durezavor: disc mod plan " + state().committed.fingerprint +
                           " rejected at LBA 2+100 (expected-byte guard failed; disc overlay disabled)\n");
    Bytes changed = stock_user(2);
    // The expected sector is the stock one with this disc's own inverted byte, and without A1A2.
    changed[100] ^= 0xFF;
    EXPECT_EQ(buffer, changed) << "nothing of the refused pass is stored";

    // Sectors whose own guards hold, overlays, and reads after a restore: all stock now.
    mod_runtime_on_savestate_loaded();
    // The guards for this sector hold on the right disc, so stock bytes show that the refusal
    // switched off the whole plan and not just one patch.
    EXPECT_EQ(raw_read(disc, 3), stock_raw(3));
    EXPECT_EQ(user_read(disc, 4), stock_user(4));
    EXPECT_EQ(user_read(disc, 2), stock_user(2));
}

// ---- Plugins ----

std::vector<std::string> g_calls;

// Logs the callback's name, with the path of resource "art" if the lookup finds one. The lookup
// takes no plugin argument, so the path shows which plugin the runtime regards as current.
void record(const char* what)
{
    char path[64];
    const int found = psx_mod_current_resource_path("art", path, sizeof path);
    g_calls.push_back(std::string(what) + (found ? std::string(":") + path : ""));
}
void one_on() { record("one"); }
void two_on() { record("two"); }
void one_vblank() { record("one-vblank"); }

class Plugins : public ::testing::Test {
protected:
    // The plugin registries outlive a test, so they are emptied before and after each one. Only
    // test.one also has a vblank callback.
    void SetUp() override
    {
        mod_clear_plugins_for_tests();
        mod_clear_function_entry_plugins_for_tests();
        g_calls.clear();
        ASSERT_TRUE(mod_register_activation_plugin("test.one", one_on));
        ASSERT_TRUE(mod_register_vblank_plugin("test.one", one_vblank));
        ASSERT_TRUE(mod_register_activation_plugin("test.two", two_on));
        state() = RuntimeMods();
        state().active = true;
        state().committed.ok = true;
        // The order differs from that of registration, so the log shows which of the two counts.
        // test.none is in the plan but was never registered.
        state().committed.plugins = {{"test.two", "b", "g"}, {"test.none", "b", "g"}, {"test.one", "a", "f"}};
        // Both resources have the id "art" and differ only in package and feature, so a lookup
        // that went by id alone would give one of the plugins the wrong path.
        state().committed.resources = {{"a", "f", "art", "/art/a.png"}, {"b", "g", "art", "/art/b.png"}};
    }
    void TearDown() override
    {
        state() = RuntimeMods();
        mod_clear_plugins_for_tests();
        mod_clear_function_entry_plugins_for_tests();
    }
};

TEST_F(Plugins, ThePlanRunsItsPluginsInOrderEachWithItsOwnResources)
{
    mod_runtime_activate_plugins();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"two:/art/b.png", "one:/art/a.png"}))
        << "plan order; a plugin without a callback is passed over";
    // No plugin stays current once its callback has returned.
    EXPECT_EQ(state().current_plugin, nullptr);
    g_calls.clear();
    mod_runtime_on_vblank();
    mod_runtime_on_vblank();
    // One call for each vblank. test.two is in the plan as well but has no vblank callback, so it
    // adds nothing.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"one-vblank:/art/a.png", "one-vblank:/art/a.png"}));

    // A netplay clear silences them.
    g_calls.clear();
    // The callbacks stay registered, so the silence afterwards comes from the cleared plan. The
    // null argument gives no reason text, and printed() keeps any output off the console.
    printed([] { mod_runtime_clear_for_netplay(nullptr); });
    mod_runtime_activate_plugins();
    mod_runtime_on_vblank();
    EXPECT_TRUE(g_calls.empty());
}

// Pairs the number of the callback with the address it was given, so order, callback and address
// are checked together.
std::vector<std::pair<int, uint32_t>> g_entries;
void entry_a(CPUState*, uint32_t address) { g_entries.push_back({1, address}); }
void entry_b(CPUState*, uint32_t address) { g_entries.push_back({2, address}); }

TEST_F(Plugins, FunctionEntryPlugins)
{
    g_entries.clear();
    // The same name may hook several addresses, and several names may share one. The same name at
    // the same address is refused even with another callback, as are an empty or null name,
    // address zero and a null callback.
    const struct {
        const char* name;
        uint32_t address;
        PsxModFunctionEntryFn callback;
        int result;
    } registrations[] = {
        {"hook", 0x80010000, entry_a, 1}, {"hook", 0x80020000, entry_a, 1}, {"hook", 0x80010000, entry_b, 0},
        {"other", 0x80010000, entry_b, 1}, {"", 0x80030000, entry_a, 0},    {nullptr, 0x80030000, entry_a, 0},
        {"zero", 0, entry_a, 0},           {"none", 0x80030000, nullptr, 0},
    };
    // The order of the rows matters: the third is refused only because the first is already
    // registered.
    for (const auto& r : registrations)
        EXPECT_EQ(psx_mod_register_function_entry_plugin(r.name, r.address, r.callback), r.result)
            << (r.name ? r.name : "(null)") << " at " << std::hex << r.address;
    CPUState ctx{};
    psx_mod_function_entry(&ctx, 0x80010000);
    psx_mod_function_entry(&ctx, 0xA0010000);  // exactly the address: no masking
    // A null CPU state runs no callback, although the address is registered.
    psx_mod_function_entry(nullptr, 0x80020000);
    psx_mod_function_entry(&ctx, 0x80020000);
    // Callbacks at one address run in the order they were registered, so entry_a comes before
    // entry_b.
    EXPECT_EQ(g_entries, (std::vector<std::pair<int, uint32_t>>{{1, 0x80010000}, {2, 0x80010000}, {1, 0x80020000}}));
}

TEST_F(Plugins, GuestMemoryThroughThePluginInterface)
{
    CPUState ctx{};
    core_rig::power_on(&ctx, nullptr);
    const u32 zero[kPageBitmapWords] = {};
    // Clears the page marks, so that the checks below see only what the plugin calls add.
    dirty_ram_set_bitmap_words(zero, kPageBitmapWords);
    psx_mod_write_word(0x80040000, 0x11223344);
    psx_mod_write_half(0x80040004, 0x5566);
    psx_mod_write_byte(0x80040006, 0x77);
    EXPECT_EQ(psx_mod_read_word(0x80040000), 0x11223344u);
    EXPECT_EQ(psx_mod_read_half(0x80040004), 0x5566u);
    EXPECT_EQ(psx_mod_read_byte(0x80040006), 0x77u);
    EXPECT_EQ(dirty_ram_get_bitmap_word(2), 0u) << "data stores leave the code pages alone";
    // Written through KSEG1 and read back through KSEG0, which both reach the same RAM.
    psx_mod_write_code_word(0xA0041000, 0x24020001);
    EXPECT_EQ(psx_mod_read_word(0x80041000), 0x24020001u);
    // Page 0x41 is number 65, which is bit 1 of word 2, so the word is 2. The data stores went to
    // page 0x40 and would have set bit 0.
    EXPECT_EQ(dirty_ram_get_bitmap_word(2), 1u << (0x41 - 64)) << "a code store marks its page";

    // The first allocation is compared with a fixed address, so earlier allocations must not have
    // moved the start of the free space.
    mod_memory_clear();  // the areas as a fresh machine has them
    EXPECT_EQ(psx_mod_alloc_guest_memory(16, 16), 0x9F000000u);
    // Zero stands for a refusal: here for a size of 0, and on the next line for 3, which is not a
    // power of two.
    EXPECT_EQ(psx_mod_alloc_guest_memory(0, 4), 0u);
    EXPECT_EQ(psx_mod_alloc_gpu_dma_memory(8, 3), 0u);
}

} // namespace
