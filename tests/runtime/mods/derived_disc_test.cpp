// The derived-disc builder: the real xdelta3 decodes a delta made in the test from a
// single-file image, a one-track CHD and a cue sheet of several track files (whose other
// tracks come along in a cue sheet of the cache); the cache is reused by size; and every
// way the decoder or its output can fail is refused with nothing half-made left behind.
// Failing decoders are small scripts standing in for xdelta3.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "runtime/disc/iso_reader.h"
#include "runtime/mods/mod_derived_disc.h"
#include "tests/runtime/disc/disc_fixture.h"
#include "tests/runtime/mods/mod_disc_support.h"
#include "tests/support/test_support.h"

using namespace DUREzavorV4;
using namespace mod_disc;

namespace {

const std::string kFingerprint(64, 'c');

class DerivedDisc : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("DUREZAVOR_XDELTA3");
        limits_before = derived_disc_decoder_limits();
        fs::create_directories(root);
        // 120 sectors: chdman 0.251 writes a hunk map it cannot read back itself for some
        // images of 17 to about 90 sectors.
        stock = raw_sectors(120, 3);
        target = stock;
        // The mod changes two sectors' user data and adds one sector at the end.
        const Bytes changed = raw_sectors(121, 4);
        std::copy(changed.begin() + 5 * kRaw, changed.begin() + 7 * kRaw, target.begin() + 5 * kRaw);
        target.insert(target.end(), changed.end() - kRaw, changed.end());
        cue = write_bin_cue(dir / "disc/game.bin", stock);
        write(dir / "target.bin", target);
        make_delta(dir / "disc/game.bin", dir / "target.bin", patch);
        plan.fingerprint = kFingerprint;
        plan.derived_discs.push_back({"vcdiff", patch, sha256(read(patch)), int64_t(target.size()), sha256(target), "pkg"});
    }
    void TearDown() override
    {
        unsetenv("DUREZAVOR_XDELTA3");
        derived_disc_decoder_limits() = limits_before;
    }

    // A stand-in decoder: the script's body after "#!/bin/sh".
    void use_decoder_script(const std::string& body)
    {
        const fs::path script = dir / "decoder.sh";
        write_text(script, "#!/bin/sh\n" + body + "\n");
        fs::permissions(script, fs::perms::owner_all);
        setenv("DUREZAVOR_XDELTA3", script.c_str(), 1);
    }

    std::vector<std::string> cache_names() const { return test_support::names_in(root / "cache"); }

    test_support::TempDir dir;
    fs::path root = dir / "app/mods";
    fs::path patch = dir / "disc.vcdiff";
    fs::path cue;
    Bytes stock, target;
    ModResolution plan;
    DerivedDiscDecoderLimits limits_before;
};

TEST_F(DerivedDisc, NoDerivedDiscIsNothingToDo)
{
    fs::path derived = "old";
    std::string error;
    EXPECT_TRUE(materialize_derived_disc(root, cue, ModResolution(), derived, &error));
    EXPECT_TRUE(derived.empty());
    EXPECT_FALSE(fs::exists(root / "cache"));
}

TEST_F(DerivedDisc, BuiltFromASingleFileImageAndThenFoundInTheCache)
{
    fs::path derived;
    std::string error;
    const Printed built = printed([&] { ASSERT_TRUE(materialize_derived_disc(root, dir / "disc/game.bin", plan, derived, &error)) << error; });
    const fs::path image = root / "cache" / (kFingerprint + ".bin");
    // game.bin has its cue sheet beside it: that is what is mounted, so the derived disc is
    // described by a sheet of its own.
    EXPECT_EQ(derived, root / "cache" / (kFingerprint + ".cue"));
    EXPECT_EQ(read(image), target);
    EXPECT_EQ(built.out, "durezavor: building derived disc for pkg...\ndurezavor: cached derived disc " +
                             image.string() + "\n");
    EXPECT_EQ(cache_names(), (std::vector<std::string>{kFingerprint + ".bin", kFingerprint + ".cue"}));

    // The cache file of the right size is the derived disc: the decoder is not run again
    // (this one would fail and leave a mark).
    use_decoder_script("touch '" + (dir / "ran").string() + "'; exit 1");
    const Printed again = printed([&] { ASSERT_TRUE(materialize_derived_disc(root, cue, plan, derived, &error)) << error; });
    EXPECT_EQ(again.out, "");
    EXPECT_FALSE(fs::exists(dir / "ran"));
    EXPECT_EQ(read(image), target);

    // One of the wrong size is built again.
    unsetenv("DUREZAVOR_XDELTA3");
    write(image, Bytes(100, 1));
    ASSERT_TRUE(materialize_derived_disc(root, cue, plan, derived, &error)) << error;
    EXPECT_EQ(read(image), target);
}

