// The game from the shared synthetic disc (game_disc.h), booted through the translated BIOS
// into the game's main and driven by the pad alone (the controller model's buttons, read by
// the game's pad routines at the vertical blank), every routine the run reaches the game's
// translated code; the memory card in port 0 is the runtime's card file backend, an image
// file in a folder of the test's own.
//   1. The save: the title's menu, item 0, the new game into stage 0's play. The disc's stage
//      carries no exit of its own, so the test sets the exit byte as the stage's last exit
//      leaves it; from there the game's code clears the part, finishes the stage (its progress
//      phase moved on) and shows the between-stages screen, whose first entry leads into the
//      card screens, which load their module and data from the disc and run the card menu in
//      its save mode on a formatted card (port 0, slot 1, yes, the done page). The card image
//      file then holds the save file: its directory frame and the file's bytes, header, title,
//      icon and the entry with its copy.
//   2. The soft reset: Start and Select held until the main loop's check restarts the game;
//      the title comes up again with the bytes a freshly booted title has.
//   3. A fresh machine with that card image: the title's menu, item 1 into the card menu in
//      its load mode, port 0, slot 1, yes: the progress restored equals what was saved, and
//      the task is chained into play; the card file is not written.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "runtime/sio/pad.h"
#include "tests/support/test_support.h"
#include "tests/translated_game/card_slots.h"
#include "tests/translated_game/game_disc.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/save_entry_oracle.h"
#include "tests/translated_game/save_file_oracle.h"
#include "translated_game/card_menu_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/global_sequence_addresses.h"
#include "translated_game/memory_card_addresses.h"
#include "translated_game/pickup_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/program_start_addresses.h"
#include "translated_game/save_file_addresses.h"
#include "translated_game/scene_addresses.h"
#include "translated_game/screen_transition_addresses.h"

