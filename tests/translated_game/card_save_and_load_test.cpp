// The game on a disc of its own, booted through the translated BIOS into the game's main and
// driven by the pad alone (the controller model's buttons, read by the game's pad routines at
// the vertical blank), every routine the run reaches the game's translated code; the code
// module the game loads from the disc is a small stand-in (the title's module routine and
// the recording entries of the card screens).
//   1. The save: the title's menu, item 0 into the game's scene task, which the test puts
//      where play leaves it when a stage is finished (the stages between lie outside this
//      disc): the between-stages screen, its first entry into the card screens, which load
//      their module and data from the disc and run the card menu in its save mode on a
//      formatted card in port 0 (slot 1, yes, the done page). The card image file holds the
//      save file: its directory frame and the file's bytes, entry and copy.
//   2. The soft reset: Start and Select held until the main loop's check restarts the game;
//      the title comes up again with the bytes a freshly booted title has.
//   3. A fresh machine with that card image: the title's menu, item 1 into the card menu in
//      its load mode, port 0, slot 1, yes: the progress restored equals what was saved, and
//      the task is chained into play; the card file is not written.
// The picture is checked where the card menu's opening effect has closed over the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "guest/game_card_run_module.h"
#include "guest/game_module_stand_in.h"
#include "runtime/gpu/gpu.h"
#include "runtime/sio/pad.h"
#include "tests/support/test_support.h"
#include "tests/translated_bios/cd_disc_images.h"
#include "tests/translated_game/card_slots.h"
#include "tests/translated_game/cd_request_rig.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/module_stand_in.h"
#include "tests/translated_game/save_entry_oracle.h"
#include "tests/translated_game/save_file_oracle.h"
#include "translated_bios/kernel_service_addresses.h"
#include "translated_game/card_menu_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/global_sequence_addresses.h"
#include "translated_game/memory_card_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/program_start_addresses.h"
#include "translated_game/save_file_addresses.h"
#include "translated_game/scene_addresses.h"
#include "translated_game/screen_transition_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kLow29 = 0x1FFFFFFF;
constexpr u32 kExeEnd = 0x8013A000;  // past the option defaults and the voice bit table
constexpr u32 kModuleFile = 120;     // the file number of code module 0
constexpr u32 kCardDataRequest = 106;
constexpr u32 kTileBlocksLoaded = 0x80190040, kPaletteLoaded = 0x8015A064;
constexpr u32 kChunkTable = 0x80137850;
constexpr u32 kStageRecordIndex = 0x80137B2B;  // + stage: the record index of stages 1-8
constexpr u32 kModuleLog = 0x801DC000;         // above the module's code

// ---- The disc ----

std::string words_of(const std::vector<u32>& words)
{
    std::string out;
    for (u32 w : words)
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>(w >> (8 * i));
    return out;
}

std::string sectors(std::string s)
{
    s.resize((s.size() + 2047) / 2048 * 2048, '\0');
    return s;
}

// Code module 0 as loaded at the module area: the title's module routine at its start, the
// card screens' recording entries where the game calls them, their log pointer set.
std::string module_file()
{
    std::string m(kModuleLog - kModuleArea, '\0');
    const auto put = [&m](u32 address, const u32* words, size_t n) {
        for (size_t i = 0; i < n; ++i)
            m.replace(address - kModuleArea + 4 * i, 4, words_of({words[i]}));
    };
    put(guest_words::game_card_run_module_address, guest_words::game_card_run_module,
        std::size(guest_words::game_card_run_module));
    put(guest_words::game_module_stand_in_address, guest_words::game_module_stand_in,
        std::size(guest_words::game_module_stand_in));
    m.replace(guest_words::game_module_stand_in_module_log - kModuleArea, 4, words_of({kModuleLog}));
    return m;
}

// The menus' screen data (CD request 106), a streamed file of two copy parts: tile blocks and
// the palette, plain values of the test's choosing.
const std::string kTileBlocks(0x1000, '\x21');
std::string palette()
{
    std::string p;
    for (u32 i = 0; i < 2048; ++i)
        p += words_of({(i * 0x0421u) & 0x7FFF}).substr(0, 2);
    return p;
}
std::string card_data_file()
{
    const std::string p = palette();
    return sectors(words_of({2, kCardDataRequest, 0x000, static_cast<u32>(kTileBlocks.size()), 0x001,
                             static_cast<u32>(p.size())})) +
           sectors(kTileBlocks) + sectors(p);
}

