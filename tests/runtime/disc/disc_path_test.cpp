// Choosing the image to mount: track files go to their cue sheet, unusable sheets fall
// back to a raw image, and every refusal carries the message the user sees.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/disc/disc_path.h"
#include "tests/support/test_support.h"

namespace {

using namespace DUREzavorV4;
namespace fs = std::filesystem;
using test_support::TempDir;

struct Folder {
    TempDir dir;
    fs::path file(const std::string& name, const std::string& text = "data")
    {
        fs::path p = dir / name;
        test_support::write_file(p, text.data(), text.size());
        return p;
    }
};

const char* kThreeTracks = "FILE \"Game (Track 1).bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n"
                           "FILE \"Game (Track 2).bin\" BINARY\n TRACK 02 AUDIO\n  INDEX 01 00:00:00\n"
                           "FILE \"Game (Track 3).bin\" BINARY\n TRACK 03 AUDIO\n  INDEX 01 00:00:00\n";

void expect_flags(const DiscPathResolution& r, bool uses_cue, bool redirected, bool fallback)
{
    EXPECT_EQ(r.uses_cue, uses_cue);
    EXPECT_EQ(r.redirected_to_cue, redirected);
    EXPECT_EQ(r.cue_fallback, fallback);
}

TEST(DiscPath, PassThroughCases)
{
    EXPECT_TRUE(resolve_disc_path("").requested_path.empty());
    EXPECT_TRUE(resolve_disc_path("").message.empty());

    Folder f;
    fs::path chd = f.dir / "Game.Chd";
    fs::path other = f.file("notes.txt");
    for (const fs::path& p : {chd, fs::path(f.dir / "MISSING.CHD"), other, f.dir.path()}) {
        SCOPED_TRACE(p.string());
        DiscPathResolution r = resolve_disc_path(p);
        EXPECT_EQ(r.mount_path, p);
        EXPECT_EQ(r.data_path, p);
        expect_flags(r, false, false, false);
        EXPECT_TRUE(r.message.empty());
    }

    // A relative path becomes absolute against the current directory.
    f.file("loose.bin");
    test_support::ScopedCwd cwd(f.dir.path());
    DiscPathResolution r = resolve_disc_path("loose.bin");
    EXPECT_TRUE(r.requested_path.is_absolute());
    EXPECT_EQ(fs::canonical(r.mount_path), fs::canonical(f.dir / "loose.bin"));
    EXPECT_EQ(r.data_path, r.requested_path);
}

TEST(DiscPath, UsableCue)
{
    Folder f;
    f.file("Game (Track 1).bin");
    f.file("Game (Track 2).bin");
    f.file("Game (Track 3).bin");
    fs::path cue = f.file("GAME.CUE", kThreeTracks);
    DiscPathResolution r = resolve_disc_path(cue);
    expect_flags(r, true, false, false);
    EXPECT_EQ(r.mount_path, cue);
    EXPECT_EQ(r.data_path, f.dir / "Game (Track 1).bin");
    EXPECT_TRUE(r.message.empty());

    // A data track in the third file, behind two audio tracks.
    Folder g;
    for (const char* n : {"a.bin", "b.bin", "c.bin"})
        g.file(n);
    fs::path audio_first = g.file("x.cue", "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                           "FILE b.bin BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n"
                                           "FILE c.bin BINARY\nTRACK 03 MODE1/2352\nINDEX 01 00:00:00\n");
    EXPECT_EQ(resolve_disc_path(audio_first).data_path, g.dir / "c.bin");
}

TEST(DiscPath, TrackFileRedirectsToItsCue)
{
    Folder f;
    fs::path t1 = f.file("Game (Track 1).bin");
    f.file("Game (Track 2).bin");
    f.file("Game (Track 3).bin");
    fs::path cue = f.file("Game.cue", kThreeTracks);
    DiscPathResolution r = resolve_disc_path(t1);
    expect_flags(r, true, true, false);
    EXPECT_EQ(r.mount_path, cue);
    EXPECT_EQ(r.data_path, t1);
    EXPECT_EQ(r.message, "Mounting \"Game.cue\" instead of \"Game (Track 1).bin\" so the disc's 3 tracks "
                         "(including CD audio) are available.");

    // One track: redirected without a word. The sheet has another name than the image.
    Folder g;
    fs::path bin = g.file("GAME.BIN");
    fs::path other = g.file("Other.cue", "FILE GAME.BIN BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n");
    DiscPathResolution single = resolve_disc_path(bin);
    expect_flags(single, true, true, false);
    EXPECT_EQ(single.mount_path, other);
    EXPECT_TRUE(single.message.empty());

    // A sheet that is not usable does not own the file; a file no sheet names stays.
    Folder h;
    fs::path lone = h.file("a.bin");
    h.file("a.cue", "FILE a.bin BINARY\nFILE gone.bin BINARY\n");
    h.file("stray.bin");
    for (const fs::path& p : {lone, fs::path(h.dir / "stray.bin")}) {
        DiscPathResolution unchanged = resolve_disc_path(p);
        EXPECT_EQ(unchanged.mount_path, p);
        expect_flags(unchanged, false, false, false);
        EXPECT_TRUE(unchanged.message.empty());
    }
}

TEST(DiscPath, UnusableCueFallsBack)
{
    const std::string fallback_tail = "\" does not resolve to a usable BINARY payload; falling back to \"";
    {
        SCOPED_TRACE("data file of a cue with WAVE audio");
        Folder f;
        fs::path data = f.file("data.bin");
        f.file("t2.wav");
        fs::path cue = f.file("Game.cue", "FILE data.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n"
                                          "FILE t2.wav WAVE\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n");
        DiscPathResolution r = resolve_disc_path(cue);
        expect_flags(r, false, false, true);
        EXPECT_EQ(r.mount_path, data);
        EXPECT_EQ(r.data_path, data);
        EXPECT_EQ(r.message, "The cue sheet \"Game.cue" + fallback_tail +
                                 "data.bin\". CD audio tracks described by the cue will not be available.");
    }
    struct Sibling {
        std::vector<std::string> present;
        std::string expected;
    } siblings[] = {
        {{"Game.bin", "Game.img", "Game.iso"}, "Game.bin"},
        {{"Game.img", "Game.iso", "Game.car"}, "Game.img"},
        {{"Game.car"}, "Game.car"},
        {{"Game.BIN"}, "Game.BIN"},
    };
    for (const Sibling& s : siblings) {
        SCOPED_TRACE("sibling " + s.expected);
        Folder f;
        for (const std::string& n : s.present)
            f.file(n);
        fs::path cue = f.file("Game.cue", "FILE \"gone (Track 1).bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n");
        DiscPathResolution r = resolve_disc_path(cue);
        expect_flags(r, false, false, true);
        EXPECT_EQ(r.mount_path.filename(), s.expected);
    }
    {
        SCOPED_TRACE("unreadable cue with an image beside it");
        Folder f;
        fs::path img = f.file("Game.img");
        DiscPathResolution r = resolve_disc_path(f.dir / "Game.cue");
        expect_flags(r, false, false, true);
        EXPECT_EQ(r.mount_path, img);
    }
}

TEST(DiscPath, RefusalMessages)
{
    std::string hundred_tracks;
    for (int i = 1; i <= 100; ++i)
        hundred_tracks += "FILE T.bin BINARY\nTRACK " + std::to_string(i) + " AUDIO\nINDEX 01 00:00:00\n";
    struct Case {
        const char* what;
        const char* cue_text; // null: no cue file
        std::string message;
    } cases[] = {
        {"unreadable", nullptr, "The cue sheet \"Game.cue\" could not be read."},
        {"non-BINARY", "FILE a.wav WAVE\nFILE b.mp3 MP3\n",
         "The cue sheet \"Game.cue\" references a non-BINARY track payload (WAVE/MP3), which has no fixed sector "
         "geometry and cannot be mounted."},
        {"no FILE", "REM nothing here\n", "The cue sheet \"Game.cue\" names no FILE."},
        // Cut short after its FILE line (the type word too): the missing TRACK line is said;
        // with its TRACK line the type word is what is wrong.
        {"cut short", "FILE \"T.bin\" BIN",
         "The cue sheet \"Game.cue\" cannot be mounted: the cue sheet has no TRACK line."},
        {"no type word, a track", "FILE \"T.bin\"\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n",
         "The cue sheet \"Game.cue\" references a non-BINARY track payload (WAVE/MP3), which has no fixed sector "
         "geometry and cannot be mounted."},
        {"missing files", "FILE A.bin BINARY\nFILE B.bin BINARY\n",
         "The cue sheet \"Game.cue\" references files that are not next to it: \"A.bin\", \"B.bin\"."},
        // A FILE line and no TRACK: the track file is there, but the sheet says nothing of
        // where the disc is in it, so the file does not stand in as a raw image.
        {"FILE without TRACK", "FILE \"T.bin\" BINARY\n",
         "The cue sheet \"Game.cue\" cannot be mounted: the cue sheet has no TRACK line."},
        {"sector layout not read", "FILE \"T.bin\" BINARY\nTRACK 01 MODE2/2336\nINDEX 01 00:00:00\n",
         "The cue sheet \"Game.cue\" cannot be mounted: it gives track 1 the sector layout MODE2/2336, which is not "
         "read here (only 2352-byte raw sectors, 2048-byte sectors and AUDIO tracks are). Dump the disc again with "
         "2352-byte sectors."},
        {"not text", "FILE \"T.bin\" BINARY\n\x01\x02\x03\x04\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n",
         "The cue sheet \"Game.cue\" is not a text file, so it is no cue sheet and cannot be mounted (a cue sheet is a "
         "short text naming the disc's .bin track files)."},
        // Even with its track files present: no track file stands in for it.
        {"more than 99 tracks", hundred_tracks.c_str(),
         "The cue sheet \"Game.cue\" lists more than the 99 tracks or files a disc can hold and cannot be mounted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        fs::path cue = f.dir / "Game.cue";
        if (c.cue_text)
            f.file("Game.cue", c.cue_text);
        f.file("T.bin", std::string(2352, 'x'));
        DiscPathResolution r = resolve_disc_path(cue);
        EXPECT_EQ(r.mount_path, cue);
        EXPECT_EQ(r.data_path, cue);
        expect_flags(r, false, false, false);
        EXPECT_EQ(r.message, c.message);
    }
    // A sheet that says nothing of where the disc is, or is no sheet at all, has no image
    // beside it mounted in its place either (a sheet that cannot be read, or whose files
    // are gone, does: UnusableCueFallsBack).
    const std::vector<std::string> no_place = {"FILE \"T.bin\" BINARY\n",
                                               "FILE \"T.bin\" BINARY\nTRACK 01 CDG\nINDEX 01 00:00:00\n",
                                               std::string("\x7F"
                                                           "ELF\x02\x01\x01\0\0\0\0",
                                                           12)};
    for (const std::string& text : no_place) {
        SCOPED_TRACE(text);
        Folder f;
        f.file("T.bin", std::string(2352, 'x'));
        f.file("Game.bin", std::string(2352, 'x'));
        fs::path cue = f.file("Game.cue", text);
        DiscPathResolution r = resolve_disc_path(cue);
        EXPECT_EQ(r.mount_path, cue);
        expect_flags(r, false, false, false);
        EXPECT_FALSE(r.message.empty());
    }
}

} // namespace
