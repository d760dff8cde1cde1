// The card menu's save step, save-done screen and load step on the booted kernel with a real
// memory-card image file behind the card model: the card services and the BIOS's card file
// system run for real, the disc-loaded module is the mipsel-built recording stand-in, and
// the port probe of the menu is a recording double whose status the test takes from a real
// probe of the card just before. The file on the card is compared with the test's own
// layout of the save file, and the progress loaded on a fresh machine with what was saved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/card_slots.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/module_stand_in.h"
#include "tests/translated_game/save_entry_oracle.h"
#include "tests/translated_game/save_file_oracle.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/memory_card_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/card_menu_addresses.h"
#include "translated_game/save_file_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;

std::string bytes_of(u32 n, u32 seed)
{
    std::string s(n, '\0');
    for (u32 i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 7 + seed * 31 + 1) & 0xFF);
    return s;
}

// ---- The save file as its layout gives it, from the test's own encoder ----

const std::string kTitle = std::string("TEST\0GAME", 9) + bytes_of(9, 5);  // zero bytes included
const std::string kIcon = bytes_of(kSaveIconBytes, 11);

// A fresh file with `entries` (six entries) at +512: bytes 22-95 are those of the cleared buffer.
std::string save_file(const std::string& entries)
{
    return save_file_bytes(kTitle, kIcon, entries);
}

// ---- The rig ----

struct CardRig {
    explicit CardRig(Slots& s) : slots(s) {}
    Slots& slots;
    GameMachine g;
    ModuleStandIn module{g};

    void start()
    {
        g.put_bytes(kCardPath, std::string("bu00:") + std::string(15, '\0'));
        g.put_bytes(kCardSearchPath, std::string("bu00:*\0", kCardSearchPathBytes));
        ASSERT_EQ(g.call(kCardStartup, {}, {}, 600), End::Returned);
        // The game's data: the file's name, title and icon; then state 0's descriptor and its
        // cleared buffer.
        g.put_bytes(kCardFileName, kSaveFileName + std::string(1, '\0'));
        g.put_bytes(kSaveTitle, kTitle);
        g.put_bytes(kSaveIcon, kIcon);
        g.put_word(kCardFileDesc + 0, kCardFileName);
        g.put_word(kCardFileDesc + 4, kSaveImage);
        g.put_word(kCardFileDesc + 8, kSaveImageBytes);
        g.m.fill(kSaveImage, kSaveImageBytes, 0);
        g.record_calls(kCardProbePorts);
    }
    std::vector<ModuleCall> module_calls() const { return module.calls(); }
    // The menu's record as the state before the step leaves it.
    void enter(u8 state, u8 mode, u8 port, u8 slot)
    {
        g.put_bytes(kCardMenuRecord, std::string(14, '\0'));
        g.put_bytes(kCardMenuRecord + kCardState, std::string(1, static_cast<char>(state)));
        g.put_bytes(kCardMenuRecord + kCardMode, std::string(1, static_cast<char>(mode)));
        g.put_bytes(kCardMenuRecord + kCardPort, std::string(1, static_cast<char>(port)));
        g.put_bytes(kCardMenuRecord + kCardSlot, std::string(1, static_cast<char>(slot)));
    }
    u8 rec(u32 field) const { return static_cast<u8>(g.bytes(kCardMenuRecord + field, 1)[0]); }
    // A real probe of the port, whose status the menu's probe double hands on.
    u32 probe(u32 port)
    {
        EXPECT_EQ(g.call(kCardProbe, {port}, {}, 600), End::Returned);
        return g.r[kV0];
    }
    void step(u32 routine)
    {
        module.clear();
        ASSERT_EQ(g.call(routine, {kCardMenuRecord}, {}, 600), End::Returned);
    }
    // The step's three frames: texts, countdown, card work with the status the real probe of
    // the record's port gives.
    void run_step(u32 routine, u32 status_bits = 0)
    {
        step(routine);
        step(routine);
        const u32 port = rec(kCardPort) - 1u;
        const u32 status = probe(port) | status_bits;
        g.put_bytes(kCardMenuRecord + kCardStatus0 + port, std::string(1, static_cast<char>(status)));
        g.forget_calls();
        step(routine);
    }
};

// ---- A save and a load back ----

