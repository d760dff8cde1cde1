// The SPU against the per-sample reference model over random programs: random sound RAM,
// register writes of every kind (volumes fixed and sweeping, pitches, envelopes, key on and
// off, noise, reverb, the interrupt address, control bits), CD audio and render calls of
// 1 to 3,000 frames. After every call the frames, the state section, sound RAM, the event
// ring and the interrupts must be the reference's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <utility>
#include <vector>

#include "runtime/sound/spu_render_paths.h"
#include "tests/runtime/sound/spu_reference.h"
#include "tests/runtime/sound/spu_test_support.h"

namespace {

using namespace spu_test;

class SpuReference : public SpuTest {};

// Sound RAM of ADPCM blocks: mostly plain blocks with a predicting filter, some loop starts
// and ends with and without repeat, some headers past the filter table.
void fill_ram(std::mt19937& rng, uint8_t* ram)
{
    for (uint32_t a = 0; a < 0x80000; a += 16) {
        for (uint32_t k = 0; k < 16; ++k)
            ram[a + k] = uint8_t(rng());
        const uint32_t pick = rng() % 100;
        ram[a] = pick < 90 ? uint8_t((rng() % 5) << 4 | rng() % 13) : uint8_t(rng());
        const uint8_t flags[] = {0, 0, 0, 0, 0, 0, 0, SPU_BLOCK_LOOP_START, SPU_BLOCK_END | SPU_BLOCK_REPEAT,
                                 SPU_BLOCK_END | SPU_BLOCK_REPEAT | SPU_BLOCK_LOOP_START, SPU_BLOCK_END};
        ram[a + 1] = flags[rng() % (sizeof flags)];
    }
}

class Program {
public:
    explicit Program(uint32_t seed) : rng_(seed) {}

    uint32_t below(uint32_t n) { return rng_() % n; }
    bool chance(uint32_t percent) { return below(100) < percent; }

    // A block address voices play from: anywhere, often the capture buffers or the reverb
    // work area, which rendering writes.
    uint16_t block_unit()
    {
        const uint32_t where = below(10);
        const uint32_t a = where < 2 ? below(0x100) * 16 : (where < 4 ? 0x60000 + below(0x2000) * 16 : below(0x8000) * 16);
        return uint16_t(a / 8);
    }

    uint16_t volume()
    {
        if (chance(50))
            return uint16_t(below(0x8000));
        // Sweep mode: exponential, decreasing and negative phase in any mix, any rate.
        return uint16_t(0x8000 | (below(8) << 12) | below(128));
    }

    // One register write, applied to both.
    void write(RefSpu& ref, uint32_t address, uint16_t value)
    {
        spu_write(address, value);
        ref.write(address, value);
    }

    void random_writes(RefSpu& ref)
    {
        const uint32_t count = 1 + below(12);
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t n = below(24);
            switch (below(16)) {
            case 0: write(ref, spu_voice_reg(n, kSpuVoiceVolL), volume()); break;
            case 1: write(ref, spu_voice_reg(n, kSpuVoiceVolR), volume()); break;
            case 2: write(ref, spu_voice_reg(n, kSpuVoicePitch), uint16_t(chance(10) ? rng_() : below(0x4000))); break;
            case 3: write(ref, spu_voice_reg(n, kSpuVoiceStart), block_unit()); break;
            case 4: write(ref, spu_voice_reg(n, kSpuVoiceAdsr1), uint16_t(rng_())); break;
            case 5: write(ref, spu_voice_reg(n, kSpuVoiceAdsr2), uint16_t(rng_())); break;
            case 6: write(ref, spu_voice_reg(n, kSpuVoiceRepeat), block_unit()); break;
            case 7: write(ref, chance(70) ? kSpuKeyOnLo : kSpuKeyOnHi, uint16_t(rng_() & rng_())); break;
            case 8: write(ref, chance(70) ? kSpuKeyOffLo : kSpuKeyOffHi, uint16_t(rng_() & rng_() & rng_())); break;
            case 9: write(ref, chance(50) ? kSpuMainVolL : kSpuMainVolR, volume()); break;
            case 10: write(ref, chance(50) ? kSpuNoiseOnLo : kSpuNoiseOnHi, uint16_t(rng_() & rng_() & rng_())); break;
            case 11: write(ref, chance(50) ? kSpuReverbOnLo : kSpuReverbOnHi, uint16_t(rng_())); break;
            case 12:
                // The reverb: gains and areas anywhere, a work area of any size.
                if (chance(20))
                    write(ref, kSpuReverbBase, uint16_t(chance(20) ? 0xFFFF - below(4) : 0x6000 + below(0xA000)));
                else
                    write(ref, kSpuRevApfOffset1 + 2 * below(32), uint16_t(rng_()));
                write(ref, chance(50) ? kSpuRevOutVolL : kSpuRevOutVolR, uint16_t(rng_()));
                break;
            case 13:
                // The interrupt address, often where something reads or writes soon.
                write(ref, kSpuIrqAddr, chance(50) ? uint16_t(below(0x200)) : block_unit());
                break;
            case 14:
                write(ref, chance(50) ? kSpuCdVolL : kSpuCdVolR, uint16_t(rng_()));
                break;
            default: {
                uint16_t ctrl = uint16_t(SPU_CTRL_ENABLE | (rng_() & 0x3FC5));
                if (chance(4))
                    ctrl &= ~SPU_CTRL_ENABLE;
                write(ref, kSpuControl, ctrl);
                break;
            }
            }
        }
    }

