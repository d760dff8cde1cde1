// The game from the shared synthetic disc (game_disc.h), booted through the translated BIOS
// into the game's main and driven by the pad alone (whole_game_run.h), every routine the run
// reaches the game's translated code; the memory cards are the runtime's card file backend,
// image files in a folder of the test's own (a formatted card in each port).
//
// The save: the title's menu, item 0, a new game into stage 0, whose first part is played by
// the pad to its exit and into the second part. The disc's stage carries no last exit of its
// own, so the test sets the exit byte as a stage's last exit leaves it; from there the game's
// code clears the part, finishes the stage (its progress phase moved on) and shows the
// between-stages screen, whose first entry leads into the card screens: module 0 and their
// data loaded from the disc, the card menu run in its save mode, both ports probed.
//
// The whole round: port 0, slot 1, yes, the done page; the card image file holding the save
// file (its directory frame, header, title, icon, the entry and its copy); Start and Select
// held until the main loop's check restarts the game, the title's bytes then a fresh title's;
// a fresh machine with that card image, the title's item 1, the card menu's load of slot 1,
// the progress restored and play entered, the card file not written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/translated_game/card_slots.h"
#include "tests/translated_game/game_disc.h"
#include "tests/translated_game/save_entry_oracle.h"
#include "tests/translated_game/save_file_oracle.h"
#include "tests/translated_game/whole_game_run.h"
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

// The routines whose calls the run watches (the dispatch log keeps only these).
const std::vector<u32> kWatched = {kGameMain,    kProgramStart,  kBetweenStages, kCardMenuStart,  kCardMenuRun,
                                   kCardProbe,   kGameRestart,   kTaskChain,     kTitleSetup,     kSaveEntryBuild,
                                   kSaveEntryRestore};

// A whole-game run with a tap of the pad on top of what is held: a tap holds its buttons for
// four fields and lets go for four, so that the game's frame sees both the press and the
// release; the hook a run adds runs at every field's end.
class CardRun {
public:
    CardRun() : w(true) { w.g.m.log_only(kWatched); }

    void each_field(std::function<void()> hook)
    {
        w.each_frame([this, hook = std::move(hook)](u32) {
            hook();
            u16 b = held_;
            if (left_ > 0) {
                b |= tapped_;
                if (--left_ == 0)
                    rest_ = 4;
            } else if (rest_ > 0) {
                --rest_;
            }
            if (driving_)
                w.hold(b);
        });
    }
    // From now on the pad is this run's (play_stage lets go of it once the second part plays).
    void drive() { driving_ = true; }
    void tap(u16 buttons)
    {
        if (left_ == 0 && rest_ == 0) {
            tapped_ = buttons;
            left_ = 4;
        }
    }
    void hold(u16 buttons) { held_ = buttons; }

    u32 calls(u32 routine) const { return static_cast<u32>(w.g.m.calls_to(routine).size()); }
    u8 at(u32 address) const { return byte_in(w.g, address); }
    u8 card(u32 field) const { return at(kCardMenuRecord + field); }
    // The calls that chained a task to `entry`.
    u32 chains_to(u32 entry) const
    {
        u32 n = 0;
        for (const biostest::Dispatch& d : w.g.m.calls_to(kTaskChain))
            n += d.a[0] == entry;
        return n;
    }

    WholeGameRun w;

private:
    bool driving_ = false;
    u16 held_ = 0, tapped_ = 0;
    u32 left_ = 0, rest_ = 0;
};

// The title's bytes that a fresh title has: the scene bytes and words, the task slots'
// states and waits, the entry of each slot in use (killing a slot frees it and leaves its
// last entry behind, so a free slot's entry after the reset is the last run's), the effect
// record, the loaded module, the reset count.
std::string title_bytes(const GameMachine& g)
{
    std::string b = g.bytes(kSceneState, 1) + g.bytes(kSceneSubstate, 1) + g.bytes(kSceneStep, 1) +
                    g.bytes(kPendingSceneId, 1);
    for (u32 w : kSceneWords)
        b += g.bytes(w, 4);
    for (u32 i = 0; i < kTaskSlots; ++i) {
        const u32 record = kTaskTable + kTaskRecordBytes * i;
        b += g.bytes(record + kTaskState, 4);
        b += g.half(record + kTaskState) != kTaskFree ? g.bytes(record + kTaskEntry, 4) : std::string(4, '\0');
    }
    b += g.bytes(kEffectState, 12) + g.bytes(kModuleCurrent, 1) + g.bytes(kModuleEntry, 4) +
         g.bytes(kResetHoldCount, 1);
    return b;
}

// In the front end: Start on the title screen's wait, then the menu's item `item` (Down to
// it, Cross on it) once the menu takes buttons.
void drive_title(CardRun& r, u8 item)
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
void drive_card_menu(CardRun& r, u32 slot)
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