TEST(SaveFileOnCard, SavedToTheCardAndLoadedBackOnAFreshMachine)
{
    const SaveProgress saved = sample_progress(2, 7);
    const u32 slot = 1;
    std::string card;
    {
        Slots slots;
        slots.insert(0, formatted_card());
        slots.pull(1);
        CardRig c(slots);
        c.start();
        c.probe(0);  // the menu's probe before its states, which accepts a new card

        // The load step of the save menu on a card without the file: a fresh image, the slot list.
        c.enter(kStateLoadStep, 0, 1, slot);
        c.step(kCardLoadStep);
        EXPECT_EQ(c.module_calls(), (std::vector<ModuleCall>{{kModuleScreenOpen, {kCardMenuRecord, 0, 0, 0}},
                                                            {kModuleHeading, {kHeadingChecking, 0, 0, 0}},
                                                            {kModuleText, {7, 255, 208, 88}}}));
        EXPECT_EQ(c.rec(kCardShown), 1);
        EXPECT_EQ(c.rec(kCardCountdown), 1);
        c.step(kCardLoadStep);
        EXPECT_TRUE(c.module_calls().empty()) << "the text is drawn once";
        EXPECT_EQ(c.rec(kCardPhase), 1);
        EXPECT_EQ(c.rec(kCardShown), 0);
        const u32 status = c.probe(0);
        ASSERT_EQ(status, kProbeReady);
        c.g.forget_calls();
        c.step(kCardLoadStep);
        ASSERT_EQ(c.g.calls_of(kCardProbePorts).size(), 1u);
        EXPECT_EQ(c.g.calls_of(kCardProbePorts)[0].a[0], kCardMenuRecord);
        EXPECT_EQ(c.g.calls_of(kCardProbePorts)[0].a[1], 1u) << "the port's mask";
        EXPECT_EQ(c.rec(kCardState), kStateSlotsSave);
        EXPECT_EQ(c.rec(kCardPhase), 0);
        EXPECT_EQ(c.g.half(kCardDirFound), 0u);
        EXPECT_TRUE(c.g.bytes(kSaveImage, kSaveImageBytes) == save_file(std::string(6 * kSaveEntryBytes, '\0')))
            << "a fresh image";

        // The save step (state 4 as the confirmation enters it), then the save-done screen.
        put_progress(c.g, saved);
        c.enter(kStateSaveStep, 0, 1, slot);
        c.step(kCardSaveStep);
        EXPECT_EQ(c.module_calls(),
                  (std::vector<ModuleCall>{{kModuleScreenOpen, {kCardMenuRecord, 0, 0, 0}},
                                           {kModuleHeading, {kHeadingSaving, 0, 0, 0}},
                                           {kModuleText, {7, 255, 160, 56}},
                                           {kModuleText, {11, 255, 160, 80}},
                                           {kModuleEntryShow, {kSavePrimaries + slot * kSaveEntryBytes, 0, 0, 0}}}));
        c.step(kCardSaveStep);
        ASSERT_EQ(c.probe(0), kProbeReady);
        c.g.put_bytes(kCardMenuRecord + kCardStatus0, std::string(1, '\0'));
        c.g.forget_calls();
        c.step(kCardSaveStep);
        EXPECT_EQ(c.rec(kCardState), kStateSaveDone);
        EXPECT_EQ(c.rec(kCardPhase), 0);
        EXPECT_EQ(c.g.m.calls_to(kCardFileWrite).size(), 1u) << "one write on success";
        EXPECT_TRUE(c.g.m.calls_to(kCardDirList).empty()) << "status 0 writes without listing";
        const std::string entry = encode_entry(saved, saved.lives);
        EXPECT_TRUE(c.g.bytes(kSaveEntryWork, kSaveEntryBytes) == entry);
        const std::string file = save_file(entries_with(slot, entry));
        EXPECT_TRUE(c.g.bytes(kSaveImage, kSaveImageBytes) == file);

        c.step(kCardSaveDone);
        EXPECT_EQ(c.module_calls(), (std::vector<ModuleCall>{{kModuleScreenOpen, {kCardMenuRecord, 0, 0, 0}},
                                                            {kModuleHeading, {kHeadingSaved, 0, 0, 0}},
                                                            {kModuleText, {7, 255, 160, 56}},
                                                            {kModuleText, {11, 255, 160, 80}},
                                                            {kModuleEntryShow, {kSaveEntryWork, 0, 0, 0}}}));
        EXPECT_EQ(c.rec(kCardPhase), 1);
        c.g.put_half(kPad1Pressed, 0xF000);
        c.step(kCardSaveDone);
        EXPECT_EQ(c.rec(kCardState), kStateSaveDone) << "directions alone do nothing";
        c.g.put_half(kPad1Pressed, 0x0800);
        c.step(kCardSaveDone);
        EXPECT_EQ(c.rec(kCardState), kStateLeave);
        EXPECT_EQ(c.rec(kCardPhase), 0);
        EXPECT_EQ(c.rec(kCardSound), kSaveDoneSound);

        card = slots.image(0);
        EXPECT_TRUE(file_on_card(card, kSaveFileName) == file) << "the file on the card, byte for byte";
    }

    // A fresh machine with that card: the load menu reads the file and lists the slots; the
    // slot taken into `save_entry_work` and restored gives the progress that was saved.
    Slots slots;
    slots.insert(0, card);
    slots.pull(1);
    CardRig c(slots);
    c.start();
    put_progress(c.g, sample_progress(9, 14));
    c.enter(kStateLoadStep, 1, 1, 0);
    // A new card's status starts the step over: the text again, the probe two frames later.
    c.step(kCardLoadStep);
    c.step(kCardLoadStep);
    c.g.put_bytes(kCardMenuRecord + kCardStatus0, std::string(1, static_cast<char>(kProbeNewReady)));
    c.step(kCardLoadStep);
    EXPECT_EQ(c.rec(kCardState), kStateLoadStep);
    EXPECT_EQ(c.rec(kCardPhase), 0);
    EXPECT_EQ(c.rec(kCardShown), 0);
    c.run_step(kCardLoadStep);
    EXPECT_EQ(c.rec(kCardState), kStateSlotsLoad);
    EXPECT_TRUE(c.g.bytes(kSaveImage, kSaveImageBytes) == file_on_card(card, kSaveFileName));
    c.g.put_bytes(kSaveEntryWork, c.g.bytes(kSavePrimaries + slot * kSaveEntryBytes, kSaveEntryBytes));
    c.g.record_calls(kSoundStereoOrMono);
    ASSERT_EQ(c.g.call(kSaveEntryRestore), End::Returned);
    expect_progress_in(c.g, saved);
    EXPECT_TRUE(slots.image(0) == card) << "loading writes nothing";
}

// ---- A full card, a card pulled out, a write that cannot be made ----

struct Outcome {
    const char* what;
    std::string card;  // "" : no card in the port
    bool pre_probe;    // the card probed once before, so that it is not new
    bool new_card;     // the probe's status taken as a new card's (128 + the real one)
    u32 routine;
    u8 mode;
    u8 state, message;
    size_t writes;
};

TEST(SaveFileOnCard, FullPulledOutAndUnwritableCardsLeaveTheCardAsItWas)
{
    const std::string full = card_with_files(15);
    const Outcome cases[] = {
        {"the load step of the save menu on a full card", full, true, false, kCardLoadStep, 0, kStateMessage, kMessageCardFull, 0},
        {"the load step of the load menu on a full card", full, true, false, kCardLoadStep, 1, kStateSlotsLoad, 0, 0},
        {"a new full card listed by the save step", full, true, true, kCardSaveStep, 0, kStateMessage, kMessageCardFull, 0},
        {"status 0 on a full card: three writes, none whole", full, true, false, kCardSaveStep, 0, kStateMessageError,
         kMessageWriteFailed, 3},
        {"no card for the save step", "", false, false, kCardSaveStep, 0, kStateNoCardChoice, 0, 0},
        {"no card for the load step of the load menu", "", false, false, kCardLoadStep, 1, kStateNoCardNotice, 0, 0},
        {"an unformatted card for the load step", std::string(kCardFrames * kCardFrame, '\0'), true, false, kCardLoadStep, 0,
         kStateFormatOffer, 0, 0},
    };
    for (const Outcome& k : cases) {
        SCOPED_TRACE(k.what);
        Slots slots;
        if (k.card.empty())
            slots.pull(0);
        else
            slots.insert(0, k.card);
        slots.pull(1);
        CardRig c(slots);
        c.start();
        if (k.pre_probe)
            c.probe(0);
        c.enter(k.routine == kCardLoadStep ? kStateLoadStep : kStateSaveStep, k.mode, 1, 2);
        c.run_step(k.routine, k.new_card ? kProbeNewReady : 0);
        EXPECT_EQ(c.rec(kCardState), k.state);
        EXPECT_EQ(c.rec(kCardMessage), k.message);
        EXPECT_EQ(c.rec(kCardPhase), 0);
        EXPECT_EQ(c.g.m.calls_to(kCardFileWrite).size(), k.writes);
        if (!k.card.empty()) {
            const std::string now = slots.image(0);
            for (u32 f = 0; f < kCardFrames; ++f) {
                // Frame 63 is the new card's acceptance write.
                if (f != 63) {
                    EXPECT_TRUE(now.substr(f * kCardFrame, kCardFrame) == k.card.substr(f * kCardFrame, kCardFrame)) << "frame " << f;
                }
            }
        }
    }
}