// The save file's title and icon in the game's data: plain bytes of the test's choosing.
const std::string kTitle = std::string("DUREZAVOR\0CARD", 14) + std::string(4, '\x01');
const std::string kIcon = seeded_bytes(kSaveIconBytes, 9);
constexpr u16 kOptionDefaults[kOptionWords] = {0x0010, 0x0020, 0x0040, 0x0080, 0x0100, 0x0200, 0x0400};

// The game image with the tables and data this run reads where the game has its own.
GameImage card_run_image()
{
    GameImage image = GameImage::standard();
    const u32 scenes[] = {kSceneMovieStep, kSceneFrame, kDemoScene, kLogoScene, kGameHandover};
    for (u32 i = 0; i < 5; ++i)
        image.word(kSceneStateTable + 4 * i, scenes[i]);
    const u32 titles[] = {kTitleSetup, kTitleScreen, kTitleMenu, kTitleLeave, kTitleOption};
    for (u32 i = 0; i < 5; ++i)
        image.word(kSceneSubstateTable + 4 * i, titles[i]);
    image.words(kPlaySceneTable, {kDemoLoad, kDemoWatch});
    const u32 games[] = {kGameStartScene, kSelectEntryScene, kSelectScene, kStagePlayScene, kStageFinished,
                         kEndingScene,    kStageStart,       kPlayFrame,   kPlayerLostFrame, kPartClearedFrame};
    for (u32 i = 0; i < kGameSceneEntries; ++i)
        image.word(kGameSceneTable + 4 * i, games[i]);
    const u32 effects[] = {kPinwheelOpen,   kPinwheelClose,   kBoxOpen,       kBoxClose,       kSpiralOpen,
                           kSpiralClose,    kWipeBottomOpen,  kWipeBottomClose, kWipeLeftOpen, kWipeLeftClose,
                           kSplitColsOpen,  kSplitColsClose,  kSplitRowsOpen, kSplitRowsClose, kClockWipeOpen,
                           kClockWipeClose, kTileSpinOpen,    kTileSpinClose, kWipeRightOpen,  kWipeRightClose};
    for (u32 i = 0; i < 20; ++i)
        image.word(kEffectTable + 4 * i, effects[i]);
    image.halves(kBootOptionDefaults, std::vector<u16>(std::begin(kOptionDefaults), std::end(kOptionDefaults)));
    for (u32 i = 0; i < kSweptVoices; ++i)
        image.word(kVoiceBitTable + 4 * i, 1u << i);
    // The disc: code module 0 (the front end's) and the card screens' data request.
    image.word(kModuleFiles, kModuleFile);
    image.word(kModuleEntries, guest_words::game_card_run_module_title_frame);
    image.words(kChunkTable, {kTileBlocksLoaded, kPaletteLoaded});
    image.words(kCdPartHandlers, {kCdPartCopy, kCdPartImage, kCdPartBank});
    image.words(kCdSlotHandlers, {kCdSlotCopy, kCdSlotImage, kCdSlotBank, kCdSlotCopy});
    // Stages 1-8 keep their completion in records 2-9.
    for (u32 s = 1; s <= 8; ++s)
        image.bytes(kStageRecordIndex + s, std::string(1, static_cast<char>(s + 1)));
    // The card menu and the card layer.
    const u32 handlers[kCardMenuStates] = {
        kCardMenuOpen,     kCardPortChoice, kCardSlotList,      kCardConfirm,       kCardSaveStep,   kCardSaveDone,
        kCardLoadStep,     kCardEntryChoice, kCardPortChoice,   kCardSlotList,      kCardConfirm,    kCardMessageState,
        kCardMessageState, kCardMessageState, kCardMenuLeave,   kCardFormatConfirm, kCardFormatStep, kCardFormatDone,
        kCardNoCardChoice, kCardNoCardNotice, kCardFormatFailed, kCardMenuWait};
    for (u32 i = 0; i < kCardMenuStates; ++i)
        image.word(kCardMenuHandlers + 4 * i, handlers[i]);
    image.bytes(kCardDevicePort0, std::string("bu00:\0", 6));
    image.bytes(kCardDevicePort1, std::string("bu10:\0", 6));
    image.bytes(kCardPath, std::string("bu00:") + std::string(15, '\0'));
    image.bytes(kCardSearchPath, std::string("bu00:*\0", kCardSearchPathBytes));
    image.bytes(kCardFileName, kSaveFileName + std::string(1, '\0'));
    image.bytes(kSaveTitle, kTitle);
    image.bytes(kSaveIcon, kIcon);
    return image;
}

