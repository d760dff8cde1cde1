// The card menu walked frame by frame through its runner, as the calling task runs it: every
// frame ends at a sleep (the runner's, and the opening state's own), where the test keeps the
// state and phase bytes, lays the next frame's newly pressed pad word and may pull a card out
// of the memory-card model. The menu's states run for real; the port probe and the format
// step talk to the memory-card model through the booted kernel's card driver. The mode task
// that the opening and leave states start is played by the test (its running byte set for
// three frames), the code module's entries and the drawing are recording doubles, and the
// save step, the save-done screen and the load step stand in as three-frame steps that leave
// the state their descriptions give for the card the walk has put in.
//   - save: port choice, load step, slot list (Down to slot 1), confirm, save step, save
//     done, leave: the menu ends;
//   - an unformatted card: the format question, Up to item 0, the format step formats the
//     card in the model, the format-done page, back to the port choice, which now finds it
//     ready, Triangle out;
//   - no card in the save menu: the no-card choice, Down to item 1, out;
//   - no card in the load menu: the no-card page, its 120 frames, out;
//   - a card pulled out between the port choice and the load step: the no-card page;
//   - a full card: the save step's card-full page (page 10), back to the port choice;
//   - load: the slot's entry taken into `save_entry_work` and the task chained into play.
// Each walk's bytes per frame and the sounds played are the test's own table, worked out
// from the states' rules.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/translated_game/card_menu_fixtures.h"
#include "tests/translated_game/card_slots.h"
#include "tests/translated_game/front_end_fixtures.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/tile_map_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kModeTaskFrames = 3;

// The handlers as the game's table holds them.
const u32 kHandlers[kCardMenuStates] = {
    kCardMenuOpen,     kCardPortChoice,  kCardSlotList,      kCardConfirm,     kCardSaveStep,      kCardSaveDone,
    kCardLoadStep,     kCardEntryChoice, kCardPortChoice,    kCardSlotList,    kCardConfirm,       kCardMessageState,
    kCardMessageState, kCardMessageState, kCardMenuLeave,    kCardFormatConfirm, kCardFormatStep,  kCardFormatDone,
    kCardNoCardChoice, kCardNoCardNotice, kCardFormatFailed, kCardMenuWait};

enum class Card { None, Formatted, Unformatted };