// A saved card pulled out between the load step and the save step: no card, nothing written.
TEST(SaveFileOnCard, CardPulledOutBetweenTheSteps)
{
    Slots slots;
    slots.insert(0, formatted_card());
    slots.pull(1);
    CardRig c(slots);
    c.start();
    c.probe(0);
    c.enter(kStateLoadStep, 0, 1, 0);
    c.run_step(kCardLoadStep);
    ASSERT_EQ(c.rec(kCardState), kStateSlotsSave);
    const std::string before = slots.image(0);
    slots.pull(0);
    put_progress(c.g, sample_progress(4, 9));
    c.enter(kStateSaveStep, 0, 1, 0);
    c.run_step(kCardSaveStep);
    EXPECT_EQ(c.rec(kCardState), kStateNoCardChoice);
    EXPECT_TRUE(c.g.m.calls_to(kCardFileWrite).empty());
    slots.insert(0, before);
    EXPECT_TRUE(slots.image(0) == before);
    EXPECT_TRUE(file_on_card(before, kSaveFileName).empty()) << "no file was made";
}

// ---- A damaged save set on the card ----

TEST(SaveFileOnCard, DamagedSetIsRepairedInMemoryAndTheLostSlotMarked)
{
    Slots slots;
    slots.insert(0, formatted_card());
    slots.pull(1);
    CardRig c(slots);
    c.start();
    c.probe(0);
    // Slot 0: primary damaged, backup good; slot 1: both damaged; slot 2: good.
    const std::string e0 = encode_entry(sample_progress(1, 6), 6), e1 = encode_entry(sample_progress(5, 10), 10),
                      e2 = encode_entry(sample_progress(6, 11), 11);
    auto damaged = [](std::string e, u32 at) {
        e[at] = static_cast<char>(e[at] ^ 0x21);
        return e;
    };
    std::string set = damaged(e0, 9) + damaged(e1, 40) + e2 + e0 + damaged(e1, 51) + e2;
    c.g.put_bytes(kSaveImage, save_file(set));
    ASSERT_EQ(c.g.call(kCardFileWrite, {0, kCardFileDesc, 0}, {}, 600), End::Returned);
    ASSERT_EQ(c.g.r[kV0], kSaveImageBytes);
    const std::string card = slots.image(0);
    c.g.m.fill(kSaveImage, kSaveImageBytes, 0);

    c.enter(kStateLoadStep, 1, 1, 0);
    c.run_step(kCardLoadStep);
    EXPECT_EQ(c.rec(kCardState), kStateMessageLoad);
    EXPECT_EQ(c.rec(kCardMessage), kMessageSlotLost);
    EXPECT_EQ(c.g.m.calls_to(kSaveEntryCheck).size(), 5u) << "a good primary needs no backup test";
    std::string want = set;
    want.replace(0, kSaveEntryBytes, e0);
    want[kSaveEntryBytes] = 0x00;
    want[kSaveEntryBytes + 1] = static_cast<char>(0x80);
    EXPECT_TRUE(c.g.bytes(kSavePrimaries, 6 * kSaveEntryBytes) == want);
    EXPECT_TRUE(slots.image(0) == card) << "nothing written back";

    // The set check and repair on the set as read: the lost slot now passes as an empty entry.
    c.g.put_bytes(kSavePrimaries, set);
    ASSERT_EQ(c.g.call(kSaveSetCheck, {kSavePrimaries}), End::Returned);
    EXPECT_EQ(c.g.r[kV0], 0x13u);
}

// ---- The steps' outcomes, the card services stood in ----

// The steps with the module, the probe and the card services as recording doubles: the probe
// status, the listing's result and each read's or write's count are the case's.
struct StepRig {
    GameMachine g;
    std::vector<u32> counts;  // what the reads or writes return, in turn
    size_t next = 0;
    u16 found = 0, files = 0;
    u32 bytes = 0;

    StepRig()
    {
        for (const u32 entry : {kModuleScreenOpen, kModuleHeading, kModuleText, kModuleEntryShow})
            g.record_calls(entry);
        g.record_calls(kCardProbePorts);
        g.record_calls(kCardDirList, 0, 1, [this](CPUState*) {
            g.put_half(kCardDirFound, found);
            g.put_half(kCardDirFiles, files);
            g.put_word(kCardDirBytes, bytes);
        });
        for (const u32 service : {kCardFileWrite, kCardFileRead})
            g.record_calls(service, 0, 0, [this](CPUState* ctx) { ctx->gpr[kV0] = next < counts.size() ? counts[next++] : 0; });
        g.put_word(kCardFileDesc + 0, kCardFileName);
        g.put_word(kCardFileDesc + 4, kSaveImage);
        g.put_word(kCardFileDesc + 8, kSaveImageBytes);
    }
    void enter(u8 state, u8 mode, u8 port, u8 slot, u8 status, u8 message)
    {
        std::string rec(14, '\0');
        rec[kCardState] = static_cast<char>(state);
        rec[kCardPhase] = 1;  // the card work's frame
        rec[kCardMessage] = static_cast<char>(message);
        rec[kCardMode] = static_cast<char>(mode);
        rec[kCardStatus0 + port - 1] = static_cast<char>(status);
        rec[kCardSlot] = static_cast<char>(slot);
        rec[kCardPort] = static_cast<char>(port);
        g.put_bytes(kCardMenuRecord, rec);
        next = 0;
        g.forget_calls();
    }
    u8 rec(u32 field) const { return static_cast<u8>(g.bytes(kCardMenuRecord + field, 1)[0]); }
};

struct SaveCase {
    const char* what;
    u8 status;
    u16 found, files;  // the earlier listing's result (status 0) or this one's (128)
    u32 bytes;
    std::vector<u32> counts;
    u8 state, message;  // the message byte starts at 0x55
    size_t lists, builds, writes;
};