// The disc of this run (to be the shared game disc's): SYSTEM.CNF booting the image's
// executable, code module 0 and the card screens' data, their places in the file table of the
// executable it writes (two passes: the files' sectors are known once the image is made, and
// the second image, of files of the same sizes, has them at the same sectors).
std::filesystem::path make_card_run_disc(const test_support::TempDir& dir, GameImage& image)
{
    const std::string module = module_file(), data = card_data_file();
    const auto files = [&] {
        return biostest::Files{
            {"SYSTEM.CNF", "BOOT = cdrom:\\GAME.EXE;1\r\nTCB = 6\r\nEVENT = 16\r\nSTACK = 801FFF00\r\n"},
            {"GAME.EXE", image.exe(kProgramStart, kExeEnd)},
            {"MODULE0.BIN", module},
            {"CARD.BIN", data}};
    };
    const std::vector<u8> first = biostest::make_iso(dir, files());
    const auto sector_of = [&first](const std::string& bytes) {
        for (u32 n = 0; 2048 * (n + 1) <= first.size(); ++n)
            if (std::equal(bytes.begin(), bytes.begin() + 2048, first.begin() + 2048 * n,
                           [](char a, u8 b) { return static_cast<u8>(a) == b; }))
                return n;
        ADD_FAILURE() << "a file is not on the disc";
        return 0u;
    };
    image.words(kCdFileTable + kCdFileEntryBytes * kModuleFile, {sector_of(module), static_cast<u32>(module.size()), 0});
    image.words(kCdFileTable + kCdFileEntryBytes * kCardDataRequest, {sector_of(data), static_cast<u32>(data.size()), 0});
    const std::vector<u8> second = biostest::make_iso(dir, files());
    EXPECT_EQ(second.size(), first.size());
    return dir / "disc.iso";
}

// ---- The run ----

u8 byte_in(const GameMachine& g, u32 address)
{
    return static_cast<u8>(g.bytes(address, 1)[0]);
}

// The controller model's word for buttons in the game's layout (its bytes the other way
// round, active low).
u16 pad_word(u16 buttons)
{
    return static_cast<u16>(~((buttons >> 8) | (buttons << 8)));
}

// The routines whose calls the run watches (the dispatch log keeps only these).
const std::vector<u32> kWatched = {kChangeThreadStub, kWordCopy, kScreenObjectsFrame, kTaskSleep, kBetweenStages, kCardMenuStart, kCardMenuRun, kGameRestart, kTaskChain, kSfxPlay,
                                   kEffectStart, kTitleSetup, kSaveEntryBuild, kSaveEntryRestore};

// The game booted from the disc with the memory cards of `slots`, its frames counted at the
// main loop's flip request: there the test looks at guest state and sets the pad for the
// next frame. A tap holds its buttons for two frames and lets go for two.
class GameRun {
public:
    GameRun(const GameImage& image, const std::filesystem::path& disc) : g(image, BootDisc{disc})
    {
        sio_set_pad_connected(0, 1);
        sio_set_pad_state(PAD_BUTTONS_RELEASED);
        if (!std::getenv("CARD_RUN_ALL"))
            g.m.log_only(kWatched);
        g.m.on_store = [this](u32 address, u32, u32) {
            // The kernel's patch check meets the image's filler where the game's start-up has
            // its own code; the word lets it go on, set once the kernel is up and the game runs.
            if ((address & kLow29) == (kBootFlag & kLow29))
                g.put_word(virezazi::kLetUnknownPass, 1);
            if ((address & kLow29) == (kFlipRequest & kLow29))
                end_frame();
        };
    }
    ~GameRun() { sio_set_pad_state(PAD_BUTTONS_RELEASED); }

