// The sequencer's track step and event dispatch on event data the sequence-file maker
// writes: the wait counted down in step and divider mode, the events that fall within a tick
// (waits of 0 among them), status bytes and running status of every kind, the note, program
// and control-change handlers and the control-change dispatch's entries through the image's
// `control_handler_table`, with the voice engine stood in; and a resume at each return of the
// step's event call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_image_sound.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/sound_fixtures.h"
#include "translated_game/sound_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kData = 0x80100000;

struct Fixture : WorkTableMachine {
    explicit Fixture(const TestBank& bank = TestBank{}, u32 tracks = 2) : WorkTableMachine(2, tracks, bank) {}
    // Track (seq, track) reading `data`, its wait, tick step and divider as given, the
    // channel defaults of an open.
    u32 track(u32 seq, u32 track, const std::string& data, u32 wait, u16 step, u16 divider = 0xFFFF)
    {
        const u32 rec = track_record(g, seq, track);
        g.put_bytes(kData, data);
        g.put_word(rec + kTrRead, kData);
        g.put_word(rec + kTrWait, wait);
        g.put_word(rec + kTrElapsed, 0);
        g.put_half(rec + kTrStep, step);
        g.put_half(rec + kTrDivider, divider);
        g.put_half(rec + kTrLeft, 127);
        for (u32 c = 0; c < 16; ++c) {
            g.put_bytes(rec + kTrProgram + c, std::string(1, static_cast<char>(c)));
            g.put_bytes(rec + kTrPan + c, std::string(1, '\x40'));
            g.put_half(rec + kTrVolume + 2 * c, 127);
        }
        return rec;
    }
};

// Program changes on channel 0 whose programs count the events run: `waits[i]` the delta
// time after event i (in sequence ticks).
std::string program_changes(const std::vector<u32>& waits)
{
    std::string data;
    for (size_t i = 0; i < waits.size(); ++i)
        data += (i == 0 ? std::string(1, '\xC0') : std::string()) + static_cast<char>(i + 1) + varlen(waits[i]);
    return data;
}

