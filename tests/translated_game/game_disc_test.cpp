// The synthetic game disc as the build's tool wrote it: its ISO, cue/bin and CHD mount in the
// program's own disc reader and give the same files, byte for byte the builder's; SYSTEM.CNF
// boots the executable, whose header loads the game's text at its address and enters the
// program start; the executable's text is the image the tests register as the reference
// text, and its file table names every file at the sector and size the ISO's directory gives.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "runtime/disc/iso_reader.h"
#include "tests/translated_game/game_disc.h"
#include "tests/support/test_support.h"
#include "tests/translated_game/game_stage_files.h"
#include "tests/translated_game/stage_content.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/program_start_addresses.h"

namespace {

using namespace gametest;
using namespace game;

const GameDisc& disc()
{
    static const GameDisc d = game_disc_paths(DUREZAVOR_GAME_DISC_DIR);
    return d;
}

std::string read(PS1::ISOReader& r, const std::string& path)
{
    const u64 size = r.GetFileSize(path);
    std::string out(size, '\0');
    EXPECT_EQ(r.ReadFile(path, reinterpret_cast<u8*>(out.data()), size), size) << path;
    return out;
}

u32 le32(const std::string& b, size_t at)
{
    return static_cast<u8>(b[at]) | static_cast<u8>(b[at + 1]) << 8 | static_cast<u8>(b[at + 2]) << 16 |
           static_cast<u32>(static_cast<u8>(b[at + 3])) << 24;
}

class GameDiscImages : public ::testing::TestWithParam<const char*> {
protected:
    std::string path() const
    {
        const std::string kind = GetParam();
        return (kind == "iso" ? disc().iso : kind == "cue" ? disc().cue : disc().chd).string();
    }
};

// Each image opens and carries SYSTEM.CNF, the executable and every file the game loads, as
// the builder made them.
TEST_P(GameDiscImages, MountsAndReadsEveryFileTheBuilderMade)
{
    PS1::ISOReader r;
    ASSERT_TRUE(r.Open(path())) << r.OpenError();
    EXPECT_EQ(read(r, "SYSTEM.CNF"), kGameSystemCnf);
    PS1::ISOReader iso;
    ASSERT_TRUE(iso.Open(disc().iso.string()));
    const std::string exe = read(r, kGameExeName);
    EXPECT_EQ(exe, read(iso, kGameExeName));
    for (const GameDiscFile& f : game_disc_files()) {
        const std::string bytes = read(r, f.path);
        ASSERT_EQ(bytes.size(), f.bytes.size()) << f.path;
        EXPECT_TRUE(bytes == f.bytes) << f.path;
    }
    // The raw images hold the same user data in every sector.
    std::vector<u8> a(2048), b(2048);
    for (u32 lba = 0; lba < iso.GetSectorCount(); ++lba) {
        ASSERT_TRUE(r.ReadSector(lba, a.data())) << lba;
        ASSERT_TRUE(iso.ReadSector(lba, b.data())) << lba;
        ASSERT_EQ(a, b) << "sector " << lba;
    }
    EXPECT_EQ(r.GetSectorCount(), iso.GetSectorCount());
}

INSTANTIATE_TEST_SUITE_P(Image, GameDiscImages, ::testing::Values("iso", "cue", "chd"),
                         [](const auto& info) { return std::string(info.param); });

// The executable: a PS-X EXE that loads the game's text at 0x800C0000 up to the image's end
// and enters the program start; its text is the image the tests build for the same places.
TEST(GameDisc, TheExecutableIsTheGameImageAtItsLoadAddress)
{
    PS1::ISOReader r;
    ASSERT_TRUE(r.Open(disc().iso.string()));
    const std::string exe = read(r, kGameExeName);
    ASSERT_GE(exe.size(), 2048u);
    EXPECT_EQ(exe.substr(0, 8), "PS-X EXE");
    EXPECT_EQ(le32(exe, 0x10), kProgramStart) << "entry";
    EXPECT_EQ(le32(exe, 0x18), kTextStart) << "load address";
    EXPECT_EQ(le32(exe, 0x1C), kTextEnd - kTextStart) << "text size";
    EXPECT_EQ(exe.size(), 2048 + static_cast<size_t>(kTextEnd - kTextStart));

    Placement placed;
    for (const GameDiscFile& f : game_disc_files()) {
        PS1::ISOFileEntry e;
        ASSERT_TRUE(r.FindFile(f.path, e)) << f.path;
        placed[f.number] = {e.extent_lba, e.size};
    }
    const GameImage image = game_disc_image(placed);
    EXPECT_TRUE(exe.substr(2048) == std::string(image.data().begin(), image.data().end()))
        << "the executable's text differs from the image the tests make";
    EXPECT_TRUE(game_image_of_exe(exe).data() == image.data());
}

// Every entry of the file table names the sector and size the directory gives its file;
// the entries of numbers the disc does not carry are empty.
TEST(GameDisc, TheFileTableNamesEveryFileWhereTheIsoPutIt)
{
    PS1::ISOReader r;
    ASSERT_TRUE(r.Open(disc().iso.string()));
    const std::string exe = read(r, kGameExeName);
    const auto entry = [&](u32 n, u32 word) { return le32(exe, 2048 + (kCdFileTable - kTextStart) + kCdFileEntryBytes * n + 4 * word); };
    std::vector<bool> carried(disc_file::kCount, false);
    for (const GameDiscFile& f : game_disc_files()) {
        ASSERT_LT(f.number, disc_file::kCount) << f.path;
        EXPECT_FALSE(carried[f.number]) << "file " << f.number << " twice";
        carried[f.number] = true;
        PS1::ISOFileEntry e;
        ASSERT_TRUE(r.FindFile(f.path, e)) << f.path;
        EXPECT_EQ(entry(f.number, 0), e.extent_lba) << f.path;
        EXPECT_EQ(entry(f.number, 1), e.size) << f.path;
        EXPECT_GT(e.extent_lba, 16u) << f.path;
    }
    for (u32 n = 0; n < disc_file::kCount; ++n) {
        if (!carried[n]) {
            EXPECT_EQ(entry(n, 0) | entry(n, 1) | entry(n, 2), 0u) << "file " << n;
        }
    }
    // The requests the front end starts are all on the disc.
    for (u32 n : {disc_file::kTitle, disc_file::kCommon, disc_file::kSelect, disc_file::kSoundFirst,
                  disc_file::kSoundSecond, disc_file::kTitleMusic, disc_file::kModuleBase, disc_file::kStartupMovie})
        EXPECT_TRUE(carried[n]) << "file " << n;
}

// The stage a new game starts: the stage start's request tables name its data file for both
// parts, code module 1 is its module (the file and the entry the module's build gives), and
// the files the tables name are the stage's own bytes; module 0 is the title's.
TEST(GameDisc, TheStageTablesNameTheStagesFilesOnTheDisc)
{
    PS1::ISOReader r;
    ASSERT_TRUE(r.Open(disc().iso.string()));
    const std::string exe = read(r, kGameExeName);
    const auto word = [&](u32 address) { return le32(exe, 2048 + (address - kTextStart)); };
    const StageModule module = stage_module(test_support::guest_dir());
    EXPECT_EQ(word(kStageFirstRequests + 4 * kContentStage), kStageDataFile);
    EXPECT_EQ(word(kStageSecondRequests + 4 * kContentStage), kStageSecondDataFile);
    EXPECT_EQ(word(kModuleFiles + 4 * kContentModule), kStageModuleFile);
    EXPECT_EQ(word(kModuleEntries + 4 * kContentModule), module.frame_entry);
    EXPECT_EQ(word(kModuleFiles), disc_file::kModuleBase);
    EXPECT_EQ(word(kModuleEntries), kTitleModuleFrame);

    std::map<u32, std::string> on_disc;
    for (const GameDiscFile& f : game_disc_files())
        on_disc[f.number] = read(r, f.path);
    for (const StageFile& f : stage_files(module)) {
        ASSERT_EQ(on_disc.count(f.number), 1u) << f.name;
        EXPECT_TRUE(on_disc[f.number] == f.bytes) << f.name;
    }
    EXPECT_TRUE(on_disc[kStageModuleFile] == module.bytes);
}

// A request's header lists its parts, each in whole sectors after the header, filling the file.
TEST(GameDisc, EveryRequestsHeaderListsPartsThatFillItsFile)
{
    for (const GameDiscFile& f : game_disc_files()) {
        if (f.path.rfind("MOVIE/", 0) == 0 || f.path.rfind("CODE/", 0) == 0)
            continue;
        SCOPED_TRACE(f.path);
        ASSERT_GE(f.bytes.size(), 2048u);
        const u32 parts = le32(f.bytes, 0);
        size_t sectors = 1;
        for (u32 p = 0; p < parts; ++p) {
            const u32 kind = le32(f.bytes, 8 + 8 * p), size = le32(f.bytes, 12 + 8 * p);
            EXPECT_LE(kind >> 8, 2u) << "a handler the table has";
            sectors += (size + 2047) / 2048 + (size == 0 ? 1 : 0);
        }
        EXPECT_EQ(f.bytes.size(), 2048 * sectors);
    }
}

} // namespace