TEST(CardSaveStep, OutcomesByStatusRoomAndWrites)
{
    const SaveCase cases[] = {
        {"status 0 writes at once", 0, 1, 3, 0, {1024}, kStateSaveDone, 0x55, 0, 1, 1},
        {"status 0 on a card of 15 files: no room test", 0, 0, 15, 0x30000, {1024}, kStateSaveDone, 0x55, 0, 1, 1},
        {"a new card with the file on 15 files", 128, 1, 15, 0x30000, {1024}, kStateSaveDone, 0x55, 1, 1, 1},
        {"a new card, 15 files, no file: full", 128, 0, 15, 0, {}, kStateMessage, kMessageCardFull, 1, 0, 0},
        {"14 files of exactly 0x1C000 bytes: room", 128, 0, 14, 0x1C000, {1024}, kStateSaveDone, 0x55, 1, 1, 1},
        {"one byte more: full", 128, 0, 14, 0x1C001, {}, kStateMessage, kMessageCardFull, 1, 0, 0},
        {"three short writes", 0, 1, 1, 0, {1023, 1000, 0}, kStateMessageError, kMessageWriteFailed, 0, 1, 3},
        {"a short write, then a whole one", 0, 1, 1, 0, {1000, 1024}, kStateSaveDone, 0x55, 0, 1, 2},
        {"two failed writes, then a whole one", 0, 1, 1, 0, {0, 0, 1024}, kStateSaveDone, 0x55, 0, 1, 3},
        {"no card", 2, 0, 0, 0, {}, kStateNoCardChoice, 0x55, 0, 0, 0},
        {"not formatted", 3, 0, 0, 0, {}, kStateFormatOffer, 0x55, 0, 0, 0},
        {"a new card not formatted", 131, 0, 0, 0, {}, kStateFormatOffer, 0x55, 0, 0, 0},
        {"a card error", 1, 0, 0, 0, {}, kStateMessageError, kMessageWriteFailed, 0, 0, 0},
        {"no answer", 4, 0, 0, 0, {}, kStateMessageError, kMessageWriteFailed, 0, 0, 0},
        {"a new card's error", 129, 0, 0, 0, {}, kStateMessageError, kMessageWriteFailed, 0, 0, 0},
        {"a failed request", 132, 0, 0, 0, {}, kStateMessageError, kMessageWriteFailed, 0, 0, 0},
    };
    StepRig s;
    const SaveProgress p = sample_progress(7, 12);
    for (const SaveCase& k : cases) {
        SCOPED_TRACE(k.what);
        s.enter(kStateSaveStep, 0, 2, 2, k.status, 0x55);
        s.counts = k.counts;
        s.found = k.found;
        s.files = k.files;
        s.bytes = k.bytes;
        // An earlier listing's result, which status 0 writes with.
        s.g.put_half(kCardDirFound, k.found);
        s.g.put_half(kCardDirFiles, k.files);
        s.g.put_word(kCardDirBytes, k.bytes);
        s.g.m.fill(kSaveImage, kSaveImageBytes, 0x3C);
        s.g.m.fill(kSaveEntryWork, kSaveEntryBytes, 0x11);
        put_progress(s.g, p);
        ASSERT_EQ(s.g.call(kCardSaveStep, {kCardMenuRecord}), End::Returned);
        EXPECT_EQ(s.rec(kCardState), k.state);
        EXPECT_EQ(s.rec(kCardMessage), k.message);
        EXPECT_EQ(s.rec(kCardPhase), 0);
        EXPECT_EQ(s.rec(kCardShown), 0);
        ASSERT_EQ(s.g.calls_of(kCardProbePorts).size(), 1u);
        EXPECT_EQ(s.g.calls_of(kCardProbePorts)[0].a[0], kCardMenuRecord);
        EXPECT_EQ(s.g.calls_of(kCardProbePorts)[0].a[1], 2u) << "port 1's mask";
        EXPECT_TRUE(s.g.calls_of(kModuleHeading).empty()) << "no texts on the card work's frame";
        const auto& lists = s.g.calls_of(kCardDirList);
        ASSERT_EQ(lists.size(), k.lists);
        for (const auto& c : lists) {
            EXPECT_EQ(c.a[0], 1u);
            EXPECT_EQ(c.a[1], kCardFileName);
            EXPECT_EQ(c.a[2], kCardDirResult);
        }
        EXPECT_EQ(s.g.m.calls_to(kSaveEntryBuild).size(), k.builds);
        const auto& writes = s.g.calls_of(kCardFileWrite);
        ASSERT_EQ(writes.size(), k.writes);
        for (const auto& c : writes) {
            EXPECT_EQ(c.a[0], 1u) << "port index";
            EXPECT_EQ(c.a[1], kCardFileDesc);
            EXPECT_EQ(c.a[2], k.found) << "the found flag";
        }
        // The slot's two copies hold the new entry, the rest of the image is as it was.
        std::string want(kSaveImageBytes, '\x3C');
        if (k.builds) {
            const std::string entry = encode_entry(p, p.lives, 0x11);
            EXPECT_TRUE(s.g.bytes(kSaveEntryWork, kSaveEntryBytes) == entry);
            want.replace(512 + 2 * 52, 52, entry);
            want.replace(668 + 2 * 52, 52, entry);
        }
        EXPECT_TRUE(s.g.bytes(kSaveImage, kSaveImageBytes) == want);
    }
}

// The first frames of the save step, the save-done screen and the load step, and the
// frame that only ends the countdown, whose cycles follow from its blocks: the entry (26
// instructions, two loads), the shown test (3, one load), the countdown (5, one load), the
// phase set (4) and the restore (8, four loads).
TEST(CardSaveStep, FramesBeforeTheCardWork)
{
    StepRig s;
    s.enter(kStateSaveStep, 0, 1, 1, 0, 0x55);
    s.g.put_bytes(kCardMenuRecord + kCardPhase, std::string(1, '\0'));
    ASSERT_EQ(s.g.call(kCardSaveStep, {kCardMenuRecord}), End::Returned);
    EXPECT_EQ(s.g.calls_of(kModuleScreenOpen).size(), 1u);
    EXPECT_EQ(s.rec(kCardShown), 1);
    EXPECT_EQ(s.rec(kCardCountdown), 1);
    EXPECT_TRUE(s.g.calls_of(kCardProbePorts).empty());
    s.g.time_loads(false);
    for (int pass = 0; pass < 2; ++pass) {
        s.g.put_bytes(kCardMenuRecord + kCardShown, "\x01");
        s.g.put_bytes(kCardMenuRecord + kCardCountdown, "\x01");
        s.g.put_bytes(kCardMenuRecord + kCardPhase, std::string(1, '\0'));
        ASSERT_EQ(s.g.call(kCardSaveStep, {kCardMenuRecord}), End::Returned);
    }
    EXPECT_EQ(s.g.cycles(), (26 + 3 + 5 + 4 + 8) - (2 + 1 + 1 + 4));
    EXPECT_EQ(s.rec(kCardPhase), 1);
    EXPECT_EQ(s.rec(kCardShown), 0);
    EXPECT_TRUE(s.g.calls_of(kCardProbePorts).empty()) << "the probe waits for the third frame";
}

struct LoadCase {
    const char* what;
    u8 mode, status;
    u16 found, files;
    u32 bytes;
    std::vector<u32> counts;
    u8 state, message;  // the message byte starts at 0x55
    size_t reads, checks;
    bool fresh;
};

