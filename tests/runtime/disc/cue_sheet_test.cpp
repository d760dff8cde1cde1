// Cue sheet parsing: FILE/TRACK/INDEX lines in any letter case, the track state machine,
// FILE name resolution (backslashes, letter case of the last component), and the three
// questions asked of a parsed sheet.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "runtime/disc/cue_sheet.h"
#include "tests/support/test_support.h"

namespace {

using namespace DUREzavorV4;
namespace fs = std::filesystem;
using test_support::TempDir;

// A cue sheet in its own temporary directory, which lasts as long as this object. parse creates
// the listed files with one byte each, writes the text as disc.cue beside them and parses it, so a
// file named in the text but not listed does not exist on disk.
struct Sheet {
    TempDir dir;
    CueSheet parse(const std::string& text, const std::vector<std::string>& files = {})
    {
        for (const std::string& name : files) {
            fs::create_directories((dir.path() / name).parent_path());
            test_support::write_file(dir.path() / name, "x", 1);
        }
        test_support::write_file(dir / "disc.cue", text.data(), text.size());
        return parse_cue_sheet(dir / "disc.cue");
    }
};

// The expected fields of one parsed track. Note the order: index1 comes before index0. Both are
// sector positions within the track's own file, and index0 is expected to be 0 when has_index0 is
// false.
struct TrackRow {
    int number;
    bool audio;
    size_t file;
    int index1;
    int index0;
    bool has_index0;
};

void expect_tracks(const CueSheet& sheet, const std::vector<TrackRow>& rows)
{
    // The sizes must agree before the loop may index sheet.tracks by row. A failed ASSERT leaves
    // just this helper, so the calling test goes on.
    ASSERT_EQ(sheet.tracks.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("track entry " + std::to_string(i));
        const CueTrack& t = sheet.tracks[i];
        EXPECT_EQ(t.number, rows[i].number);
        EXPECT_EQ(t.audio, rows[i].audio);
        EXPECT_EQ(t.file_index, rows[i].file);
        EXPECT_EQ(t.index1, rows[i].index1);
        EXPECT_EQ(t.index0, rows[i].index0);
        EXPECT_EQ(t.has_index0, rows[i].has_index0);
    }
}

// Lines end in carriage return and line feed, and the names contain blanks and parentheses, so the
// quotes matter. The second track has an INDEX 00, with its INDEX 01 two seconds later.
const char* kTwoFiles = "FILE \"Game (Track 1).bin\" BINARY\r\n"
                        "  TRACK 01 MODE2/2352\r\n"
                        "    INDEX 01 00:00:00\r\n"
                        "FILE \"Game (Track 2).bin\" BINARY\r\n"
                        "  TRACK 02 AUDIO\r\n"
                        "    INDEX 00 00:00:00\r\n"
                        "    INDEX 01 00:02:00\r\n";

TEST(CueSheet, TwoFilesWithPregapInEitherLetterCase)
{
    // The same expectations are applied to both spellings, so letter case must not change anything
    // in the result.
    for (bool lower : {false, true}) {
        SCOPED_TRACE(lower ? "lower case" : "upper case");
        std::string text = kTwoFiles;
        if (lower) {
            // Keywords and type words only; the quoted names keep their case.
            for (const char* word : {"FILE", "BINARY", "TRACK", "MODE2", "AUDIO", "INDEX"}) {
                std::string lw = word;
                for (char& c : lw)
                    c = char(tolower(c));
                // Replaces one occurrence per round and ends because the lower-case word no longer
                // matches. The names say "Track", not "TRACK", so the search passes them by.
                for (size_t at; (at = text.find(word)) != std::string::npos;)
                    text.replace(at, lw.size(), lw);
            }
        }
        Sheet s;
        CueSheet sheet = s.parse(text, {"Game (Track 1).bin", "Game (Track 2).bin"});
        ASSERT_TRUE(sheet.opened);
        ASSERT_EQ(sheet.files.size(), 2u);
        EXPECT_EQ(sheet.files[0].name, "Game (Track 1).bin");
        EXPECT_EQ(sheet.files[1].path, s.dir.path() / "Game (Track 2).bin");
        EXPECT_TRUE(sheet.files[0].binary && sheet.files[0].exists);
        // Positions count from the start of each file, at 75 sectors a second: 00:02:00 is 2 * 75
        // = 150. The second track therefore does not include the length of the first file.
        expect_tracks(sheet, {{1, false, 0, 0, 0, false}, {2, true, 1, 150, 0, true}});
        EXPECT_TRUE(sheet.usable());
        EXPECT_FALSE(sheet.has_non_binary_file());
        EXPECT_EQ(sheet.data_file_index(), 0u);
    }
}

TEST(CueSheet, FileLineForms)
{
    // files is the number of entries the line should produce; when it is 0 the remaining fields
    // are not compared. A missing or unknown type word still yields an entry, with binary and
    // audio both false.
    struct Case {
        const char* line;
        size_t files;
        const char* name;
        bool binary;
        bool audio;  // the type word names an audio format
    } cases[] = {
        {"FILE game.bin BINARY", 1, "game.bin", true, false},
        {"FILE game.bin", 1, "game.bin", false, false},
        {"FILE \"a b.bin\" binary", 1, "a b.bin", true, false},
        {"FILE \"track.wav\" WAVE", 1, "track.wav", false, true},
        {"FILE \"track.mp3\" mp3", 1, "track.mp3", false, true},
        {"FILE \"track.aif\" AIFF", 1, "track.aif", false, true},
        {"FILE \"track.raw\" MOTOROLA", 1, "track.raw", false, false},
        {"FILE \"x.bin\" BINARYX", 1, "x.bin", false, false},
        {"FILE \"cut.bin\" BIN", 1, "cut.bin", false, false},
        {"FILE \"\" BINARY", 0, "", false, false},            // empty name
        {"FILE \"open.bin BINARY", 0, "", false, false},      // no closing quote
        {"FILE", 0, "", false, false},                        // no name at all
        // Only the first keyword of a line makes it a FILE line.
        {"REM FILE \"note.bin\" BINARY", 0, "", false, false},
        {"TITLE \"My profile\"", 0, "", false, false},
        {"CDTEXTFILE \"disc.cdt\"", 0, "", false, false},
        {"PERFORMER \"FILE\"", 0, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Sheet s;
        // No file is created here, so the results depend on the line's text alone: an entry is
        // kept even if its file is absent.
        CueSheet sheet = s.parse(std::string(c.line) + "\n");
        ASSERT_EQ(sheet.files.size(), c.files);
        if (c.files) {
            EXPECT_EQ(sheet.files[0].name, c.name);
            EXPECT_EQ(sheet.files[0].binary, c.binary);
            EXPECT_EQ(sheet.files[0].audio, c.audio);
            EXPECT_EQ(sheet.has_audio_file(), c.audio);
        }
    }
}

TEST(CueSheet, TrackStateMachine)
{
    // The cases pin down when a track is recorded. TRACK opens one if a FILE came before and a
    // mode word follows, and the first valid INDEX 01 records it; another TRACK or FILE before
    // that drops it. A position is (minutes * 60 + seconds) * 75 + frames, so 01:02:03 gives 62 *
    // 75 + 3 = 4653. Malformed positions are passed over and the track stays open for the next
    // INDEX 01.
    struct Case {
        const char* what;
        std::string text;
        std::vector<TrackRow> tracks;
    } cases[] = {
        {"INDEX before any FILE", "TRACK 01 MODE1/2352\nINDEX 01 00:00:00\n", {}},
        {"INDEX before any TRACK", "FILE a.bin BINARY\nINDEX 01 00:00:00\n", {}},
        {"position formula", "FILE a.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 01:02:03\n",
         {{1, false, 0, 4653, 0, false}}},
        {"second INDEX 01 and late INDEX 00 ignored",
         "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:10\nINDEX 01 00:00:20\nINDEX 00 00:00:05\n",
         {{1, true, 0, 10, 0, false}}},
        {"TRACK replaced before its INDEX 01",
         "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 00 00:00:01\nTRACK 02 MODE1/2352\nINDEX 01 00:00:09\n",
         {{2, false, 0, 9, 0, false}}},
        {"FILE closes an open track",
         "FILE a.bin BINARY\nTRACK 01 AUDIO\nFILE b.bin BINARY\nINDEX 01 00:00:00\n", {}},
        {"a TITLE naming a profile keeps the track open",
         "FILE a.bin BINARY\nTRACK 01 AUDIO\nTITLE \"profile\"\nINDEX 01 00:00:02\n", {{1, true, 0, 2, 0, false}}},
        {"TRACK without a mode word", "FILE a.bin BINARY\nTRACK 01\nINDEX 01 00:00:00\n", {}},
        {"PREGAP and POSTGAP move nothing",
         "FILE a.bin BINARY\nTRACK 01 AUDIO\nPREGAP 00:02:00\nINDEX 01 00:00:00\nPOSTGAP 00:02:00\n",
         {{1, true, 0, 0, 0, false}}},
        {"index numbers above 1 ignored",
         "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 02 00:00:30\nINDEX 01 00:00:01\n", {{1, true, 0, 1, 0, false}}},
        {"negative and oversized positions are no sector",
         "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 -1:00:00\nINDEX 01 9999999:00:00\n"
         "INDEX 01 00:00:99999999999\nINDEX 01 00:00:07\n",
         {{1, true, 0, 7, 0, false}}},
        {"keywords after blanks, seconds past 59 kept", "\t file a.bin binary\n  track 5 audio\n index 1 0:61:0\n",
         {{5, true, 0, 61 * 75, 0, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sheet s;
        // Both files exist for each case, so a difference in the tracks comes from the text and
        // not from the disk.
        expect_tracks(s.parse(c.text, {"a.bin", "b.bin"}), c.tracks);
    }
}

TEST(CueSheet, SheetQuestions)
{
    // An empty sheet counts as opened but not as usable. Its data_file_index is 0 although there
    // is no file at all, so callers must check the file list before using that value as an index.
    Sheet empty;
    CueSheet none = empty.parse("");
    EXPECT_TRUE(none.opened);
    EXPECT_FALSE(none.usable());
    EXPECT_FALSE(none.has_non_binary_file());
    EXPECT_EQ(none.data_file_index(), 0u);

    // Only a sheet that cannot be read leaves opened false; this is how it differs from an empty
    // one.
    EXPECT_FALSE(parse_cue_sheet(empty.dir / "missing.cue").opened);

    Sheet wav;
    // Both files are present, so has_non_binary_file answers to the WAVE type word and not to a
    // missing file.
    CueSheet with_wave = wav.parse("FILE a.bin BINARY\nFILE b.wav WAVE\n", {"a.bin", "b.wav"});
    EXPECT_FALSE(with_wave.usable());
    EXPECT_TRUE(with_wave.has_non_binary_file());

    Sheet missing;
    EXPECT_FALSE(missing.parse("FILE a.bin BINARY\nFILE gone.bin BINARY\n", {"a.bin"}).usable());

    Sheet dir;
    // The name resolves to a directory. The entry is kept, but exists stays false, as a directory
    // cannot supply sectors.
    fs::create_directories(dir.dir / "folder.bin");
    CueSheet names_dir = dir.parse("FILE folder.bin BINARY\n");
    ASSERT_EQ(names_dir.files.size(), 1u);
    EXPECT_FALSE(names_dir.files[0].exists);
    EXPECT_FALSE(names_dir.usable());

    Sheet audio_first;
    CueSheet later_data = audio_first.parse("FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                            "FILE b.bin BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n"
                                            "FILE c.bin BINARY\nTRACK 03 MODE2/2352\nINDEX 01 00:00:00\n",
                                            {"a.bin", "b.bin", "c.bin"});
    // The first track that is not audio decides, here track 3 in the third file, so the audio
    // files before it are passed over.
    EXPECT_EQ(later_data.data_file_index(), 2u);

    Sheet only_audio;
    // With no data track the answer falls back to 0, even though the one track lies in the second
    // file, index 1.
    EXPECT_EQ(only_audio.parse("FILE a.bin BINARY\nFILE b.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", {"a.bin", "b.bin"})
                  .data_file_index(),
              0u);

    // A file and no track says nothing of where the disc's sectors are.
    Sheet no_track;
    CueSheet trackless = no_track.parse("FILE a.bin BINARY\n", {"a.bin"});
    EXPECT_TRUE(trackless.files[0].exists);
    EXPECT_FALSE(trackless.usable());

    // Each track keeps its mode word; one of a sector size the reader does not read makes
    // the sheet unusable and is named.
    struct Mode {
        const char* word;
        bool readable;
    } modes[] = {{"MODE2/2352", true},  {"mode1/2048", true}, {"MODE1/2352", true},
                 {"Audio", true},       {"CDI/2352", true},   {"MODE2/2336", false},
                 {"MODE2/2324", false}, {"CDG", false},       {"MODE3/9999", false}};
    // The first track is readable in each round, so the mode of the second alone decides whether
    // the sheet is usable.
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.word);
        Sheet mode;
        CueSheet sheet =
            mode.parse(std::string("FILE a.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\nTRACK 02 ") + m.word +
                           "\nINDEX 01 00:00:01\n",
                       {"a.bin"});
        ASSERT_EQ(sheet.tracks.size(), 2u);
        // The parser stores the mode in upper case whatever the sheet's spelling, so "Audio" is
        // expected back as "AUDIO".
        std::string upper = m.word;
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(sheet.tracks[1].mode, upper);
        EXPECT_EQ(sheet.usable(), m.readable);
        // unreadable_track returns a pointer to the element inside the sheet itself, or null when
        // each mode can be read. It is therefore valid only while the sheet and its track list
        // stay unchanged.
        EXPECT_EQ(sheet.unreadable_track(), m.readable ? nullptr : &sheet.tracks[1]);
    }

    // A sheet is text: a NUL or another control character (but tab, carriage return, form
    // feed, vertical tab and the old end-of-file mark) makes it none, whatever it names.
    struct Bytes {
        std::string text;
        bool is_text;
    } texts[] = {
        {"FILE a.bin BINARY\r\n\tTRACK 01 MODE2/2352\f\n\vINDEX 01 00:00:00\r\n\x1A", true},
        {std::string("FILE a.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n\0", 57), false},
        {"\x01\x02FILE a.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n", false},
        {"FILE a.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n\x1B[0m\n", false},
    };
    for (const Bytes& b : texts) {
        SCOPED_TRACE(b.text);
        Sheet t;
        CueSheet sheet = t.parse(b.text, {"a.bin"});
        // Content that is not text does not count as a failure to open: opened stays true,
        // not_text is set, and no file or track is kept, not even those on well-formed lines
        // before the bad byte.
        EXPECT_TRUE(sheet.opened);
        EXPECT_EQ(sheet.not_text, !b.is_text);
        EXPECT_EQ(sheet.usable(), b.is_text);
        if (!b.is_text) {
            EXPECT_TRUE(sheet.files.empty());
            EXPECT_TRUE(sheet.tracks.empty());
        }
    }
}

TEST(CueSheet, NameResolution)
{
    TempDir dir;
    // The mixed letter case of these names is what the lookups below depend on: "Sub" is a
    // directory and "Track.BIN" a file inside it.
    fs::create_directories(dir.path() / "Sub" / "Deeper");
    test_support::write_file(dir.path() / "Sub" / "Track.BIN", "x", 1);
    test_support::write_file(dir.path() / "Sub" / "Deeper" / "x.bin", "x", 1);

    // Backslashes and forward slashes name the same file.
    EXPECT_EQ(resolve_cue_relative_file(dir.path(), "Sub\\Deeper\\x.bin"), dir.path() / "Sub/Deeper/x.bin");
    EXPECT_EQ(resolve_cue_relative_file(dir.path(), "Sub/Deeper/x.bin"), dir.path() / "Sub/Deeper/x.bin");
    // The last component is matched without regard to case...
    EXPECT_EQ(resolve_cue_relative_file(dir.path(), "Sub/track.bin"), dir.path() / "Sub" / "Track.BIN");
    // ...a directory component is not.
    fs::path unbridged = resolve_cue_relative_file(dir.path(), "sub/Track.BIN");
    // The path is returned as asked for, not corrected, and then does not exist. The second check
    // holds only on a file system that tells "sub" from "Sub".
    EXPECT_EQ(unbridged, dir.path() / "sub/Track.BIN");
    EXPECT_FALSE(fs::exists(unbridged));
    // Nothing matches: the candidate comes back as it is.
    EXPECT_EQ(resolve_cue_relative_file(dir.path(), "none.bin"), dir.path() / "none.bin");
}

TEST(CueSheet, ExtensionTest)
{
    // Both arguments may be in any letter case, and the extension is given with its dot. Only the
    // last extension counts, so "disc.cue.bak" fails, and a name that is nothing but ".cue" has no
    // extension. The paths are compared as text and need not exist.
    struct Case {
        const char* path;
        const char* ext;
        bool match;
    } cases[] = {
        {"/x/DISC.CUE", ".cue", true},  {"/x/disc.Cue", ".CUE", true}, {"/x/disc.cue.bak", ".cue", false},
        {"/x/disc", ".cue", false},     {"/x/.cue", ".cue", false},    {"/x/disc.cu", ".cue", false},
        {"/x/a.chd", ".chd", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(path_has_extension_ci(c.path, c.ext), c.match) << c.path << " vs " << c.ext;
}

TEST(CueSheet, OverlongAndBinaryInputStaysBounded)
{
    // A line far longer than any cue line is skipped whole; the rest of the sheet counts.
    Sheet s;
    // The overlong line ends in what looks like a FILE line. If it were read in chunks with each
    // chunk taken as a line, b.bin could be picked up as a second file; one file in the result
    // shows that the tail was dropped too. The track after it shows that parsing resumes at the
    // next line.
    std::string text = "FILE a.bin BINARY\nREM " + std::string(100000, 'A') + " FILE b.bin BINARY\n" +
                       "TRACK 01 MODE1/2352\nINDEX 01 00:00:00\n";
    CueSheet sheet = s.parse(text, {"a.bin", "b.bin"});
    EXPECT_EQ(sheet.files.size(), 1u);
    EXPECT_EQ(sheet.tracks.size(), 1u);

    // More FILE lines than a disc has tracks: the first 99 are kept, and the sheet is marked
    // as not usable. So is one with 99 files and a 100th track.
    Sheet many;
    std::string lines;
    // Each repeat names the same file and the same track number. Entries are kept one by one and
    // not merged, so the lists fill up to the limit.
    for (int i = 0; i < 150; ++i)
        lines += "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
    CueSheet big = many.parse(lines, {"a.bin"});
    EXPECT_EQ(big.files.size(), kCueMaxEntries);
    // Files and tracks both stop at the limit, while too_many_entries records that something was
    // left out. The flag is what makes the cut-off sheet unusable.
    EXPECT_EQ(big.tracks.size(), kCueMaxEntries);
    EXPECT_TRUE(big.too_many_entries);
    EXPECT_FALSE(big.usable());

    // The two limits count separately: 99 of each is still allowed, and one more of either kind is
    // too many.
    struct Case {
        int files;
        int tracks;
        bool too_many;
    } cases[] = {{99, 99, false}, {100, 1, true}, {1, 100, true}, {99, 100, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.files) + " files, " + std::to_string(c.tracks) + " tracks");
        Sheet s2;
        std::string text;
        // FILE and TRACK lines alternate as long as both counts last. With 1 file and 100 tracks,
        // the tracks all belong to that file; with 100 files and 1 track, the rest are bare FILE
        // lines.
        for (int i = 0; i < std::max(c.files, c.tracks); ++i) {
            if (i < c.files)
                text += "FILE a.bin BINARY\n";
            if (i < c.tracks)
                text += "TRACK " + std::to_string(i + 1) + " AUDIO\nINDEX 01 00:00:00\n";
        }
        CueSheet sheet = s2.parse(text, {"a.bin"});
        EXPECT_EQ(sheet.too_many_entries, c.too_many);
        // The file exists, the tracks are audio and each has an INDEX 01, so the number of entries
        // is the one thing that can make these sheets unusable.
        EXPECT_EQ(sheet.usable(), !c.too_many);
    }
}

} // namespace
