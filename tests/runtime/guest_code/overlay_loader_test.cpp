// The native overlay loader on the real machine, with fixture libraries built by the test
// build (overlay/overlay_fixture.cpp) installed into a private cache of the test's own
// beside manifests the test writes: loading on the first dispatch, the checks that refuse
// a library, the trust rules of the cache, CRC-driven stale and valid states, the
// self-modification blacklist, entries by range and refused resume points, shadow
// comparison with the interpreter, the interrupt-check switches, call units, publication
// and the diagnostics records.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "guest/overlay_funcs.h"
#include "runtime/machine/code_pages.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/psx_icache.h"
#include "runtime/disc/crc32.h"
#include "runtime/gpu/pgxp.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/guest_code/overlay_abi.h"
#include "runtime/guest_code/overlay_loader.h"
#include "tests/runtime/core/test_bios.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using namespace guest_words;

namespace {

// The game id becomes a directory name under the cache root, and the loader hands it back
// unchanged in its status. It has to be a plain name: a test further down shows that ids with
// slashes or dots alone are refused.
constexpr const char* kGame = "SLUS_TEST";
constexpr u32 kHash = 0x0000C0DE;
constexpr u32 kStack = 0x801FFF00;
constexpr u32 kData = 0x801F0000;  // a data word above the overlay code
// Must equal the pair id that the good fixture exports. A manifest that gives another id, or
// leaves out the P line, makes the loader refuse that library whole.
constexpr u64 kGoodPair = 0x1122334455667788ull;
// Takes in the caller function too, so it is in guest RAM with the rest although no manifest lists
// it.
constexpr u32 kCodeBytes = overlay_funcs_overlay_end - overlay_funcs_mix;
// The physical form of the address, 0x001E0000 for mix at 0x801E0000. Library file names,
// candidate lookups and most of the loader's reports use this form, while the manifests carry the
// 0x80000000 one.
constexpr u32 kRegion = overlay_funcs_mix & 0x1FFFFFFF;

// The functions of the fixture libraries and the guest bytes each was made from.
struct Func {
    // The entry is the guest address with its segment bits and the length is in bytes, the same
    // units as the R lines of a manifest.
    u32 entry;
    u32 length;
};
// Lengths come from the distance to the next function, so the fixtures rely on the functions lying
// back to back in this order. For mix that gives 0x14 bytes, for sum 0x1C and for poke 0xC.
constexpr Func kMix{overlay_funcs_mix, overlay_funcs_sum - overlay_funcs_mix};
constexpr Func kSum{overlay_funcs_sum, overlay_funcs_poke - overlay_funcs_sum};
constexpr Func kPoke{overlay_funcs_poke, overlay_funcs_twice - overlay_funcs_poke};
constexpr Func kTwice{overlay_funcs_twice, overlay_funcs_caller - overlay_funcs_twice};
// The caller function is left out on purpose: with no manifest entry it is always interpreted,
// which is how a test gets an interpreted function that calls a native one.
const std::vector<Func> kAll = {kMix, kSum, kPoke, kTwice};

// The host's model of the guest function, with the same wrap-around of 32-bit arithmetic. For 3, 4
// and 5 it gives (7 << 2) - 5 = 23; the guest also leaves that value XOR 0x55 in v1, so a test can
// check two registers.
u32 mix(u32 a0, u32 a1, u32 a2)
{
    return ((a0 + a1) << 2) - a2;
}

// Computed from the assembled words and not from guest RAM, so it stays the reference when a test
// has altered the code in RAM. The start is turned into a word index, while the length stays in
// bytes.
u32 guest_crc(u32 start, u32 length)
{
    const u32 offset = (start - overlay_funcs_mix) / 4;
    return crc32_compute(&overlay_funcs[offset], length);
}

// Upper-case digits, no prefix and always eight places. Manifests, library names and the expected
// dump texts all depend on this exact form.
std::string hex8(u32 v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

// A manifest line set: one F record per function with its ranges (by default its own
// bytes), and a P line when a pair id is given.
struct ManifestFunc {
    // Normally also the start of the lowest range. One test breaks that on purpose to see the
    // loader refuse entry by range.
    u32 entry;
    std::vector<std::pair<u32, u32>> ranges;
};

// Writes the comment line, then the extra text, the P line and the functions. The CRC of an F
// record runs over the bytes of all its ranges joined in the order given, so the R lines must keep
// that order: a function with ranges of 4 and 28 bytes has one CRC over 32 bytes.
std::string manifest_text(const std::vector<ManifestFunc>& funcs, std::optional<u64> pair, const std::string& extra = "")
{
    std::string text = "# overlay test manifest\n" + extra;
    if (pair) {
        char line[40];
        std::snprintf(line, sizeof line, "P %016llX\n", static_cast<unsigned long long>(*pair));
        text += line;
    }
    for (const ManifestFunc& f : funcs) {
        std::vector<u8> bytes;
        for (auto [s, n] : f.ranges) {
            // Ranges are looked up in the assembled words, so each start must be word-aligned and
            // lie inside the overlay code. The length may be any byte count that stays within it.
            const u32 offset = (s - overlay_funcs_mix) / 4;
            const u8* p = reinterpret_cast<const u8*>(&overlay_funcs[offset]);
            bytes.insert(bytes.end(), p, p + n);
        }
        text += "F " + hex8(f.entry) + " " + hex8(crc32_compute(bytes.data(), bytes.size())) + "\n";
        for (auto [s, n] : f.ranges)
            text += "R " + hex8(s) + " " + hex8(n) + "\n";
    }
    return text;
}

// The usual case: each function is made from its own bytes alone, one range that starts at its
// entry.
std::string manifest_text(const std::vector<Func>& funcs, std::optional<u64> pair, const std::string& extra = "")
{
    std::vector<ManifestFunc> list;
    for (const Func& f : funcs)
        list.push_back(ManifestFunc{f.entry, {{f.entry, f.length}}});
    return manifest_text(list, pair, extra);
}

class ScopedEnv {
public:
    // Overwrites a value that is already set. The destructor removes the variable and does not
    // bring the earlier value back. Only the pointer to the name is kept, so the name must outlive
    // the object; the tests pass literals.
    ScopedEnv(const char* name, const char* value) : name_(name) { setenv(name, value, 1); }
    ~ScopedEnv() { unsetenv(name_); }

private:
    const char* name_;
};

// A snapshot of the loader's counts. Tests take one before and one after a step, or compare with
// absolute numbers when the loader was reset just before.
struct Counters {
    int libraries = 0;
    u32 invalidations = 0, no_manifest = 0;
    u64 native = 0, interpreted = 0, stale = 0;
    u32 store_pc = 0, write_address = 0, write_size = 0, revalidations = 0;
    int valid = 0, candidates = 0;
    u32 blacklistings = 0, rehashes = 0, rehash_misses = 0;
};

// Gathers the snapshot from two loader calls. Both report the library count and the second also
// the last CRC, so the repeated values land in locals that are dropped.
Counters counters()
{
    Counters c;
    int libraries_again = 0;
    overlay_loader_get_counters(&c.libraries, &c.invalidations, &c.no_manifest, &c.native, &c.interpreted, &c.stale,
                                &c.store_pc, &c.write_address, &c.write_size, &libraries_again, &c.revalidations);
    int libraries = 0;
    u32 last_crc = 0, last_crc_again = 0;
    overlay_loader_get_reload_debug(&c.valid, &c.blacklistings, &c.candidates, &libraries, &last_crc, &c.rehashes,
                                    &c.rehash_misses, &last_crc_again);
    return c;
}

// The buffer is cut back to its terminated text, so callers can search it as a string. A dump
// longer than 4095 characters would be cut short.
std::string dump_candidates_at(u32 address)
{
    std::vector<char> text(4096);
    overlay_loader_dump_candidates_at(address, text.data(), text.size());
    return text.data();
}

class OverlayLoader : public MachineTest {
protected:
    // The loader keeps global state, so it is reset before each test as well as after. The root is
    // made with mode 0700 because the loader will not start on one that the group or others can
    // enter. The fixture does not start the loader: each test does so itself, after preparing
    // files and environment.
    void SetUp() override
    {
        MachineTest::SetUp();
        overlay_loader_reset();
        root = tmp.path() / "cache";
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        place_code();
    }

    void TearDown() override { overlay_loader_reset(); }

    // Puts the words of all the functions into guest RAM and marks their physical range as
    // executable. Without this the manifests would have no matching bytes and the interpreter
    // nothing to run.
    void place_code()
    {
        testbios::put_words(overlay_funcs_mix, overlay_funcs, kCodeBytes / 4);
        dirty_ram_mark_executable_range(kRegion, kCodeBytes);
    }

    // Builds the name of the directory the loader reads for this build, out of the generator's
    // version, tag and flags and the configuration hash. The hash part is lower-case with eight
    // places, so 0xC0DE becomes gc0000c0de. A difference in one character would make the loader
    // see an empty cache.
    static std::string tag()
    {
        char text[64];
        std::snprintf(text, sizeof text, "cg%u_%08x_gc%08x_f%u", kOverlayCodegenVersion, kOverlayGeneratorTag, kHash,
                      kOverlayCodegenFlags);
        return text;
    }

    // Every directory below the root made with mode 0755.
    void make_dirs(const fs::path& dir)
    {
        // Walks down from the root one component at a time and makes only what is missing. The
        // mode matters: a directory that the group may write makes the loader refuse the libraries
        // below it. A failed assertion leaves this helper only, not the test that called it.
        fs::path at = root;
        for (const fs::path& part : fs::relative(dir, root)) {
            at /= part;
            if (!fs::exists(at)) {
                ASSERT_EQ(mkdir(at.c_str(), 0755), 0) << at;
            }
        }
    }

    // The root is resolved first because the loader's messages name resolved paths, and tests
    // compare them with the path built here. The layout is game, compiler, platform, codegen tag,
    // four levels below the root.
    fs::path lib_dir(const char* compiler = "gcc", const std::string& codegen = "") const
    {
        return fs::canonical(root) / kGame / compiler / "linux-x64" / (codegen.empty() ? tag() : codegen);
    }

    // Region first, then a tag that keeps several libraries of one region apart: region 0x001E0000
    // with tag 0xABCD gives 001E0000_0000ABCD.so. The loader accepts only names of this form for
    // publication.
    static std::string library_name(u32 name_tag, u32 region = kRegion)
    {
        return hex8(region) + "_" + hex8(name_tag) + ".so";
    }

    // Copies a fixture library into the cache with its manifest; returns its path.
    fs::path install(const char* fixture, const std::string& manifest, u32 name_tag = 0xABCD,
                     const char* compiler = "gcc", u32 region = kRegion)
    {
        // The directory must exist before the copy. The mode is then set by hand, since the copy
        // takes over the permissions of the built fixture, and a group-writable one would be
        // refused for that instead of for what the test is about.
        const fs::path dir = lib_dir(compiler);
        make_dirs(dir);
        const fs::path path = dir / library_name(name_tag, region);
        fs::copy_file(fixture, path, fs::copy_options::overwrite_existing);
        chmod(path.c_str(), 0755);
        // The manifest has the library's name with another extension, which is how the loader
        // pairs the two. A library without its manifest is never used.
        write(fs::path(path).replace_extension(".ranges"), manifest);
        return path;
    }

    // The mode is set after writing so that the result does not depend on the umask of whoever
    // runs the tests.
    static void write(const fs::path& path, const std::string& text)
    {
        test_support::write_file(path, text.data(), text.size());
        chmod(path.c_str(), 0644);
    }

    // The ABI preflight marker: the directory counts as swept, so a load meets a library
    // exactly as it is on disk.
    void mark_swept(const char* compiler = "gcc")
    {
        make_dirs(lib_dir(compiler));
        // The number in the name is the runtime's ABI in hexadecimal, the 0x15 that also appears
        // in the mismatch message. When the ABI changes, this name has to change with it or the
        // sweep runs in these tests after all.
        write(lib_dir(compiler) / ".abi_00000015.ok", "");
    }

    // Returns 1 when the loader is active. The environment switches are read here, so a test must
    // set them before this call; they may be removed again afterwards.
    int init() { return overlay_loader_init(root.c_str(), kGame, kHash); }

    // Runs guest code from pc until it returns to ra = 0; v0 afterwards.
    u32 call(u32 pc, u32 a0 = 0, u32 a1 = 0, u32 a2 = 0, u32 v0 = 0)
    {
        // Only the arguments, v0, sp and ra are set, the other registers keep what earlier calls
        // left. A start value in v0 lets a test enter sum in the middle of its loop with a partial
        // total: 100 with a0 = 5 and a1 = 2 ends as 110.
        ctx->gpr[kRegA0] = a0;
        ctx->gpr[kRegA1] = a1;
        ctx->gpr[kRegA2] = a2;
        ctx->gpr[kRegV0] = v0;
        ctx->gpr[kRegSp] = kStack;
        // A return to address 0 is what ends the dispatch, so without this line the guest would
        // run on at whatever ra held.
        ctx->gpr[kRegRa] = 0;
        psx_dispatch(ctx, pc);
        return ctx->gpr[kRegV0];
    }

    test_support::TempDir tmp;
    fs::path root;
};

// ---- Loading and running ----

TEST_F(OverlayLoader, TheFirstDispatchLoadsTheLibraryAndRunsTheFunctionNatively)
{
    const fs::path lib = install(OVERLAY_FIXTURE_GOOD, manifest_text(kAll, kGoodPair));
    ASSERT_EQ(init(), 1) << overlay_loader_last_msg();
    EXPECT_EQ(counters().libraries, 0) << "nothing is mapped before the guest runs it";
    // The manifests are read at the start, one index entry per function, so the loader can answer
    // for an entry before its library is mapped. An address inside a function, here 4 bytes in, is
    // not a candidate.
    EXPECT_EQ(overlay_loader_lazy_manifest_count(), 4);
    EXPECT_EQ(overlay_loader_is_candidate(kRegion), 1);
    EXPECT_EQ(overlay_loader_is_candidate(kRegion + 4), 0);

    const u64 insns = g_dirty_ram_insns_run;
    EXPECT_EQ(call(overlay_funcs_mix, 3, 4, 5), mix(3, 4, 5));
    // Checks a second register: 23 XOR 0x55 is 0x42.
    EXPECT_EQ(ctx->gpr[3], mix(3, 4, 5) ^ 0x55);
    EXPECT_EQ(g_dirty_ram_insns_run, insns) << "no instruction was interpreted";
    // One dispatch maps the library and registers all four functions, but only the one that ran
    // counts as a native call.
    const Counters c = counters();
    EXPECT_EQ(c.libraries, 1);
    EXPECT_EQ(c.candidates, 4);
    EXPECT_EQ(c.valid, 4);
    EXPECT_EQ(c.native, 1u);
    EXPECT_EQ(std::string(overlay_loader_last_msg()), "loaded " + lib.string() + " -> 4 candidates (0 no-manifest)");
    int active = 0, valid = 0, checked_count = 0, listed = 0, found = 0;
    // Deliberately too small for the root's path, to show that the text is cut to seven characters
    // and still terminated.
    char root_text[8], game[64];
    u32 checked[4] = {}, last_crc = 0;
    overlay_loader_get_status(&active, &valid, &checked_count, root_text, sizeof root_text, game, sizeof game, checked,
                              4, &listed, &last_crc, &found);
    EXPECT_EQ(active, 1);
    EXPECT_EQ(valid, 4);
    EXPECT_EQ(std::string(root_text), root.string().substr(0, 7)) << "texts are cut to the capacity";
    EXPECT_EQ(std::string(game), kGame);
    ASSERT_EQ(listed, 1);
    EXPECT_EQ(checked[0], kRegion) << "the region the load recovered";
    EXPECT_EQ(found, 1);

    // A native function's guest call goes through the call service and comes back.
    EXPECT_EQ(call(overlay_funcs_twice, 1, 2, 3), mix(1, 2, 3) + 1);
    EXPECT_EQ(ctx->gpr[kRegSp], kStack);
    EXPECT_EQ(g_dirty_ram_insns_run, insns);
    // Nested native calls are counted one by one: the first mix, then twice, then the mix that
    // twice calls.
    EXPECT_EQ(counters().native, 3u) << "twice and the mix it called";
}

TEST_F(OverlayLoader, NativeCodeChargesTheCyclesTheInterpreterCharges)
{
    install(OVERLAY_FIXTURE_GOOD, manifest_text(kAll, kGoodPair));
    ASSERT_EQ(init(), 1);
    // Maps the library before measuring, so that both measured runs start from the same state.
    call(overlay_funcs_mix, 1, 1, 1);  // loads the library
    struct Case {
        u32 pc, a0, a1;
    } cases[] = {{overlay_funcs_mix, 9, 8}, {overlay_funcs_sum, 7, 5}};
    for (const Case& c : cases) {
        u64 spent[2];
        // Native first, then interpreted, with the loop variable also used as the index of the
        // result. Each run begins with an empty instruction cache, and the batched cycles are
        // flushed before both readings; otherwise cycles of one run could be counted in the other.
        for (int native = 1; native >= 0; --native) {
            overlay_loader_set_native_exec(native);
            psx_icache_reset();
            psx_cyc_batch_flush();
            const u64 before = psx_get_cycle_count();
            call(c.pc, c.a0, c.a1);
            psx_cyc_batch_flush();
            spent[native] = psx_get_cycle_count() - before;
        }
        EXPECT_EQ(spent[1], spent[0]) << "at 0x" << hex8(c.pc);
        // Guards against an equality of two empty measurements.
        EXPECT_GT(spent[1], 4u);
    }
}

// Every refusal of a library leaves the code to the interpreter and the file on disk.
TEST_F(OverlayLoader, LibrariesThatFailAChecksAreRefusedWhole)
{
    // Each row breaks one agreement between library, manifest and runtime: the ABI number, an
    // export for every F record, or the pair id, which must be given on both sides or on neither.
    // The message is put together from prefix, path and tail and compared in full.
    struct Case {
        const char* name;
        const char* fixture;
        std::optional<u64> pair;
        std::string message;  // after "<path>"
        std::string prefix;   // before it
    } cases[] = {
        {"wrong ABI", OVERLAY_FIXTURE_WRONG_ABI, std::nullopt,
         ": dll=0x14 runtime=0x15 \xE2\x80\x94 rejecting without pathname deletion", "ABI/flavor mismatch in "},
        {"missing export", OVERLAY_FIXTURE_MISSING_EXPORT, std::nullopt,
         ": missing func_801E003C -- rejecting whole DLL", "manifest/export mismatch in "},
        {"pair id differs", OVERLAY_FIXTURE_PAIR_MISMATCH, kGoodPair,
         " -- rejecting without deleting (publication may be in progress)", "DLL/manifest pair mismatch in "},
        {"P line but no pair export", OVERLAY_FIXTURE_CORRUPT, kGoodPair,
         " -- rejecting without deleting (publication may be in progress)", "DLL/manifest pair mismatch in "},
        {"pair export but no P line", OVERLAY_FIXTURE_GOOD, std::nullopt,
         " -- rejecting without deleting (publication may be in progress)", "DLL/manifest pair mismatch in "},
    };
    // The loader starts on an empty cache, so the libraries below reach it only through
    // publication and not through the index or its sweep.
    ASSERT_EQ(init(), 1);
    u32 name_tag = 1;
    for (const Case& c : cases) {
        const fs::path lib = install(c.fixture, manifest_text(kAll, c.pair), name_tag++);
        // Preparing succeeds even for a library that will be refused; the checks that refuse it
        // are made in the commit, which returns 0. Each row gets a file name of its own.
        PreparedLibrary* prepared = overlay_loader_prepare_published(lib.c_str());
        ASSERT_NE(prepared, nullptr) << c.name;
        EXPECT_EQ(overlay_loader_commit_published(prepared), 0) << c.name;
        EXPECT_EQ(std::string(overlay_loader_last_msg()), c.prefix + lib.string() + c.message) << c.name;
        EXPECT_TRUE(fs::exists(lib)) << c.name;
        // No function is registered, not even those the library does export correctly. In the row
        // with the missing export three of the four would have been usable.
        EXPECT_EQ(counters().candidates, 0) << c.name;
    }
    // With every library refused, the same call still gives the right result through the
    // interpreter.
    const u64 insns = g_dirty_ram_insns_run;
    EXPECT_EQ(call(overlay_funcs_mix, 1, 2, 3), mix(1, 2, 3));
    EXPECT_GT(g_dirty_ram_insns_run, insns) << "mix ran interpreted";
    EXPECT_EQ(counters().native, 0u);
}

TEST_F(OverlayLoader, ALibraryWithoutAManifestIsLeftToTheInterpreter)
{
    ASSERT_EQ(init(), 1);
    const fs::path lib = install(OVERLAY_FIXTURE_GOOD, manifest_text(kAll, kGoodPair));
    const fs::path manifest = fs::path(lib).replace_extension(".ranges");
    // Removed after installing, so that everything except the manifest is in order.
    fs::remove(manifest);
    EXPECT_EQ(overlay_loader_commit_published(overlay_loader_prepare_published(lib.c_str())), 0);
    EXPECT_EQ(std::string(overlay_loader_last_msg()),
              "no/empty manifest " + manifest.string() + " \xE2\x80\x94 DLL left to interpreter");
}

TEST_F(OverlayLoader, TheAbiPreflightDropsStaleLibrariesFromTheIndexAndMarksACleanDirectory)
{
    install(OVERLAY_FIXTURE_GOOD, manifest_text(kAll, kGoodPair), 1);
    const fs::path stale = install(OVERLAY_FIXTURE_WRONG_ABI, manifest_text(kAll, std::nullopt), 2);
    ASSERT_EQ(init(), 1);
    // The sweep runs inside the start because no marker is there yet. The refused library is only
    // left out of the index, so four functions are indexed and not eight.
    EXPECT_EQ(std::string(overlay_loader_last_msg()),
              "abi preflight: rejected 1 stale DLL(s), kept 1 in " + lib_dir().string());
    EXPECT_EQ(overlay_loader_lazy_manifest_count(), 4) << "only the good library was indexed";
    EXPECT_TRUE(fs::exists(stale));
    // The marker is written only when a sweep finds nothing stale. While the old library is still
    // on disk a marker would let later starts skip the sweep and index it.
    EXPECT_FALSE(fs::exists(lib_dir() / ".abi_00000015.ok")) << "the sweep runs again next time";

    fs::remove(stale);
    // Repeats the sweep on the now clean directory without a restart of the loader, and the index
    // stays usable for the following call.
    overlay_loader_rescan();
    EXPECT_TRUE(fs::exists(lib_dir() / ".abi_00000015.ok"));
    EXPECT_EQ(call(overlay_funcs_mix, 2, 2, 2), mix(2, 2, 2));
    EXPECT_EQ(counters().native, 1u);
}

TEST_F(OverlayLoader, TheLaterOrGreaterLibraryOfARegionIsChosen)
{
    // The corrupting library adds 1 to the result of mix, so the result tells which one ran:
    // mix(5, 6, 7) is 37 from the good library and 38 from the other.
    struct Case {
        const char* name;
        i64 good_age_s, corrupt_age_s;  // seconds before now
        u32 expected_extra;             // 1 when the corrupting library ran
    } cases[] = {
        {"corrupt one newer", 100, 10, 1},
        {"good one newer", 10, 100, 0},
        {"equal times: the greater path", 50, 50, 1},
    };
    for (const Case& c : cases) {
        overlay_loader_reset();
        // Takes away the libraries and the sweep marker of the previous row, so that each choice
        // is made afresh.
        fs::remove_all(root / kGame);
        const fs::path good = install(OVERLAY_FIXTURE_GOOD, manifest_text(kAll, kGoodPair), 1);
        const fs::path corrupt = install(OVERLAY_FIXTURE_CORRUPT, manifest_text(kAll, std::nullopt), 2);
        // Read once for both files. With two readings the row for equal times would have times
        // that differ slightly, and the path would not decide.
        const auto now = fs::file_time_type::clock::now();
        fs::last_write_time(good, now - std::chrono::seconds(c.good_age_s));
        fs::last_write_time(corrupt, now - std::chrono::seconds(c.corrupt_age_s));
        ASSERT_EQ(init(), 1) << c.name;
        EXPECT_EQ(call(overlay_funcs_mix, 5, 6, 7), mix(5, 6, 7) + c.expected_extra) << c.name;
        // The library that lost the choice is not mapped at all.
        EXPECT_EQ(counters().libraries, 1) << c.name;
    }
}

TEST_F(OverlayLoader, AHigherKindWinsAnEntryAndEqualKindsTheLaterRegistration)
{
    // Both compiler directories are marked and the loader starts on an empty cache, so the order
    // of registration is just the order of the commits below.
    mark_swept("gcc");
    mark_swept("tcc");
    ASSERT_EQ(init(), 1);
    const fs::path gcc_good = install(OVERLAY_FIXTURE_GOOD, manifest_text(kAll, kGoodPair), 1, "gcc");
    const fs::path tcc_corrupt = install(OVERLAY_FIXTURE_CORRUPT, manifest_text(kAll, std::nullopt), 2, "tcc");
    const fs::path gcc_corrupt = install(OVERLAY_FIXTURE_CORRUPT, manifest_text(kAll, std::nullopt), 3, "gcc");
    EXPECT_EQ(overlay_loader_commit_published(overlay_loader_prepare_published(gcc_good.c_str())), 4);
    // Registered later than gcc's, yet the next call still gives the result without the extra 1:
    // the kind is compared first, and only among equal kinds does the later one win.
    EXPECT_EQ(overlay_loader_commit_published(overlay_loader_prepare_published(tcc_corrupt.c_str())), 4);
    EXPECT_EQ(call(overlay_funcs_mix, 1, 2, 3), mix(1, 2, 3)) << "gcc's library outranks tcc's";
    EXPECT_EQ(overlay_loader_commit_published(overlay_loader_prepare_published(gcc_corrupt.c_str())), 4);
    EXPECT_EQ(call(overlay_funcs_mix, 1, 2, 3), mix(1, 2, 3) + 1) << "the later of two gcc libraries";
    EXPECT_EQ(counters().libraries, 3);
    EXPECT_EQ(overlay_loader_commit_published(overlay_loader_prepare_published(gcc_good.c_str())), 0)
        << "a loaded path is never loaded again";
}

TEST_F(OverlayLoader, TheSamePairUnderTwoNamesRegistersOnce)
{
    mark_swept();
    ASSERT_EQ(init(), 1);
    const std::string text = manifest_text(kAll, kGoodPair, "# psxtavrix overlay provenance hosted-v1\n");
    const fs::path first = install(OVERLAY_FIXTURE_GOOD, text, 1);
    const fs::path second = install(OVERLAY_FIXTURE_GOOD, text, 2);
    EXPECT_EQ(overlay_loader_commit_published(overlay_loader_prepare_published(first.c_str())), 4);
    // The return value tells three outcomes apart: the number of functions registered, 0 for a
    // refusal, and -1 for a copy of a pair that is already loaded. The copy adds no candidates and
    // is counted as an alias.
    EXPECT_EQ(overlay_loader_commit_published(overlay_loader_prepare_published(second.c_str())), -1);
    EXPECT_EQ(overlay_loader_pair_aliases(), 1u);
    EXPECT_EQ(counters().candidates, 4);
    EXPECT_EQ(std::string(overlay_loader_last_msg()),
              "validated duplicate overlay pair in " + second.string() + " -- reusing canonical candidate bundle");
}

TEST_F(OverlayLoader, ABiosResidentShardIsLoadedAtStartAndValidatesWhenItsCodeAppears)
{
    // The overlay code is wiped before the loader starts, as if the guest had not copied it to RAM
    // yet.
    std::memset(memory_get_ram_ptr() + kRegion, 0, kCodeBytes);
    const fs::path lib = install(OVERLAY_FIXTURE_GOOD, manifest_text(kAll, kGoodPair));
    write(fs::path(lib).replace_extension(".resident"), "durezavor bios resident shard v1\n");
    // The file with the resident extension makes the start map the library at once, where others
    // wait for a dispatch. Its functions are registered but none is valid, because their CRCs do
    // not match the zeroed memory.
    ASSERT_EQ(init(), 1);
    EXPECT_EQ(std::string(overlay_loader_last_msg()), "preloaded 1 exact-guarded BIOS resident shard(s), 4 candidates");
    Counters c = counters();
    EXPECT_EQ(c.libraries, 1);
    EXPECT_EQ(c.candidates, 4);
    EXPECT_EQ(c.valid, 0) << "their code is not in RAM yet";

    for (u32 i = 0; i < kCodeBytes / 4; ++i)
        psx_write_word(overlay_funcs_mix + 4 * i, overlay_funcs[i]);
    EXPECT_EQ(call(overlay_funcs_mix, 4, 4, 4), mix(4, 4, 4));
    c = counters();
    EXPECT_EQ(c.native, 1u);
    EXPECT_EQ(c.libraries, 1) << "no second load";
    // Only the function that was called has been checked again; the three others wait for their
    // own first dispatch.
    EXPECT_EQ(c.revalidations, 1u);
}

// ---- Trust rules of the cache ----

TEST_F(OverlayLoader, TheCacheRootMustBePrivate)
{
    struct Case {
        const char* name;
        mode_t mode;
        bool link;
        bool missing;
        int active;
        const char* reason;
    } cases[] = {
        {"private", 0700, false, false, 1, nullptr},
        {"readable by the group", 0750, false, false, 0, "is not private to the user (mode 750)"},
        {"open to all", 0755, false, false, 0, "is not private to the user (mode 755)"},
        {"a link to a private directory", 0700, true, false, 0, "is a symbolic link"},
        {"missing: made private", 0, false, true, 1, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each row gets a directory of its own by number, so the mode or link of one row cannot
        // affect the next.
        overlay_loader_reset();
        const fs::path target = tmp.path() / ("root" + std::to_string(n));
        const fs::path given = c.link ? tmp.path() / ("link" + std::to_string(n)) : target;
        ++n;
        if (!c.missing) {
            ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
            // Set apart from the creation because the umask takes bits away from the mode given to
            // mkdir.
            chmod(target.c_str(), c.mode);
        }
        // The directory behind the link has the right mode, so the link itself is the only
        // possible reason for the refusal.
        if (c.link)
            fs::create_directory_symlink(target, given);
        EXPECT_EQ(overlay_loader_init(given.c_str(), kGame, kHash), c.active) << c.name;
        EXPECT_EQ(overlay_loader_active(), c.active) << c.name;
        if (c.reason != nullptr) {
            EXPECT_NE(std::string(overlay_loader_last_msg()).find(c.reason), std::string::npos)
                << c.name << ": " << overlay_loader_last_msg();
        }
        // A root that is missing is no error: the loader makes it, and with the private mode it
        // demands of existing ones.
        if (c.missing) {
            struct stat st;
            ASSERT_EQ(stat(target.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0700u) << c.name;
        }
    }
}

TEST_F(OverlayLoader, AGameIdOrRootThatIsNotAPlainNameIsRefused)
{
    // The id is used as one path component below the root. An empty one, one of dots or one with a
    // slash would name another directory, or none of its own.
    const char* bad_ids[] = {"", "..", ".", "a/b", "../../etc"};
    for (const char* id : bad_ids) {
        EXPECT_EQ(overlay_loader_init(root.c_str(), id, kHash), 0) << id;
        EXPECT_FALSE(overlay_loader_active()) << id;
    }
    // A path of 512 characters is refused. The valid start that follows shows that the refusals
    // leave nothing behind that blocks the loader.
    const std::string long_root = "/" + std::string(511, 'r');
    EXPECT_EQ(overlay_loader_init(long_root.c_str(), kGame, kHash), 0);
    EXPECT_EQ(init(), 1);
}

TEST_F(OverlayLoader, LibrariesThatAreNotTheUsersAloneAreNeverMapped)
{
    struct Case {
        const char* name;
        // Does one thing to an otherwise correct cache. The lambdas capture nothing, so they fit a
        // plain function pointer, and get the resolved root for the row that alters a directory
        // above the library.
        void (*spoil)(const fs::path& lib, const fs::path& root);
        const char* reason;
    } cases[] = {
        {"library writable by the group", [](const fs::path& lib, const fs::path&) { chmod(lib.c_str(), 0775); },
         "is writable by others"},
        {"library writable by all", [](const fs::path& lib, const fs::path&) { chmod(lib.c_str(), 0757); },
         "is writable by others"},
        {"directory writable by the group",
         [](const fs::path&, const fs::path& root) { chmod((root / kGame).c_str(), 0775); }, "is writable by others"},
        {"library is a link",
         [](const fs::path& lib, const fs::path&) {
             // The real file keeps its proper mode and stays in the same directory, so being a
             // link is the only thing wrong with the library.
             const fs::path real = fs::path(lib).replace_extension(".real");
             fs::rename(lib, real);
             fs::create_symlink(real, lib);
         },
         "a symbolic link"},
    };
    for (const Case& c : cases) {
        overlay_loader_reset();
        fs::remove_all(root / kGame);
        // With the marker in place the sweep does not open the library at the start, and the
        // refusal comes from the load on the first dispatch, which is the step under test.
        mark_swept();
        const fs::path lib = install(OVERLAY_FIXTURE_GOOD, manifest_text(kAll, kGoodPair));
        c.spoil(lib, fs::canonical(root));
        // The start succeeds in every row because the root is still private. Permissions further
        // down are checked when a library is about to be mapped.
        ASSERT_EQ(init(), 1) << c.name;
        const u64 insns = g_dirty_ram_insns_run;
        EXPECT_EQ(call(overlay_funcs_mix, 1, 1, 1), mix(1, 1, 1)) << c.name;
        EXPECT_GT(g_dirty_ram_insns_run, insns) << c.name << ": interpreted";
        EXPECT_EQ(counters().libraries, 0) << c.name;
        const std::string msg = overlay_loader_last_msg();
        EXPECT_EQ(msg.rfind("refusing overlay library ", 0), 0u) << c.name << ": " << msg;
        EXPECT_NE(msg.find(c.reason), std::string::npos) << c.name << ": " << msg;
    }
}

// ---- Validation of candidates ----

TEST_F(OverlayLoader, CandidatesFollowTheirBytesThroughStaleAndValid)
{
    install(OVERLAY_FIXTURE_GOOD, manifest_text(kAll, kGoodPair));
    ASSERT_EQ(init(), 1);
    ASSERT_EQ(call(overlay_funcs_mix, 1, 2, 3), mix(1, 2, 3));
    Counters before = counters();

    // Unwritten pages: the page counters prove the bytes, no CRC.
    const u64 fast = overlay_loader_gen_fastpath();
    call(overlay_funcs_mix, 1, 2, 3);
    EXPECT_GT(overlay_loader_gen_fastpath(), fast);
    EXPECT_EQ(counters().rehashes, before.rehashes);

    // The same bytes written again: one CRC, still valid.
    const u32 slot_word = overlay_funcs[4];  // xori v1, v0, 0x55
    // A store counts as a change of the page even when the value is the same, so the page counters
    // no longer vouch for the bytes and the next dispatch has to compute the CRC once.
    psx_write_word(overlay_funcs_mix + 16, slot_word);
    EXPECT_EQ(call(overlay_funcs_mix, 1, 2, 3), mix(1, 2, 3));
    Counters c = counters();
    EXPECT_EQ(c.rehashes, before.rehashes + 1);
    EXPECT_EQ(c.native, before.native + 2);

    // The answer follows the bytes in RAM at the time of the call: it is 1 here and 0 right after
    // the store below, with no dispatch in between.
    EXPECT_EQ(overlay_loader_has_cached_crc(kRegion, 0xABCD), 1);
    // Other bytes: stale, and the interpreter runs the new code.
    psx_write_word(overlay_funcs_mix + 16, (slot_word & 0xFFFF0000u) | 0x66);
    EXPECT_EQ(overlay_loader_has_cached_crc(kRegion, 0xABCD), 0);
    const u64 insns = g_dirty_ram_insns_run;
    // The changed instruction sets only v1, so v0 is the same either way. The next check on v1 is
    // the one that tells the new code from the old: 9 XOR 0x66 instead of 9 XOR 0x55.
    EXPECT_EQ(call(overlay_funcs_mix, 1, 2, 3), mix(1, 2, 3));
    EXPECT_EQ(ctx->gpr[3], mix(1, 2, 3) ^ 0x66) << "the changed instruction ran";
    EXPECT_GT(g_dirty_ram_insns_run, insns);
    c = counters();
    EXPECT_EQ(c.native, before.native + 2);
    EXPECT_EQ(c.invalidations, 1u);
    // Only the function whose bytes changed becomes stale. The other three of the same library
    // stay valid.
    EXPECT_EQ(c.valid, before.valid - 1);

    // The bytes it was made from written back: valid again.
    psx_write_word(overlay_funcs_mix + 16, slot_word);
    EXPECT_EQ(call(overlay_funcs_mix, 1, 2, 3), mix(1, 2, 3));
    EXPECT_EQ(ctx->gpr[3], mix(1, 2, 3) ^ 0x55);
    c = counters();
    EXPECT_EQ(c.native, before.native + 3);
    EXPECT_EQ(c.revalidations, 1u);
    EXPECT_EQ(c.valid, before.valid);
}

TEST_F(OverlayLoader, AfterARamRestoreEachCandidateIsCheckedOnceByItsCrc)
{
    install(OVERLAY_FIXTURE_GOOD, manifest_text(kAll, kGoodPair));
    ASSERT_EQ(init(), 1);
    call(overlay_funcs_mix, 1, 2, 3);
    const u32 rehashes = counters().rehashes;
    // Tells the loader that RAM was replaced as a whole, after which the page counters prove
    // nothing. The next dispatch computes one CRC and the one after it uses the counters again;
    // all three calls run natively as the bytes are unchanged.
    overlay_watch_invalidate_after_ram_restore();
    call(overlay_funcs_mix, 1, 2, 3);
    EXPECT_EQ(counters().rehashes, rehashes + 1);
    call(overlay_funcs_mix, 1, 2, 3);
    EXPECT_EQ(counters().rehashes, rehashes + 1);
    EXPECT_EQ(counters().native, 3u);
}

TEST_F(OverlayLoader, AStoreIntoTheRunningFunctionBlacklistsItForGood)
{
    install(OVERLAY_FIXTURE_GOOD, manifest_text(kAll, kGoodPair));
    ASSERT_EQ(init(), 1);
    // A store into another function's code leaves the running one alone.
    call(overlay_funcs_poke, overlay_funcs[4], overlay_funcs_mix + 16);
    // poke stores a0 at the address in a1, and here it puts the word of mix back that was there
    // before. What counts is whose code the store hits while it runs.
    EXPECT_EQ(counters().blacklistings, 0u);
    EXPECT_EQ(counters().native, 1u);

    const u32 own_slot = overlay_funcs_poke + 8;  // poke's delay slot, rewritten with the same nop
    // The value stored equals the one already there, so the address of the store decides and not a
    // change of the bytes. The write goes to 0x801E0038, 8 bytes into poke at 0x801E0030.
    call(overlay_funcs_poke, 0, own_slot);
    Counters c = counters();
    EXPECT_EQ(c.native, 2u) << "the running call completes natively";
    EXPECT_EQ(c.blacklistings, 1u);
    EXPECT_EQ(c.valid, 3);
    EXPECT_EQ(c.write_address, own_slot & kRamMask);
    EXPECT_EQ(c.write_size, 4u);
    EXPECT_EQ(std::string(overlay_loader_last_msg()), "blacklist self-mod entry 0x001E0030 (write 0x001E0038)");

    const u64 insns = g_dirty_ram_insns_run;
    // The bytes of poke still match its manifest, and even so it is interpreted: unlike a stale
    // function, a blacklisted one does not come back when its CRC fits.
    call(overlay_funcs_poke, 0x1234, kData);
    EXPECT_EQ(testbios::word(kData), 0x1234u);
    EXPECT_GT(g_dirty_ram_insns_run, insns) << "poke now runs interpreted";
    EXPECT_EQ(counters().native, 2u);
    EXPECT_EQ(counters().blacklistings, 1u);
}

TEST_F(OverlayLoader, AFunctionIsEnteredByRangeOnlyAtItsResumePoints)
{
    install(OVERLAY_FIXTURE_GOOD, manifest_text(kAll, kGoodPair));
    ASSERT_EQ(init(), 1);
    ASSERT_EQ(call(overlay_funcs_sum, 3, 4), 12u);
    ASSERT_EQ(counters().native, 1u);

    // The loop's block start is a resume point: entered natively there.
    overlay_loader_cps_probe_set(overlay_funcs_sum_loop);
    u64 insns = g_dirty_ram_insns_run;
    // Goes in at the loop with a partial total: 100 + 2 * 5 = 110. The count of interpreted
    // instructions does not move, so the library itself took the entry.
    EXPECT_EQ(call(overlay_funcs_sum_loop, 5, 2, 0, 100), 110u);
    EXPECT_EQ(g_dirty_ram_insns_run, insns);
    EXPECT_EQ(counters().native, 2u);
    u32 probe_pc = 0, probes = 0, found_entry = 0;
    // Started at a value the loader is not expected to return, so a result it left unwritten would
    // show.
    i32 candidate = -9, ranges = -9, match = -9, outcome = -9, in_range = -9;
    overlay_loader_cps_probe_get(&probe_pc, &probes, &found_entry, &candidate, &ranges, &match, &outcome, &in_range);
    EXPECT_EQ(probe_pc, overlay_funcs_sum_loop & 0x1FFFFFFF);
    EXPECT_EQ(probes, 1u);
    EXPECT_EQ(found_entry, kSum.entry & 0x1FFFFFFF);
    EXPECT_GE(candidate, 0);
    EXPECT_EQ(ranges, 1);
    EXPECT_EQ(match, 1);
    EXPECT_EQ(outcome, 2) << "called natively";
    EXPECT_EQ(in_range, 1);

    // Inside the loop body: the library refuses and the interpreter runs from that pc.
    insns = g_dirty_ram_insns_run;
    // One instruction into the loop, past the add. With a1 = 3 the first round adds nothing and
    // the other two add 5 each, which again makes 110.
    const u32 inside = overlay_funcs_sum_loop + 4;
    EXPECT_EQ(call(inside, 5, 3, 0, 100), 110u) << "a1 counted down from 3 without the first add";
    EXPECT_GT(g_dirty_ram_insns_run, insns);
    u32 owner = 0, pc = 0;
    u64 refusals = 0;
    overlay_loader_bad_entry_stats(&owner, &pc, &refusals);
    // The loader has to make the call to learn that the library does not know this address. The
    // refusal is recorded, and the attempt is not counted as native.
    EXPECT_EQ(refusals, 1u);
    EXPECT_EQ(pc, inside);
    EXPECT_EQ(owner, kRegion) << "the owner tag the library passed";
    EXPECT_EQ(counters().native, 2u) << "a refused call counts as interpreted";
}

TEST_F(OverlayLoader, AFunctionWhoseEntryIsNotItsLowestRangeIsNotEnteredByRange)
{
    // sum made from mix's last word as well: its entry is not its lowest range start.
    std::vector<ManifestFunc> funcs = {{kMix.entry, {{kMix.entry, kMix.length}}},
                                       {kSum.entry, {{kMix.entry + 16, 4}, {kSum.entry, kSum.length}}}};
    // The manifest lists just two functions, so this fixture's missing export is never asked for
    // and the library is accepted.
    install(OVERLAY_FIXTURE_MISSING_EXPORT, manifest_text(funcs, std::nullopt));
    ASSERT_EQ(init(), 1);
    ASSERT_EQ(call(overlay_funcs_sum, 3, 4), 12u);
    ASSERT_EQ(counters().native, 1u) << "its exact entry runs natively";
    const u64 insns = g_dirty_ram_insns_run;
    // The same entry that runs natively when sum has one range from its own start. Here the lowest
    // range starts in mix, and the loader leaves the address to the interpreter.
    EXPECT_EQ(call(overlay_funcs_sum_loop, 5, 2, 0, 100), 110u);
    EXPECT_GT(g_dirty_ram_insns_run, insns);
    EXPECT_EQ(counters().native, 1u);
}

// ---- Shadow comparison ----

TEST_F(OverlayLoader, ACorrectLibraryRunsNativelyAfter32CleanComparisons)
{
    install(OVERLAY_FIXTURE_GOOD, manifest_text(kAll, kGoodPair));
    ASSERT_EQ(init(), 1);
    // From here each dispatch of a candidate runs both ways and is compared until the function has
    // passed often enough. The interpreter's outcome is the one kept, so none of these dispatches
    // counts as native.
    overlay_loader_set_diff_mode(1);
    for (u32 i = 0; i < 32; ++i) {
        // Other arguments each time, so the comparisons do not all prove the same single case.
        ASSERT_EQ(call(overlay_funcs_mix, i, 2 * i, 3), mix(i, 2 * i, 3)) << i;
        ASSERT_EQ(counters().native, 0u) << "comparison " << i << " gave the interpreter's result";
    }
    u64 comparisons = 0, divergences = 0;
    u32 captured = 0;
    overlay_loader_get_shadow_summary(&comparisons, &divergences, &captured);
    EXPECT_EQ(comparisons, 32u);
    EXPECT_EQ(divergences, 0u);
    EXPECT_EQ(captured, 0u);
    EXPECT_NE(dump_candidates_at(overlay_funcs_mix).find("\"diff_passes\":32"), std::string::npos);

    const u64 insns = g_dirty_ram_insns_run;
    EXPECT_EQ(call(overlay_funcs_mix, 7, 8, 9), mix(7, 8, 9));
    EXPECT_EQ(counters().native, 1u) << "the 33rd dispatch runs natively";
    EXPECT_EQ(g_dirty_ram_insns_run, insns);
    // Results that are not wanted may be passed as null.
    overlay_loader_get_shadow_summary(&comparisons, nullptr, nullptr);
    EXPECT_EQ(comparisons, 32u);
}

TEST_F(OverlayLoader, AWrongLibraryIsDisabledAfterItsFirstDivergence)
{
    install(OVERLAY_FIXTURE_CORRUPT, manifest_text(kAll, std::nullopt));
    ASSERT_EQ(init(), 1);
    overlay_loader_set_diff_mode(1);
    // The library returns 10 for these arguments and the interpreter 9. The guest sees 9, so a
    // wrong library does no harm while it is compared.
    EXPECT_EQ(call(overlay_funcs_mix, 1, 2, 3), mix(1, 2, 3)) << "the interpreter's result stands";
    u64 comparisons = 0, divergences = 0;
    u32 captured = 0;
    overlay_loader_get_shadow_summary(&comparisons, &divergences, &captured);
    EXPECT_EQ(comparisons, 1u);
    EXPECT_EQ(divergences, 1u);
    // Records which function diverged, by physical address. It stays 0 while there is no
    // divergence.
    EXPECT_EQ(captured, kRegion);

    std::vector<char> text(8192);
    overlay_loader_dump_shadow(text.data(), text.size());
    const std::string shadow = text.data();
    EXPECT_NE(shadow.find("\"kind\":2,\"index\":2,\"reg\":2,\"reg_native\":\"0x" + hex8(mix(1, 2, 3) + 1) +
                          "\",\"reg_interp\":\"0x" + hex8(mix(1, 2, 3)) + "\""),
              std::string::npos)
        << shadow;
    overlay_loader_dump_shadow_detail(text.data(), text.size());
    EXPECT_NE(std::string(text.data()).find("{\"r\":2,\"name\":\"v0\""), std::string::npos) << text.data();
    // Despite its name, the field is 1 here although mix touches no device, and it is 0 after the
    // comparison skipped for a device store in the next test. Read it as a mark that keeps the
    // candidate from running natively.
    EXPECT_NE(dump_candidates_at(overlay_funcs_mix).find("\"device_touch\":1"), std::string::npos);

    for (u32 i = 0; i < 4; ++i) {
        const u64 insns = g_dirty_ram_insns_run;
        EXPECT_EQ(call(overlay_funcs_mix, i, i, i), mix(i, i, i));
        EXPECT_GT(g_dirty_ram_insns_run, insns) << "interpreted from now on";
    }
    overlay_loader_get_shadow_summary(&comparisons, nullptr, nullptr);
    EXPECT_EQ(comparisons, 1u) << "no further comparison";
    EXPECT_EQ(counters().native, 0u);
}

TEST_F(OverlayLoader, AComparisonWhoseInterpreterRunTouchesADeviceIsSkipped)
{
    install(OVERLAY_FIXTURE_GOOD, manifest_text(kAll, kGoodPair));
    ASSERT_EQ(init(), 1);
    overlay_loader_set_diff_mode(1);
    const u32 mask = i_mask;
    // Writing the register's own value back leaves the machine as it was, while the store still
    // reaches a device. A second run would repeat that access, so the comparison is given up and
    // counts neither as a pass nor as a divergence.
    call(overlay_funcs_poke, mask, 0x1F801074);  // I_MASK, written with its own value
    std::vector<char> text(4096);
    overlay_loader_dump_shadow(text.data(), text.size());
    EXPECT_NE(std::string(text.data()).find("\"shadow_calls\":1,\"divergences\":0,\"skipped_device\":1"),
              std::string::npos)
        << text.data();
    const std::string poke = dump_candidates_at(overlay_funcs_poke);
    EXPECT_NE(poke.find("\"diff_passes\":0"), std::string::npos) << poke;
    EXPECT_NE(poke.find("\"device_touch\":0"), std::string::npos) << poke;
}

// ---- Interrupt checks of native code, call units and the switches ----

u32 s_inprogress_in_handler = 0;

TEST_F(OverlayLoader, NativeCodeTakesAnInterruptAtABlockEndAndGoesOn)
{
    install(OVERLAY_FIXTURE_GOOD, manifest_text(kAll, kGoodPair));
    ASSERT_EQ(init(), 1);
    call(overlay_funcs_mix, 1, 1, 1);  // loads the library
    psx_cyc_batch_flush();
    u64 before = psx_get_cycle_count();
    // The first call mapped the library; this one gives the undisturbed cost of mix, which the end
    // of the test measures again.
    call(overlay_funcs_mix, 1, 1, 1);
    psx_cyc_batch_flush();
    const u64 mix_cycles = psx_get_cycle_count() - before;

    testbios::install_vector(testbios::kIrqHandler);
    i_mask = 1u << kIrqLineVblank;
    // The interrupt is pending before sum starts and SR lets it through, so the first check the
    // native code makes, at the end of a loop round, must deliver it.
    psx_irq_raise(kIrqLineVblank, 0);
    testbios::g_on_interrupt = [](CPUState*) { s_inprogress_in_handler = overlay_loader_get_inprogress(); };
    s_inprogress_in_handler = 0;
    ctx->cop0[kCop0Sr] = kSrIec | kSrIm2;
    // The total is 7 * 3 = 21 although the handler ran in the middle, so the native function went
    // on with its registers intact.
    EXPECT_EQ(call(overlay_funcs_sum, 7, 3), 21u);
    EXPECT_EQ(testbios::word(testbios::kIrqCount), 1u);
    EXPECT_EQ(testbios::word(testbios::kIrqLastEpc), overlay_funcs_sum_loop) << "taken at the first back-edge";
    EXPECT_EQ(s_inprogress_in_handler, kSum.entry & 0x1FFFFFFF) << "sum was running under the handler";
    EXPECT_EQ(overlay_loader_get_inprogress(), 0u);
    // Two calls of mix and one of sum. The handler's code adds nothing to the count of native
    // calls.
    EXPECT_EQ(counters().native, 3u);
    EXPECT_EQ(g_overlay_flush_pending_cycles, nullptr);

    // The rest of sum's cycles reached the clock with it, not with the library's next call.
    psx_cyc_batch_flush();
    before = psx_get_cycle_count();
    call(overlay_funcs_mix, 1, 1, 1);
    psx_cyc_batch_flush();
    // If sum had left cycles uncharged in the library, they would be added to this call and make
    // it dearer than the first measurement.
    EXPECT_EQ(psx_get_cycle_count() - before, mix_cycles);
    // The hook is global and would otherwise still be called in later tests.
    testbios::g_on_interrupt = nullptr;
}

// Why interrupt checks ended, one count per reason. Tests add no counts up themselves: they expect
// a given number of checks under exactly one or two of these reasons.
struct CiDiag {
    u64 unit = 0, suppressed = 0, nothing = 0, masked = 0, no_delivery = 0, entered = 0;
};

CiDiag ci_diag()
{
    CiDiag d;
    overlay_loader_get_ci_skip_diag(&d.unit, &d.suppressed, &d.nothing, &d.masked, &d.no_delivery, &d.entered);
    return d;
}

TEST_F(OverlayLoader, InterruptCheckSuppressionSwitches)
{
    // Pending interrupts are left masked in SR, so a check that is made stops there.
    constexpr u32 kCdrom = 1u << kIrqLineCdrom, kVblank = 1u << kIrqLineVblank;
    // Each row makes eight checks. With a limit of 4 two of them are performed and six suppressed;
    // a limit of 0 would otherwise never perform one or divide by zero, so it is read as 1.
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> env;
        u32 pending;
        u64 suppressed, performed;  // of 8 checks
        const char* message;
    } cases[] = {
        {"none", {}, 0, 0, 8, ""},
        {"rate limit 4", {{"PSX_OVERLAY_IRQ_RATELIMIT", "4"}}, 0, 6, 2,
         "PSX_OVERLAY_IRQ_RATELIMIT set: native overlay IRQ checks every 4 call(s)"},
        {"rate limit 0 reads as 1", {{"PSX_OVERLAY_IRQ_RATELIMIT", "0"}}, 0, 0, 8,
         "PSX_OVERLAY_IRQ_RATELIMIT set: native overlay IRQ checks every 1 call(s)"},
        {"suppression wins over a rate limit",
         {{"PSX_OVERLAY_IRQ_SUPPRESS", "1"}, {"PSX_OVERLAY_IRQ_RATELIMIT", "4"}}, 0, 8, 0,
         "PSX_OVERLAY_IRQ_SUPPRESS set: native overlay IRQ checks suppressed from boot"},
        {"CD-ROM alone pending, CD-ROM checks off", {{"PSX_OVERLAY_IRQ_NO_CDROM", "1"}}, kCdrom, 8, 0,
         "PSX_OVERLAY_IRQ_NO_CDROM set: native overlay CDROM-only IRQ checks suppressed"},
        {"CD-ROM and more pending, CD-ROM checks off", {{"PSX_OVERLAY_IRQ_NO_CDROM", "1"}}, kCdrom | kVblank, 0, 8,
         "PSX_OVERLAY_IRQ_NO_CDROM set: native overlay CDROM-only IRQ checks suppressed"},
    };
    for (const Case& c : cases) {
        overlay_loader_reset();
        // Held by pointer because the vector may move its elements while it grows: copying a guard
        // and destroying the old copy would remove the variable before the loader reads it.
        std::vector<std::unique_ptr<ScopedEnv>> env;
        for (auto [name, value] : c.env)
            env.push_back(std::make_unique<ScopedEnv>(name, value));
        ASSERT_EQ(init(), 1) << c.name;
        EXPECT_EQ(std::string(overlay_loader_last_msg()), c.message) << c.name;
        // Sets the lines as both pending and enabled, so that only SR holds the interrupt back.
        i_stat = i_mask = c.pending;
        ctx->cop0[kCop0Sr] = 0;
        const OverlayServices* services = overlay_loader_services();
        for (int i = 0; i < 8; ++i)
            services->check_interrupts(ctx);
        const CiDiag d = ci_diag();
        EXPECT_EQ(d.suppressed, c.suppressed) << c.name;
        // A check that is performed ends as masked when something is pending and as nothing when
        // no line is, so the column to look at depends on the row.
        EXPECT_EQ(c.pending != 0 ? d.masked : d.nothing, c.performed) << c.name;
        i_stat = i_mask = 0;
    }
}

TEST_F(OverlayLoader, InterruptChecksOfNativeCodeStopAtTheFirstReasonNotToDeliver)
{
    ScopedEnv budget("PSX_OVERLAY_IRQ_BUDGET", "1000");
    ASSERT_EQ(init(), 1);
    const OverlayServices* s = overlay_loader_services();
    s->check_interrupts_at(ctx, overlay_funcs_mix);  // performed: nothing pending
    s->check_interrupts_at(ctx, overlay_funcs_mix);  // inside the budget
    EXPECT_EQ(ci_diag().nothing, 1u);
    EXPECT_EQ(ci_diag().suppressed, 1u);
    // The budget is counted in guest cycles. The first check used it up, the second came too
    // early, and after 1000 more cycles a check is performed again and gets as far as SR.
    psx_advance_cycles(1000);
    i_stat |= 1;
    i_mask |= 1;
    ctx->cop0[kCop0Sr] = 0;  // interrupts disabled
    s->check_interrupts(ctx);
    EXPECT_EQ(ci_diag().masked, 1u);
    i_stat = 0;
    i_mask = 0;
}

TEST_F(OverlayLoader, ANativeFunctionCalledFromInterpretedCodeTakesNoInterruptInside)
{
    // The empty string stands for the variable left unset, not for one set to an empty value.
    for (const char* defer : {"", "no"}) {
        overlay_loader_reset();
        fs::remove_all(root / kGame);
        install(OVERLAY_FIXTURE_GOOD, manifest_text(kAll, kGoodPair));
        std::optional<ScopedEnv> env;
        if (defer[0] != '\0')
            env.emplace("PSX_OVERLAY_UNIT_DEFER", defer);
        ASSERT_EQ(init(), 1);
        // The caller has no manifest entry and is interpreted; it calls sum, which is native: 6 *
        // 3 = 18. An interrupt taken inside sum would split a call that the interpreter is in the
        // middle of.
        EXPECT_EQ(call(overlay_funcs_caller, 6, 3), 18u) << defer;
        EXPECT_EQ(counters().native, 1u) << "sum ran natively inside the interpreted caller";
        const CiDiag d = ci_diag();
        if (defer[0] == '\0') {
            // The same four checks are made with either setting. Only the reason changes, from
            // being inside the unit to nothing pending.
            EXPECT_EQ(d.unit, 4u) << "three back-edges and the return, all inside the call unit";
            EXPECT_EQ(d.nothing, 0u);
        } else {
            EXPECT_EQ(d.unit, 0u) << "call units off";
            EXPECT_EQ(d.nothing, 4u);
        }
    }
}

TEST_F(OverlayLoader, NativeExecutionSwitchAndBlockList)
{
    install(OVERLAY_FIXTURE_GOOD, manifest_text(kAll, kGoodPair));
    {
        // Shows that commas, blanks and tabs separate entries, that a repeated address counts once
        // and that segment bits are dropped: 0xA01E0014 is stored as 0x001E0014. The variable is
        // gone after this block, while the list stays.
        ScopedEnv block("PSX_NATIVE_BLOCK", "0x801E0000, 0x801E0000\t0xA01E0014");
        ASSERT_EQ(init(), 1);
    }
    EXPECT_EQ(std::string(overlay_loader_last_msg()),
              "PSX_NATIVE_BLOCK seeded 2 native-block entries from '0x801E0000, 0x801E0000\t0xA01E0014'");
    u32 listed[4] = {};
    ASSERT_EQ(overlay_loader_native_block_list(listed, 4), 2);
    EXPECT_EQ(listed[0], 0x001E0000u);
    EXPECT_EQ(listed[1], 0x001E0014u);
    EXPECT_EQ(call(overlay_funcs_mix, 2, 3, 4), mix(2, 3, 4));
    EXPECT_EQ(call(overlay_funcs_poke, 9, kData), 0u);
    // The listed mix still gives the right result, through the interpreter, and is counted as a
    // hit. A blocked entry leaves the other functions of its library native.
    EXPECT_EQ(overlay_loader_native_block_hits(), 1u);
    EXPECT_EQ(counters().native, 1u) << "poke is not listed";

    overlay_loader_reset();
    ScopedEnv off("PSX_OVERLAY_NATIVE_OFF", "1");
    ASSERT_EQ(init(), 1);
    EXPECT_EQ(overlay_loader_get_native_exec(), 0);
    call(overlay_funcs_mix, 2, 3, 4);
    call(overlay_funcs_poke, 9, kData);
    std::vector<char> text(4096);
    overlay_loader_dump_native_ring(text.data(), text.size());
    // With native execution off the loader still counts the dispatches that had a valid native
    // function, here one of mix and one of poke.
    EXPECT_NE(std::string(text.data()).find("\"native_exec\":0,\"calls_total\":0,\"would_run\":2"), std::string::npos)
        << text.data();
}

// ---- Publication ----

TEST_F(OverlayLoader, PublicationRefusesPathsOutsideTheCacheAndFrozenCommits)
{
    mark_swept();
    ASSERT_EQ(init(), 1);
    const fs::path lib = install(OVERLAY_FIXTURE_GOOD, manifest_text(kAll, kGoodPair));
    // Outside the root, reached through a link or through "..".
    const fs::path outside = tmp.path() / "outside";
    // The directory lies beside the root and holds a correct library with a correct name, so its
    // place is the only ground for refusing it.
    fs::create_directory(outside);
    fs::copy_file(lib, outside / library_name(0x77));
    fs::create_symlink(outside / library_name(0x77), lib_dir() / library_name(0x78));
    // Four steps up lead from the codegen directory to the root and the fifth leaves it, so the
    // text begins inside the cache while the file it names is outside.
    const std::string dotted = (lib_dir() / "../../../../.." / "outside" / library_name(0x77)).string();
    EXPECT_EQ(overlay_loader_prepare_published((lib_dir() / library_name(0x78)).c_str()), nullptr);
    EXPECT_EQ(overlay_loader_prepare_published(dotted.c_str()), nullptr);
    // Not a library name.
    fs::copy_file(lib, lib_dir() / "mix.so");
    EXPECT_EQ(overlay_loader_prepare_published((lib_dir() / "mix.so").c_str()), nullptr);
    EXPECT_EQ(overlay_loader_prepare_published(nullptr), nullptr);

    // A frozen loader releases what it was handed.
    PreparedLibrary* prepared = overlay_loader_prepare_published(lib.c_str());
    ASSERT_NE(prepared, nullptr);
    overlay_loader_set_load_freeze(1);
    // The commit takes over the prepared library whatever it returns, so the pointer must not be
    // used again. The library has to be prepared anew once the freeze is lifted, and the path does
    // not count as loaded already.
    EXPECT_EQ(overlay_loader_commit_published(prepared), 0);
    EXPECT_EQ(counters().candidates, 0);
    overlay_loader_rescan();  // refused too while frozen
    overlay_loader_set_load_freeze(0);
    EXPECT_EQ(overlay_loader_commit_published(overlay_loader_prepare_published(lib.c_str())), 4);
    EXPECT_EQ(call(overlay_funcs_mix, 3, 3, 3), mix(3, 3, 3));
    EXPECT_EQ(counters().native, 1u);
}

// ---- The services table and the diagnostics ----

TEST_F(OverlayLoader, TheServicesTableHoldsTheRuntimesFunctions)
{
    ASSERT_EQ(init(), 1);
    const OverlayServices* s = overlay_loader_services();
    // Looks at the table as a plain row of pointers, so an empty entry is found by its position
    // whatever its field is called. Slots 7 and 43 are the two that are expected to be null.
    const void* const* slots = reinterpret_cast<const void* const*>(s);
    EXPECT_EQ(slots[7], nullptr);
    EXPECT_EQ(slots[43], nullptr);
    for (int i = 0; i < kOverlayServiceSlots; ++i) {
        if (i != 7 && i != 43) {
            EXPECT_NE(slots[i], nullptr) << "slot " << i;
        }
    }
    EXPECT_EQ(s->dispatch_call, &overlay_dispatch_call_probed);
    EXPECT_EQ(s->check_interrupts, &overlay_ci_wrapper);
    EXPECT_EQ(s->native_bad_entry, &psx_native_bad_entry);
    EXPECT_EQ(s->call_bail, &g_psx_call_bail);
    EXPECT_EQ(s->bail_first, &g_psx_bail_first);
    EXPECT_EQ(s->pgxp->alu, &psx_pgxp_alu);
    EXPECT_EQ(s->pgxp->cop2, &psx_pgxp_cop2);
    EXPECT_EQ(std::string(overlay_loader_arch_abi()), "linux-x64");
    psx_cyc_batch_flush();
    const u64 before = psx_get_cycle_count();
    // With the batch flushed beforehand, the 10 cycles are visible in the count at once and
    // exactly.
    s->advance_cycles(10);
    EXPECT_EQ(psx_get_cycle_count(), before + 10);
}

TEST_F(OverlayLoader, TheWarmUpMapsBootTextLibrariesInTheBackgroundUnlessSwitchedOff)
{
    const std::vector<ManifestFunc> one = {{kMix.entry, {{kMix.entry, kMix.length}}}};
    // Filed under region 0x00010000 by its name, although its only function is the mix at
    // 0x801E0000. The manifest lists just that function and no pair, which this fixture satisfies.
    install(OVERLAY_FIXTURE_MISSING_EXPORT, manifest_text(one, std::nullopt), 1, "gcc", 0x00010000);
    for (const char* value : {"", "no"}) {
        overlay_loader_reset();
        std::optional<ScopedEnv> env;
        if (value[0] != '\0')
            env.emplace("PSX_OVERLAY_IMAGE_WARM", value);
        ASSERT_EQ(init(), 1);
        int pending = -1;
        overlay_loader_get_warm_counts(&pending, nullptr);
        EXPECT_EQ(pending, value[0] == '\0' ? 1 : 0) << "PSX_OVERLAY_IMAGE_WARM=" << value;
        // The warm-up works in the background on the loader's state, so the reset has to wait for
        // it before anything is torn down. Afterwards nothing may be pending with either setting.
        overlay_loader_reset();
        overlay_loader_get_warm_counts(&pending, nullptr);
        EXPECT_EQ(pending, 0) << "the reset waits for the warm-up";
    }
}

TEST_F(OverlayLoader, AnEmptyCacheWithLibrariesUnderAnotherCodegenTagIsReported)
{
    const fs::path other = lib_dir("gcc", "cg9_00000000_gc00000000_f0");
    // Only the directory of the other tag exists. The loader finds nothing under its own name and
    // says so instead of running everything interpreted without a word.
    make_dirs(other);
    fs::copy_file(OVERLAY_FIXTURE_GOOD, other / library_name(1));
    ASSERT_EQ(init(), 1);
    // A search from position 0 that must match there, so this tests the beginning of the message
    // and leaves the rest open.
    EXPECT_EQ(std::string(overlay_loader_last_msg()).rfind("*** OVERLAY CACHE HASH MISMATCH: this build reads gcc/" +
                                                                tag() + " but shards exist under gcc/" +
                                                                "cg9_00000000_gc00000000_f0. ",
                                                            0),
              0u)
        << overlay_loader_last_msg();
}

TEST_F(OverlayLoader, FingerprintFileHoldsTheNewest65536CallsOldestFirst)
{
    OverlayRegSnapshot before{};
    // 70000 calls into a log that keeps 65536: the first 70000 - 65536 = 4464 are overwritten, so
    // the oldest record left has number 4464. Putting the number in v0 gives each record its own
    // register CRC.
    for (u32 i = 0; i < 70000; ++i) {
        ctx->gpr[2] = i;
        overlay_fp_log(0x801E0000 + 4 * (i & 0xFF), &before, ctx, static_cast<int>(i & 1));
    }
    const fs::path file = tmp.path() / "fp.json";
    ASSERT_EQ(overlay_loader_write_fp_file(file.c_str()), 65536);
    const std::vector<u8> bytes = test_support::read_file(file);
    const std::string text(bytes.begin(), bytes.end());
    size_t records = 0;
    for (size_t at = text.find("{\"seq\":"); at != std::string::npos; at = text.find("{\"seq\":", at + 1))
        ++records;
    EXPECT_EQ(records, 65536u);
    EXPECT_EQ(text.rfind("[{\"seq\":4464,", 0), 0u) << text.substr(0, 80);
    EXPECT_EQ(text.substr(text.size() - 2), "]\n");
    OverlayRegSnapshot after{};
    // The registers still hold the state of the last logged call, so their CRC must be found in
    // the file.
    overlay_regs_snap(ctx, &after);
    char out_crc[32];
    std::snprintf(out_crc, sizeof out_crc, "\"out\":\"0x%08X\"", overlay_regs_crc(&after));
    EXPECT_NE(text.rfind(out_crc), std::string::npos) << "the last record's register CRC";
    EXPECT_EQ(overlay_loader_write_fp_file((tmp.path() / "missing" / "fp.json").c_str()), -1);
}

TEST_F(OverlayLoader, TheDispatcherFingerprintsNativeCalls)
{
    install(OVERLAY_FIXTURE_GOOD, manifest_text(kAll, kGoodPair));
    // Has to be set before the start, which reads it.
    ScopedEnv fingerprints("PSX_OVERLAY_FP_LOG", "1");
    ASSERT_EQ(init(), 1);
    EXPECT_EQ(call(overlay_funcs_mix, 1, 2, 3), mix(1, 2, 3));
    const fs::path file = tmp.path() / "fp.json";
    ASSERT_EQ(overlay_loader_write_fp_file(file.c_str()), 1);
    const std::vector<u8> bytes = test_support::read_file(file);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("\"addr\":\"0x001E0000\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"native\":1"), std::string::npos) << text;
    // The registers are listed from r0 on, so the third value is v0 with the result 9.
    EXPECT_NE(text.find("\"out_regs\":[\"0x00000000\",\"0x00000000\",\"0x" + hex8(mix(1, 2, 3)) + "\""),
              std::string::npos)
        << text;
}

TEST_F(OverlayLoader, DumpsNeverWritePastTheCallersBuffer)
{
    install(OVERLAY_FIXTURE_GOOD, manifest_text(kAll, kGoodPair));
    ASSERT_EQ(init(), 1);
    overlay_loader_set_diff_mode(1);
    // Three comparisons, so that the dumps have a loaded library and some shadow results to write
    // about.
    for (int i = 0; i < 3; ++i)
        call(overlay_funcs_mix, 1, 2, 3);
    using Dump = int (*)(char*, size_t);
    const Dump dumps[] = {overlay_loader_dump_shadow, overlay_loader_dump_shadow_detail,
                          overlay_loader_dump_native_ring, overlay_loader_dump_candidates,
                          [](char* t, size_t n) { return overlay_loader_dump_candidates_at(overlay_funcs_mix, t, n); },
                          [](char* t, size_t n) { return overlay_loader_dump_lazy_at(overlay_funcs_mix, t, n); }};
    for (size_t d = 0; d < std::size(dumps); ++d) {
        std::vector<char> full(65536);
        // The length with ample room. It sets the range of sizes tried below, up to a little more
        // than the whole text needs.
        const int length = dumps[d](full.data(), full.size());
        ASSERT_GT(length, 2) << "dump " << d;
        ASSERT_EQ(static_cast<size_t>(length), std::strlen(full.data()));
        for (size_t size = 0; size < static_cast<size_t>(length) + 8; size += 7) {
            // Sixteen marked characters follow the size the dump is told about, and one of them
            // changed means a write past the end. Size 0 is tried as well, where there is not even
            // room for the terminator.
            std::vector<char> buffer(size + 16, '#');
            const int n = dumps[d](buffer.data(), size);
            for (size_t k = size; k < buffer.size(); ++k)
                ASSERT_EQ(buffer[k], '#') << "dump " << d << " wrote past " << size;
            if (size > 0) {
                // When the text is cut, the dump returns the length it really wrote and not the
                // length it would have needed, so the result can be used as an index into the
                // buffer.
                ASSERT_LT(static_cast<size_t>(n), size) << "dump " << d;
                EXPECT_EQ(std::strlen(buffer.data()), static_cast<size_t>(n)) << "dump " << d;
            }
        }
    }
    std::vector<char> text(65536);
    overlay_loader_dump_candidates(text.data(), text.size());
    const std::string all = text.data();
    EXPECT_NE(all.find("{\"addr\":\"0x001E0000\",\"state\":0,\"nranges\":1,\"crc\":\"0x" +
                       hex8(guest_crc(kMix.entry, kMix.length)) + "\",\"live\":\"0x" +
                       hex8(guest_crc(kMix.entry, kMix.length)) + "\",\"match\":1"),
              std::string::npos)
        << all;
    // Each candidate is one flat object, so counting opening braces counts the records.
    EXPECT_EQ(std::count(all.begin(), all.end(), '{'), 4) << "one record per candidate";
    overlay_loader_dump_lazy_at(overlay_funcs_mix, text.data(), text.size());
    EXPECT_NE(std::string(text.data()).find("\"file\":\"001E0000_0000ABCD.so\",\"funcs\":4,\"indexed\":4,\"loaded\":1"),
              std::string::npos)
        << text.data();
}

} // namespace