    void maybe_cd(RefSpu& ref)
    {
        if (!chance(20))
            return;
        std::vector<int16_t> cd(2 * (1 + below(3000)));
        for (int16_t& v : cd)
            v = int16_t(rng_());
        spu_cd_audio_push(cd.data(), int32_t(cd.size() / 2));
        ref.cd_push(cd.data(), int32_t(cd.size() / 2));
    }

    int32_t render_length()
    {
        const uint32_t kind = below(10);
        return int32_t(kind < 4 ? 1 + below(8) : (kind < 8 ? 1 + below(800) : 1 + below(3000)));
    }

    std::mt19937 rng_;
};

std::vector<SpuEvent> spu_events()
{
    std::vector<SpuEvent> events(static_cast<size_t>(spu_event_total()));
    events.resize(spu_event_get(events.data(), uint32_t(events.size())));
    return events;
}

// First differing index, or -1.
template <typename T>
long first_difference(const T* a, const T* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return long(i);
    return -1;
}

// Renders on the SPU and the reference alike and holds them to each other: the frames of
// the call, then the state section, sound RAM, the event ring and the interrupts.
void render_both(RefSpu& ref, int32_t count)
{
    std::vector<int16_t> got(size_t(count) * 2), want(size_t(count) * 2);
    spu_render(got.data(), count);
    ref.render(want.data(), count);

    const long frame_diff = first_difference(got.data(), want.data(), got.size());
    ASSERT_EQ(frame_diff, -1) << "output sample " << frame_diff << " of " << count << ": "
                              << got[size_t(std::max(frame_diff, 0L))] << " != " << want[size_t(std::max(frame_diff, 0L))];
    const std::vector<uint8_t> state = snapshot(), ref_state = ref.state_section();
    ASSERT_EQ(state.size(), ref_state.size());
    const long state_diff = first_difference(state.data(), ref_state.data(), state.size());
    ASSERT_EQ(state_diff, -1) << "state section byte " << state_diff;
    const long ram_diff = first_difference(spu_get_ram(), ref.ram, sizeof ref.ram);
    ASSERT_EQ(ram_diff, -1) << "sound RAM byte 0x" << std::hex << ram_diff;

    const std::vector<SpuEvent> events = spu_events();
    ASSERT_EQ(events.size(), ref.events.size());
    for (size_t k = 0; k < events.size(); ++k) {
        ASSERT_EQ(events[k].kind, ref.events[k].kind) << "event " << k;
        ASSERT_EQ(events[k].voice, ref.events[k].voice) << "event " << k;
        ASSERT_EQ(events[k].address, ref.events[k].address) << "event " << k;
    }
    ASSERT_EQ(doubles().irqs.size(), ref.irq_addresses.size());
    for (size_t k = 0; k < ref.irq_addresses.size(); ++k)
        ASSERT_EQ(uint32_t(doubles().irqs[k].detail), ref.irq_addresses[k]) << "interrupt " << k;
}

void write_both(RefSpu& ref, uint32_t address, uint16_t value)
{
    spu_write(address, value);
    ref.write(address, value);
}