TEST(CardLoadStep, OutcomesByStatusFileAndReads)
{
    const LoadCase cases[] = {
        {"the file read, save menu", 0, 0, 1, 2, 0, {1024}, kStateSlotsSave, 0x55, 1, 3, false},
        {"the file read, load menu", 1, 0, 1, 2, 0, {1024}, kStateSlotsLoad, 0x55, 1, 3, false},
        {"nothing read, save menu", 0, 0, 1, 2, 0, {0, 0, 0}, kStateMessageError, kMessageReadFailed, 3, 0, false},
        {"nothing read, load menu", 1, 0, 1, 2, 0, {0, 0, 0}, kStateMessageLoad, kMessageReadFailed, 3, 0, false},
        {"short reads still checked", 0, 0, 1, 2, 0, {0, 1000, 1000}, kStateSlotsSave, 0x55, 3, 3, false},
        {"the third read whole", 1, 0, 1, 2, 0, {0, 0, 1024}, kStateSlotsLoad, 0x55, 3, 3, false},
        {"no file, room", 0, 0, 0, 14, 0x1C000, {}, kStateSlotsSave, 0x55, 0, 0, true},
        {"no file, 15 files, save menu", 0, 0, 0, 15, 0, {}, kStateMessage, kMessageCardFull, 0, 0, true},
        {"no file, over 0x1C000 bytes", 0, 0, 0, 14, 0x1C001, {}, kStateMessage, kMessageCardFull, 0, 0, true},
        {"no file, 15 files, load menu", 1, 0, 0, 15, 0, {}, kStateSlotsLoad, 0x55, 0, 0, true},
        {"a card error, save menu", 0, 1, 0, 0, 0, {}, kStateMessageError, kMessageReadFailed, 0, 0, false},
        {"no answer, load menu", 1, 4, 0, 0, 0, {}, kStateMessageLoad, kMessageReadFailed, 0, 0, false},
        {"no card, save menu", 0, 2, 0, 0, 0, {}, kStateNoCardChoice, 0x55, 0, 0, false},
        {"no card, load menu", 1, 2, 0, 0, 0, {}, kStateNoCardNotice, 0x55, 0, 0, false},
        {"not formatted", 1, 3, 0, 0, 0, {}, kStateFormatOffer, 0x55, 0, 0, false},
        {"a new card not formatted", 0, 131, 0, 0, 0, {}, kStateFormatOffer, 0x55, 0, 0, false},
        {"a new card: start over", 0, 128, 0, 0, 0, {}, kStateLoadStep, 0x55, 0, 0, false},
        {"a new card's error: start over", 1, 129, 0, 0, 0, {}, kStateLoadStep, 0x55, 0, 0, false},
        {"a new card without a card: start over", 0, 130, 0, 0, 0, {}, kStateLoadStep, 0x55, 0, 0, false},
        {"a failed request: start over", 1, 132, 0, 0, 0, {}, kStateLoadStep, 0x55, 0, 0, false},
    };
    StepRig s;
    s.g.put_bytes(kSaveTitle, kTitle);
    s.g.put_bytes(kSaveIcon, kIcon);
    for (const LoadCase& k : cases) {
        SCOPED_TRACE(k.what);
        s.enter(kStateLoadStep, k.mode, 1, 0, k.status, 0x55);
        s.counts = k.counts;
        s.found = k.found;
        s.files = k.files;
        s.bytes = k.bytes;
        s.g.m.fill(kSaveImage, kSaveImageBytes, 0);
        s.g.put_bytes(kSaveImage + 20, "\x77\x77\x77\x77");  // the title's last two, the kept bytes' first two
        ASSERT_EQ(s.g.call(kCardLoadStep, {kCardMenuRecord}), End::Returned);
        EXPECT_EQ(s.rec(kCardState), k.state);
        EXPECT_EQ(s.rec(kCardMessage), k.message);
        EXPECT_EQ(s.rec(kCardPhase), 0);
        EXPECT_EQ(s.rec(kCardShown), 0);
        const bool listed = k.status == 0;
        EXPECT_EQ(s.g.calls_of(kCardDirList).size(), listed ? 1u : 0u);
        for (const auto& c : s.g.calls_of(kCardFileRead)) {
            EXPECT_EQ(c.a[0], 0u);
            EXPECT_EQ(c.a[1], kCardFileDesc);
        }
        EXPECT_EQ(s.g.calls_of(kCardFileRead).size(), k.reads);
        EXPECT_EQ(s.g.m.calls_to(kSaveEntryCheck).size(), k.checks);
        EXPECT_EQ(s.g.m.calls_to(kSaveImageFresh).size(), k.fresh ? 1u : 0u);
        if (k.fresh) {
            std::string want = save_file(std::string(312, '\0'));
            want.replace(22, 2, "\x77\x77");
            EXPECT_TRUE(s.g.bytes(kSaveImage, kSaveImageBytes) == want);
        }
        EXPECT_TRUE(s.g.calls_of(kCardFileWrite).empty()) << "nothing written back";
    }
}

// The check and repair on a buffer at any address the descriptor names, aligned or not: a
// good primary with a damaged backup kept, a damaged primary from its good backup byte for
// byte, both damaged marked lost.
TEST(CardLoadStep, RepairInTheDescriptorsBuffer)
{
    for (const u32 buffer : {0x80070000u, 0x80070002u}) {
        SCOPED_TRACE(testing::Message() << std::hex << buffer);
        StepRig s;
        s.g.put_word(kCardFileDesc + 4, buffer);
        const std::string e0 = encode_entry(sample_progress(1, 6), 6), e1 = encode_entry(sample_progress(2, 7), 7),
                          e2 = encode_entry(sample_progress(3, 8), 8);
        auto damaged = [](std::string e) {
            e[30] = static_cast<char>(e[30] + 1);
            return e;
        };
        const std::string set = e0 + damaged(e1) + damaged(e2) + damaged(e0) + e1 + damaged(e2);
        s.g.put_bytes(buffer + 512, set);
        s.enter(kStateLoadStep, 1, 1, 0, 0, 0x55);
        s.found = 1;
        s.counts = {1024};
        ASSERT_EQ(s.g.call(kCardLoadStep, {kCardMenuRecord}), End::Returned);
        std::string want = set;
        want.replace(52, 52, e1);
        want[104] = 0x00;
        want[105] = static_cast<char>(0x80);
        EXPECT_TRUE(s.g.bytes(buffer + 512, 312) == want);
        EXPECT_EQ(s.rec(kCardState), kStateMessageLoad);
        EXPECT_EQ(s.rec(kCardMessage), kMessageSlotLost);
        const auto checks = s.g.m.calls_to(kSaveEntryCheck);
        ASSERT_EQ(checks.size(), 5u);
        const u32 at[] = {512, 564, 720, 616, 772};
        for (u32 i = 0; i < 5; ++i)
            EXPECT_EQ(checks[i].a[0], buffer + at[i]) << i;
    }
}