TEST(SoundTrackStep, TheWaitCountsDownAndTheEventsOfTheTickRun)
{
    struct Case {
        const char* what;
        u32 wait;
        u16 step, divider;
        std::vector<u32> event_waits;  // sequence ticks after each event the data holds
        u32 ticks;
        u32 wait_after, divider_after;
        u32 events_run;
    } cases[] = {
        {"beyond the tick: 25 less 10 twice", 25, 10, 0xFFFF, {3}, 2, 5, 0xFFFF, 0},
        {"the third tick runs the event: 5 + 30 - 10", 25, 10, 0xFFFF, {3, 9}, 3, 25, 0xFFFF, 1},
        {"a wait of exactly the step is due", 100, 100, 0xFFFF, {20}, 1, 200, 0xFFFF, 1},
        {"waits of 0 run in the same tick, and 30 + 40 < 100 too", 30, 100, 0xFFFF, {0, 0, 4, 9}, 1, 60, 0xFFFF, 4},
        {"divider 2: two ticks count it down, the third reloads it", 50, 2, 2, {1}, 3, 49, 2, 0},
        {"divider 0 at once", 50, 7, 0, {1}, 1, 49, 7, 0},
        {"an overflowed subtraction changes nothing", 0x7FFFFFF0, 0x8000, 0xFFFF, {1}, 1, 0x7FFFFFF0, 0xFFFF, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        const u32 rec = f.track(1, 1, program_changes(c.event_waits), c.wait, c.step, c.divider);
        for (u32 t = 0; t < c.ticks; ++t)
            ASSERT_EQ(f.g.call(kTrackStep, {1, 1}), End::Returned);
        EXPECT_EQ(f.g.word(rec + kTrWait), c.wait_after);
        EXPECT_EQ(f.g.half(rec + kTrDivider), c.divider_after);
        EXPECT_EQ(f.g.m.calls_to(kTrackEvent).size(), c.events_run);
        EXPECT_EQ(f.g.bytes(rec + kTrProgram, 1), std::string(1, static_cast<char>(c.events_run)));
    }
}

// One event: the byte read, its kind, what it changes and which handler runs.
TEST(SoundTrackEvent, StatusBytesAndRunningStatus)
{
    struct Case {
        const char* what;
        u8 status_before;
        std::string data;
        u32 read_advance;   // bytes the event and its delta time take
        u8 status_after, channel_after;
        u32 handler;        // the handler dispatched (0: none)
        u32 wait_after;     // 77: not read
    } cases[] = {
        {"0x81: the channel, nothing else", 0xC0, "\x81\x05\x06", 1, 0xC0, 1, 0, 77},
        {"a data byte after the open", 0x00, "\x05\x06", 1, 0x00, 0, 0, 77},
        {"running 0xB0: controller 0x7D consumes its value and the delta", 0xB0, "\x7D\x64\x02", 3, 0xB0, 0,
         kTrackControl, 20},
        {"status 0xC3: a program change", 0x00, "\xC3\x09\x01", 3, 0xC0, 3, kTrackProgram, 10},
        {"status 0xFF: channel 15, meta type 1 ignored", 0x90, "\xFF\x01\x41", 2, 0xFF, 15, kMetaEvent, 77},
        {"status 0xF7: channel 7", 0x90, "\xF7\x01", 2, 0xFF, 7, kMetaEvent, 77},
        {"running 0xFF: the data byte is the type", 0xFF, "\x01\x41", 1, 0xFF, 0, kMetaEvent, 77},
        {"status 0xE2: the first data byte passed over", 0x00, "\xE2\x11\x22\x03", 4, 0xE0, 2, kPitchBend, 30},
        {"running 0xE0: the byte read is the first", 0xE0, "\x11\x22\x03", 3, 0xE0, 0, kPitchBend, 30},
        {"status 0x95: a note, then its delta", 0x00, "\x95\x3C\x50\x04", 4, 0x90, 5, kTrackNote, 40},
        {"running 0x90: note and velocity", 0x90, "\x3C\x50\x04", 3, 0x90, 0, kTrackNote, 40},
        {"0xA4 and 0xD4 leave the status", 0xC0, "\xA4\x01", 1, 0xC0, 4, 0, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        const u32 rec = f.track(0, 1, c.data, 77, 10);
        f.g.put_bytes(rec + kTrStatus, std::string(1, static_cast<char>(c.status_before)));
        f.g.put_bytes(rec + kTrChannel, std::string(1, '\0'));
        ASSERT_EQ(f.g.call(kTrackEvent, {0, 1}), End::Returned);
        EXPECT_EQ(f.g.word(rec + kTrRead), kData + c.read_advance);
        EXPECT_EQ(static_cast<u8>(f.g.bytes(rec + kTrStatus, 1)[0]), c.status_after);
        EXPECT_EQ(static_cast<u8>(f.g.bytes(rec + kTrChannel, 1)[0]), c.channel_after);
        EXPECT_EQ(f.g.word(rec + kTrWait), c.wait_after);
        for (u32 handler : {kTrackNote, kTrackProgram, kTrackControl, kPitchBend, kMetaEvent})
            EXPECT_EQ(f.g.m.calls_to(handler).size(), handler == c.handler ? 1u : 0u) << std::hex << handler;
    }
}

TEST(SoundTrackNote, NoteOnAndOffThroughTheVoiceEngine)
{
    struct Case {
        const char* what;
        u32 seq, track, note, velocity;
        u16 channel_mask, left;
        bool on, off;
    } cases[] = {
        {"note on", 1, 0x81, 0x13C, 0x150, 0, 127, true, false},
        {"velocity 0 is the note's end", 1, 0x81, 60, 0x100, 0, 127, false, true},
        {"a masked channel drops it", 1, 0x81, 60, 80, 1 << 3, 127, false, false},
        {"a left volume of 0 drops it", 1, 0x81, 60, 80, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Track 0x81 (130 tracks a slot): the owner's 16 bits are negative.
        Fixture f(TestBank{}, 130);
        const u32 rec = f.track(c.seq, c.track, "", 0, 10);
        f.g.put_bytes(rec + kTrChannel, std::string(1, '\3'));
        f.g.put_half(rec + kTrChannelMask, c.channel_mask);
        f.g.put_half(rec + kTrLeft, c.left);
        f.g.put_half(rec + kTrBank, 0xFFFF);
        f.g.put_bytes(rec + kTrProgram + 3, std::string(1, '\x21'));
        f.g.put_bytes(rec + kTrPan + 3, std::string(1, '\x30'));
        f.g.put_half(rec + kTrVelocity, 5);
        // The owner from the arguments as they came: (0x81 << 8 | 1) as 16 bits, sign-extended
        // (the arguments' high halves dropped).
        ASSERT_EQ(f.g.call(kTrackNote, {0x20000 | c.seq, 0x10000 | c.track, c.note, c.velocity}), End::Returned);
        const auto& ons = f.doubles.calls(kVoiceNoteOn);
        const auto& offs = f.doubles.calls(kVoiceNoteOff);
        ASSERT_EQ(ons.size(), c.on ? 1u : 0u);
        ASSERT_EQ(offs.size(), c.off ? 1u : 0u);
        if (c.on) {
            EXPECT_EQ(std::vector<u32>(ons[0].a, ons[0].a + 4), (std::vector<u32>{0xFFFF8101, 0xFFFFFFFF, 0x21, 0x3C}));
            EXPECT_EQ(ons[0].stack, (std::vector<u32>{0x50, 0x30}));
            EXPECT_EQ(f.g.half(rec + kTrVelocity), 0x150u);
        }
        if (c.off) {
            EXPECT_EQ(std::vector<u32>(offs[0].a, offs[0].a + 4), (std::vector<u32>{0xFFFF8101, 0xFFFFFFFF, 0x21, 60}));
            EXPECT_EQ(f.g.half(rec + kTrVelocity), 5u);
        }
    }
}

TEST(SoundTrackProgram, StoresTheProgramAndReadsTheWait)
{
    Fixture f;
    const u32 rec = f.track(0, 0, varlen(7), 0, 10);
    f.g.put_bytes(rec + kTrChannel, std::string(1, '\x0E'));
    ASSERT_EQ(f.g.call(kTrackProgram, {0, 0, 0x1FF}), End::Returned);
    EXPECT_EQ(f.g.bytes(rec + kTrProgram + 14, 1), std::string(1, '\xFF'));
    EXPECT_EQ(f.g.word(rec + kTrWait), 70u);
    EXPECT_TRUE(f.doubles.calls(kVoiceNoteOn).empty());
}

// The control-change entries by the image's table, on channel 2 of track (1, 0): what each
// changes and calls. The voice engine's recalculation sees the record before the store.
TEST(SoundTrackControl, TheTablesEntries)
{
    TestBank bank;
    bank.bank = 3;
    bank.programs[2] = std::string("\x02\x50", 2) + std::string(14, '\0');
    Fixture f(bank);
    u32 seen_volume = 0, seen_pan = 0;
    const u32 rec = track_record(f.g, 1, 0);
    f.g.record_calls(kVoiceVolumes, 1, 0, [&](CPUState*) {
        seen_volume = f.g.half(rec + kTrVolume + 2 * 2);
        seen_pan = static_cast<u8>(f.g.bytes(rec + kTrPan + 2, 1)[0]);
    });
    struct Case {
        u8 controller, value;
        u32 callee;                   // the one call made (0: none)
        std::vector<u32> args;        // its a0..a(n-1)
        std::vector<u32> stack;       // its words from sp+16
        u32 field, width, field_after;  // a record field changed (width 0: none)
        bool tail_reads_wait;
    } cases[] = {
        {0, 0x83, 0, {}, {}, kTrBank, 2, 0x83, true},
        {7, 100, kVoiceVolumes, {0x0001, 3, 2, 100}, {0x40}, kTrVolume + 4, 2, 100, true},
        {10, 20, kVoiceVolumes, {0x0001, 3, 2, 127}, {20}, kTrPan + 2, 1, 20, true},
        {11, 90, kVoiceVolumes, {0x0001, 3, 2, 127}, {0x40}, 0, 0, 0, true},
        {64, 63, kEnvelopeOffsetZero, {}, {}, 0, 0, 0, true},
        {64, 64, kEnvelopeOffsetTwo, {}, {}, 0, 0, 0, true},
        {91, 70, kReverbDepthPair, {70, 70}, {}, 0, 0, 0, true},
        {0x7D, 1, 0, {}, {}, 0, 0, 0, true},
        {0x79, 1, kControllerReset, {1, 0}, {}, 0, 0, 0, false},
        {6, 9, kDataEntry, {1, 0, 9}, {}, 0, 0, 0, false},
        {65, 0x45, kToneByte1, {1, 0, 0x45}, {}, 0, 0, 0, false},
        {98, 0x46, kSecondPairLow, {1, 0, 0x46}, {}, 0, 0, 0, false},
        {99, 0x47, kSecondPairHigh, {1, 0, 0x47}, {}, 0, 0, 0, false},
        {100, 0x48, kFirstPairLow, {1, 0, 0x48}, {}, 0, 0, 0, false},
        {101, 0x49, kFirstPairHigh, {1, 0, 0x49}, {}, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.controller));
        f.track(1, 0, std::string(1, static_cast<char>(c.value)) + varlen(5), 0, 10);
        f.g.put_half(rec + kTrBank, 3);
        f.g.put_bytes(rec + kTrChannel, std::string(1, '\2'));
        f.g.put_word(rec + kTrWait, 77);
        f.g.forget_calls();
        f.g.m.stand_in(kControllerReset, biostest::returning());
        f.g.m.stand_in(kDataEntry, biostest::returning());
        for (u32 handler : {kToneByte1, kSecondPairLow, kSecondPairHigh, kFirstPairLow, kFirstPairHigh})
            f.g.m.stand_in(handler, biostest::returning());
        ASSERT_EQ(f.g.call(kTrackControl, {1, 0, 0x100u | c.controller}), End::Returned);
        if (c.callee != 0) {
            const std::vector<biostest::Dispatch> calls = f.g.m.calls_to(c.callee);
            ASSERT_EQ(calls.size(), 1u);
            for (size_t i = 0; i < c.args.size(); ++i)
                EXPECT_EQ(calls[0].a[i], c.args[i]) << "a" << i;
            if (!c.stack.empty()) {
                EXPECT_EQ(f.doubles.calls(c.callee)[0].stack, c.stack);
            }
        }
        if (c.controller == 7) {
            EXPECT_EQ(seen_volume, 127u) << "the voices were recalculated before the store";
        }
        if (c.controller == 10) {
            EXPECT_EQ(seen_pan, 0x40u);
        }
        if (c.controller == 11) {
            EXPECT_EQ(f.doubles.program(2)[1], 90) << "the program's volume first";
            EXPECT_EQ(f.g.m.sequence_of({kProgramVolume, kVoiceVolumes}), (std::vector<u32>{kProgramVolume, kVoiceVolumes}));
        }
        if (c.width == 1) {
            EXPECT_EQ(static_cast<u8>(f.g.bytes(rec + c.field, 1)[0]), c.field_after);
        }
        if (c.width == 2) {
            EXPECT_EQ(f.g.half(rec + c.field), c.field_after);
        }
        EXPECT_EQ(f.g.word(rec + kTrRead), c.tail_reads_wait ? kData + 2 : kData + 1);
        EXPECT_EQ(f.g.word(rec + kTrWait), c.tail_reads_wait ? 50u : 77u);
    }
    // The program volume's entry recalculates even when the bank is not open.
    f.track(1, 0, std::string(1, '\x30') + varlen(5), 0, 10);
    f.g.put_half(rec + kTrBank, 9);
    f.g.put_bytes(rec + kTrChannel, std::string(1, '\2'));
    f.g.forget_calls();
    ASSERT_EQ(f.g.call(kTrackControl, {1, 0, 11}), End::Returned);
    EXPECT_EQ(f.doubles.calls(kVoiceVolumes).size(), 1u);
    EXPECT_EQ(f.g.word(rec + kTrWait), 50u);
}

// The tick's events in guest cycles, the event stood in (at no cost; each call leaves the
// case's next wait) and loads untimed: the frame, the record, the step and the wait (three
// loads), the within-tick test; a pass: the event's call and the wait's test (one load), and
// for a wait above 0 its sum and the step read again (one load); the wait past the tick
// stored; the end (five loads).
TEST(SoundTrackStep, EachEventOfTheTickCostsOnePass)
{
    struct Case {
        const char* what;
        u32 wait;
        u16 step;
        std::vector<u32> waits; // left by each event
        u32 wait_after;
    } const cases[] = {
        {"one event", 10, 10, {25}, 25},
        {"waits of 0 then one past the tick", 30, 100, {0, 0, 80}, 10},
        {"sums within the tick", 20, 100, {30, 0, 40, 15}, 5},
        {"seven events", 0, 64, {0, 10, 0, 0, 20, 10, 30}, 6},
        {"a sum equal to the step ends the tick", 40, 100, {60}, 0},
    };
    Fixture f;
    f.g.time_loads(false);
    const Case* now = nullptr;
    size_t next = 0;
    const u32 rec = track_record(f.g, 1, 1);
    f.g.record_calls(kTrackEvent, 0, 0, [&](CPUState*) { f.g.put_word(rec + kTrWait, next < now->waits.size() ? now->waits[next] : 99);
        ++next; });
    const u64 head = instructions_of({{kTrackStep, 0x800C30B8}}) - 3 + instructions_of({{0x800C30F4, 0x800C3100}});
    const u64 event = instructions_of({{0x800C3100, 0x800C3120}}) - 1;
    const u64 sum = instructions_of({{0x800C3120, 0x800C3134}}) - 1;
    const u64 tail = instructions_of({{0x800C3134, 0x800C313C}}) + instructions_of({{0x800C313C, kTrackStep + 4 * 68}}) - 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        now = &c;
        for (int warm = 0; warm < 2; ++warm) {
            f.g.forget_calls();
            next = 0;
            f.track(1, 1, program_changes({1}), c.wait, c.step);
            ASSERT_EQ(f.g.call(kTrackStep, {1, 1}), End::Returned);
        }
        EXPECT_EQ(next, c.waits.size());
        EXPECT_EQ(f.g.word(rec + kTrWait), c.wait_after);
        for (const GameMachine::GuestCall& e : f.g.calls_of(kTrackEvent)) {
            EXPECT_EQ(e.a[0], 1u);
            EXPECT_EQ(e.a[1], 1u);
        }
        u64 want = head + tail;
        for (u32 w : c.waits)
            want += event + (w != 0 ? sum : 0);
        EXPECT_EQ(f.g.cycles(), want);
    }
}

// A tick whose events run through the event call, interrupted at its return and resumed
// there at the first and the third arrival, leaves the same record.
TEST(SoundTrackStep, ResumedAtTheEventCallsReturn)
{
    Fixture f;
    const auto run = [&](size_t) {
        const u32 rec = f.track(0, 0, program_changes({0, 0, 4, 9}), 30, 100);
        const End end = f.g.call(kTrackStep, {0, 0});
        return std::to_string(static_cast<int>(end)) + f.g.bytes(rec, kTrackBytes);
    };
    EXPECT_EQ(check_resumes(f.g, {0x800C3110}, 1, run), std::vector<u32>{});
    EXPECT_EQ(check_resumes(f.g, {0x800C3110}, 3, run), std::vector<u32>{});
}

} // namespace