// The state and phase after a frame.
struct Step {
    u8 state, phase;
    bool operator==(const Step&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Step& s)
{
    return os << int(s.state) << "/" << int(s.phase);
}

struct WalkCase {
    const char* what;
    u32 mode;
    u16 progress;                   // `save_entry_work`'s check word at the start
    Card cards[2];
    std::map<u32, u16> pads;        // newly pressed, by frame (1 the first)
    std::map<u32, int> pulls;       // a port's card pulled out at the end of this frame
    bool full = false;              // the save step finds no room on the card
    std::vector<Stretch<Step>> steps;
    std::map<u32, u8> sounds;       // the sound played, by frame
    bool into_play = false;         // ends in the task's chain into play
};

// The opening, the wait (the mode task ends after frame 3) and the first port-choice frame.
std::vector<Stretch<Step>> opening(u8 port_state, std::vector<Stretch<Step>> rest)
{
    std::vector<Stretch<Step>> v = {{1, {0, 0}}, {1, {21, 0}}, {1, {21, 1}}, {1, {port_state, 0}}};
    v.insert(v.end(), rest.begin(), rest.end());
    return v;
}
// The leave state from its first frame: mode 3 started, three frames of it, the end.
const std::vector<Stretch<Step>> kLeave = {{1, {14, 0}}, {3, {14, 1}}, {1, {255, 1}}};
std::vector<Stretch<Step>> operator+(std::vector<Stretch<Step>> a, const std::vector<Stretch<Step>>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const WalkCase kWalks[] = {
    {"save into slot 1 of a ready card in port 0", 0, 0, {Card::Formatted, Card::None},
     {{3, kPadCross}, {6, kPadCross}, {11, kPadDown}, {12, kPadCross}, {14, kPadCross}, {19, kButtonStart}},
     {},
     false,
     opening(1, {{1, {1, 1}}, {2, {6, 0}}, {1, {6, 1}}, {1, {2, 0}}, {2, {2, 1}}, {1, {3, 0}}, {1, {3, 1}}, {2, {4, 0}},
                 {1, {4, 1}}, {1, {5, 0}}, {1, {5, 1}}}) +
         kLeave,
     {{6, 63}, {11, 20}, {12, 63}, {14, 63}, {19, 63}}},
    {"an unformatted card in port 0: formatted, then found ready", 0, 0, {Card::Unformatted, Card::None},
     {{6, kPadCross}, {11, kPadUp}, {12, kPadCross}, {17, kButtonStart}, {19, kPadTriangle}},
     {},
     false,
     opening(1, {{1, {1, 1}}, {2, {6, 0}}, {1, {6, 1}}, {1, {15, 0}}, {2, {15, 1}}, {2, {16, 0}}, {1, {16, 1}},
                 {1, {17, 0}}, {1, {17, 1}}, {1, {1, 0}}, {1, {1, 1}}}) +
         kLeave,
     {{6, 63}, {11, 20}, {12, 63}, {17, 63}, {19, 56}}},
    {"no card, save menu: the no-card choice, item 1", 0, 0, {Card::None, Card::None},
     {{7, kPadDown}, {8, kPadCross}},
     {},
     false,
     opening(1, {{1, {18, 0}}, {2, {18, 1}}}) + kLeave,
     {{6, 57}, {7, 20}, {8, 56}}},
    {"no card, load menu: the no-card page and its countdown", 1, 0, {Card::None, Card::None},
     {{20, kPadCross}, {126, kButtonStart}, {127, kButtonStart}},
     {},
     false,
     opening(8, {{1, {19, 0}}, {121, {19, 1}}}) + kLeave,
     {{6, 57}, {127, 56}}},
    {"a card pulled out before the load step: the no-card page", 1, 0, {Card::None, Card::Formatted},
     {{7, kPadCross}, {131, kButtonStart}, {132, kButtonStart}},
     {{6, 1}},
     false,
     opening(8, {{2, {8, 1}}, {2, {6, 0}}, {1, {6, 1}}, {1, {19, 0}}, {121, {19, 1}}}) + kLeave,
     {{7, 63}, {11, 57}, {132, 56}}},
    {"a full card: the card-full page, back to the port choice", 0, 0, {Card::Formatted, Card::None},
     {{6, kPadCross}, {10, kPadCross}, {11, kPadCross}, {13, kPadCross}, {138, kButtonStart}, {140, kPadTriangle}},
     {},
     true,
     opening(1, {{1, {1, 1}}, {2, {6, 0}}, {1, {6, 1}}, {1, {2, 0}}, {1, {2, 1}}, {1, {3, 0}}, {1, {3, 1}}, {2, {4, 0}},
                 {1, {4, 1}}, {1, {11, 0}}, {121, {11, 1}}, {1, {1, 0}}, {1, {1, 1}}}) +
         kLeave,
     {{6, 63}, {11, 63}, {13, 63}, {17, 57}, {140, 56}}},
    {"load slot 0 into play", 1, 0, {Card::Formatted, Card::None},
     {{6, kPadCross}, {11, kPadCross}, {13, kPadCross}},
     {},
     false,
     opening(8, {{1, {8, 1}}, {2, {6, 0}}, {1, {6, 1}}, {1, {9, 0}}, {1, {9, 1}}, {1, {10, 0}}, {1, {10, 1}}, {1, {14, 0}},
                 {3, {14, 1}}}),
     {{6, 63}, {11, 63}, {13, 63}},
     true},
};

// The entry the load step leaves in slot 0 of `save_image`, with its check word.
std::string slot0_entry()
{
    std::string e(kSaveEntryBytes, '\0');
    u32 sum = 0;
    for (u32 i = 2; i < kSaveEntryBytes; ++i) {
        e[i] = static_cast<char>(0x30 + i);
        sum += 0x30 + i;
    }
    e[0] = static_cast<char>(sum & 0xFF);
    e[1] = static_cast<char>((sum >> 8) & 0x7F);
    return e;
}

class Walk {
public:
    explicit Walk(const WalkCase& k) : k_(k)
    {
        c_.slots.pull(0);
        c_.slots.pull(1);
        c_.start();
        for (int p = 0; p < 2; ++p) {
            card_[p] = k.cards[p];
            if (k.cards[p] == Card::Formatted)
                c_.slots.insert(p, formatted_card());
            else if (k.cards[p] == Card::Unformatted)
                c_.slots.insert(p, std::string(kCardFrames * kCardFrame, '\0'));
        }
        GameMachine& g = c_.g;
        for (u32 s = 0; s < kCardMenuStates; ++s)
            g.put_word(kCardMenuHandlers + 4 * s, kHandlers[s]);
        // The game's device names of the two card ports, which the format step passes.
        g.put_bytes(kCardDevicePort0, std::string("bu00:\0", 6));
        g.put_bytes(kCardDevicePort1, std::string("bu10:\0", 6));
        g.put_bytes(kR, std::string(kCardMenuRecordBytes, '\0'));
        g.put_bytes(kSaveEntryWork, std::string(kSaveEntryBytes, '\0'));
        g.put_half(kSaveEntryWork, k.progress);
        for (u32 callee : {kModuleScreenOpen, kModuleHeading, kModuleText, kModulePrompt, kModuleEntryShow,
                           kDrawListsClear, kFxUpdateAll, kLayersAutoScroll, kObjDrawAll, kTileLayersDraw,
                           kObjPoolsReset, kTileLayerReset, kSfxStopAll, kBgmStop, kSaveEntryRestore})
            g.record_calls(callee);
        g.record_calls(kSfxPlay, 0, 0, [this](CPUState* ctx) { sounds[frame_ + 1] = static_cast<u8>(ctx->gpr[4]); });
        // The mode task: running from its start for three frames.
        g.record_calls(kEffectStart, 0, 0, [this](CPUState* ctx) {
            modes.push_back(ctx->gpr[4]);
            put_byte(c_.g, kEffectState + kEffectRunning, 1);
            mode_frames_ = kModeTaskFrames;
        });
        g.record_calls(kTaskSleep, 0, 0, [this](CPUState*) { end_frame(); });
        g.record_calls(kTaskChain, 0, 0, [this](CPUState* ctx) {
            chained_to = ctx->gpr[4];
            c_.g.m.stop();
        });
        stand_in_card_steps();
        put_byte(g, kEffectState + kEffectRunning, 0);
        set_pad(1);
    }

    End run() { return c_.g.call(kCardMenuRun, {k_.mode}, {}, 60000); }

    GameMachine& g() { return c_.g; }
    Slots& slots() { return c_.slots; }

    std::vector<Step> steps;
    std::map<u32, u8> sounds;
    std::vector<u32> modes;
    u32 chained_to = 0;

private:
    u8 at(u32 field) const { return static_cast<u8>(c_.g.bytes(kR + field, 1)[0]); }
    void set(u32 field, u8 v) { put_byte(c_.g, kR + field, v); }
    void set_pad(u32 frame)
    {
        const auto p = k_.pads.find(frame);
        c_.g.put_half(kPad1Pressed, p == k_.pads.end() ? 0 : p->second);
    }
    void end_frame()
    {
        ++frame_;
        steps.push_back({at(kCardState), at(kCardPhase)});
        if (mode_frames_ > 0 && --mode_frames_ == 0)
            put_byte(c_.g, kEffectState + kEffectRunning, 0);
        const auto pull = k_.pulls.find(frame_);
        if (pull != k_.pulls.end()) {
            c_.slots.pull(pull->second);
            card_[pull->second] = Card::None;
        }
        set_pad(frame_ + 1);
        if (frame_ > 400)
            c_.g.m.stop();
    }
    // Three frames a step: the texts, the countdown's end, then the card work's outcome.
    bool counted_step()
    {
        if (at(kCardPhase) == 0) {
            if (at(kCardShown) == 0) {
                set(kCardShown, 1);
                set(kCardCountdown, 2);
            }
            set(kCardCountdown, static_cast<u8>(at(kCardCountdown) - 1));
            if (at(kCardCountdown) == 0) {
                set(kCardPhase, 1);
                set(kCardShown, 0);
            }
            return false;
        }
        set(kCardPhase, 0);
        return true;
    }
    void stand_in_card_steps()
    {
        GameMachine& g = c_.g;
        // The load step: the file read into slot 0 from a ready card; an unformatted card to
        // the format question; no card to the no-card state of the menu's mode.
        g.record_calls(kCardLoadStep, 0, 0, [this](CPUState*) {
            if (!counted_step())
                return;
            const Card card = card_[at(kCardPort) - 1];
            const bool load = at(kCardMode) != 0;
            if (card == Card::None) {
                set(kCardState, load ? kCardStateNoCardLoad : kCardStateNoCardSave);
            } else if (card == Card::Unformatted) {
                set(kCardState, kCardStateFormatConfirm);
            } else {
                c_.g.put_bytes(kSaveSlotEntries, slot0_entry());
                set(kCardState, load ? kCardStateSlotsLoad : kCardStateSlotsSave);
            }
        });
        // The save step: the progress into both copies of the slot and the file written, or
        // the card-full page (message 10) when it has no room.
        g.record_calls(kCardSaveStep, 0, 0, [this](CPUState*) {
            if (!counted_step())
                return;
            if (k_.full) {
                set(kCardState, kCardStateMessage);
                set(kCardMessage, 10);
            } else {
                set(kCardState, kCardStateSaveDone);
            }
        });
        g.record_calls(kCardSaveDone, 0, 0, [this](CPUState*) {
            if (at(kCardPhase) == 0) {
                set(kCardPhase, 1);
            } else if ((c_.g.half(kPad1Pressed) & kCardAnyButton) != 0) {
                set(kCardState, kCardStateLeave);
                set(kCardPhase, 0);
                set(kCardSound, kCardSoundForward);
            }
        });
    }

    const WalkCase& k_;
    CardGame c_;
    Card card_[2];
    u32 frame_ = 0, mode_frames_ = 0;
};

TEST(CardMenuWalk, ThroughItsStatesFrameByFrame)
{
    for (const WalkCase& k : kWalks) {
        SCOPED_TRACE(k.what);
        Walk w(k);
        const End end = w.run();
        EXPECT_EQ(end, k.into_play ? End::Stopped : End::Returned);
        const std::vector<Step> want = frames_of(k.steps);
        EXPECT_EQ(w.steps.size(), want.size());
        for (size_t f = 0; f < want.size() && f < w.steps.size(); ++f)
            EXPECT_EQ(w.steps[f], want[f]) << "frame " << f + 1;
        EXPECT_EQ(w.sounds, k.sounds);
        // Mode 2 by the opening state, mode 3 by the leave state.
        EXPECT_EQ(w.modes, (std::vector<u32>{kCardOpenMode, kCardLeaveMode}));
        if (k.into_play) {
            EXPECT_EQ(w.chained_to, kGameSceneTask);
            EXPECT_EQ(w.g().bytes(kSaveEntryWork, kSaveEntryBytes), slot0_entry()) << "the slot's entry taken";
            EXPECT_EQ(w.g().bytes(kStageVars + kResumeFlag, 1), std::string(1, '\1'));
        }
        if (k.cards[0] == Card::Unformatted) {
            const std::string card = w.slots().image(0);
            ASSERT_EQ(card.size(), kCardFrames * kCardFrame);
            EXPECT_TRUE(card.substr(0, kCardFrame) == with_check("MC")) << "the card formatted";
            EXPECT_TRUE(card.substr(kCardFrame, kCardFrame) == with_check(le32(0xA0) + le32(0) + "\xFF\xFF"));
        }
    }
}

} // namespace
