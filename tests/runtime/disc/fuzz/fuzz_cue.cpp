// Fuzz target: the cue sheet parser, the path resolution that reads cue sheets, and the
// reader opening the sheet over small track files.
#include <cstdlib>
#include <string>

#include "runtime/disc/cue_sheet.h"
#include "runtime/disc/disc_path.h"
#include "runtime/disc/iso_reader.h"
#include "tests/runtime/disc/disc_fixture.h"
#include "tests/fuzz/driver/fuzz_target.h"
#include "tests/support/test_support.h"

namespace {

test_support::TempDir* g_dir = nullptr;

// Rewrites game.cue for every input while the track files beside it stay, so a sheet that names
// them can open. The parser's queries run even on a sheet that is not usable, and the reader then
// opens the same path.
void fuzz_cue(const uint8_t* data, size_t size)
{
    const auto path = *g_dir / "game.cue";
    test_support::write_file(path, data, size);
    DUREzavorV4::CueSheet sheet = DUREzavorV4::parse_cue_sheet(path);
    (void)sheet.usable();
    (void)sheet.has_non_binary_file();
    (void)sheet.data_file_index();
    (void)DUREzavorV4::resolve_disc_path(path);
    PS1::ISOReader reader;
    if (reader.Open(path.string())) {
        uint8_t sector[PS1::kSectorRawBytes];
        bool ok = false;
        // Reading one start and one pregap position per track keeps the work tied to the number of
        // tracks, not to the length of the disc.
        for (const PS1::CDTrack& track : reader.Tracks()) {
            (void)reader.ReadRawSector(track.start_lba, sector);
            (void)reader.ReadSector(track.pregap_lba, sector);
            (void)reader.ReadSubChannelQ(track.start_lba, sector, &ok);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_cue(data, size);
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static test_support::TempDir dir;
    g_dir = &dir;
    const auto sectors = disc_test::audio_sectors(6, 1);
    // These names are the ones the seed sheets use. TRACK2.BIN differs in case from the sheet's
    // track2.bin, so on a case-sensitive file system that seed needs a lookup that ignores case.
    for (const char* name : {"a.bin", "Game (Track 1).bin", "TRACK2.BIN"})
        test_support::write_file(dir / name, sectors.data(), sectors.size());
    std::filesystem::create_directories(dir / "sub");
    // 2048 * 3 bytes make three whole sectors of the MODE1/2048 layout that the third seed gives
    // this file.
    test_support::write_file(dir / "sub" / "x.bin", sectors.data(), 2048 * 3);

    return 0;
}

// The sheets cover different syntax: CRLF with quoted names, two tracks in one file with unpadded
// numbers, a backslash path beside a WAVE file, and broken lines such as an unclosed quote or a
// bare FILE. None has hot ranges, so the second member is left empty.
std::vector<fuzz::Seed> fuzz::generated_seeds()
{
    std::vector<fuzz::Seed> seeds;
    for (std::string text : {
             std::string("FILE \"Game (Track 1).bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n"
                         "FILE \"track2.bin\" BINARY\r\n  TRACK 02 AUDIO\r\n    INDEX 00 00:00:00\r\n"
                         "    INDEX 01 00:00:02\r\n"),
             std::string("REM GENRE Game\nCATALOG 0000000000000\nPERFORMER \"Someone\"\nTITLE \"A profile\"\n"
                         "FILE a.bin BINARY\n TRACK 1 mode1/2352\n  FLAGS DCP\n  PREGAP 00:02:00\n  INDEX 1 0:0:0\n"
                         " TRACK 2 AUDIO\n  INDEX 0 00:00:03\n  INDEX 1 00:00:04\n  POSTGAP 00:02:00\n"),
             std::string("FILE sub\\x.bin BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\nFILE a.wav WAVE\n"),
             std::string("CDTEXTFILE \"x.cdt\"\nFILE \"\" BINARY\nFILE \"open\nFILE\nTRACK 99 AUDIO\nINDEX 01 99:59:74\n"),
         })
        seeds.push_back({std::vector<uint8_t>(text.begin(), text.end()), {}});
    return seeds;
}