// The backup copy's unaligned pieces, entered as the backup's choice leaves them (a0 the
// destination, a1 the source, a2 the source's end of the 16-byte steps), go on into the
// writes: the same 52 bytes as the word copy.
TEST(CardSaveStep, UnalignedBackupCopy)
{
    StepRig s;
    const u32 src = 0x80070001, dst = 0x80071003;
    const std::string bytes = bytes_of(52, 9);
    s.g.put_bytes(src, bytes);
    s.g.m.fill(dst - 4, 60, 0xEE);
    s.enter(kStateSaveStep, 0, 1, 0, 0, 0x55);
    s.counts = {1024};
    // The step's registers and frame (the call's sp): s0 the record, s1 port index 0, the
    // saved ra the sentinel's return.
    s.g.r[16] = kCardMenuRecord;
    s.g.r[17] = 0;
    s.g.put_word(kStack + 16, 0x16161616);
    s.g.put_word(kStack + 20, 0x17171717);
    s.g.put_word(kStack + 24, 0x18181818);
    s.g.put_word(kStack + 32, kSentinel);
    ASSERT_EQ(s.g.call(kCardSaveBackupOddFirst, {dst, src, src + 48}), End::Returned);
    EXPECT_TRUE(s.g.bytes(dst, 52) == bytes);
    EXPECT_EQ(s.g.bytes(dst - 4, 4), std::string(4, '\xEE'));
    EXPECT_EQ(s.g.bytes(dst + 52, 4), std::string(4, '\xEE'));
    ASSERT_EQ(s.g.calls_of(kCardFileWrite).size(), 1u);
    EXPECT_EQ(s.g.calls_of(kCardFileWrite)[0].a[0], 0u);
    EXPECT_EQ(s.rec(kCardState), kStateSaveDone);
    EXPECT_EQ(s.g.r[16], 0x16161616u) << "the saved registers restored";
    EXPECT_EQ(s.g.r[29], kStack + 40);
    // Its cycles, loads untimed, the same call again: three 16-byte steps in partial words (the
    // first piece, eight loads, then the second to the loop's test, 0x8011FBAC to 0x8011FBF8), the
    // way on (to 0x8011FC00), the last word and the tries' start (0x8011FC2C to 0x8011FC58, two
    // loads), one whole write (to 0x8011FC80, two loads), the done way and the close (four loads).
    s.g.time_loads(false);
    for (int run = 0; run < 2; ++run) {  // the second once the cache holds the path
        s.enter(kStateSaveStep, 0, 1, 0, 0, 0x55);
        s.counts = {1024};
        s.g.r[16] = kCardMenuRecord;
        s.g.r[17] = 0;
        s.g.put_word(kStack + 32, kSentinel);
        ASSERT_EQ(s.g.call(kCardSaveBackupOddFirst, {dst, src, src + 48}), End::Returned);
    }
    EXPECT_EQ(s.g.cycles(), 3 * (instructions_of({{kCardSaveBackupOddFirst, 0x8011FBF8}}) - 8) +
                                instructions_of({{0x8011FBF8, 0x8011FC00},
                                                 {0x8011FC2C, 0x8011FC80},
                                                 {0x8011FC94, 0x8011FC9C},
                                                 {kCardSaveExitDone, 0x8011FCB4},
                                                 {kCardSavePhaseClear, 0x8011FCF8}}) -
                                (2 + 2 + 4));
    s.g.time_loads(true);
}

// The save step's write tries in guest cycles, loads untimed (a path costs its instructions less
// its loads), each try's count the case's: a try more than the first is the count's test and the
// tries' bound (0x8011FC80 to 0x8011FC8C) and the next write's call with the found flag read (from
// 0x8011FC58, one load) and the size's read (to 0x8011FC80, one load); after three short writes
// the last bound's test fails and the error's way (0x8011FC8C to 0x8011FC94, the error exit)
// takes the place of the done one (0x8011FC94 to 0x8011FC9C, the done exit). The rest of the frame
// is the same for every case.
TEST(CardSaveStep, TheWriteTriesCostTheirBlocks)
{
    StepRig s;
    s.g.time_loads(false);
    const SaveProgress p = sample_progress(7, 12);
    const auto cycles = [&](const std::vector<u32>& counts) {
        for (int run = 0; run < 2; ++run) {  // the second once the cache holds the path
            s.enter(kStateSaveStep, 0, 2, 2, 0, 0x55);
            s.counts = counts;
            s.g.put_half(kCardDirFound, 1);
            s.g.m.fill(kSaveImage, kSaveImageBytes, 0x3C);
            s.g.m.fill(kSaveEntryWork, kSaveEntryBytes, 0x11);
            put_progress(s.g, p);
            EXPECT_EQ(s.g.call(kCardSaveStep, {kCardMenuRecord}), End::Returned);
        }
        EXPECT_EQ(s.g.calls_of(kCardFileWrite).size(), counts.size());
        return s.g.cycles();
    };
    const u64 pass = instructions_of({{0x8011FC80, 0x8011FC8C}, {0x8011FC58, 0x8011FC80}}) - 2;
    // One whole write, the entry's build stood in: the frame and the phase's test (0x8011F8E8 to
    // 0x8011F950, loads the port and the phase), the probe's call (0x8011FA00 to 0x8011FA0C, one
    // load), the status's test (to 0x8011FA1C, one load), the build's call (0x8011FAB0 to
    // 0x8011FAB8), the primary's address and the alignment test (to 0x8011FAE0, one load), three
    // word steps (0x8011FB38 to 0x8011FB68, four loads each) and the last word (to 0x8011FB80, two
    // loads), the same for the backup (0x8011FB80 to 0x8011FBAC, one load; 0x8011FC00 to 0x8011FC2C
    // three times, four loads each), the last word and the tries' start (to 0x8011FC58, two loads),
    // one try (to 0x8011FC80, two loads), the done way and the close (loads ra and s0-s2).
    s.g.record_calls(kSaveEntryBuild);
    const u64 one = cycles({1024});
    EXPECT_EQ(one, instructions_of({{kCardSaveStep, 0x8011F950},
                                    {0x8011FA00, 0x8011FA1C},
                                    {0x8011FAB0, 0x8011FAE0},
                                    {0x8011FB68, 0x8011FBAC},
                                    {0x8011FC2C, 0x8011FC80},
                                    {0x8011FC94, 0x8011FC9C},
                                    {kCardSaveExitDone, 0x8011FCB4},
                                    {kCardSavePhaseClear, 0x8011FCF8}}) +
                       3 * instructions_of({{0x8011FB38, 0x8011FB68}, {0x8011FC00, 0x8011FC2C}}) -
                       (2 + 1 + 1 + 1 + 3 * 4 + 2 + 1 + 3 * 4 + 2 + 2 + 4));
    EXPECT_EQ(s.rec(kCardState), kStateSaveDone);
    EXPECT_EQ(cycles({1000, 1024}), one + pass);
    EXPECT_EQ(cycles({0, 0, 1024}), one + 2 * pass);
    EXPECT_EQ(s.rec(kCardState), kStateSaveDone);
    const u64 done_way = instructions_of({{0x8011FC94, 0x8011FC9C}, {kCardSaveExitDone, 0x8011FCB4}});
    const u64 error_way = instructions_of({{0x8011FC80, 0x8011FC94}, {kCardSaveExitError, kCardSavePhaseClear}});
    EXPECT_EQ(cycles({1023, 1000, 0}) + done_way, one + 2 * pass + error_way);
    EXPECT_EQ(s.rec(kCardState), kStateMessageError);
}