// The lives a save entry carries: the live count raised to its floor.
u8 lives_in_entry(const SaveProgress& p)
{
    return std::max(p.lives, p.floor_flag != 0 ? kLivesFloorWithFlag : kLivesFloor);
}

constexpr u32 kSlot = 1;
constexpr u32 kSecondPartFrames = 30;  // of the second part's play before the stage's last exit
constexpr u8 kStageEndExit = 1;        // the exit byte of a stage's last exit: no second part follows

// What the run from the boot to the save leaves.
struct SaveRun {
    End end = End::OutOfTime;
    u32 second_part_from = 0;  // the play frame the second part came into play at (0: never)
    bool exit_set = false, chord = false, restarted = false;
    u8 play_lives = 0, part_at_exit = 0, level_at_exit = 0xFF;
    u32 between = 0, card_starts = 0, restarts = 0, title_setups = 0;
    std::vector<u32> card_modes;  // a0 of each card menu run
    u8 mask = 0, status[2] = {0, 0};
    SaveProgress saved{};        // the progress as the card menu opened
    std::string entry_built;     // the entry the between-stages screen packed
    std::string card, second_card, reset_title;
};

// The run from the boot through stage 0 into the card menu's save mode, with a formatted card
// in each port; `whole`: on through the save (port 0, slot `kSlot`) and the chord's reset to
// the title, else to the end of the port probe.
void run_the_save(SaveRun& s, bool whole)
{
    Slots slots;
    slots.insert(0, formatted_card());
    slots.insert(1, formatted_card());
    CardRun r;
    drive_to_new_game(r.w);
    std::vector<PlaySeen> play;
    play_stage(r.w, play, [&] { s.second_part_from = r.w.play_frames(); });
    bool in_card_menu = false;
    r.each_field([&] {
        if (s.second_part_from == 0)
            return;
        if (!s.exit_set) {
            // The second part in play: some frames of it, then the stage's last exit taken.
            if (r.w.play_frames() >= s.second_part_from + kSecondPartFrames) {
                s.play_lives = r.at(kStageVars + kLives);
                s.part_at_exit = r.at(kStageVars + kStagePart);
                s.level_at_exit = r.at(kStageVars + kProgressPhase);
                r.w.g.put_bytes(kExitDoneFlag, std::string(1, static_cast<char>(kStageEndExit)));
                s.exit_set = true;
                r.drive();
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
            s.saved = progress_in(r.w.g);
            s.entry_built = r.w.g.bytes(kSaveEntryWork, kSaveEntryBytes);
        }
        if (!whole) {
            if (r.calls(kCardProbe) >= 2 && r.card(kCardMask) == 3) {
                s.mask = r.card(kCardMask);
                s.status[0] = r.card(kCardStatus0);
                s.status[1] = r.card(kCardStatus0 + 1);
                r.w.stop();
            }
            return;
        }
        if (!s.chord) {
            if (r.card(kCardState) == kCardStateSaveDone && r.card(kCardPhase) == 1) {
                // Start and Select, held: the done page takes them, and they stay held.
                s.chord = true;
                r.hold(kButtonStart | kPadSelect);
            } else {
                drive_card_menu(r, kSlot);
            }
            return;
        }
        if (!s.restarted && r.calls(kGameRestart) > 0) {
            s.restarted = true;
            r.hold(0);
        }
        if (s.restarted && r.w.modes() == modes::kTitleScreen) {
            s.reset_title = title_bytes(r.w.g);
            r.w.stop();
        }
    });
    s.end = r.w.run_until({-100, -100, -100}, 8000);
    s.between = r.calls(kBetweenStages);
    s.card_starts = r.calls(kCardMenuStart);
    for (const biostest::Dispatch& d : r.w.g.m.calls_to(kCardMenuRun))
        s.card_modes.push_back(d.a[0]);
    s.restarts = r.calls(kGameRestart);
    s.title_setups = r.calls(kTitleSetup);
    s.card = slots.image(0);
    s.second_card = slots.image(1);
}

// The way into the card screens: the finished stage's progress, the between-stages screen's
// first entry, the card menu in its save mode with its module and data from the disc, and the
// probe finding a card in each port.
TEST(CardSaveAndLoad, TheFinishedStageLeadsIntoTheCardMenusSaveModeWhichFindsBothCards)
{
    SaveRun s;
    run_the_save(s, false);
    ASSERT_EQ(s.end, End::Stopped) << "the probe never found both cards";
    ASSERT_NE(s.second_part_from, 0u) << "the stage's second part was never played";
    EXPECT_EQ(s.part_at_exit, 1) << "the exit taken in the second part";
    EXPECT_EQ(s.level_at_exit, 0) << "a new game's progress";
    EXPECT_EQ(s.between, 1u);
    EXPECT_EQ(s.card_starts, 1u);
    EXPECT_EQ(s.card_modes, std::vector<u32>{0}) << "the save menu";
    // The finished stage as the card menu opens on it: stage 0, the progress phase moved on,
    // the lives of the play; the between-stages screen packed it into the save entry.
    EXPECT_EQ(s.saved.stage, 0);
    EXPECT_EQ(s.saved.level, 1) << "stage 0 finished moves the progress on";
    EXPECT_EQ(s.saved.lives, s.play_lives);
    EXPECT_EQ(s.saved.lives, 1) << "one life lost at the pit";
    EXPECT_TRUE(s.entry_built == encode_entry(s.saved, lives_in_entry(s.saved)))
        << "the entry packed from the progress, the lives raised to their floor";
    EXPECT_EQ(s.mask, 3) << "a card in each port";
    EXPECT_EQ(s.status[0], 0) << "port 0's directory loaded";
    EXPECT_EQ(s.status[1], 0) << "port 1's directory loaded";
}

// The whole round. On its way the card screens call module 0's entries, code loaded from the
// disc, from the card task's thread, and each comes back into the translated card menu.
TEST(CardSaveAndLoad, SavedFromTheGameResetByTheChordAndLoadedOnAFreshMachine)
{
    // ---- 1. The save ----
    SaveRun s;
    run_the_save(s, true);
    ASSERT_EQ(s.end, End::Stopped);
    EXPECT_EQ(s.card_modes, std::vector<u32>{0}) << "the save menu";
    EXPECT_TRUE(s.chord) << "the done page was reached";
    EXPECT_TRUE(s.restarted) << "the chord restarted the game";
    EXPECT_EQ(s.title_setups, 2u) << "the title set up again after the restart";
    const SaveProgress& saved = s.saved;
    const std::string& card = s.card;
    const std::string& reset_title = s.reset_title;
    EXPECT_TRUE(s.second_card == formatted_card()) << "the card in port 1 untouched";

    // The card image file: the save file's directory frame in the first free one, its block
    // holding the file, with the entry and its copy in slot 1; the header frame and every other
    // directory frame as formatted.
    ASSERT_EQ(card.size(), kCardFrames * kCardFrame);
    EXPECT_TRUE(dir_frame(card, 0) == dir_frame(formatted_card(), 0)) << "the header frame";
    EXPECT_TRUE(dir_frame(card, 1) == used_dir_frame(kGameSaveFileName)) << "the file's directory frame";
    for (u32 k = 2; k <= 15; ++k)
        EXPECT_TRUE(dir_frame(card, k) == dir_frame(formatted_card(), k)) << "directory frame " << k;
    const std::string file = file_on_card(card, kGameSaveFileName);
    ASSERT_EQ(file.size(), kSaveImageBytes) << "the save file on the card";
    const std::string entry = encode_entry(saved, lives_in_entry(saved));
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
    slots.insert(0, card);
    slots.insert(1, formatted_card());
    CardRun r;
    r.drive();
    std::string fresh_title;
    u8 level_before = 0xFF;
    bool chained = false;
    r.each_field([&] {
        if (r.chains_to(kGameSceneTask) > 0) {
            chained = true;
            r.w.stop();
            return;
        }
        if (fresh_title.empty() && r.w.modes() == modes::kTitleScreen)
            fresh_title = title_bytes(r.w.g);
        if (r.calls(kCardMenuRun) == 0) {
            level_before = r.at(kStageVars + kProgressPhase);
            drive_title(r, 1);
        } else {
            drive_card_menu(r, kSlot);
        }
    });
    const End end = r.w.run_until({-100, -100, -100}, 4000);
    ASSERT_EQ(end, End::Stopped) << "field " << r.w.frame() << ", scene bytes " << text_of(r.w.modes());
    ASSERT_EQ(r.calls(kCardMenuRun), 1u);
    EXPECT_EQ(r.w.g.m.calls_to(kCardMenuRun)[0].a[0], 1u) << "the load menu";
    EXPECT_TRUE(chained) << "the card menu left into play";
    EXPECT_EQ(level_before, 0) << "the fresh run's progress before the load";
    EXPECT_EQ(r.calls(kSaveEntryRestore), 1u);
    EXPECT_TRUE(r.w.g.bytes(kSaveEntryWork, kSaveEntryBytes) == entry) << "slot 1's entry taken";
    SaveProgress loaded = saved;
    loaded.lives = lives_in_entry(saved);
    expect_progress_in(r.w.g, loaded);
    EXPECT_EQ(r.at(kStageVars + kResumeFlag), 1) << "play entered from the card menu";
    EXPECT_TRUE(slots.image(0) == card) << "loading writes nothing";

    // ---- 2. (checked against the fresh title) ----
    ASSERT_FALSE(fresh_title.empty());
    EXPECT_TRUE(reset_title == fresh_title) << "the title after the reset has the bytes of a fresh title";
}

} // namespace
