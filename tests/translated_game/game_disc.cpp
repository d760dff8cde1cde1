#include "tests/translated_game/game_disc.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "guest/game_title_module.h"
#include "runtime/disc/iso_reader.h"
#include "tests/runtime/disc/disc_fixture.h"
#include "tests/translated_game/game_machine.h"
#include "translated_bios/kernel_service_addresses.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/game_stage_files.h"
#include "tests/translated_game/movie_oracle.h"
#include "tests/translated_game/stage_content.h"
#include "tests/support/test_support.h"
#include "translated_game/card_menu_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/memory_card_addresses.h"
#include "translated_game/movie_playback_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/stage_animation_addresses.h"
#include "translated_game/program_start_addresses.h"
#include "translated_game/save_file_addresses.h"
#include "translated_game/scene_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/screen_transition_addresses.h"
#include "translated_game/spawn_addresses.h"
#include "translated_game/stage_opening_addresses.h"
#include "translated_game/stream_addresses.h"

namespace gametest {

namespace fs = std::filesystem;
using namespace game;

namespace {

std::string le32(u32 v)
{
    return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

// ---- The movies: frames of the tests' own encoder as stream sectors, one sector a frame ----
// A 32 x 32 picture, two columns of two macroblocks; the frames' levels differ by movie and
// frame (plain). The start-up movie runs from frame 2 (where the start-up hands the stream
// its first frame) to its fixed end frame, 113; the listed movies from frame 1 to the end
// frame their entries give.
std::string movie_stream(u32 movie, u32 first, u32 last)
{
    std::string stream;
    for (u32 n = first; n <= last; ++n) {
        std::string bytes = movie_frame_bytes(game_movie_frame(movie, n).frame);
        if (bytes.size() > 2016)
            throw std::runtime_error("a movie frame takes more than one sector");
        bytes.resize(2016, '\0');
        StreamSector s{kStreamIdentifier, 0, 0, 1, n, bytes};
        s.width = kGameMovieWidth;
        s.height = kGameMovieHeight;
        stream += stream_sector_bytes(s);
    }
    return stream;
}

// A picture's tiles for image parts: 64 x 16 pixels of 15-bit colour a sector, in rows.
// Plain: bands of one colour by tile, brighter down the picture.
std::string picture_tiles(u32 tiles, u16 base)
{
    std::string out;
    for (u32 t = 0; t < tiles; ++t)
        for (u32 p = 0; p < 64 * 16; ++p) {
            const u16 c = static_cast<u16>(base + 0x0421 * (t % 31) + (p % 64 < 32 ? 0 : 0x7C00 & (t << 10)));
            out += static_cast<char>(c & 0xFF);
            out += static_cast<char>(c >> 8);
        }
    return out;
}

// A plain palette: 2048 15-bit entries in a ramp.
std::string plain_palette(u32 bytes)
{
    std::string out;
    for (u32 i = 0; i < bytes / 2; ++i) {
        const u16 c = static_cast<u16>((i & 0x1F) | ((i >> 5) & 0x1F) << 5 | 0x4000);
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

std::string module_bytes(const u32* words, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += le32(words[i]);
    return out;
}

// The title's loads share the stage data's chunk table (the title's table is the stage's
// chunks 0 on): its copy parts go to the stage's tile-block and palette chunks, the tile
// blocks the set-up copies on and its palette; its image part (plain) is image chunk 1, the
// picture's tiles at the top of the second display page (the stage's tile texture is chunk 0).
constexpr u32 kTitleBlocksChunk = 3, kTitlePaletteChunk = 9, kTitlePictureChunk = 1;
constexpr u16 kTitlePictureX = 512, kTitlePictureY = 0;
constexpr u32 kTitlePictureTiles = 4;
// ---- The attract demo ----
// Every one of the five demos plays the first stage with its module (module n + 1 is the
// stage's for every n) and its music, from one request: the stage's data file with one more
// part, the recording, copied to the demo buffer (the stage's chunk 17). Plain: the
// recording's seed and frame counter, a walk to the right from its 30th to its 90th frame
// with nothing held before or after (the player stops short of the enemy), and a start
// state with the stage variables, the item flags and the variant records all 0 (stage 0,
// area 0) and the scene variables 0 but for the stage's y line, below everything as the
// stage's own table gives it (a line above the player would have it cross into water).
constexpr u32 kDemoBufferChunk = 17;
constexpr u32 kDemoWalkFrom = 30, kDemoWalkTo = 90;
constexpr u32 kDemoSeedValue = 0x00C0FFEE, kDemoCounterStart = 0x100;

void put_le16(std::string& b, size_t at, u16 v)
{
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}

std::string demo_recording()
{
    std::string b(kDemoOverlay0, '\0'); // the overlays are the demo set-up's own
    b.replace(kDemoFrameCounter, 4, le32(kDemoCounterStart));
    b.replace(kDemoSeed, 4, le32(kDemoSeedValue));
    for (u32 n = kDemoWalkFrom; n < kDemoWalkTo; ++n) {
        put_le16(b, kDemoStreamA + 2 * n, kPadRight);
        put_le16(b, kDemoStreamB + 2 * n, kPadRight);
    }
    put_le16(b, kDemoStartState + kDemoStateBlocks[1].offset + (kSurfaceLineY - kSceneVarsB), 0x7FFF);
    return b;
}

u32 le32_in(const std::string& b, size_t at)
{
    return static_cast<u32>(static_cast<u8>(b[at]) | static_cast<u8>(b[at + 1]) << 8 |
                            static_cast<u8>(b[at + 2]) << 16 | static_cast<u8>(b[at + 3]) << 24);
}

// The part of a request file whose kind word is `kind` (each part in whole sectors, one at least).
std::string part_of_kind(const std::string& file, u32 kind)
{
    size_t at = 2048;
    for (u32 p = 0; p < le32_in(file, 0); ++p) {
        const u32 size = le32_in(file, 12 + 8 * p);
        if (le32_in(file, 8 + 8 * p) == kind)
            return file.substr(at, size);
        at += size == 0 ? 2048 : (size + 2047) / 2048 * 2048;
    }
    throw std::runtime_error("no part of that kind in the request file");
}

// A request file with one more part.
std::string with_part(const std::string& file, u32 kind, const std::string& bytes)
{
    const u32 count = le32_in(file, 0);
    std::string out = file;
    out.replace(0, 4, le32(count + 1));
    out.replace(8 + 8 * count, 8, le32(kind) + le32(static_cast<u32>(bytes.size())));
    std::string part = bytes;
    part.resize((bytes.size() + 2047) / 2048 * 2048, '\0');
    return out + part;
}

// The demo's request: the stage's data, the recording, and the stage's bank tables again with
// entries up to the logo's bank (144; the stage's stop at 128) that the logo after the demo
// draws with (game_disc.h).

static_assert((kLogoSpriteSlot & 0xFF00) == kSpriteSheetSlot, "the logo's cell is on the stage's sprite sheet");

std::string demo_file(const std::string& stage_data)
{
    std::string slots = part_of_kind(stage_data, kCopyPart | stage_chunk_of(kBankVramSlotTable));
    std::string palettes = part_of_kind(stage_data, kCopyPart | stage_chunk_of(kBankPaletteTable));
    std::string offsets = part_of_kind(stage_data, kCopyPart | stage_chunk_of(kSpriteBankOffsets));
    slots.resize(2 * (kLogoBank + 1), '\0');
    put_le16(slots, 2 * kLogoBank, kLogoSpriteSlot);
    palettes.resize(kLogoBank + 1, '\0');
    palettes[kLogoBank] = static_cast<char>(kLogoSpritePalette);
    offsets.resize(4 * (kLogoBank + 1), '\0');
    std::string file = with_part(stage_data, kCopyPart | kDemoBufferChunk, demo_recording());
    file = with_part(file, kCopyPart | stage_chunk_of(kBankVramSlotTable), slots);
    file = with_part(file, kCopyPart | stage_chunk_of(kBankPaletteTable), palettes);
    return with_part(file, kCopyPart | stage_chunk_of(kSpriteBankOffsets), offsets);
}

// The music pieces the tables name (the call sites name 16 to 67): every one repeats.
constexpr u32 kMusicPieces = 68;

// The stage-select screen's tables (plain): twelve cursor positions in three rows of four,
// Left and Right wrapping within a row, Up and Down within a column; position p shows
// selection p and selection s places the cursor on position s; selection s of 1-8 decides by
// stage record 8 - s. Its palette cycle: none. Its effect object (kind 38): module 0's.
void add_select_tables(GameImage& image)
{
    for (u32 p = 0; p < 12; ++p) {
        const u32 row = p / 4, col = p % 4;
        image.bytes(kCursorNeighbourTable + 4 * p,
                    std::string{static_cast<char>(4 * ((row + 2) % 3) + col), static_cast<char>(4 * ((row + 1) % 3) + col),
                                static_cast<char>(4 * row + (col + 3) % 4), static_cast<char>(4 * row + (col + 1) % 4)});
    }
    std::string selections(16, '\0'), cursors(15, '\0');
    for (u32 p = 0; p < 12; ++p)
        selections[p] = cursors[p] = static_cast<char>(p);
    image.bytes(kCursorSelectionTable, selections);
    image.bytes(kSelectionCursorTable, cursors);
    for (u32 s = 1; s <= 8; ++s)
        image.bytes(kSelectionRecordTable + s, std::string(1, static_cast<char>(8 - s)));
    image.bytes(kSelectCycleSequence, std::string{static_cast<char>(kCycleLoopMark), 0, 0, 0});
    image.word(kKindTableFx + 4 * kSelectFxKind, guest_words::game_title_module_module_effect_38);
}

// The card screens' data: the card menu's state handlers in their table order, the two
// ports' device names, the card path and the name list's search path as the game's
// initialised data has them, and the save file's name, title and icon.
void add_card_tables(GameImage& image)
{
    image.words(kCardMenuHandlers,
                {kCardMenuOpen,     kCardPortChoice,   kCardSlotList,     kCardConfirm,      kCardSaveStep,
                 kCardSaveDone,     kCardLoadStep,     kCardEntryChoice,  kCardPortChoice,   kCardSlotList,
                 kCardConfirm,      kCardMessageState, kCardMessageState, kCardMessageState, kCardMenuLeave,
                 kCardFormatConfirm, kCardFormatStep,  kCardFormatDone,   kCardNoCardChoice, kCardNoCardNotice,
                 kCardFormatFailed, kCardMenuWait});
    image.bytes(kCardDevicePort0, std::string("bu00:\0", 6));
    image.bytes(kCardDevicePort1, std::string("bu10:\0", 6));
    image.bytes(kCardPath, std::string("bu00:") + std::string(15, '\0'));
    image.bytes(kCardSearchPath, std::string("bu00:*\0", kCardSearchPathBytes));
    image.bytes(kCardFileName, std::string(kGameSaveFileName) + std::string(1, '\0'));
    image.bytes(kSaveTitle, game_save_title());
    image.bytes(kSaveIcon, game_save_icon());
}

} // namespace

movie::EncodedFrame game_movie_frame(u32 movie, u32 n)
{
    std::vector<movie::Block> blocks = movie::sample_blocks(3);
    const std::vector<movie::Block> more(blocks.begin(), blocks.begin() + 6);
    blocks.insert(blocks.end(), more.begin(), more.end());
    for (size_t i = 0; i < blocks.size(); ++i)
        blocks[i].dc += static_cast<i32>((7 * n + 3 * movie) % 64) - static_cast<i32>(i % 5);
    return movie::encode_frame(blocks, static_cast<u16>(1 + n % 8), 3);
}

std::vector<GameDiscFile> game_disc_files()
{
    using namespace disc_file;
    std::vector<GameDiscFile> files = {
        {kStartupMovie, "MOVIE/OPENING.STR", movie_stream(kStartupMovie, kStartupMovieFirstFrame, kStartupMovieEndFrame)},
        {kSceneMovie, "MOVIE/SCENE.STR", movie_stream(kSceneMovie, 1, kListedMovieFrames)},
        {kNewGameMovie, "MOVIE/NEWGAME.STR", movie_stream(kNewGameMovie, 1, kListedMovieFrames)},
        {kLaterMovie, "MOVIE/LATER.STR", movie_stream(kLaterMovie, 1, kListedMovieFrames)},
        {kTitle, "DATA/TITLE.DAT",
         request_file(kTitle, {{kCopyPart | kTitleBlocksChunk, std::string(2048, '\x11')},
                          {kCopyPart | kTitlePaletteChunk, plain_palette(4096)},
                          {kImagePart | kTitlePictureChunk, picture_tiles(kTitlePictureTiles, 0x0842)}})},
        // The new game's resource load (plain: no parts).
        {kResource, "DATA/RESOURCE.DAT", request_file(kResource, {})},
        // The between-stages screen's data (plain: no parts).
        {kMenu, "DATA/MENU.DAT", request_file(kMenu, {})},
        {kSelect, "DATA/SELECT.DAT", request_file(kSelect, {{kCopyPart | kTitlePaletteChunk, plain_palette(4096)}})},
        {kModuleBase, "CODE/MODULE0.BIN",
         module_bytes(guest_words::game_title_module, std::size(guest_words::game_title_module))},
    };
    for (GameDiscFile& f : sound_files())
        files.push_back(std::move(f));
    // The stage the new game and the stage select lead into: its data, the data read before
    // every first part and its code module.
    for (StageFile& f : stage_files(stage_module(test_support::guest_dir()))) {
        if (f.number == kStageDataFile)
            files.push_back({disc_file::kDemo, "STAGE/DEMO.DAT", demo_file(f.bytes)});
        files.push_back({f.number, (f.name.ends_with(".MOD") ? "CODE/" : "STAGE/") + f.name, std::move(f.bytes)});
    }
    return files;
}

GameImage game_disc_image(const Placement& placed)
{
    GameImage image = GameImage::standard();
    add_vsync_wait_loop_code(image);

    // ---- The front end's scenes ----
    image.words(kSceneStateTable, {kSceneMovieStep, kSceneFrame, kDemoScene, kLogoScene, kGameHandover});
    image.words(kSceneSubstateTable, {kTitleSetup, kTitleScreen, kTitleMenu, kTitleLeave, kTitleOption});
    image.words(kPlaySceneTable, {kDemoLoad, kDemoWatch});
    // ---- The game's scenes, the select screen's sub-modes and the intro's phases ----
    image.words(kGameSceneTable, {kGameStartScene, kSelectEntryScene, kSelectScene, kStagePlayScene, kStageFinished,
                                  kEndingScene, kStageStart, kPlayFrame, kPlayerLostFrame, kPartClearedFrame});
    image.words(kSubmodeTable, {kStageSelectEntry, kStageSelectCursor, kSubmodeExit, kSubmodeWaitSwitch, kIntroRun,
                                kInterludeRun, kSequenceSubmode, kSwapEntrySubmode, kDelayEntrySubmode,
                                kIntroBegin, kIntroScrollFlash, kIntroFadeSetup, kIntroFinish});
    image.words(kInterludeTable, {kInterludeClose, kInterludeLoad, kInterludeScroll, kInterludeLeave});
    // ---- The screen transitions, by effect number ----
    image.words(kEffectTable, {kPinwheelOpen, kPinwheelClose, kBoxOpen, kBoxClose, kSpiralOpen, kSpiralClose,
                               kWipeBottomOpen, kWipeBottomClose, kWipeLeftOpen, kWipeLeftClose, kSplitColsOpen,
                               kSplitColsClose, kSplitRowsOpen, kSplitRowsClose, kClockWipeOpen, kClockWipeClose,
                               kTileSpinOpen, kTileSpinClose, kWipeRightOpen, kWipeRightClose});

    // ---- The options the first start copies: each button its own logical bit (plain) ----
    image.halves(kBootOptionDefaults, std::vector<u16>(std::begin(kButtonConfigBits), std::end(kButtonConfigBits)));

    // ---- The disc: the file table, the part handlers, the sound-bank records ----
    for (const auto& [number, at] : placed)
        image.words(kCdFileTable + kCdFileEntryBytes * number, {at.sector, at.size, 0});
    image.words(kCdPartHandlers, {kCdPartCopy, kCdPartImage, kCdPartBank});
    image.words(kCdSlotHandlers, {kCdSlotCopy, kCdSlotImage, kCdSlotBank, kCdSlotCopy});
    // Code module 0, the title's: its file and entry (the stage's module is laid with the stage).
    image.word(kModuleFiles, disc_file::kModuleBase);
    image.word(kModuleEntries, kTitleModuleFrame);

    // ---- Movies: 3 to 5 listed (number, skip byte 0: the wide mask, end frame the last) ----
    for (u32 i = 0; i < 3; ++i)
        image.words(kMovieList + kMovieListBytes * i, {(3 + i) | kListedMovieFrames << 16});

    // ---- Sound: the copy targets, the music pieces' files (plain) and loop flags ----
    image.words(kSoundCopyTargets, {kSoundSeqWork, kBgmSeqData, kSfxDefs, kSfxBankHeader, kBgmBankHeader,
                                    kSfxMusicDefs});
    add_sound_tables(image);
    image.words(kBgmFiles, std::vector<u32>(kMusicPieces, disc_file::kTitleMusic));
    image.bytes(kBgmLoopFlags, std::string(kBgmFiles - kBgmLoopFlags, '\x01'));

    // The stage, and the title picture's place among the chunk parameters the stage lays.
    const StageModule module = stage_module(test_support::guest_dir());
    add_stage_image_data(image, module);
    // ---- The attract demos: the one recording, the stage's music, module n + 1 the stage's;
    // the first demo after power-on is demo 3 ----
    image.bytes(kDemoNumber, std::string(1, '\x03'));
    for (u32 n = 0; n < kDemoCount; ++n) {
        image.word(kDemoRequests + 4 * n, disc_file::kDemo);
        image.bytes(kDemoMusic + n, std::string(1, static_cast<char>(kStageMusic)));
        image.word(kModuleFiles + 4 * (n + 1), kStageModuleFile);
        image.word(kModuleEntries + 4 * (n + 1), module.frame_entry);
    }
    image.halves(kTitleChunkParams + 4 * kTitlePictureChunk, {kTitlePictureX, kTitlePictureY});
    add_select_tables(image);
    add_card_tables(image);
    return image;
}

// Plain: the game's name and a mark; the icon's bytes a ramp.
std::string game_save_title()
{
    return std::string("DUREZAVOR\0CARD", 14) + std::string(4, '\x01');
}

std::string game_save_icon()
{
    std::string icon(kSaveIconBytes, '\0');
    for (u32 i = 0; i < kSaveIconBytes; ++i)
        icon[i] = static_cast<char>((i * 29 + 66) & 0xFF);
    return icon;
}

GameImage game_image_of_exe(const std::string& exe)
{
    GameImage image;
    const u32 size = static_cast<u32>(exe.size()) - 2048;
    if (size > GameImage::kBytes)
        throw std::runtime_error("the executable runs past the game's text");
    std::memcpy(image.data().data(), exe.data() + 2048, size);
    return image;
}

GameImage game_image_of_disc(const fs::path& path)
{
    PS1::ISOReader reader;
    if (!reader.Open(path.string()))
        throw std::runtime_error(path.string() + " does not open: " + reader.OpenError());
    std::string exe(reader.GetFileSize(kGameExeName), '\0');
    if (exe.size() < 2048 || reader.ReadFile(kGameExeName, reinterpret_cast<u8*>(exe.data()), exe.size()) != exe.size())
        throw std::runtime_error(std::string("the executable ") + kGameExeName + " cannot be read");
    return game_image_of_exe(exe);
}

void let_unknown_callers_pass(GameMachine& g)
{
    biostest::Double watch;
    watch.then = biostest::Double::Then::Watch;
    watch.action = [&g](CPUState*) { g.put_word(virezazi::kLetUnknownPass, 1); };
    g.m.stand_in(kProgramStart, watch);
}

std::string game_exe(const Placement& placed)
{
    return game_disc_image(placed).exe(kProgramStart, kTextEnd);
}

GameDisc game_disc_paths(const fs::path& dir)
{
    return {dir / "game.iso", dir / "game.cue", dir / "game.bin", dir / "game.chd"};
}

namespace {

void write_file(const fs::path& p, const std::string& bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + p.string());
}

std::string read_file(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void run(const std::string& command, const std::string& what)
{
    std::string log;
    if (!disc_test::run_tool(command, &log))
        throw std::runtime_error(what + " failed: " + log);
}

// xorriso's image of the files in `root`.
void make_iso(const fs::path& root, const fs::path& iso)
{
    fs::remove(iso);
    run("xorriso -as mkisofs -quiet -iso-level 2 -V DZGAME -sysid PLAYSTATION -o " + disc_test::shell_quote(iso) + " " +
            disc_test::shell_quote(root),
        "xorriso");
}

// Every file's place, read from the image's directory.
Placement placement_of(const fs::path& iso, const std::vector<GameDiscFile>& files)
{
    PS1::ISOReader reader;
    if (!reader.Open(iso.string()))
        throw std::runtime_error("the ISO does not open: " + reader.OpenError());
    Placement placed;
    for (const GameDiscFile& f : files) {
        PS1::ISOFileEntry e;
        if (!reader.FindFile(f.path, e))
            throw std::runtime_error(f.path + " is not in the ISO's directory");
        placed[f.number] = {e.extent_lba, e.size};
    }
    return placed;
}

} // namespace

GameDisc build_game_disc(const fs::path& dir)
{
    const GameDisc disc = game_disc_paths(dir);
    const fs::path root = dir / "root";
    fs::remove_all(root);
    const std::vector<GameDiscFile> files = game_disc_files();
    write_file(root / "SYSTEM.CNF", kGameSystemCnf);
    for (const GameDiscFile& f : files)
        write_file(root / f.path, f.bytes);

    // First with the file table empty, then with the places it gave.
    write_file(root / kGameExeName, game_exe({}));
    make_iso(root, disc.iso);
    const Placement placed = placement_of(disc.iso, files);
    write_file(root / kGameExeName, game_exe(placed));
    make_iso(root, disc.iso);
    if (placement_of(disc.iso, files) != placed)
        throw std::runtime_error("the second image laid the files out differently");

    // The same sectors raw (Mode 2 Form 1, 2352 bytes), with a one-track cue sheet.
    const std::string user = read_file(disc.iso);
    const std::vector<u8> raw = disc_test::mode2_form1_sectors(std::vector<u8>(user.begin(), user.end()));
    write_file(disc.bin, std::string(raw.begin(), raw.end()));
    write_file(disc.cue, "FILE \"" + disc.bin.filename().string() + "\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
    fs::remove(disc.chd);
    run("chdman createcd -f -i " + disc_test::shell_quote(disc.cue) + " -o " + disc_test::shell_quote(disc.chd),
        "chdman createcd");
    fs::remove_all(root);
    return disc;
}

} // namespace gametest
