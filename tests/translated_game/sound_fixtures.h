// Fixtures of the sound front layer's tests: the sequence-file maker (the header and the
// MIDI-like event stream the sequence open and the track step read, written from their
// format), the work table as the table set-up leaves it, and the voice engine's routines
// the front layer calls stood in by doubles: each keeps its calls, and those that copy
// sound-bank records do so on a bank of the test's own in guest RAM, as the voice engine
// describes them.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "runtime/platform/psx_types.h"
#include "tests/translated_game/game_machine.h"

namespace gametest {

// ---- Sequence data ----
class SequenceWriter {
public:
    // The header: tag ('S' or 'p'), version, resolution (ticks a beat), tempo (us a beat).
    SequenceWriter(u32 resolution, u32 tempo_us, u8 tag = 'p', u8 version = 1);
    // A delta time as its variable-length number (7 bits a byte, bit 7 on all but the last).
    SequenceWriter& delta(u32 ticks);
    SequenceWriter& note(u8 channel, u8 note, u8 velocity);  // status byte 0x90 | channel
    SequenceWriter& running(std::initializer_list<u8> data);  // data bytes without a status
    SequenceWriter& program(u8 channel, u8 program);
    SequenceWriter& control(u8 channel, u8 controller, u8 value);
    SequenceWriter& bend(u8 channel, u8 first, u8 second);
    SequenceWriter& tempo(u32 tempo_us);  // meta 0x51
    SequenceWriter& end();                // meta 0x2F
    SequenceWriter& bytes(std::initializer_list<u8> raw);
    const std::string& data() const { return data_; }

private:
    std::string data_;
};

std::string varlen(u32 ticks);

// ---- The envelope words, the tests' own codec ----
// Attack rate, decay rate, sustain level, sustain rate, release rate, attack mode, sustain
// mode, release mode, sustain direction (`envelope_params` in order).
using Envelope = std::array<u16, 9>;
Envelope unpack(u16 low, u16 high);
std::pair<u16, u16> pack(const Envelope& e);
std::string envelope_bytes(const Envelope& e);

// ---- The work table ----
// What the table set-up leaves: `sequences` slots of `tracks` records each from `area`, the
// counts, the `seq_table` words, every record zero but its follow-on slot 0xFF.
void lay_out_work_table(GameMachine& g, u32 area, u32 sequences, u32 tracks);
u32 track_record(const GameMachine& g, u32 seq, u32 track);

// ---- The voice engine stood in ----
// A sound bank of the test's: program p's 16-byte record and its tones' 32-byte records.
struct TestBank {
    u32 bank = 0;
    bool open = true;
    std::map<u32, std::string> programs;              // 16 bytes each
    std::map<std::pair<u32, u32>, std::string> tones;  // (program, tone) -> 32 bytes
};

class VoiceEngineDoubles {
public:
    // Every voice-engine and later front-layer routine the layer calls, stood in on `g`;
    // the program and tone reads and writes act on `bank` (its records in guest RAM at
    // `bank_area`, where the test reads them back).
    VoiceEngineDoubles(GameMachine& g, const TestBank& bank, u32 bank_area = 0x80170000);
    // The calls of a routine since the last forget (a0-a3 and the words from sp+16).
    const std::vector<GameMachine::GuestCall>& calls(u32 routine) const { return g_.calls_of(routine); }
    std::string tone(u32 program, u32 tone) const;     // its 32 bytes as guest RAM holds them
    std::string program(u32 program) const;

private:
    u32 record_of(u32 program, u32 tone) const;  // address in guest RAM
    GameMachine& g_;
    TestBank bank_;
    u32 area_;
    std::map<std::pair<u32, u32>, u32> tone_at_;
    std::map<u32, u32> program_at_;
};

// A machine with a work table of `sequences` x `tracks` records at kWorkArea and the voice
// engine stood in on `bank`.
inline constexpr u32 kWorkArea = 0x80120000;
struct WorkTableMachine {
    explicit WorkTableMachine(u32 sequences, u32 tracks, const TestBank& bank = TestBank{}) : doubles(g, bank)
    {
        lay_out_work_table(g, kWorkArea, sequences, tracks);
    }
    u32 rec(u32 seq, u32 track) const { return track_record(g, seq, track); }
    GameMachine g;
    VoiceEngineDoubles doubles;
};

// ---- SPU register writes ----
// A halfword write to the SPU register at `offset`, as the device-write log has it with its
// address physical.
biostest::DeviceWrite spu_write16(u32 offset, u32 value);
// The device writes since the last clear, each address physical.
std::vector<biostest::DeviceWrite> physical_writes(const GameMachine& g);

// ---- A track and its channel's program ----
// Track (1, 1) of a 2 x 2 work table, its channel 6 playing program 9 of bank 4, the bank
// holding `tones` tones of distinct bytes (tone_bytes), its read position at a delta time of
// 5 (a wait of 50).
inline constexpr u32 kChannelBank = 4, kChannelProgram = 9, kChannelNumber = 6, kChannelTones = 3;
struct ChannelProgramTrack {
    explicit ChannelProgramTrack(u8 tones = kChannelTones);
    static std::string tone_bytes(u32 tone);
    u8 byte(u32 field) const { return static_cast<u8>(g.bytes(rec + field, 1)[0]); }
    GameMachine g;
    VoiceEngineDoubles doubles;
    u32 rec = 0;
};

} // namespace gametest