TEST_F(DerivedDisc, TheDecoderGetsAbsolutePathsAsItsArguments)
{
    // No variable: the decoder beside the executable (the folder above the mods root).
    const fs::path beside = dir / "app/xdelta3";
    write_text(beside, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (dir / "args").string() +
                           "'\ncp '" + (dir / "target.bin").string() + "' \"$7\"\n");
    fs::permissions(beside, fs::perms::owner_all);
    EXPECT_EQ(derived_disc_decoder_path(root), beside);
    write(dir / "iso/plain.iso", user_data(stock));

    test_support::ScopedCwd cwd(dir.path());
    fs::path derived;
    std::string error;
    ASSERT_TRUE(materialize_derived_disc("app/mods", "iso/plain.iso", plan, derived, &error)) << error;
    EXPECT_EQ(derived, root / "cache" / (kFingerprint + ".bin")) << "a single-file image needs no cue sheet";
    const std::string tmp = (root / "cache" / (kFingerprint + ".tmp.")).string() + std::to_string(getpid());
    const Bytes args = read(dir / "args");
    EXPECT_EQ(std::string(args.begin(), args.end()),
              "-f\n-n\n-d\n-s\n" + (dir / "iso/plain.iso").string() + "\n" + patch.string() + "\n" + tmp + "\n");
    EXPECT_EQ(read(derived), target);

    setenv("DUREZAVOR_XDELTA3", "rel/xd", 1);
    EXPECT_EQ(derived_disc_decoder_path(root), dir / "rel/xd");
    unsetenv("DUREZAVOR_XDELTA3");
    fs::remove(beside);
    EXPECT_EQ(derived_disc_decoder_path(root), "/usr/bin/xdelta3");
}

TEST_F(DerivedDisc, AOneTrackChdIsDecodedForTheDecoder)
{
    const fs::path chd = make_chd(cue, dir / "disc/game.chd");
    fs::path derived;
    std::string error;
    ASSERT_TRUE(materialize_derived_disc(root, chd, plan, derived, &error)) << error;
    EXPECT_EQ(derived, root / "cache" / (kFingerprint + ".bin"));
    EXPECT_EQ(read(derived), target);
    EXPECT_EQ(cache_names(), std::vector<std::string>{kFingerprint + ".bin"}) << "the decoded source is gone";
}

TEST_F(DerivedDisc, ACueSheetOfSeveralFilesKeepsItsAudioTracks)
{
    // Data in game.bin; two audio tracks in files of their own, the second behind a pregap.
    const Bytes audio2 = disc_test::audio_sectors(6, 1);
    const Bytes audio3 = disc_test::audio_sectors(8, 2);
    write(dir / "disc/track 02.bin", audio2);
    write(dir / "disc/track03.bin", audio3);
    write_text(cue, "FILE \"game.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                    "FILE \"track 02.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n"
                    "file track03.bin BINARY\r\n  TRACK 03 AUDIO\r\n    INDEX 00 00:00:00\r\n    INDEX 01 00:00:02\r\n");
    fs::path derived;
    std::string error;
    ASSERT_TRUE(materialize_derived_disc(root, dir / "disc/track03.bin", plan, derived, &error)) << error;
    ASSERT_EQ(derived, root / "cache" / (kFingerprint + ".cue"));

    PS1::ISOReader stock_reader, derived_reader;
    ASSERT_TRUE(stock_reader.Open(cue.string())) << stock_reader.OpenError();
    ASSERT_TRUE(derived_reader.Open(derived.string())) << derived_reader.OpenError();
    ASSERT_EQ(derived_reader.TrackCount(), 3);
    Bytes expected = target;
    expected.insert(expected.end(), audio2.begin(), audio2.end());
    expected.insert(expected.end(), audio3.begin(), audio3.end());
    ASSERT_EQ(derived_reader.GetSectorCount(), expected.size() / kRaw);
    Bytes sector(kRaw);
    for (uint32_t lba = 0; lba < derived_reader.GetSectorCount(); ++lba) {
        ASSERT_TRUE(derived_reader.ReadRawSector(lba, sector.data())) << lba;
        ASSERT_TRUE(std::equal(sector.begin(), sector.end(), expected.begin() + long(lba) * kRaw)) << "sector " << lba;
    }
    for (int track = 2; track <= 3; ++track) {
        EXPECT_TRUE(derived_reader.TrackIsAudio(track));
        EXPECT_EQ(derived_reader.TrackStartLBA(track) - derived_reader.TrackPregapLBA(track),
                  stock_reader.TrackStartLBA(track) - stock_reader.TrackPregapLBA(track))
            << "track " << track << " keeps its pregap";
    }
}