void run_program(uint32_t seed, int32_t calls)
{
    spu_init();
    reset_doubles();
    RefSpu ref;
    Program p(seed);
    fill_ram(p.rng_, ref.ram);
    std::memcpy(spu_get_ram(), ref.ram, sizeof ref.ram);
    p.write(ref, kSpuControl, SPU_CTRL_ENABLE | SPU_CTRL_REVERB_MASTER | SPU_CTRL_IRQ_ENABLE);
    p.write(ref, kSpuMainVolL, 0x3FFF);
    p.write(ref, kSpuMainVolR, 0x3FFF);
    p.write(ref, kSpuReverbBase, 0xC000);
    for (uint32_t n = 0; n < 24; ++n) {
        p.write(ref, spu_voice_reg(n, kSpuVoiceStart), p.block_unit());
        p.write(ref, spu_voice_reg(n, kSpuVoicePitch), uint16_t(p.below(0x4000)));
        p.write(ref, spu_voice_reg(n, kSpuVoiceAdsr1), uint16_t(p.rng_()));
        p.write(ref, spu_voice_reg(n, kSpuVoiceAdsr2), uint16_t(p.rng_()));
        p.write(ref, spu_voice_reg(n, kSpuVoiceVolL), p.volume());
        p.write(ref, spu_voice_reg(n, kSpuVoiceVolR), p.volume());
    }
    p.write(ref, kSpuKeyOnLo, 0xFFFF);
    p.write(ref, kSpuKeyOnHi, 0x00FF);

    uint64_t frames_total = 0;
    for (int32_t call = 0; call < calls; ++call) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << " call " << call << " at frame " << frames_total);
        if (call > 0)
            p.random_writes(ref);
        p.maybe_cd(ref);
        const int32_t count = p.render_length();
        render_both(ref, count);
        if (testing::Test::HasFatalFailure())
            return;
        frames_total += uint64_t(count);
    }
    // The programs must exercise what they claim to.
    EXPECT_GT(ref.irq_addresses.size(), 0u) << "seed " << seed;
    EXPECT_GT(ref.events.size(), 200u) << "seed " << seed;
}

// The voices and the mixer on one kind of code: the portable passes, or vector lanes.
void use_vector_paths(bool vector)
{
    spu_use_vector_voices(vector);
    spu_use_vector_mixer(vector);
}

TEST_F(SpuReference, RandomProgramsMatchThePerSampleModel)
{
    const bool vector_available = spu_vector_voices_available() && spu_vector_mixer_available();
    for (bool vector : {false, true}) {
        if (vector && !vector_available)
            continue;
        SCOPED_TRACE(vector ? "voices eight at a time, mixer in AVX2 code" : "portable voice passes and mixer");
        use_vector_paths(vector);
        for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
            run_program(seed, 60);
            if (HasFatalFailure())
                break;
        }
    }
    use_vector_paths(vector_available);
}