    End run(u32 frames) { return g.boot(frames); }

    void tap(u16 buttons)
    {
        if (left_ == 0 && rest_ == 0) {
            tapped_ = buttons;
            left_ = 2;
        }
    }
    void hold(u16 buttons) { held_ = buttons; }

    u32 calls(u32 routine) const { return static_cast<u32>(g.m.calls_to(routine).size()); }
    u8 at(u32 address) const { return byte_in(g, address); }
    u8 card(u32 field) const { return at(kCardMenuRecord + field); }
    // The calls that chained a task to `entry`.
    u32 chains_to(u32 entry) const
    {
        u32 n = 0;
        for (const biostest::Dispatch& d : g.m.calls_to(kTaskChain))
            n += d.a[0] == entry;
        return n;
    }

    GameMachine g;
    u32 frame = 0;
    std::function<void()> each_frame;          // at every frame's end

private:
    void end_frame()
    {
        ++frame;
        if (std::getenv("CARD_RUN_TRACE") && frame % 10 == 0)
            std::printf("frame %u scene %d play %d step %d pending %d pressed %04x held %04x card %d/%d chains %u titles %u between %u start %u select %d cd %u/%u err %02x slot0 %u/%u\n", frame,
                        at(kSceneState), at(kSceneSubstate), at(kSceneStep), at(kPendingSceneId), g.half(kPad1Pressed),
                        g.half(kPad1Held), card(kCardState), card(kCardPhase), calls(kTaskChain), calls(kTitleSetup), calls(kBetweenStages), calls(kCardMenuStart), at(kMenuSelect), g.word(kCdReadState), g.word(kCdBytesLoaded), at(kCdRequestBlock + kCdrErrorFlags), g.half(kTaskTable + kTaskState), g.half(kTaskTable + kTaskWait));

        if (std::getenv("CARD_RUN_ALL") && frame == 290)
            mark_ = g.m.dispatches().size();
        if (std::getenv("CARD_RUN_ALL") && frame == 292) {
            const auto& d = g.m.dispatches();
            for (size_t i = mark_; i < d.size() && i < mark_ + 400; ++i)
                std::printf("    d %08x ra %08x a0 %08x\n", d[i].pc, d[i].ra, d[i].a[0]);
        }
        if (std::getenv("CARD_RUN_TRACE") && frame >= 286 && frame < 294)
        {
            const auto sl = g.m.calls_to(kTaskSleep);
            std::printf("   word_copy %u screen frame %u sleeps %u last a0 %x ra %08x\n", calls(kWordCopy), calls(kScreenObjectsFrame), calls(kTaskSleep), sl.back().a[0], sl.back().ra);
            const auto ch = g.m.calls_to(kChangeThreadStub);
            std::printf("   changes %zu last a0 %x ra %08x slot0 thread %x\n", ch.size(), ch.back().a[0], ch.back().ra, g.word(kTaskTable + kTaskThread));
        }
        if (each_frame)
            each_frame();
        u16 b = held_;
        if (left_ > 0) {
            b |= tapped_;
            if (--left_ == 0)
                rest_ = 2;
        } else if (rest_ > 0) {
            --rest_;
        }
        sio_set_pad_state(pad_word(b));
    }
    size_t mark_ = 0;
    u16 held_ = 0, tapped_ = 0;
    u32 left_ = 0, rest_ = 0;
};

// The title's bytes that a fresh title has: the scene bytes and words, the task slots'
// states, waits and entries, the effect record, the loaded module, the reset count.
std::string title_bytes(const GameMachine& g)
{
    std::string b = g.bytes(kSceneState, 1) + g.bytes(kSceneSubstate, 1) + g.bytes(kSceneStep, 1) +
                    g.bytes(kPendingSceneId, 1);
    for (u32 w : kSceneWords)
        b += g.bytes(w, 4);
    for (u32 i = 0; i < kTaskSlots; ++i)
        b += g.bytes(kTaskTable + kTaskRecordBytes * i, 8);
    b += g.bytes(kEffectState, 12) + g.bytes(kModuleCurrent, 1) + g.bytes(kModuleEntry, 4) +
         g.bytes(kResetHoldCount, 1);
    return b;
}