TEST_F(DerivedDisc, AChdOfSeveralTracksIsRefused)
{
    write(dir / "disc/track02.bin", disc_test::audio_sectors(6, 1));
    write_text(cue, "FILE \"game.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                    "FILE \"track02.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n");
    const fs::path chd = make_chd(cue, dir / "disc/two.chd");
    fs::path derived;
    std::string error;
    EXPECT_FALSE(materialize_derived_disc(root, chd, plan, derived, &error));
    EXPECT_EQ(error, "cannot build a derived disc from a CHD image of 2 tracks (its other tracks would be lost); use "
                     "the disc's cue sheet instead: " +
                         chd.string());
    EXPECT_TRUE(derived.empty());
}

TEST_F(DerivedDisc, FailuresLeaveNothingHalfMade)
{
    // An earlier plan's image stays whatever happens to this one.
    fs::create_directories(root / "cache");
    write(root / "cache/earlier.bin", Bytes(10, 7));
    const std::string target_path = (dir / "target.bin").string();
    const std::string size = std::to_string(target.size());
    const struct {
        const char* what;
        std::string decoder;  // a script body, "" for the real decoder, "missing" for none
        int64_t timeout_ms;
        std::string patch_sha256;
        fs::path disc;
        std::string error;
    } cases[] = {
        {"patch checksum", "", 0, std::string(64, '0'), cue, "pkg: derived-disc patch checksum failed"},
        {"no disc", "", 0, "", "", "pkg: a derived disc is made from the stock disc, but no disc image was chosen"},
        {"decoder missing", "missing", 0, "", cue,
         "this mod needs the trusted xdelta3 decoder, but it is missing: " + (dir / "nowhere/xdelta3").string()},
        {"exit code", "cp '" + target_path + "' \"$7\"; exit 2", 0, "", cue, "trusted xdelta3 decoder failed with exit code 2"},
        {"short output", "head -c 1000 '" + target_path + "' > \"$7\"", 0, "", cue,
         "pkg: derived disc has the wrong output size"},
        {"same size, other bytes", "head -c " + size + " /dev/zero > \"$7\"", 0, "", cue, "pkg: derived disc checksum failed"},
        {"past the size limit", "exec head -c " + std::to_string(target.size() + 5000) + " /dev/zero > \"$7\"", 0, "", cue,
         "trusted xdelta3 decoder was stopped by signal 25"},
        {"time limit", "cp '" + target_path + "' \"$7\"; exec sleep 30", 300, "", cue,
         "trusted xdelta3 decoder did not finish within 300 ms"},
        {"wrong disc", "", 0, "", write_bin_cue(dir / "other/game.bin", raw_sectors(120, 99)),
         "pkg: derived disc checksum failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        unsetenv("DUREZAVOR_XDELTA3");
        if (c.decoder == "missing")
            setenv("DUREZAVOR_XDELTA3", (dir / "nowhere/xdelta3").c_str(), 1);
        else if (!c.decoder.empty())
            use_decoder_script(c.decoder);
        derived_disc_decoder_limits() = limits_before;
        if (c.timeout_ms)
            derived_disc_decoder_limits().timeout_ms = c.timeout_ms;
        ModResolution broken = plan;
        if (!c.patch_sha256.empty())
            broken.derived_discs[0].patch_sha256 = c.patch_sha256;
        fs::path derived = "old";
        std::string error;
        const Printed out = printed([&] { EXPECT_FALSE(materialize_derived_disc(root, c.disc, broken, derived, &error)); });
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(derived.empty());
        EXPECT_EQ(cache_names(), std::vector<std::string>{"earlier.bin"});
        EXPECT_EQ(read(root / "cache/earlier.bin"), Bytes(10, 7));
    }
}

// A build killed at random points, a few dozen times: the decoder goes with the process
// that started it, and the next build removes what the dead ones left in the cache. The
// real xdelta3 decodes; a wrapper that opens the output and waits a moment before it
// becomes xdelta3 (the same process) keeps the decoder and its output there long enough
// for most kills to land while they are.
TEST_F(DerivedDisc, BuildsKilledAtRandomPointsLeaveNoTemporaryFileAndNoDecoder)
{
    // A disc of 4,000 sectors (9 MB), so decoding and checking take a while too.
    const Bytes big_stock = raw_sectors(4000, 11);
    Bytes big_target = big_stock;
    const Bytes changed = raw_sectors(4001, 12);
    std::copy(changed.begin() + 100 * kRaw, changed.begin() + 140 * kRaw, big_target.begin() + 100 * kRaw);
    big_target.insert(big_target.end(), changed.end() - kRaw, changed.end());
    const fs::path disc = write_bin_cue(dir / "big/game.bin", big_stock);
    write(dir / "big/target.bin", big_target);
    const fs::path delta = dir / "big.vcdiff";
    make_delta(dir / "big/game.bin", dir / "big/target.bin", delta);
    ModResolution big = plan;
    big.derived_discs = {{"vcdiff", delta, sha256(read(delta)), int64_t(big_target.size()), sha256(big_target), "pkg"}};

    const fs::path wrapper = dir / "slow-xdelta3";
    write_text(wrapper, "#!/usr/bin/python3 -S\nimport os, sys, time\nopen(sys.argv[-1], 'wb').close()\n"
                        "time.sleep(0.3)\nos.execv('/usr/bin/xdelta3', ['xdelta3'] + sys.argv[1:])\n");
    fs::permissions(wrapper, fs::perms::owner_all);
    setenv("DUREZAVOR_XDELTA3", wrapper.c_str(), 1);

    const fs::path cache = root / "cache";
    const fs::path image = cache / (kFingerprint + ".bin");
    auto build = [&] {
        fs::path derived;
        std::string error;
        materialize_derived_disc(root, disc, big, derived, &error);
    };
    auto leftovers = [&] {
        size_t n = 0;
        for (const std::string& name : test_support::names_in(cache))
            n += name.find(".tmp.") != std::string::npos || name.find(".src.") != std::string::npos ? 1 : 0;
        return n;
    };

    // The quicker of two whole builds tells how long a build takes on this machine now.
    long whole_us = 0;
    for (int i = 0; i < 2; ++i) {
        fs::remove(image);
        const auto t0 = std::chrono::steady_clock::now();
        ASSERT_FALSE(test_support::run_killed_after(build, 120 * 1000000L)) << "the build did not finish";
        const long took = long(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count());
        whole_us = i == 0 ? took : std::min(whole_us, took);
        ASSERT_EQ(read(image), big_target);
    }

    // Kills until 30 have landed (a build that finished first is not counted).
    std::mt19937 random(71);
    int killed = 0, left_behind = 0;
    for (int round = 0; round < 60 && killed < 30; ++round) {
        fs::remove(image);
        const long delay = std::uniform_int_distribution<long>(0, whole_us * 3 / 4)(random);
        if (!test_support::run_killed_after(build, delay))
            continue;
        ++killed;
        left_behind += leftovers() > 0 ? 1 : 0;
        // The decoder ends with its builder, wherever it was: by the time the builder is
        // gone, the kill has reached the decoder too.
        EXPECT_EQ(test_support::processes_running_with(delta.string(), false), 0)
            << "a decoder outlived its builder (killed after " << delay << " us)";
        const auto gone_by = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (test_support::processes_running_with(delta.string()) > 0 && std::chrono::steady_clock::now() < gone_by)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(test_support::processes_running_with(delta.string()), 0);
    }
    EXPECT_EQ(killed, 30);
    EXPECT_GE(left_behind, 5) << "too few kills landed while the decoder ran";

    // Beside them, what the next build must leave alone: a file of a build that still
    // runs (this process's parent stands in for it) and a file that is no build's.
    const std::string other(64, 'e');
    const fs::path live = cache / (other + ".tmp." + std::to_string(getppid()));
    const fs::path dead_chd = cache / (other + ".src." + std::to_string(test_support::dead_pid()));
    write(live, Bytes(5, 1));
    write(dead_chd, Bytes(5, 2));
    write(cache / "notes.txt", Bytes(5, 3));
    fs::path derived;
    std::string error;
    unsetenv("DUREZAVOR_XDELTA3");
    const Printed out = printed([&] { ASSERT_TRUE(materialize_derived_disc(root, disc, big, derived, &error)) << error; });
    EXPECT_EQ(read(image), big_target);
    EXPECT_FALSE(fs::exists(dead_chd));
    EXPECT_EQ(cache_names(), (std::vector<std::string>{kFingerprint + ".bin", kFingerprint + ".cue", live.filename().string(),
                                                       "notes.txt"}));
}

} // namespace