// Reverb settings the random programs seldom make, each rendered for 20,000 frames (a
// full round of the usual 16 KiB work area) in calls of varied lengths, with CD audio
// feeding the reverb: loud noise, quiet noise and silence in turn. The taps are those of
// a room, changed per case: taps that are one address (each read must see the writes
// before it in the step), distances many areas long, the smallest area, an area over
// the capture buffers, the master enable off, the interrupt address where a tap meets
// it, and the work pointer below the base. Some start with the work area cleared and the
// input silent for a while, as a game leaves its reverb between uses: the steps change
// nothing then, until the input comes.
TEST_F(SpuReference, ReverbSettingsMatchThePerSampleModel)
{
    using Regs = std::vector<std::pair<uint32_t, uint16_t>>;
    // The room: areas in 8-byte units, gains of both signs.
    const Regs room = {
        {kSpuRevApfOffset1, 0x0060}, {kSpuRevApfOffset2, 0x0041}, {kSpuRevReflVol, 0x7000},
        {kSpuRevCombVol1, 0x5000},   {kSpuRevCombVol2, 0xC400},   {kSpuRevCombVol3, 0x2200},
        {kSpuRevCombVol4, 0x1100},   {kSpuRevWallVol, 0xB800},    {kSpuRevApfVol1, 0x5A00},
        {kSpuRevApfVol2, 0x5400},    {kSpuRevSameReflL, 0x0500},  {kSpuRevSameReflR, 0x0380},
        {kSpuRevComb1L, 0x0410},     {kSpuRevComb1R, 0x0250},     {kSpuRevComb2L, 0x0390},
        {kSpuRevComb2R, 0x0200},     {kSpuRevSameSrcL, 0x0350},   {kSpuRevSameSrcR, 0x01C0},
        {kSpuRevCrossReflL, 0x0480}, {kSpuRevCrossReflR, 0x0300}, {kSpuRevComb3L, 0x02C0},
        {kSpuRevComb3R, 0x0180},     {kSpuRevComb4L, 0x0330},     {kSpuRevComb4R, 0x0210},
        {kSpuRevCrossSrcL, 0x0150},  {kSpuRevCrossSrcR, 0x0120},  {kSpuRevApf1L, 0x01B0},
        {kSpuRevApf1R, 0x0140},      {kSpuRevApf2L, 0x00C0},      {kSpuRevApf2R, 0x0070},
        {kSpuRevInVolL, 0x7000},     {kSpuRevInVolR, 0x7000},     {kSpuRevOutVolL, 0x3000},
        {kSpuRevOutVolR, 0x3000},
    };
    Regs all_areas_zero;
    for (const auto& [address, value] : room)
        if (address == kSpuRevApfOffset1 || address == kSpuRevApfOffset2 || address >= kSpuRevSameReflL)
            if (address != kSpuRevInVolL && address != kSpuRevInVolR)
                all_areas_zero.push_back({address, 0});
    Regs extreme_gains;
    for (uint32_t address : {kSpuRevReflVol, kSpuRevWallVol, kSpuRevApfVol1, kSpuRevInVolL, kSpuRevInVolR})
        extreme_gains.push_back({address, 0x8000});
    for (uint32_t address : {kSpuRevCombVol1, kSpuRevCombVol2, kSpuRevCombVol3, kSpuRevCombVol4, kSpuRevApfVol2,
                             kSpuRevOutVolL, kSpuRevOutVolR})
        extreme_gains.push_back({address, 0x7FFF});

    constexpr uint16_t kRoomBase = 0xF800; // 16 KiB
    constexpr uint16_t kMaster = SPU_CTRL_REVERB_MASTER;
    struct Case {
        const char* name;
        uint16_t base;    // work-area start, 8-byte units
        Regs regs;        // over the room's
        uint16_t control; // beside the enable and the CD input into the reverb
        int32_t irq_unit; // -1: interrupts off
        uint32_t pointer; // bytes: the work pointer a restored state leaves (0: the base)
        int32_t silent_calls = 0; // calls of silence first, over an area cleared before them
        bool rests = false;       // the SPU leaves out steps that change nothing (others may too)
    };
    Regs quiet_out = {{kSpuRevOutVolL, 0}, {kSpuRevOutVolR, 0}};
    const Case cases[] = {
        {"a room", kRoomBase, {}, kMaster, -1, 0},
        {"every gain at an end of its range", kRoomBase, extreme_gains, kMaster, -1, 0},
        {"every area zero: all taps at the work pointer", kRoomBase, all_areas_zero, kMaster, -1, 0},
        // A reflection's source on a reflection written before it in the step.
        {"same-side right source on the left reflection", kRoomBase, {{kSpuRevSameSrcR, 0x0500}}, kMaster, -1, 0},
        {"cross right source on the same-side left", kRoomBase, {{kSpuRevCrossSrcR, 0x0500}}, kMaster, -1, 0},
        {"cross right source on the same-side right", kRoomBase, {{kSpuRevCrossSrcR, 0x0380}}, kMaster, -1, 0},
        {"cross left source on the same-side left", kRoomBase, {{kSpuRevCrossSrcL, 0x0500}}, kMaster, -1, 0},
        {"cross left source on the same-side right", kRoomBase, {{kSpuRevCrossSrcL, 0x0380}}, kMaster, -1, 0},
        {"cross left source on the cross left", kRoomBase, {{kSpuRevCrossSrcL, 0x0480}}, kMaster, -1, 0},
        {"sources on reflections written after them",
         kRoomBase,
         {{kSpuRevSameSrcL, 0x0380}, {kSpuRevSameSrcR, 0x0480}, {kSpuRevCrossSrcR, 0x0300}},
         kMaster,
         -1,
         0},
        {"combs and all-pass filters on reflections and on each other",
         kRoomBase,
         {{kSpuRevComb1L, 0x0300}, {kSpuRevComb4R, 0x0070}, {kSpuRevApf2L, 0x01B0 + 0x0041}, {kSpuRevComb2L, 0x01B0}},
         kMaster,
         -1,
         0},
        {"the all-pass filters' delayed samples on the other side's writes",
         kRoomBase,
         {{kSpuRevApf1R, 0x01B0 + 0x0060}, {kSpuRevApf2L, 0x0070 + 0x0041}},
         kMaster,
         -1,
         0},
        {"all-pass offsets whole areas long: each filter reads what it writes",
         kRoomBase,
         {{kSpuRevApfOffset1, 0x0800}, {kSpuRevApfOffset2, 0x1000}},
         kMaster,
         -1,
         0},
        {"distances many areas long",
         0xFFC0,
         {{kSpuRevApfOffset1, 0xFFFF}, {kSpuRevSameReflL, 0xFFF8}},
         kMaster,
         -1,
         0},
        {"the smallest area, 8 bytes", 0xFFFF, {}, kMaster, -1, 0},
        {"the area from address 0, over the capture buffers",
         0x0000,
         {{kSpuRevSameReflL, 0x0040},
          {kSpuRevSameSrcL, 0x0010},
          {kSpuRevCrossSrcR, 0x0090},
          {kSpuRevComb1L, 0x0100},
          {kSpuRevComb2R, 0x0180}},
         kMaster,
         -1,
         0},
        {"the same with the interrupt address in a capture buffer",
         0x0000,
         {{kSpuRevSameReflL, 0x0040}, {kSpuRevSameSrcL, 0x0010}, {kSpuRevCrossSrcR, 0x0090}},
         kMaster,
         0x0100,
         0},
        {"the master enable off", kRoomBase, {}, 0, -1, 0},
        // The first reflection's write stands on the unit at the first step; its back tap
        // reaches it one step later.
        {"the interrupt address where a written tap stands", kRoomBase, {}, kMaster, kRoomBase + 0x0500, 0},
        {"the same with the master enable off: only reads meet it", kRoomBase, {}, 0, kRoomBase + 0x0500, 0},
        {"the interrupt address below the base", kRoomBase, {}, kMaster, 0x0100, 0},
        {"the work pointer below the base, as a restored state may leave it", kRoomBase, {}, kMaster, -1, 0x61234},
        {"a cleared area while the input is silent", kRoomBase, {}, kMaster, -1, 0, 12, true},
        {"the same from a work pointer below the base", kRoomBase, {}, kMaster, -1, 0x61234, 12, true},
        {"the same in the smallest area", 0xFFFF, {}, kMaster, -1, 0, 12, true},
        // Steps that meet the address are made until its interrupt is raised.
        {"the same with the interrupt address in the area", kRoomBase, {}, kMaster, kRoomBase + 0x0500, 0, 12, true},
        {"the master enable off and the output volumes zero", kRoomBase, quiet_out, 0, -1, 0, 0, true},
        {"the same with the output volumes zero and the master enable on", kRoomBase, quiet_out, kMaster, -1, 0, 0},
    };

    const bool vector_available = spu_vector_mixer_available();
    for (const Case& c : cases) {
        for (bool vector : {false, true}) {
            if (vector && !vector_available)
                continue;
            SCOPED_TRACE(testing::Message() << c.name << (vector ? ", mixer in AVX2 code" : ", portable mixer"));
            spu_use_vector_mixer(vector);
            spu_init();
            reset_doubles();
            RefSpu ref;
            std::mt19937 rng(7);
            fill_ram(rng, ref.ram);
            if (c.silent_calls > 0)
                std::memset(ref.ram + uint32_t(c.base) * 8, 0, 0x80000 - uint32_t(c.base) * 8);
            std::memcpy(spu_get_ram(), ref.ram, sizeof ref.ram);
            const uint64_t rested_before = g_spu_quiet_reverb_steps;
            write_both(ref, kSpuReverbBase, c.base);
            for (const auto& [address, value] : room)
                write_both(ref, address, value);
            for (const auto& [address, value] : c.regs)
                write_both(ref, address, value);
            write_both(ref, kSpuMainVolL, 0x3FFF);
            write_both(ref, kSpuMainVolR, 0x3FFF);
            write_both(ref, kSpuCdVolL, 0x7FFF);
            write_both(ref, kSpuCdVolR, 0x6000);
            uint16_t control = SPU_CTRL_ENABLE | SPU_CTRL_CD_ENABLE | SPU_CTRL_CD_REVERB | c.control;
            if (c.irq_unit >= 0) {
                write_both(ref, kSpuIrqAddr, uint16_t(c.irq_unit));
                control |= SPU_CTRL_IRQ_ENABLE;
            }
            write_both(ref, kSpuControl, control);
            if (c.pointer != 0) {
                ref.set_reverb_pointer(c.pointer);
                const std::vector<uint8_t> state = ref.state_section();
                ASSERT_EQ(spu_snapshot_read(state.data(), int32_t(state.size())), 1);
            }

            const int32_t lengths[] = {1, 2, 7, 300, 735, 1024, 2048, 3000};
            int32_t done = 0;
            for (uint32_t call = 0; done < 20000 && !HasFatalFailure(); ++call) {
                const int32_t count = lengths[call % std::size(lengths)];
                // Loud noise, quiet noise or silence, a call's worth at a time.
                const int32_t loudness[] = {32768, 256, 0};
                const int32_t loud = int32_t(call) < c.silent_calls ? 0 : loudness[call % 3];
                std::vector<int16_t> cd(size_t(count) * 2);
                for (int16_t& v : cd)
                    v = loud == 0 ? 0 : int16_t(int32_t(rng() % uint32_t(2 * loud)) - loud);
                spu_cd_audio_push(cd.data(), count);
                ref.cd_push(cd.data(), count);
                render_both(ref, count);
                done += count;
            }
            if (c.irq_unit >= int32_t(c.base)) {
                EXPECT_EQ(ref.irq_addresses.size(), 1u) << "the interrupt address is met";
            }
            if (c.rests) {
                EXPECT_GT(g_spu_quiet_reverb_steps, rested_before) << "steps that change nothing left out";
            }
            if (HasFatalFailure())
                break;
        }
        if (HasFatalFailure())
            break;
    }
    spu_use_vector_mixer(vector_available);
}