// The load step's read tries the same way: a try more than the first is the count's test and the
// bound (0x8011FFAC to 0x8011FFB8) and the next read's call (0x8011FF88 to 0x8011FF9C) with the
// size's read (to 0x8011FFAC, one load); the check after a whole read is the same in each case.
// Three short reads go on to the check past the nothing-read test (0x8011FFAC to 0x8011FFC4, in
// place of the whole read's way out at 0x8011FFAC).
TEST(CardLoadStep, TheReadTriesCostTheirBlocks)
{
    StepRig s;
    s.g.time_loads(false);
    s.g.put_bytes(kSaveTitle, kTitle);
    s.g.put_bytes(kSaveIcon, kIcon);
    const auto cycles = [&](const std::vector<u32>& counts) {
        for (int run = 0; run < 2; ++run) {
            s.enter(kStateLoadStep, 1, 1, 0, 0, 0x55);
            s.counts = counts;
            s.found = 1;
            s.g.m.fill(kSaveImage, kSaveImageBytes, 0);
            EXPECT_EQ(s.g.call(kCardLoadStep, {kCardMenuRecord}), End::Returned);
        }
        EXPECT_EQ(s.g.calls_of(kCardFileRead).size(), counts.size());
        EXPECT_EQ(s.rec(kCardState), kStateSlotsLoad);
        return s.g.cycles();
    };
    const u64 pass = instructions_of({{0x8011FFAC, 0x8011FFB8}, {0x8011FF88, 0x8011FFAC}}) - 1;
    // One whole read, the listing's and the entry check's calls stood in (every entry good): the
    // frame and the phase's test (0x8011FDB8 to 0x8011FE38, loads the buffer's address and the
    // phase), the probe's call (0x8011FEA8 to 0x8011FEB8, one load), the status's test (to
    // 0x8011FEC8, one load), the listing's call (0x8011FF0C to 0x8011FF28), the found flag's test
    // (to 0x8011FF34, one load), the tries' start and one read (0x8011FF84 to 0x8011FFAC, one load),
    // the check's start (from 0x8011FFCC to 0x8011FFD4) and three primaries (0x8011FFD4 to
    // 0x8011FFE4 and 0x801200B8 to 0x801200C8 each), the lost flag's test and the load menu's
    // state (0x801200C8 to 0x801200D0, 0x801200E4 to 0x801200F8, one load), and the clears and
    // the close (loads ra and s0-s4).
    s.g.record_calls(kSaveEntryCheck);
    const u64 one = cycles({1024});
    EXPECT_EQ(one, instructions_of({{kCardLoadStep, 0x8011FE38},
                                    {0x8011FEA8, 0x8011FEC8},
                                    {0x8011FF0C, 0x8011FF34},
                                    {0x8011FF84, 0x8011FFAC},
                                    {kCardLoadCheck, 0x8011FFD4},
                                    {kCardLoadFinish, 0x801200D0},
                                    {0x801200E4, kCardLoadNoCard},
                                    {kCardLoadPhaseClear, kCardLoadLeave + 44}}) +
                       3 * instructions_of({{0x8011FFD4, 0x8011FFE4}, {0x801200B8, 0x801200C8}}) -
                       (2 + 1 + 1 + 1 + 1 + 1 + 6));
    EXPECT_EQ(cycles({0, 1024}), one + pass);
    EXPECT_EQ(cycles({0, 0, 1024}), one + 2 * pass);
    EXPECT_EQ(cycles({0, 1000, 1000}), one + 2 * pass + instructions_of({{0x8011FFAC, 0x8011FFC4}}));
}