namespace {

using namespace gametest;
using namespace game;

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
const std::vector<u32> kWatched = {kBetweenStages, kCardMenuStart, kCardMenuRun, kGameRestart,
                                   kTaskChain,     kTitleSetup,    kSaveEntryBuild, kSaveEntryRestore};

// The shared disc booted with the memory cards the test has put in, its frames counted at the
// main loop's flip request: there the test looks at guest state and sets the pad for the next
// frame. A tap holds its buttons for two frames and lets go for two.
class GameRun {
public:
    GameRun()
        : disc_(game_disc_paths(DUREZAVOR_GAME_DISC_DIR)), g(game_image_of_disc(disc_.iso), BootDisc{disc_.iso})
    {
        let_unknown_callers_pass(g);
        sio_set_pad_connected(0, 1);
        sio_set_pad_state(PAD_BUTTONS_RELEASED);
        g.m.log_only(kWatched);
        g.m.on_store = [this](u32 address, u32, u32) {
            if ((address & 0x1FFFFFFF) == (kFlipRequest & 0x1FFFFFFF))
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

    GameDisc disc_;
    GameMachine g;
    u32 frame = 0;
    std::function<void()> each_frame;  // at every frame's end

private:
    void end_frame()
    {
        ++frame;
        if (std::getenv("CARD_RUN_TRACE") && frame % 10 == 0)
            std::printf("frame %u scene %d/%d/%d pending %d card %d/%d between %u card runs %u\n", frame,
                        at(kSceneState), at(kSceneSubstate), at(kSceneStep), at(kPendingSceneId), card(kCardState),
                        card(kCardPhase), calls(kBetweenStages), calls(kCardMenuRun));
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

// In the card menu: the port (port 0), slot `slot` (Down to it, then Cross), yes.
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

// The progress a save entry carries, as guest memory holds it.
SaveProgress progress_in(const GameMachine& g)
{
    SaveProgress p{};
    p.level = byte_in(g, kStageVars + kProgressPhase);
    p.stage = byte_in(g, kStageVars + kStage);
    p.lives = byte_in(g, kStageVars + kLives);
    p.sound = byte_in(g, kSoundOutputMode);
    p.floor_flag = byte_in(g, kLivesFloorFlag);
    for (u32 i = 0; i < 10; ++i)
        p.marks[i] = byte_in(g, kVariantRecords + kVariantRecordBytes * i);
    for (u32 i = 0; i < 7; ++i)
        p.buttons[i] = g.half(kOptionBlock + 2 * i);
    p.progress = g.bytes(kProgressRecord, 20);
    p.notice = byte_in(g, kPendingNotice);
    return p;
}

std::string dir_frame(const std::string& card, u32 k)
{
    return card.substr(k * kCardFrame, kCardFrame);
}

constexpr u32 kSlot = 1;
constexpr u32 kPlayFrames = 60;  // of stage 0's play before its exit
constexpr u8 kStageEndExit = 1;  // the exit byte of a stage's last exit: no second part follows

TEST(CardSaveAndLoad, SavedFromTheGameResetByTheChordAndLoadedOnAFreshMachine)
{
    // ---- 1. The save ----
    std::string card, reset_title;
    SaveProgress saved{};
    u8 play_lives = 0;
    {
        Slots slots;
        slots.pull(1);
        slots.insert(0, formatted_card());
        GameRun r;
        u32 played = 0;
        bool exit_set = false, in_card_menu = false, chord = false, restarted = false;
        r.each_frame = [&] {
            if (r.chains_to(kGameSceneTask) == 0) {
                drive_title(r, 0);
                return;
            }
            if (!exit_set) {
                // Stage 0 in play: the player's frames run; then the stage's last exit taken.
                if (r.at(kSceneState) == 3 && r.at(kSceneSubstate) == 1 && ++played == kPlayFrames) {
                    play_lives = r.at(kStageVars + kLives);
                    EXPECT_EQ(r.at(kStageVars + kProgressPhase), 0) << "a new game's progress";
                    r.g.put_bytes(kExitDoneFlag, std::string(1, static_cast<char>(kStageEndExit)));
                    exit_set = true;
                }
                return;
            }
            if (r.calls(kCardMenuRun) == 0) {
                // The between-stages screen: its first entry.
                if (r.calls(kBetweenStages) > 0)
                    r.tap(r.at(kMenuSelect) == 0 ? kPadCross : kButtonUp);
                return;
            }
            if (!in_card_menu) {
                in_card_menu = true;
                saved = progress_in(r.g);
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
                r.hold(0);
            }
            if (restarted && r.at(kSceneState) == 1 && r.at(kSceneSubstate) == 1) {
                reset_title = title_bytes(r.g);
                r.g.m.stop();
            }
        };
        const End end = r.run(8000);
        ASSERT_EQ(end, End::Stopped) << "frame " << r.frame;
        EXPECT_TRUE(exit_set) << "stage 0 in play";
        EXPECT_EQ(r.calls(kBetweenStages), 1u);
        EXPECT_EQ(r.calls(kCardMenuStart), 1u);
        ASSERT_EQ(r.calls(kCardMenuRun), 1u);
        EXPECT_EQ(r.g.m.calls_to(kCardMenuRun)[0].a[0], 0u) << "the save menu";
        EXPECT_TRUE(chord) << "the done page was reached";
        EXPECT_TRUE(restarted) << "the chord restarted the game";
        EXPECT_EQ(r.calls(kTitleSetup), 2u) << "the title set up again after the restart";
        card = slots.image(0);
    }
    // The finished stage as the save carries it: stage 0, the progress phase moved on from a
    // new game's, the lives of the play.
    EXPECT_EQ(saved.stage, 0);
    EXPECT_EQ(saved.level, 1) << "stage 0 finished moves the progress on";
    EXPECT_EQ(saved.lives, play_lives);

    // The card image file: the save file's directory frame in the first free one, its block
    // holding the file, with the entry and its copy in slot 1; every other directory frame as
    // formatted.
    ASSERT_EQ(card.size(), kCardFrames * kCardFrame);
    EXPECT_TRUE(dir_frame(card, 0) == dir_frame(formatted_card(), 0)) << "the header frame";
    EXPECT_TRUE(dir_frame(card, 1) == used_dir_frame(kGameSaveFileName)) << "the file's directory frame";
    for (u32 k = 2; k <= 15; ++k)
        EXPECT_TRUE(dir_frame(card, k) == dir_frame(formatted_card(), k)) << "directory frame " << k;
    const std::string file = file_on_card(card, kGameSaveFileName);
    ASSERT_EQ(file.size(), kSaveImageBytes) << "the save file on the card";
    const std::string entry = encode_entry(saved, saved.lives);
    EXPECT_TRUE(file == save_file_bytes(game_save_title(), game_save_icon(), entries_with(kSlot, entry)))
        << "the save file, byte for byte";
    const std::string on_card = file.substr(512 + kSaveEntryBytes * kSlot, kSaveEntryBytes);
    EXPECT_EQ(static_cast<u8>(on_card[kEntryProgressLevel]), 1);
    EXPECT_EQ(static_cast<u8>(on_card[kEntryStage]), 0);
    EXPECT_EQ((static_cast<u8>(on_card[0]) | static_cast<u8>(on_card[1]) << 8) & kSaveCheckMask,
              entry_data_sum(on_card) & kSaveCheckMask)
        << "the check word";

    // ---- 3. A fresh machine with that card: the load ----
    Slots slots;
    slots.pull(1);
    slots.insert(0, card);
    GameRun r;
    std::string fresh_title;
    u8 level_before = 0xFF;
    bool chained = false;
    r.each_frame = [&] {
        if (r.chains_to(kGameSceneTask) > 0) {
            chained = true;
            r.g.m.stop();
            return;
        }
        if (fresh_title.empty() && r.at(kSceneState) == 1 && r.at(kSceneSubstate) == 1)
            fresh_title = title_bytes(r.g);
        if (r.calls(kCardMenuRun) == 0) {
            level_before = r.at(kStageVars + kProgressPhase);
            drive_title(r, 1);
        } else {
            drive_card_menu(r, kSlot);
        }
    };
    const End end = r.run(4000);
    ASSERT_EQ(end, End::Stopped) << "frame " << r.frame;
    ASSERT_EQ(r.calls(kCardMenuRun), 1u);
    EXPECT_EQ(r.g.m.calls_to(kCardMenuRun)[0].a[0], 1u) << "the load menu";
    EXPECT_TRUE(chained) << "the card menu left into play";
    EXPECT_EQ(level_before, 0) << "the fresh run's progress before the load";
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
