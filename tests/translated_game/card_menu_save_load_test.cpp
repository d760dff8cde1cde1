// A save through the card menu onto a memory-card image and the load back on a fresh
// machine, every state of the menu and the save and load steps real: the runner, the port
// probe and the card's files through the booted kernel's card driver and the memory-card
// model. The pad's words are pressed as a player would, by what the screen asks for (the
// port, slot 1, yes, any button on the done page). The file on the card is compared byte for
// byte with the test's own encoding of the save file; on the fresh machine the loaded slot's
// entry, restored, gives back the progress that was saved. A full card ends the same walk on
// the card-full page with the card as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/translated_game/card_slots.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/save_entry_oracle.h"
#include "tests/translated_game/save_file_oracle.h"
#include "translated_game/card_menu_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/memory_card_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/save_file_addresses.h"
#include "translated_game/tile_map_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kSlot = 1;

const std::string kTitle = std::string("SAVE\0TEST", 9) + seeded_bytes(9, 2);
const std::string kIcon = seeded_bytes(kSaveIconBytes, 4);

// The save file with the slot's entry in its primary and its copy.
std::string save_file(const std::string& entry)
{
    return save_file_bytes(kTitle, kIcon, entries_with(kSlot, entry));
}

const u32 kHandlers[kCardMenuStates] = {
    kCardMenuOpen,     kCardPortChoice,  kCardSlotList,      kCardConfirm,       kCardSaveStep,   kCardSaveDone,
    kCardLoadStep,     kCardEntryChoice, kCardPortChoice,    kCardSlotList,      kCardConfirm,    kCardMessageState,
    kCardMessageState, kCardMessageState, kCardMenuLeave,    kCardFormatConfirm, kCardFormatStep, kCardFormatDone,
    kCardNoCardChoice, kCardNoCardNotice, kCardFormatFailed, kCardMenuWait};

// The menu as the calling task runs it, on a card image in port 0: each frame ends at a
// sleep, where the test keeps the state, plays the mode task (running for three frames after
// its start) and presses the button the screen in front of it asks for.
class Menu {
public:
    explicit Menu(const std::string& card)
    {
        c_.slots.pull(0);
        c_.slots.pull(1);
        c_.start();
        c_.slots.insert(0, card);
        GameMachine& g = c_.g;
        for (u32 s = 0; s < kCardMenuStates; ++s)
            g.put_word(kCardMenuHandlers + 4 * s, kHandlers[s]);
        g.put_bytes(kCardFileName, kSaveFileName + std::string(1, '\0'));
        g.put_bytes(kSaveTitle, kTitle);
        g.put_bytes(kSaveIcon, kIcon);
        g.put_bytes(kCardMenuRecord, std::string(kCardMenuRecordBytes, '\0'));
        for (u32 callee : {kModuleScreenOpen, kModuleHeading, kModuleText, kModulePrompt, kModuleEntryShow,
                           kDrawListsClear, kFxUpdateAll, kLayersAutoScroll, kObjDrawAll, kTileLayersDraw,
                           kObjPoolsReset, kTileLayerReset, kSfxStopAll, kBgmStop, kSfxPlay, kSoundStereoOrMono})
            g.record_calls(callee);
        g.record_calls(kEffectStart, 0, 0, [this](CPUState*) {
            put_byte(c_.g, kEffectState + kEffectRunning, 1);
            mode_frames_ = 3;
        });
        g.record_calls(kTaskSleep, 0, 0, [this](CPUState*) { end_frame(); });
        g.record_calls(kTaskChain, 0, 0, [this](CPUState* ctx) {
            chained_to = ctx->gpr[4];
            c_.g.m.stop();
        });
        put_byte(g, kEffectState + kEffectRunning, 0);
        g.put_half(kPad1Pressed, 0);
    }

    End run(u32 mode) { return c_.g.call(kCardMenuRun, {mode}, {}, 60000); }
    GameMachine& g() { return c_.g; }
    std::string card() { return c_.slots.image(0); }

