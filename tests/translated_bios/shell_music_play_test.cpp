// The intro shell's music player playing a module written by make_tracker_module.py (the
// Amiga module layout, four channels, three samples, patterns that use every effect the
// player's handlers cover). The module is loaded by the shell's own music start and ticked
// by its own poll on root counter 1, called with guest time passing between the calls as
// the intro's main loop does, for five seconds of guest time on the machine's SPU model. Every SPU voice and key-on write of every tick is
// compared with a table this test works out from the module bytes (a plain player written
// from the module format and the player's rules), with the song position, speed and tempo
// after each tick. The SPU's output, rendered in step with the guest clock, must be
// non-silent and never clip; it is written as a WAV into the test's output folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/machine/psx_cycles.h"
#include "runtime/sound/spu.h"
#include "tests/support/test_support.h"
#include "tests/translated_bios/bios_machine.h"
#include "translated_bios/shell_addresses.h"
#include "translated_bios/shell_music_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi::shell;

constexpr u32 kModuleAddress = 0x80033B6C;  // where the shell's music start finds its module
constexpr u32 kSeconds = 5;
// This is 44100 frames of 768 cycles, the ratio the rendering below relies on.
constexpr u64 kCyclesPerSecond = 33868800;
// At 50 ticks a second a tick lasts 677,376 cycles, so about 34 polls fall into it.
constexpr u32 kPollSpacing = 20000;  // about nine lines: several polls to a tick
// Voices 0 to 15 have their key-on bits in the low half-word and the later voices in the high one.
constexpr u32 kKeyOnLow = 0x1F801D88, kKeyOnHigh = 0x1F801D8A;
constexpr u32 kChannelCount = 4;