// Register writes made while an envelope stands exactly on a boundary of its rule: an
// exponential attack at 0x5FFF (rate 46 climbs by 5 a sample and lands on it), a decay at
// its sustain threshold, an exponential release halving its way to 0.
TEST_F(SpuReference, WritesAtEnvelopeBoundariesMatchThePerSampleModel)
{
    struct Case {
        const char* name;
        uint16_t adsr1, adsr2;
        int32_t lead_in;  // frames before the boundary
        bool key_off;     // key the voice off after the lead-in
    };
    const Case cases[] = {
        {"exponential attack reaching 0x5FFF", uint16_t(0x8000 | 46 << 8 | 0x0F), 0x0000, 4905, false},
        {"decay crossing the sustain threshold", uint16_t(0x0000 | 0x5 << 4 | 0x7), 0x0000, 0, false},
        {"exponential release reaching zero", 0x000F, 0x0020, 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spu_init();
        reset_doubles();
        RefSpu ref;
        std::mt19937 rng(99);
        fill_ram(rng, ref.ram);
        for (uint32_t a = 0x1000; a < 0x1200; a += 16) {
            ref.ram[a] = 0x00;
            ref.ram[a + 1] = a == 0x11F0 ? SPU_BLOCK_END | SPU_BLOCK_REPEAT : (a == 0x1000 ? SPU_BLOCK_LOOP_START : 0);
            std::memset(ref.ram + a + 2, 0x77, 14);
        }
        std::memcpy(spu_get_ram(), ref.ram, sizeof ref.ram);
        write_both(ref, kSpuControl, SPU_CTRL_ENABLE);
        write_both(ref, kSpuMainVolL, 0x3FFF);
        write_both(ref, kSpuMainVolR, 0x3FFF);
        write_both(ref, spu_voice_reg(0, kSpuVoiceStart), 0x1000 / 8);
        write_both(ref, spu_voice_reg(0, kSpuVoicePitch), 0x1000);
        write_both(ref, spu_voice_reg(0, kSpuVoiceVolL), 0x3FFF);
        write_both(ref, spu_voice_reg(0, kSpuVoiceVolR), 0x3FFF);
        write_both(ref, spu_voice_reg(0, kSpuVoiceAdsr1), c.adsr1);
        write_both(ref, spu_voice_reg(0, kSpuVoiceAdsr2), c.adsr2);
        write_both(ref, kSpuKeyOnLo, 1);
        if (c.lead_in > 0)
            render_both(ref, c.lead_in);
        if (c.key_off)
            write_both(ref, kSpuKeyOffLo, 1);
        // One frame per call around the boundary, each after a write that leaves the
        // registers as they were but makes the SPU work the envelope out afresh.
        for (int32_t k = 0; k < 40 && !HasFatalFailure(); ++k) {
            write_both(ref, spu_voice_reg(0, kSpuVoiceAdsr1), c.adsr1);
            render_both(ref, 1);
        }
        render_both(ref, 3000);
        ASSERT_FALSE(HasFatalFailure());
    }
}

} // namespace