// The load check's three slot passes in guest cycles, the entry check stood in (at no cost,
// answering per entry as the case says: 1 damaged) and loads untimed, entered as the load step
// leaves it (s0 the record, s2 the buffer, s3 0, its 48-byte frame). The start (0x8011FFCC to
// 0x8011FFD4), then per slot the primary's check (to 0x8011FFE4) and for a damaged one the
// backup's (to 0x80120000): a good backup copies over in three 16-byte steps, in words (0x80120064
// to 0x80120094, four loads each) when the buffer is aligned, else in partial words (0x8012000C to
// 0x8012005C, eight loads each, then 0x8012005C to 0x80120064), after the alignment test (from
// 0x80120000) and before the last word (to 0x801200AC, two loads); a damaged backup marks the slot
// lost (0x801200AC to 0x801200B8); each slot ends with the step and the end's test (to 0x801200C8).
// Then the lost flag's test (to 0x801200D0) and the message (to 0x801200E4), or the mode's list
// state (to 0x801200F8, one load), and the phase's and shown byte's clears and the close (loads ra
// and s0-s4).
TEST(CardLoadStep, TheSlotChecksCostTheirBlocks)
{
    struct Case {
        const char* name;
        u32 buffer;
        std::vector<u32> answers;  // the check's result for each entry it is asked about, in turn
        u32 copies, lost;
    } cases[] = {
        {"every primary good", 0x80070000, {0, 0, 0}, 0, 0},
        {"a primary from its backup, in words", 0x80070000, {1, 0, 0, 0}, 1, 0},
        {"a primary from its backup, in partial words", 0x80070002, {0, 1, 0, 0}, 1, 0},
        {"a slot lost", 0x80070000, {0, 0, 1, 1}, 0, 1},
        {"each way", 0x80070006, {1, 0, 1, 1, 0}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StepRig s;
        s.g.time_loads(false);
        size_t asked = 0;
        s.g.record_calls(kSaveEntryCheck, 0, 0, [&](CPUState* ctx) {
            ctx->gpr[kV0] = asked < c.answers.size() ? c.answers[asked] : 0;
            ++asked;
        });
        const std::string set = bytes_of(6 * kSaveEntryBytes, 3);
        for (int run = 0; run < 2; ++run) {  // the second once the cache holds the path
            asked = 0;
            s.enter(kStateLoadStep, 1, 1, 0, 0, 0x55);
            s.g.forget_calls();
            s.g.put_bytes(c.buffer + kSaveHeaderBytes, set);
            for (u32 i = 0; i < 5; ++i)
                s.g.put_word(kStack + 16 + 4 * i, 0x5A5A0010 + i);
            s.g.put_word(kStack + 40, kSentinel);
            s.g.r[16] = kCardMenuRecord;
            s.g.r[18] = c.buffer;
            s.g.r[19] = 0;
            ASSERT_EQ(s.g.call(kCardLoadCheck), End::Returned);
        }
        const bool aligned = (c.buffer & 3) == 0;
        u64 want = instructions_of({{kCardLoadCheck, 0x8011FFD4}}) +
                   3 * (instructions_of({{0x8011FFD4, 0x8011FFE4}}) + instructions_of({{0x801200B8, 0x801200C8}})) +
                   (c.copies + c.lost) * instructions_of({{0x8011FFE4, 0x80120000}}) +
                   c.lost * instructions_of({{0x801200AC, 0x801200B8}}) +
                   c.copies * (instructions_of({{0x80120000, 0x8012000C}}) +
                               (aligned ? 3 * (instructions_of({{0x80120064, 0x80120094}}) - 4)
                                        : 3 * (instructions_of({{0x8012000C, 0x8012005C}}) - 8) +
                                              instructions_of({{0x8012005C, 0x80120064}})) +
                               instructions_of({{0x80120094, 0x801200AC}}) - 2) +
                   instructions_of({{kCardLoadFinish, 0x801200D0}}) +
                   (c.lost ? instructions_of({{0x801200D0, 0x801200E4}})
                           : instructions_of({{0x801200E4, kCardLoadNoCard}}) - 1) +
                   instructions_of({{kCardLoadPhaseClear, kCardLoadLeave + 44}}) - 6;
        EXPECT_EQ(s.g.cycles(), want);
        // The entries asked about: each primary, and the backup of each damaged one.
        std::vector<u32> want_asked;
        size_t answer = 0;
        for (u32 slot = 0; slot < 3; ++slot) {
            const u32 primary = c.buffer + kSaveHeaderBytes + kSaveEntryBytes * slot;
            want_asked.push_back(primary);
            if (c.answers[answer++] != 0) {
                want_asked.push_back(primary + kSaveBackupOffset);
                ++answer;
            }
        }
        std::vector<u32> got;
        for (const auto& call : s.g.calls_of(kSaveEntryCheck))
            got.push_back(call.a[0]);
        EXPECT_EQ(got, want_asked);
        // The repaired set: a good backup over its damaged primary, a lost slot's check word.
        std::string want_set = set;
        answer = 0;
        for (u32 slot = 0; slot < 3; ++slot) {
            if (c.answers[answer++] == 0)
                continue;
            const bool backup_bad = c.answers[answer++] != 0;
            const u32 at = kSaveEntryBytes * slot;
            if (backup_bad) {
                want_set[at + kSaveEntryCheckWord] = 0x00;
                want_set[at + kSaveEntryCheckWord + 1] = static_cast<char>(0x80);
            } else {
                want_set.replace(at, kSaveEntryBytes, set.substr(at + kSaveBackupOffset, kSaveEntryBytes));
            }
        }
        EXPECT_TRUE(s.g.bytes(c.buffer + kSaveHeaderBytes, 6 * kSaveEntryBytes) == want_set);
        EXPECT_EQ(s.rec(kCardState), c.lost ? kStateMessageLoad : kStateSlotsLoad);
        EXPECT_EQ(s.rec(kCardMessage), c.lost ? kMessageSlotLost : 0x55);
        EXPECT_EQ(s.g.r[18], 0x5A5A0012u) << "s2 given back";
        EXPECT_EQ(s.g.r[29], kStack + 48);
    }
}

// An interrupt at each resume point of the steps leaves what the straight run leaves.
TEST(CardSteps, ResumedAtTheirBlockStarts)
{
    StepRig s;
    s.g.put_bytes(kSaveTitle, kTitle);
    s.g.put_bytes(kSaveIcon, kIcon);
    struct Frame {
        u32 routine;
        u8 state, phase, status;
        u16 found;
        std::vector<u32> counts;
    };
    const Frame frames[] = {
        {kCardSaveStep, kStateSaveStep, 0, 0, 0, {}},
        {kCardSaveStep, kStateSaveStep, 1, 128, 0, {1000, 1024}},
        {kCardSaveDone, kStateSaveDone, 0, 0, 0, {}},
        {kCardLoadStep, kStateLoadStep, 0, 0, 0, {}},
        {kCardLoadStep, kStateLoadStep, 1, 0, 0, {}},
        {kCardLoadStep, kStateLoadStep, 1, 0, 1, {0, 1024}},
    };
    const auto run = [&](size_t i) {
        const Frame& f = frames[i];
        s.enter(f.state, 0, 1, 1, f.status, 0x55);
        s.g.put_bytes(kCardMenuRecord + kCardPhase, std::string(1, static_cast<char>(f.phase)));
        s.counts = f.counts;
        s.found = f.found;
        s.files = 3;
        s.g.m.fill(kSaveImage, kSaveImageBytes, 0);
        s.g.m.fill(kSaveEntryWork, kSaveEntryBytes, 0);
        s.g.m.fill(kCardDirResult, 8, 0);
        s.g.put_bytes(kSaveImage + 512 + 52, encode_entry(sample_progress(4, 9), 9).substr(0, 40));  // slot 1 damaged
        const End end = s.g.call(f.routine, {kCardMenuRecord});
        std::string out = std::to_string(static_cast<int>(end)) + s.g.bytes(kCardMenuRecord, 14) +
                          s.g.bytes(kSaveImage, kSaveImageBytes) + s.g.bytes(kSaveEntryWork, kSaveEntryBytes);
        // Each call with the arguments its callee takes.
        const std::pair<u32, u32> callees[] = {{kModuleScreenOpen, 1}, {kModuleHeading, 1}, {kModuleText, 4},
                                               {kModuleEntryShow, 2},  {kCardDirList, 3},   {kCardFileWrite, 3},
                                               {kCardFileRead, 2}};
        for (const auto& [callee, arguments] : callees)
            for (const auto& c : s.g.calls_of(callee)) {
                out += " " + std::to_string(callee) + ":";
                for (u32 a = 0; a < arguments; ++a)
                    out += std::to_string(c.a[a]) + ",";
            }
        for (u32 reg : {16u, 17u, 18u, 19u, 20u, 29u, 31u})
            out += " r" + std::to_string(reg) + "=" + std::to_string(s.g.r[reg]);
        return out;
    };
    const std::vector<u32> starts{0x8011F964, 0x8011F96C, 0x8011F98C, 0x8011F9AC, 0x8011F9CC, 0x8011FA0C,
                                  0x8011FA70, 0x8011FAB8, 0x8011FC70, 0x8011FD24, 0x8011FD2C, 0x8011FD48,
                                  0x8011FD64, 0x8011FD74, 0x8011FE4C, 0x8011FE54, 0x8011FE74, 0x8011FEB8,
                                  0x8011FF28, 0x8011FF3C, 0x8011FF9C, 0x8011FFDC, 0x8011FFF0};
    EXPECT_EQ(check_resumes(s.g, starts, std::size(frames), run), std::vector<u32>{});
}

}  // namespace