// In the front end: Start on the title screen's wait, then the menu's item `item` (Down to
// it, Cross on it) once the menu takes buttons.
void drive_title(GameRun& r, u8 item)
{
    if (r.at(kSceneState) != 1)
        return;
    const u8 play = r.at(kSceneSubstate), step = r.at(kSceneStep);
    if (play == 1 && step == 3)
        r.tap(kButtonStart);
    else if (play == 2 && step == 1 && r.at(kEffectState + kEffectRunning) == 0)
        r.tap(r.at(kPendingSceneId) == item ? kPadCross : kPadDown);
}

// In the card menu: the port (port 0), slot 1 (Down, then Cross), yes; Start on the done page.
void drive_card_menu(GameRun& r, u32 slot)
{
    if (r.card(kCardPhase) != 1)
        return;
    switch (r.card(kCardState)) {
    case kCardStatePortSave:
    case kCardStatePortLoad:
    case kCardStateConfirmSave:
    case kCardStateConfirmLoad:
        r.tap(kPadCross);
        break;
    case kCardStateSlotsSave:
    case kCardStateSlotsLoad:
        r.tap(static_cast<i8>(r.card(kCardCursor)) < static_cast<i8>(slot) ? kPadDown : kPadCross);
        break;
    default:
        break;
    }
}

constexpr u32 kSlot = 1;
constexpr u8 kFinishedStage = 3;  // its completion kept in record 4

// Where play leaves the game when stage 3 is finished: the stage's completion recorded, the
// progress as the player has it, scene 4 (the stage finished) next.
SaveProgress finished_progress()
{
    SaveProgress p = sample_progress(4, 5);
    p.level = 2;  // a progress phase the stage's end leaves as it is
    p.stage = kFinishedStage;
    p.sound = 0;
    for (u32 i = 0; i < 10; ++i)
        p.marks[i] = i < 6 ? 1 : 0;
    return p;
}

std::string dir_frame(const std::string& card, u32 k)
{
    return card.substr(k * kCardFrame, kCardFrame);
}