std::vector<u8> read_file(const std::string& path)
{
    // A file that cannot be opened gives an empty vector, which the size check in the test
    // catches.
    std::ifstream in(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

// ---- The table: a plain player over the module bytes ----

struct Write {
    // For sound writes this is the physical register address. The song position stores reuse the
    // type with the kMusic address of the variable.
    u32 address;
    u32 value;
    bool operator==(const Write&) const = default;
};

// The same six values are kept by the guest and by the Player, so the two can be compared after
// every tick.
struct Position {
    u32 order, row, pattern, tick, speed, tempo;
    bool operator==(const Position&) const = default;
};

// Lists are compared as text so that a failure prints both in full. The order of the writes is
// part of the text and so of the comparison.
std::string describe(const std::vector<Write>& writes)
{
    std::ostringstream out;
    out << std::hex;
    for (const Write& w : writes)
        out << " " << w.address << "=" << w.value;
    return out.str();
}

std::string describe(const Position& p)
{
    std::ostringstream out;
    out << "order " << p.order << " row " << p.row << " pattern " << p.pattern << " tick " << p.tick << " speed "
        << p.speed << " tempo " << p.tempo;
    return out.str();
}

i32 sext16(u32 v)
{
    return static_cast<i16>(static_cast<u16>(v));
}

// Wave positions are signed bytes: 0xE3 reads as -29.
i32 sext8(u32 v)
{
    return static_cast<i8>(static_cast<u8>(v));
}

// Works out what the guest should write. Each tick() stands for one sequencer call and returns its
// SPU writes in order, while position() gives the state after it. It keeps a reference to the
// module bytes, which must outlive it.
class Player {
public:
    Player(const std::vector<u8>& mod, std::vector<u16> periods, std::vector<u8> wave)
        : mod_(mod), periods_(std::move(periods)), wave_(std::move(wave))
    {
        u32 address = 0x1010;
        for (u32 i = 0; i < 31; ++i) {
            // The start is kept in 16-byte units, but the running address keeps its low bits.
            // After a 0x18-byte sample at 0x1510 the next entry is 0x152, while counting goes on
            // from 0x1528.
            samples_[i] = {static_cast<u16>(address >> 4), mod[44 + 30 * i], mod[45 + 30 * i]};
            address += (mod[42 + 30 * i] << 8) | mod[43 + 30 * i];
        }
        song_length_ = mod[950];
        pattern_ = mod[952];
        tempo_ = 125;
    }

    // One sequencer call, then the poll's hold of row 60 past the first order position.
    std::vector<Write> tick()
    {
        out_.clear();
        sequencer();
        // row_ is the row to be played next. Once row 59 has been played it becomes 60 and is set
        // back, so past order 0 the player repeats row 59 until a jump or break leads away.
        if (order_ != 0 && row_ == 60)
            row_ = 59;
        return out_;
    }

    Position position() const { return {order_, row_, pattern_, tick_, speed_, tempo_}; }

private:
    // One channel's state, kept from row to row. `period` is the base that slides change for good,
    // whereas arpeggio and vibrato alter just the pitch written.
    struct Channel {
        u16 note = 0;
        i16 period = 0;
        u16 target = 0;
        u8 porta_speed = 0, volume = 0, sample = 0;
        // The positions are signed bytes running from -32 to 31. `vibrato` and `tremolo` hold the
        // step in the low nibble, and `waves` has the vibrato waveform in its low two bits.
        u8 vibrato_pos = 0, tremolo_pos = 0, vibrato = 0, tremolo = 0, waves = 0;
        u16 offset = 0;
    };
    struct Sample {
        u16 address;
        u8 finetune, volume;
    };

    u32 voice(u32 n, u32 offset) const { return 0x1F801C00 + 16 * n + offset; }
    // Registers are 16 bits wide, so negative volumes appear in two's complement, as the guest's
    // half-word store shows them.
    void put(u32 address, u32 value) { out_.push_back({address, value & 0xFFFF}); }
    void volume(u32 n, i32 v)
    {
        // Left and right get the same level: 63 becomes 0x3F00, and a tremolo result of -54
        // becomes 0xCA00.
        const u32 side = static_cast<u32>(sext16(static_cast<u32>(v) << 8));
        put(voice(n, 0), side);
        put(voice(n, 2), side);
    }
    void pitch(u32 n, i32 period)
    {
        // q is a sample rate, and the SPU plays at 44100 Hz for a pitch of 0x1000. Period 400
        // gives 8867 and then 823. The shift is done unsigned so that a very small period wraps at
        // 32 bits as it does in the guest. The period must not be 0.
        const i32 q = 7093789 / (2 * period);
        put(voice(n, 4), static_cast<u32>(static_cast<i32>(static_cast<u32>(q) << 12) / 44100));
    }
    void key_on(u32 n)
    {
        // Both halves are written, low first, even when one has no bit set: channel 2 gives 4 and
        // then 0.
        put(kKeyOnLow, (1u << n) & 0xFFFF);
        put(kKeyOnHigh, (1u << n) >> 16);
    }
    const u8* cell(u32 n) const { return &mod_[cells_ + 4 * n]; }
    // An order at or past the song length goes back to the start of the song.
    u32 wrapped(u32 order) const { return order < song_length_ ? order : 0; }
    void go_to(u32 order)
    {
        // Order and pattern change together here, so pattern_ cannot lag behind order_.
        order_ = order;
        pattern_ = mod_[952 + order];
    }
    u32 wave_value(u32 w, u32 i, i32 sign) const
    {
        // Returns a size without sign; the caller adds or subtracts it. The index runs from 0 to
        // 31. The ramp climbs from 0 to 248 for positions from 0 up and falls from 255 below zero:
        // position -29 has index 3 and gives 231. Waveforms 0 and 3 both read the table.
        if (w == 1)
            return sign >= 0 ? i * 8 : 255 - i * 8;
        if (w == 2)
            return 255;
        return wave_[i];
    }

    void sequencer()
    {
        // tick_ counts up to speed_. Below it the current row's effects run; on reaching it the
        // next row is played, unless a pattern delay still holds the row.
        tick_ += 1;
        u32 delay = delay_;
        if (tick_ < speed_) {
            effects();
            return;
        }
        tick_ = 0;
        // A held row plays no notes again but runs its effects with tick_ at 0. At speed 6 a delay
        // of 2 makes the row last 18 ticks.
        if (delay != 0) {
            delay_ = delay - 1;
            effects();
            return;
        }
        // With a jump and a break both pending, the jump chooses the order and the break just the
        // row.
        const bool jumped = jump_pending_ != 0;
        if (jumped) {
            row_ = 0;
            go_to(wrapped(jump_order_));
        }
        if (break_pending_ != 0) {
            // The break row is written in decimal digits: 0x32 means row 32. 0x64 would be row 64,
            // past the pattern, and becomes 0.
            const u32 r = (break_row_ >> 4) * 10 + (break_row_ & 15);
            row_ = r < 64 ? r : 0;
            // The end of the breaking row has already moved one order on, so this is the second
            // step: a break in order 0 goes through 1 and lands on 2.
            if (!jumped)
                go_to(wrapped(order_ + 1));
        }
        // The cells start at 1084, which is 952 + 132. Pattern 2, row 5 is row 133 of the data, so
        // its cells begin at 1084 + 133 x 16 = 3212.
        cells_ = 952 + 132 + 4 * (pattern_ * 64 + row_) * kChannelCount;
        // The flags are cleared before the cells are read, because this row's own commands may set
        // them for the next one.
        break_pending_ = jump_pending_ = 0;
        for (u32 n = 0; n < kChannelCount; ++n)
            row_channel(n);
        // A break moves the order at once. A jump alone leaves it until the next row tick, so for
        // the rest of the row the position still names the old order.
        if (row_ + 1 >= 64 || break_pending_ != 0) {
            row_ = 0;
            go_to(wrapped(order_ + 1));
        } else {
            row_ += 1;
        }
    }

    // Plays one cell on the row tick: sample, then note, then command. The order shows in the
    // writes and decides which values the command finds.
    void row_channel(u32 n)
    {
        Channel& ch = ch_[n];
        const u8* c = cell(n);
        // The sample number is split over the high nibbles of bytes 0 and 2, and the period takes
        // the 12 bits from bytes 0 and 1.
        const u32 sample = (c[0] & 0xF0) | (c[2] >> 4);
        const u32 period = ((c[0] & 0x0F) << 8) | c[1];
        const u32 command = c[2] & 0x0F, parameter = c[3], x = parameter >> 4, y = parameter & 15;
        // The finetune command uses this index from the cell itself, not the channel's remembered
        // sample, so it is 0 when the cell names none.
        u32 named = 0;
        if (command != 9)
            ch.offset = 0;
        if (sample != 0) {
            named = sample - 1;
            ch.sample = static_cast<u8>(named);
            // A sample volume of 64 is lowered to 63. With command 7 the volume is stored without
            // being written to the voice.
            ch.volume = std::min<u8>(samples_[named].volume, 63);
            if (command != 7)
                volume(n, ch.volume);
            // The voice's start register counts in 8-byte units: 0x101 becomes 0x202.
            put(voice(n, 6), (samples_[named].address << ((ch.offset + 4) & 31)) >> 3);
        }
        if (period != 0) {
            i32 place = -1;
            for (i32 j = 34; j >= 0; --j)
                if (periods_[j] == period) {
                    place = j;
                    break;
                }
            // The table has 36 periods for each finetune, and the cell's period is looked up in
            // the first 36. Finetune 2 and place 5 give note 77, whose period is then the tuned
            // one.
            ch.note = static_cast<u16>(samples_[ch.sample].finetune * 36 + place);
            if ((ch.waves & 0x0C) == 0)
                ch.vibrato_pos = 0;
            if (ch.waves < 64)
                ch.tremolo_pos = 0;
            // Commands 3 and 5 glide from the sounding note, so they neither restart the voice nor
            // replace its period. The pitch written below is then still the old one.
            if (command != 3 && command != 5) {
                key_on(n);
                ch.period = static_cast<i16>(periods_[ch.note]);
            }
            pitch(n, ch.period);
        }
        switch (command) {
        case 3:
            // A parameter of 0 keeps the speed set earlier, so a glide can go on over several
            // rows.
            if (parameter != 0)
                ch.porta_speed = static_cast<u8>(parameter);
            if (period != 0)
                ch.target = periods_[ch.note];
            break;
        case 4:
            if (x != 0)
                ch.vibrato = static_cast<u8>((ch.vibrato & 0xF0) | x);
            if (y != 0)
                ch.vibrato = static_cast<u8>((ch.vibrato & 0x0F) | (parameter & 0xF0));
            break;
        case 7:
            if (x != 0)
                ch.tremolo = static_cast<u8>((ch.tremolo & 0xF0) | x);
            if (y != 0)
                ch.tremolo = static_cast<u8>((ch.tremolo & 0x0F) | (y << 4));
            break;
        case 9:
            if (parameter != 0)
                ch.offset = static_cast<u16>(parameter << 7);
            break;
        case 11:
            // The first jump in a row wins, since later channels find the flag set. The break
            // below works the same way.
            if (jump_pending_ == 0) {
                jump_pending_ = 1;
                jump_order_ = parameter;
            }
            break;
        case 12:
            ch.volume = static_cast<u8>(parameter > 64 ? 63 : parameter);
            volume(n, ch.volume);
            break;
        case 13:
            if (break_pending_ == 0) {
                break_pending_ = 1;
                break_row_ = parameter;
            }
            break;
        case 14:
            extended(n, x, y, named);
            break;
        case 15:
            // 1 to 31 set the speed, 32 and up the tempo, and 0 neither. The tempo is merely
            // recorded here: this model counts calls, not time.
            if (parameter != 0 && parameter < 32)
                speed_ = parameter;
            else if (parameter >= 32)
                tempo_ = parameter;
            break;
        default:
            break;
        }
    }

    void extended(u32 n, u32 x, u32 y, u32 named)
    {
        Channel& ch = ch_[n];
        // These act once, on the row tick. The retrigger and the note cut depend on the tick
        // number and are handled in effects().
        switch (x) {
        case 1:
        case 2:
            // Unlike the slides of commands 1 and 2, this one has no bounds.
            ch.period = static_cast<i16>(ch.period + (x == 1 ? -static_cast<i32>(y) : static_cast<i32>(y)));
            pitch(n, ch.period);
            break;
        case 4:
            ch.waves = static_cast<u8>((ch.waves & 0xF0) | y);
            break;
        case 5:
            // This changes the sample for every channel, from the next note that uses it; a note
            // in this same cell has already been looked up.
            samples_[named].finetune = static_cast<u8>(y);
            break;
        case 6:
            // The count is loaded when it is 0 and lowered otherwise: y = 2 gives 2, 1, 0, so the
            // row is sent back twice. The end of the row still adds 1 to row_.
            loop_count_ = loop_count_ != 0 ? loop_count_ - 1 : y;
            if (loop_count_ != 0)
                row_ = loop_row_;
            break;
        case 7:
            ch.waves = static_cast<u8>((y << 4) | (ch.waves & 0x0F));
            break;
        case 10:
        case 11: {
            // The volume is held between 0 and 63: 60 + 6 gives 63 and 3 - 5 gives 0.
            i32 v = ch.volume + (x == 10 ? static_cast<i32>(y) : -static_cast<i32>(y));
            if (x == 10 && (v & 0xFFFF) >= 64)
                v = 63;
            if (x == 11 && sext16(static_cast<u32>(v)) < 0)
                v = 0;
            ch.volume = static_cast<u8>(v);
            volume(n, ch.volume);
            break;
        }
        case 14:
            delay_ = static_cast<u8>(y);
            break;
        default:
            break;
        }
    }

    // By now row_ and order_ name the next row, so the cells are found through cells_, which still
    // points at the row being heard. The first tick is a row tick, so cells_ is set before this
    // runs.
    void effects()
    {
        for (u32 n = 0; n < kChannelCount; ++n) {
            Channel& ch = ch_[n];
            const u8* c = cell(n);
            const u32 effect = c[2] & 0x0F, p = c[3], x = p >> 4, y = p & 15;
            switch (effect) {
            case 0:
                if (p != 0) {
                    // With ticks 1, 2 and 3 the pitch goes to note + x, note + y and back to the
                    // channel's own period, which is not changed.
                    const u32 k = (tick_ & 0xFF) % 3;
                    pitch(n, k == 0 ? ch.period : periods_[ch.note + (k == 1 ? x : y)]);
                }
                break;
            case 1:
            case 2: {
                i32 q = ch.period + (effect == 1 ? -static_cast<i32>(p) : static_cast<i32>(p));
                // The upward slide stops at period 108 and the downward one at 907: 113 - 10 gives
                // 108, not 103.
                q = effect == 1 ? std::max(q, 108) : std::min(q, 907);
                ch.period = static_cast<i16>(q);
                pitch(n, q);
                break;
            }
            case 3:
                tone_portamento(n);
                break;
            case 4:
                vibrato(n);
                break;
            case 5:
                // The volume comes before the pitch because the writes are compared in order.
                slide(n, p, x);
                tone_portamento(n);
                break;
            case 6:
                slide(n, p, x);
                vibrato(n);
                break;
            case 7:
                tremolo(n);
                break;
            case 10:
                slide(n, p, x);
                break;
            case 14:
                if (x == 9 && tick_ % y == 0)
                    key_on(n);
                // The cut happens on one tick, and the stored volume goes to 0 as well, so later
                // slides start from silence. A y at or above the speed is not reached.
                if (x == 12 && tick_ == y) {
                    ch.volume = 0;
                    put(voice(n, 0), 0);
                    put(voice(n, 2), 0);
                }
                break;
            default:
                break;
            }
        }
    }

    void slide(u32 n, u32 p, u32 x)
    {
        Channel& ch = ch_[n];
        // Below 17 the whole parameter is taken off; from 17 on its high nibble is added and the
        // low one ignored. So 0x10 turns 40 into 24, while 0x11 turns it into 41.
        i32 v = p < 17 ? std::max<i32>(ch.volume - static_cast<i32>(p), 0) : std::min<i32>(ch.volume + x, 63);
        ch.volume = static_cast<u8>(v);
        volume(n, v);
    }

    void tone_portamento(u32 n)
    {
        Channel& ch = ch_[n];
        i32 p = ch.period;
        const i32 g = ch.target;
        // Each step is cut off at the target: from 300 to 280 at speed 8 the periods are 292, 284,
        // 280. Once there, the pitch is still written on every tick.
        if (p < g)
            p = std::min(p + ch.porta_speed, g);
        else if (g < p)
            p = std::max(p - ch.porta_speed, g);
        ch.period = static_cast<i16>(p);
        pitch(n, p);
    }

    void vibrato(u32 n)
    {
        Channel& ch = ch_[n];
        const i32 s = sext8(ch.vibrato_pos);
        // The low five bits pick the place in the wave and the sign picks the direction. Depth 8
        // on a wave value of 240 gives 15 periods.
        const u32 wave = wave_value(ch.waves & 3, static_cast<u32>(s) & 31, s);
        const i32 delta = static_cast<i32>(((ch.vibrato >> 4) * wave) >> 7);
        const i32 p = s >= 0 ? ch.period + delta : ch.period - delta;
        i32 next = s + (ch.vibrato & 15);
        // The position wraps from 31 to -32: 30 with a step of 5 is 35 and becomes -29.
        if (sext8(static_cast<u32>(next)) >= 32)
            next -= 64;
        ch.vibrato_pos = static_cast<u8>(next);
        pitch(n, p);
    }

    void tremolo(u32 n)
    {
        Channel& ch = ch_[n];
        const i32 s = sext8(ch.tremolo_pos);
        // Waveform and index come from channel 0, while the sign and the step are this channel's
        // own. Channel 0 is handled first, so if it has a tremolo too, the others see its position
        // already moved on.
        const u32 wave = wave_value(ch_[0].waves & 3, ch_[0].tremolo_pos & 31, s);
        const i32 delta = static_cast<i32>(((ch.waves >> 4) * wave) >> 6);
        i32 v = sext16(static_cast<u32>(s >= 0 ? ch.volume + delta : ch.volume - delta));
        u32 next = ch.tremolo_pos + (ch.tremolo & 15);
        if (sext8(next) >= 32)
            next -= 64;
        ch.tremolo_pos = static_cast<u8>(next);
        // The result is limited at the top alone, and the channel's stored volume stays as it was.
        volume(n, v >= 64 ? 63 : v);
    }

    const std::vector<u8>& mod_;
    std::vector<u16> periods_;
    std::vector<u8> wave_;
    Sample samples_[31]{};
    Channel ch_[kChannelCount]{};
    std::vector<Write> out_;
    // tick_ starts equal to speed_, so the very first call plays a row.
    u32 song_length_ = 0, order_ = 0, pattern_ = 0, row_ = 0, speed_ = 6, tick_ = 6, tempo_ = 125;
    u32 break_pending_ = 0, break_row_ = 0, jump_pending_ = 0, jump_order_ = 0;
    u32 loop_row_ = 0, loop_count_ = 0, cells_ = 0;
    u8 delay_ = 0;
};

// ---- The run ----

struct Recorded {
    // Tick 0 stands for the load, before any sequencer call.
    u32 tick;  // sequencer calls made before the write
    Write write;
};

TEST(ShellMusicPlay, AModuleFromTheTrackerLayoutPlaysForSecondsAsTheTableSays)
{
    const std::string dir = DUREZAVOR_MUSIC_OUT_DIR;
    std::filesystem::create_directories(dir);
    const std::string module_path = dir + "/test_module.hit";
    // The script has to exit with 0 and leave the module at this path, where it is read back.
    ASSERT_EQ(std::system(("\"" DZ_PYTHON "\" \"" DUREZAVOR_MUSIC_SCRIPT "\" '" + module_path + "'").c_str()), 0);
    const std::vector<u8> mod = read_file(module_path);
    ASSERT_GT(mod.size(), 1084u);

    spu_init();
    const SyntheticImage image = SyntheticImage::standard();
    BiosMachine m(image);
    // The shell's data as the boot copies it (the player's tables), then the module.
    const u32 from = kMusicFxTable, to = kMusicTickHblanks;
    m.put_bytes(from, std::string(image.data().begin() + (from - 0x80030000 + 0xA500),
                                  image.data().begin() + (to - 0x80030000 + 0xA500)));
    m.put_bytes(kModuleAddress, std::string(mod.begin(), mod.end()));
    // Sound rendered up to the guest clock before each store reaches the SPU, so every
    // register write takes effect at its own time.
    std::vector<i16> audio;
    u64 rendered_cycles = psx_cycle_count;
    auto render_to_now = [&] {
        // One stereo frame lasts 768 cycles. Just the whole frames are added to rendered_cycles,
        // so the rest carries over: 20000 cycles give 26 frames and leave 32 cycles for the next
        // time.
        const u64 frames = (psx_cycle_count - rendered_cycles) / 768;
        if (frames == 0)
            return;
        const size_t at = audio.size();
        audio.resize(at + 2 * frames);
        spu_render(&audio[at], static_cast<i32>(frames));
        rendered_cycles += frames * 768;
    };
    std::vector<Recorded> writes;
    // Every sequencer call first stores music_tick + 1, never 0 (its row tick then stores
    // 0); the load stores 6 before anything of the tick. So a store of a non-zero tick starts
    // tick number `ticks` (0: the load).
    u32 tick_stores = 0;
    // The first non-zero store is the load's own 6, so it is taken off the count.
    auto current_tick = [&] { return tick_stores == 0 ? 0 : tick_stores - 1; };
    // The song position as the guest stores it, tick by tick.
    const u32 position_words[] = {kMusicOrder, kMusicRow, kMusicPattern, kMusicTick, kMusicSpeed, kMusicTempo};
    std::vector<Recorded> position_stores;
    m.on_store = [&](u32 address, u32 value, u32 width) {
        const u32 p = address & 0x1FFFFFFF;
        if (width == 4) {
            // The count goes up before the store is kept, so the tick's own first store belongs to
            // the new tick.
            if (p == (kMusicTick & 0x1FFFFFFF) && value != 0)
                ++tick_stores;
            for (u32 w : position_words)
                if (p == (w & 0x1FFFFFFF))
                    position_stores.push_back({current_tick(), {w, value}});
        }
        if (p < 0x1F801C00 || p >= 0x1F801E00)
            return;
        // Rendering comes before the filter below because registers that are not compared, such as
        // the SPU control, can change the sound too.
        render_to_now();
        if (width == 2 && (p < kShellSpuVoices + 16 * 24 || p == kKeyOnLow || p == kKeyOnHigh))
            writes.push_back({current_tick(), {p, value}});
    };
    // The shell's music start, then its poll as the intro's main loop makes it, with guest
    // time passing between polls, for five seconds of guest time.
    ASSERT_EQ(m.call(kSndStart), End::Returned);
    const u64 start = psx_cycle_count;
    while (psx_cycle_count - start < u64(kSeconds) * kCyclesPerSecond) {
        psx_advance_cycles(kPollSpacing);
        ASSERT_EQ(m.call(kSndTick), End::Returned);
    }
    render_to_now();
    m.on_store = nullptr;

    ASSERT_EQ(m.word(kMusicChannels), kChannelCount);
    // Five seconds at 125 to 150 beats: some 250 ticks.
    const size_t ticks = current_tick();
    EXPECT_GT(ticks, 200u);
    EXPECT_LT(ticks, 400u);

    // Tick by tick: the SPU writes in order, and the position, speed and tempo after the tick and the poll.
    Player table(mod, music_periods(), music_wave());
    // Index 0 holds the load and 1 to `ticks` the sequencer calls.
    std::vector<std::vector<Write>> seen(ticks + 1), moved(ticks + 1);
    for (const Recorded& r : writes)
        seen[r.tick].push_back(r.write);
    for (const Recorded& r : position_stores)
        moved[r.tick].push_back(r.write);
    EXPECT_GT(seen[0].size(), 24u * 8) << "the load's voice resets come before the first tick";
    // The run is over, so guest memory holds just the final position. The state after each tick is
    // rebuilt by replaying its stores, with the last store to a word winning.
    Position guest{};
    auto apply = [&](const std::vector<Write>& stores) {
        for (const Write& w : stores) {
            // The last branch can stand for the tempo because the hook records these six addresses
            // and no others.
            u32* field = w.address == kMusicOrder     ? &guest.order
                         : w.address == kMusicRow     ? &guest.row
                         : w.address == kMusicPattern ? &guest.pattern
                         : w.address == kMusicTick    ? &guest.tick
                         : w.address == kMusicSpeed   ? &guest.speed
                                                      : &guest.tempo;
            *field = w.value;
        }
    };
    apply(moved[0]);
    EXPECT_EQ(describe(guest), describe(table.position())) << "after the load";
    std::vector<u32> speeds, tempos;
    u32 jumps = 0;
    for (size_t t = 1; t <= ticks; ++t) {
        const Position before = table.position();
        const std::vector<Write> want = table.tick();
        // The test stops at the first difference, since the ticks after it would differ as a
        // consequence.
        ASSERT_EQ(describe(seen[t]), describe(want)) << "tick " << t << ", after it " << describe(table.position());
        apply(moved[t]);
        ASSERT_EQ(describe(guest), describe(table.position())) << "after tick " << t;
        if (speeds.empty() || speeds.back() != guest.speed)
            speeds.push_back(guest.speed);
        if (tempos.empty() || tempos.back() != guest.tempo)
            tempos.push_back(guest.tempo);
        // Counts order changes other than a step of one. The break moves by one on two separate
        // ticks and so does not count.
        jumps += guest.order != before.order && guest.order != before.order + 1 ? 1 : 0;
    }
    // The module's course, as its patterns ask: speed 6, 3, then 2; tempo 125, 150, 125; the
    // break skips order 1 and the jump lands on order 3.
    EXPECT_EQ(speeds, (std::vector<u32>{6, 3, 2}));
    EXPECT_EQ(tempos, (std::vector<u32>{125, 150, 125}));
    EXPECT_GE(jumps, 1u);

    // The sound: there, and never at the rails.
    ASSERT_GT(audio.size(), 2u * 44100 * (kSeconds - 1));
    double sum = 0;
    i32 peak = 0;
    size_t silent_windows = 0, windows = 0;
    const size_t window = 2 * 4410;  // 100 ms
    // The first second is left out so that the start of the song need not be loud. A last window
    // that is not full is dropped.
    for (size_t w = 2 * 44100; w + window <= audio.size(); w += window, ++windows) {
        i32 wpeak = 0;
        for (size_t i = w; i < w + window; ++i)
            wpeak = std::max(wpeak, std::abs(static_cast<i32>(audio[i])));
        silent_windows += wpeak < 64 ? 1 : 0;
    }
    for (i16 s : audio) {
        sum += static_cast<double>(s) * s;
        // Widening before abs matters: -32768 has no positive 16-bit counterpart, and here it
        // gives 32768 and fails the clipping check.
        peak = std::max(peak, std::abs(static_cast<i32>(s)));
    }
    const double rms = std::sqrt(sum / static_cast<double>(audio.size()));
    EXPECT_GT(rms, 500.0);
    EXPECT_GT(peak, 2000);
    EXPECT_LT(peak, 32767) << "clipped";
    EXPECT_EQ(silent_windows, 0u) << "of " << windows << " windows of 100 ms after the first second";
    // The checks on level and silence do not end the test, so the sound file is written even when
    // they fail and can be listened to.
    test_support::write_wav(dir + "/intro_music.wav", audio);
}

} // namespace