    std::vector<u8> states;  // the state after each frame
    u32 chained_to = 0;
    u8 stop_at_message = 0;  // the run ends at the message page of this number (0: none)

private:
    u8 at(u32 field) const { return byte_at(c_.g, kCardMenuRecord + field); }
    // The button for the next frame: the port on the port choice, slot 1 (Down, then Cross) on
    // the slot list, yes on the confirmation, Start on the done page; nothing elsewhere.
    u16 press(u8 state, u8 phase)
    {
        if (phase != 1)
            return 0;
        switch (state) {
        case kCardStatePortSave:
        case kCardStatePortLoad:
        case kCardStateConfirmSave:
        case kCardStateConfirmLoad:
            return kPadCross;
        case kCardStateSlotsSave:
        case kCardStateSlotsLoad:
            return static_cast<i8>(at(kCardCursor)) < static_cast<i8>(kSlot) ? kPadDown : kPadCross;
        case kCardStateSaveDone:
            return kButtonStart;
        default:
            return 0;
        }
    }
    void end_frame()
    {
        const u8 state = at(kCardState), phase = at(kCardPhase);
        states.push_back(state);
        if (mode_frames_ > 0 && --mode_frames_ == 0)
            put_byte(c_.g, kEffectState + kEffectRunning, 0);
        c_.g.put_half(kPad1Pressed, press(state, phase));
        if (states.size() > 600 ||
            (stop_at_message != 0 && state == kCardStateMessage && (at(kCardMessage) & 0x7F) == stop_at_message))
            c_.g.m.stop();
    }

    CardGame c_;
    u32 mode_frames_ = 0;
};

bool visited(const std::vector<u8>& states, u8 state)
{
    return std::find(states.begin(), states.end(), state) != states.end();
}

TEST(CardMenuSaveAndLoad, ThroughTheMenuOntoACardImageAndBackOnAFreshMachine)
{
    const SaveProgress saved = sample_progress(3, 5);
    std::string card;
    {
        Menu m(formatted_card());
        put_progress(m.g(), saved);
        ASSERT_EQ(m.run(0), End::Returned) << m.states.size() << " frames";
        EXPECT_EQ(m.states.back(), 255) << "the menu ended";
        for (u8 s : {kCardStatePortSave, kCardStateLoadStep, kCardStateSlotsSave, kCardStateConfirmSave, kCardStateSaveStep,
                     kCardStateSaveDone, kCardStateLeave})
            EXPECT_TRUE(visited(m.states, s)) << "state " << int(s);
        card = m.card();
        const std::string entry = encode_entry(saved, saved.lives);
        EXPECT_TRUE(file_on_card(card, kSaveFileName) == save_file(entry)) << "the file on the card, byte for byte";
        // Nothing else on the card changed: the file's directory frame and block are the only
        // frames written.
        const std::string before = formatted_card();
        u32 changed_frames = 0;
        for (u32 f = 0; f < kCardFrames; ++f)
            changed_frames += card.compare(f * kCardFrame, kCardFrame, before, f * kCardFrame, kCardFrame) != 0;
        EXPECT_LE(changed_frames, 1u + 8192 / kCardFrame) << "a directory frame and one block";
    }

    // A fresh machine with that card in port 0, other progress in memory: the load menu takes
    // slot 1 and hands the task on to play.
    Menu m(card);
    put_progress(m.g(), sample_progress(8, 2));
    ASSERT_EQ(m.run(1), End::Stopped) << m.states.size() << " frames";
    EXPECT_EQ(m.chained_to, kGameSceneTask);
    for (u8 s : {kCardStatePortLoad, kCardStateLoadStep, kCardStateSlotsLoad, kCardStateConfirmLoad, kCardStateLeave})
        EXPECT_TRUE(visited(m.states, s)) << "state " << int(s);
    EXPECT_TRUE(m.g().bytes(kSaveEntryWork, kSaveEntryBytes) == encode_entry(saved, saved.lives)) << "slot 1's entry";
    ASSERT_EQ(m.g().call(kSaveEntryRestore), End::Returned);
    expect_progress_in(m.g(), saved);
    EXPECT_TRUE(m.card() == card) << "loading writes nothing";
}

// A full card (every directory frame taken by files of others): the save menu finds no room
// when it reads the card and ends on the card-full page before any save; nothing of the card
// is written but the frame the kernel's card driver writes to test a newly inserted card.
TEST(CardMenuSaveAndLoad, AFullCardEndsOnItsPageWithTheCardUntouched)
{
    const std::string card = card_with_files(15);
    Menu m(card);
    put_progress(m.g(), sample_progress(3, 5));
    m.stop_at_message = 10;
    ASSERT_EQ(m.run(0), End::Stopped) << m.states.size() << " frames";
    EXPECT_EQ(m.states.back(), kCardStateMessage);
    EXPECT_TRUE(visited(m.states, kCardStateLoadStep));
    EXPECT_FALSE(visited(m.states, kCardStateSaveStep));
    constexpr u32 kTestFrame = 63;
    const std::string now = m.card();
    ASSERT_EQ(now.size(), card.size());
    EXPECT_TRUE(now.substr(0, kTestFrame * kCardFrame) == card.substr(0, kTestFrame * kCardFrame)) << "nothing written";
    EXPECT_TRUE(now.substr((kTestFrame + 1) * kCardFrame) == card.substr((kTestFrame + 1) * kCardFrame));
}

} // namespace