TEST(CardSaveAndLoad, SavedFromTheGameResetByTheChordAndLoadedOnAFreshMachine)
{
    test_support::TempDir tmp;
    GameImage image = card_run_image();
    const std::filesystem::path disc = make_card_run_disc(tmp, image);
    const SaveProgress saved = finished_progress();
    const std::string entry = encode_entry(saved, saved.lives);

    // ---- 1. The save ----
    std::string card, reset_title;
    {
        Slots slots;
        slots.pull(1);
        slots.insert(0, formatted_card());
        GameRun r(image, disc);
        bool at_stage_end = false, chord = false, restarted = false;
        u32 restart_frame = 0;
        r.each_frame = [&] {
            if (!at_stage_end) {
                if (r.chains_to(kGameSceneTask) == 0) {
                    drive_title(r, 0);
                    return;
                }
                if (r.at(kSceneState) != 2)
                    return;
                // The hand-over has chained slot 0 to the game's scene task, whose new game has
                // begun (scene 0 done, scene 2 next): from here the game is where a finished stage
                // leaves it.
                at_stage_end = true;
                put_progress(r.g, saved);
                put_byte(r.g, kSceneState, 4);
                return;
            }
            if (r.calls(kCardMenuRun) == 0) {
                // The between-stages screen: its first entry.
                if (r.calls(kBetweenStages) > 0)
                    r.tap(r.at(kMenuSelect) == 0 ? kPadCross : kButtonUp);
                return;
            }
            if (!chord) {
                if (r.card(kCardState) == kCardStateSaveDone && r.card(kCardPhase) == 1) {
                    // Start and Select, held: the done page takes them, and they stay held.
                    chord = true;
                    r.hold(kButtonStart | kPadSelect);
                } else {
                    drive_card_menu(r, kSlot);
                }
                return;
            }
            if (!restarted && r.calls(kGameRestart) > 0) {
                restarted = true;
                restart_frame = r.frame;
                r.hold(0);
            }
            if (restarted && r.at(kSceneState) == 1 && r.at(kSceneSubstate) == 1) {
                reset_title = title_bytes(r.g);
                r.g.m.stop();
            }
            if (r.frame > 6000)
                r.g.m.stop();
        };
        const End end = r.run(20000);
        EXPECT_EQ(end, End::Stopped) << "frame " << r.frame;
        EXPECT_TRUE(at_stage_end) << "the title's item 0 handed over to the game's scene task";
        EXPECT_EQ(r.calls(kBetweenStages), 1u);
        EXPECT_EQ(r.calls(kCardMenuStart), 1u);
        ASSERT_EQ(r.calls(kCardMenuRun), 1u);
        EXPECT_EQ(r.g.m.calls_to(kCardMenuRun)[0].a[0], 0u) << "the save menu";
        EXPECT_TRUE(chord) << "the done page was reached";
        EXPECT_TRUE(restarted) << "the chord restarted the game";
        EXPECT_EQ(r.calls(kTitleSetup), 2u) << "the title set up again after the restart";
        std::printf("restart at frame %u, title at %u\n", restart_frame, r.frame);
        card = slots.image(0);
    }

    // The card image file: the save file's directory frame in the first free one, its block
    // holding the file, entry and copy of slot 1.
    ASSERT_EQ(card.size(), kCardFrames * kCardFrame);
    EXPECT_TRUE(dir_frame(card, 1) == used_dir_frame(kSaveFileName)) << "the file's directory frame";
    for (u32 k = 2; k <= 15; ++k)
        EXPECT_TRUE(dir_frame(card, k) == dir_frame(formatted_card(), k)) << "directory frame " << k;
    const std::string file = file_on_card(card, kSaveFileName);
    EXPECT_TRUE(file == save_file_bytes(kTitle, kIcon, entries_with(kSlot, entry))) << "the save file, byte for byte";
    const std::string on_card = file.substr(512 + kSaveEntryBytes * kSlot, kSaveEntryBytes);
    EXPECT_EQ(static_cast<u8>(on_card[kEntryProgressLevel]), saved.level);
    EXPECT_EQ(static_cast<u8>(on_card[kEntryStage]), saved.stage);
    EXPECT_TRUE(on_card.substr(kEntryOptions, 14) == entry.substr(kEntryOptions, 14)) << "the options";
    EXPECT_EQ((static_cast<u8>(on_card[0]) | static_cast<u8>(on_card[1]) << 8) & kSaveCheckMask,
              entry_data_sum(on_card) & kSaveCheckMask)
        << "the check word";

    // ---- 3. A fresh machine with that card: the load ----
    Slots slots;
    slots.pull(1);
    slots.insert(0, card);
    GameRun r(image, disc);
    std::string fresh_title;
    u32 chained = 0;
    r.each_frame = [&] {
        if (r.chains_to(kGameSceneTask) > 0) {
            chained = kGameSceneTask;
            r.g.m.stop();
            return;
        }
        if (fresh_title.empty() && r.at(kSceneState) == 1 && r.at(kSceneSubstate) == 1)
            fresh_title = title_bytes(r.g);
        if (r.calls(kCardMenuRun) == 0)
            drive_title(r, 1);
        else
            drive_card_menu(r, kSlot);
        if (r.frame > 4000)
            r.g.m.stop();
    };
    const End end = r.run(20000);
    EXPECT_EQ(end, End::Stopped) << "frame " << r.frame;
    ASSERT_EQ(r.calls(kCardMenuRun), 1u);
    EXPECT_EQ(r.g.m.calls_to(kCardMenuRun)[0].a[0], 1u) << "the load menu";
    EXPECT_EQ(chained, kGameSceneTask) << "the card menu left into play";
    EXPECT_EQ(r.calls(kSaveEntryRestore), 1u);
    EXPECT_TRUE(r.g.bytes(kSaveEntryWork, kSaveEntryBytes) == entry) << "slot 1's entry taken";
    expect_progress_in(r.g, saved);
    EXPECT_EQ(r.at(kStageVars + kResumeFlag), 1) << "play entered from the card menu";
    EXPECT_TRUE(slots.image(0) == card) << "loading writes nothing";

    // ---- 2. (checked against the fresh title) ----
    ASSERT_FALSE(fresh_title.empty());
    EXPECT_TRUE(reset_title == fresh_title) << "the title after the reset has the bytes of a fresh title";
}

} // namespace
