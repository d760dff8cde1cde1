#include "tests/translated_game/sound_fixtures.h"

#include "tests/translated_game/game_records.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

namespace gametest {

using namespace game;

namespace {

constexpr u32 kA0 = 4, kA1 = 5, kA2 = 6, kA3 = 7, kV0 = 2;

// Bank and program ids count by their low 16 bits alone: 0xFFFE and 0x1FFFE both become
// 0xFFFFFFFE.
u32 sext16(u32 v)
{
    return static_cast<u32>(static_cast<i32>(static_cast<i16>(v)));
}

} // namespace

// ---- Sequence data ----

std::string varlen(u32 ticks)
{
    // Built from the last byte backwards: 200 gives 0x48 here, then the loop puts 0x81 in front.
    // Zero still yields one byte.
    std::string out(1, static_cast<char>(ticks & 0x7F));
    for (ticks >>= 7; ticks != 0; ticks >>= 7)
        out.insert(out.begin(), static_cast<char>(0x80 | (ticks & 0x7F)));
    return out;
}

SequenceWriter::SequenceWriter(u32 resolution, u32 tempo_us, u8 tag, u8 version)
{
    // The header is 15 bytes, its numbers high byte first: resolution at 8, tempo at 10. A tempo
    // of 500000 is stored as 07 A1 20.
    data_.push_back(static_cast<char>(tag));
    data_ += std::string(6, '\0');
    data_.push_back(static_cast<char>(version));
    data_.push_back(static_cast<char>(resolution >> 8));
    data_.push_back(static_cast<char>(resolution));
    data_.push_back(static_cast<char>(tempo_us >> 16));
    data_.push_back(static_cast<char>(tempo_us >> 8));
    data_.push_back(static_cast<char>(tempo_us));
    data_ += std::string(2, '\0');
}

SequenceWriter& SequenceWriter::delta(u32 ticks)
{
    data_ += varlen(ticks);
    return *this;
}

SequenceWriter& SequenceWriter::bytes(std::initializer_list<u8> raw)
{
    for (u8 b : raw)
        data_.push_back(static_cast<char>(b));
    return *this;
}

SequenceWriter& SequenceWriter::note(u8 channel, u8 note, u8 velocity)
{
    // The channel is not masked, here or in the other channel events, so keep it within 0 to 15:
    // channel 32 would turn status 0x90 into 0xB0.
    return bytes({static_cast<u8>(0x90 | channel), note, velocity});
}

SequenceWriter& SequenceWriter::running(std::initializer_list<u8> data)
{
    return bytes(data);
}

SequenceWriter& SequenceWriter::program(u8 channel, u8 program)
{
    return bytes({static_cast<u8>(0xC0 | channel), program});
}

SequenceWriter& SequenceWriter::control(u8 channel, u8 controller, u8 value)
{
    return bytes({static_cast<u8>(0xB0 | channel), controller, value});
}

SequenceWriter& SequenceWriter::bend(u8 channel, u8 first, u8 second)
{
    return bytes({static_cast<u8>(0xE0 | channel), first, second});
}

SequenceWriter& SequenceWriter::tempo(u32 tempo_us)
{
    // No length byte follows the type, unlike in a standard MIDI file; the tempo's three bytes
    // come directly after it.
    return bytes({0xFF, static_cast<u8>(kMetaTempo), static_cast<u8>(tempo_us >> 16), static_cast<u8>(tempo_us >> 8),
                  static_cast<u8>(tempo_us)});
}

SequenceWriter& SequenceWriter::end()
{
    return bytes({0xFF, static_cast<u8>(kMetaEnd)});
}

// ---- The envelope words ----

Envelope unpack(u16 low, u16 high)
{
    // The four mode fields keep their bit in place rather than becoming 1, so a set attack mode is
    // 0x8000.
    return {static_cast<u16>((low >> 8) & 0x7F), static_cast<u16>((low >> 4) & 0xF), static_cast<u16>(low & 0xF),
            static_cast<u16>((high >> 6) & 0x7F), static_cast<u16>(high & 0x1F), static_cast<u16>(low & 0x8000),
            static_cast<u16>(high & 0x8000), static_cast<u16>(high & 0x20), static_cast<u16>(high & 0x4000)};
}

std::pair<u16, u16> pack(const Envelope& e)
{
    const u16 low = static_cast<u16>((e[5] ? 0x8000 : 0) | ((e[0] & 0x7F) << 8) | ((e[1] & 0xF) << 4) | (e[2] & 0xF));
    // Release mode, e[7], is not packed and bit 13 stays 0, so a high word of 0xFFFF comes back as
    // 0xDFDF after unpack and pack.
    const u16 high = static_cast<u16>((e[6] ? 0x8000 : 0) | (e[8] ? 0x4000 : 0) | ((e[3] & 0x7F) << 6) | (e[4] & 0x1F));
    return {low, high};
}

std::string envelope_bytes(const Envelope& e)
{
    std::string s;
    for (u16 v : e)
        s += le16(v);
    return s;
}

// ---- The work table ----

void lay_out_work_table(GameMachine& g, u32 area, u32 sequences, u32 tracks)
{
    g.put_half(kSeqCount, static_cast<u16>(sequences));
    g.put_half(kSeqTrackCount, static_cast<u16>(tracks));
    // Must precede the loop, whose 0xFF follow-on bytes this fill would wipe. Records lie sequence
    // by sequence: with 3 tracks, record (1, 2) starts 5 records into the area.
    g.m.fill(area, sequences * tracks * kTrackBytes, 0);
    for (u32 s = 0; s < sequences; ++s) {
        g.put_word(kSeqTable + 4 * s, area + s * tracks * kTrackBytes);
        for (u32 t = 0; t < tracks; ++t)
            g.m.fill(area + (s * tracks + t) * kTrackBytes + kTrFollowSeq, 1, 0xFF);
    }
}

u32 track_record(const GameMachine& g, u32 seq, u32 track)
{
    // Follows the guest's own table word, so the table must be laid out first; neither index is
    // checked against the counts.
    return g.word(kSeqTable + 4 * seq) + kTrackBytes * track;
}

biostest::DeviceWrite spu_write16(u32 offset, u32 value)
{
    return {kSpuConsoleBase + offset, value & 0xFFFF, 2};
}

std::vector<biostest::DeviceWrite> physical_writes(const GameMachine& g)
{
    std::vector<biostest::DeviceWrite> out;
    // Dropping the top three address bits makes the mirrors of a register compare equal:
    // 0xBF801D80 and 0x1F801D80 both give 0x1F801D80.
    for (const biostest::DeviceWrite& w : g.device_writes())
        out.push_back({w.address & 0x1FFFFFFF, w.value, w.width});
    return out;
}

// ---- The voice engine ----

VoiceEngineDoubles::VoiceEngineDoubles(GameMachine& g, const TestBank& bank, u32 bank_area)
    : g_(g), bank_(bank), area_(bank_area)
{
    // Programs, then tones, are packed upward from here; together they must end below +0xF000,
    // where the scratch record for missing tones lies.
    u32 at = area_;
    for (const auto& [p, bytes] : bank_.programs) {
        program_at_[p] = at;
        g.put_bytes(at, bytes);
        at += kProgramAttrBytes;
    }
    for (const auto& [key, bytes] : bank_.tones) {
        tone_at_[key] = at;
        g.put_bytes(at, bytes);
        at += kToneAttrBytes;
    }
    // Both ids are compared sign-extended, so a negative bank or program in TestBank must be given
    // as a full word such as 0xFFFFFFFE. The tone is not tested here. The hooks below capture
    // `this`, so the object must outlive the guest calls and stay at its address.
    const auto found = [this](u32 bank, u32 program) {
        return bank_.open && sext16(bank) == bank_.bank && program_at_.count(sext16(program)) != 0;
    };
    // Program read: bytes 0-4 and the halfword at +6, v0 = 0; -1 and nothing for a bank not open.
    g.record_calls(kProgramRead, 0, 0, [this, &g, found](CPUState* c) {
        if (!found(c->gpr[kA0], c->gpr[kA1])) {
            c->gpr[kV0] = 0xFFFFFFFF;
            return;
        }
        const std::string p = g.bytes(program_at_.at(sext16(c->gpr[kA1])), kProgramAttrBytes);
        // Byte +5 and the bytes from +8 on are left as the caller had them.
        g.put_bytes(c->gpr[kA2], p.substr(0, 5));
        g.put_bytes(c->gpr[kA2] + 6, p.substr(6, 2));
    });
    // Tone read and write: bytes 0-13 and the halfwords at +16 to +22.
    const auto copy_tone = [&g](u32 from, u32 to) {
        // Bytes 14, 15 and 24 to 31 of the destination keep their old contents.
        g.put_bytes(to, g.bytes(from, 14));
        g.put_bytes(to + 16, g.bytes(from + 16, 8));
    };
    g.record_calls(kToneRead, 0, 0, [this, found, copy_tone](CPUState* c) {
        if (found(c->gpr[kA0], c->gpr[kA1]))
            copy_tone(record_of(sext16(c->gpr[kA1]), sext16(c->gpr[kA2])), c->gpr[kA3]);
    });
    g.record_calls(kToneWrite, 0, 0, [this, found, copy_tone](CPUState* c) {
        if (found(c->gpr[kA0], c->gpr[kA1]))
            copy_tone(c->gpr[kA3], record_of(sext16(c->gpr[kA1]), sext16(c->gpr[kA2])));
    });
    // The program's volume, byte +1.
    g.record_calls(kProgramVolume, 0, 0, [this, &g, found](CPUState* c) {
        if (!found(c->gpr[kA0], c->gpr[kA1])) {
            c->gpr[kV0] = 0xFFFFFFFF;
            return;
        }
        g.guest_store_byte(program_at_.at(sext16(c->gpr[kA1])) + 1, static_cast<u8>(c->gpr[kA2]));
        c->gpr[kV0] = c->gpr[kA2] & 0xFF;
    });
    // The track's volume pair of the owner's record: stored (127 for 128 and above as 16
    // bits) and read back.
    const auto owner_record = [&g](u32 owner) { return track_record(g, owner & 0xFF, (owner >> 8) & 0xFF); };
    g.record_calls(kVoiceTrackVolume, 0, 0, [&g, owner_record](CPUState* c) {
        // The owner holds the sequence in its low byte and the track in the next: 0x0201 is track
        // 2 of sequence 1.
        const u32 rec = owner_record(c->gpr[kA0]);
        const u32 left = c->gpr[kA1] & 0xFFFF, right = c->gpr[kA2] & 0xFFFF;
        // The comparison is unsigned, so a negative volume such as 0xFFFF is stored as 127, not 0.
        g.put_half(rec + kTrLeft, static_cast<u16>(left >= 128 ? 127 : left));
        g.put_half(rec + kTrRight, static_cast<u16>(right >= 128 ? 127 : right));
    });
    g.record_calls(kVoiceTrackVolumeRead, 0, 0, [&g, owner_record](CPUState* c) {
        const u32 rec = owner_record(c->gpr[kA0]);
        g.put_half(c->gpr[kA1], g.half(rec + kTrLeft));
        g.put_half(c->gpr[kA2], g.half(rec + kTrRight));
    });
    // The others are only recorded: note on (velocity and pan from sp+16), the volume
    // recalculation (pan from sp+16), the rest with their registers.
    g.record_calls(kVoiceNoteOn, 2);
    g.record_calls(kVoiceVolumes, 1);
    for (u32 r : {kVoiceFlush, kVoiceNoteOff, kVoicePitchBend, kVoiceKeyOffOwner, kVoiceReset, kReverbOn, kReverbOff,
                  kReverbType, kReverbDepthPair, kReverbFeedback, kReverbDelay, kEnvelopeOffsetZero,
                  kEnvelopeOffsetTwo, kTrackStop, kTempoRamp})
        g.record_calls(r);
}

u32 VoiceEngineDoubles::record_of(u32 program, u32 tone) const
{
    // Missing tones share one scratch record, so a write to one of them shows up when another is
    // read.
    auto it = tone_at_.find({program, tone});
    // A tone the bank does not have reads and writes a scratch record.
    return it != tone_at_.end() ? it->second : area_ + 0xF000;
}

std::string VoiceEngineDoubles::tone(u32 program, u32 tone) const
{
    return g_.bytes(record_of(program, tone), kToneAttrBytes);
}

std::string VoiceEngineDoubles::program(u32 program) const
{
    // Throws std::out_of_range for a program the bank does not have, whereas tone() falls back to
    // the scratch record.
    return g_.bytes(program_at_.at(program), kProgramAttrBytes);
}

// ---- A track and its channel's program ----

namespace {

TestBank channel_bank(u8 tones)
{
    TestBank b;
    b.bank = kChannelBank;
    // The first byte is the tone count; 15 zeros fill the record up to 16 bytes.
    b.programs[kChannelProgram] = std::string(1, static_cast<char>(tones)) + std::string(15, '\0');
    for (u32 t = 0; t < tones; ++t)
        b.tones[{kChannelProgram, t}] = ChannelProgramTrack::tone_bytes(t);
    return b;
}

constexpr u32 kChannelArea = 0x80120000, kChannelData = 0x80100000;

} // namespace

// `g` is declared before `doubles` in the struct, so the machine exists when the doubles store
// records and hooks in it.
ChannelProgramTrack::ChannelProgramTrack(u8 tones) : doubles(g, channel_bank(tones))
{
    lay_out_work_table(g, kChannelArea, 2, 2);
    rec = track_record(g, 1, 1);
    g.put_bytes(kChannelData, varlen(5));
    g.put_word(rec + kTrRead, kChannelData);
    g.put_half(rec + kTrBank, kChannelBank);
    g.put_bytes(rec + kTrChannel, std::string(1, static_cast<char>(kChannelNumber)));
    // The track keeps one program byte per channel, so channel 6's entry is the one set to 9.
    g.put_bytes(rec + kTrProgram + kChannelNumber, std::string(1, static_cast<char>(kChannelProgram)));
}

std::string ChannelProgramTrack::tone_bytes(u32 tone)
{
    std::string s;
    // At the same offset, neighbouring tones differ by 8: byte 0 is 0x40 in tone 0 and 0x48 in
    // tone 1. The values repeat from tone 32 on, as 8 * 32 wraps a byte.
    for (u32 i = 0; i < kToneAttrBytes; ++i)
        s.push_back(static_cast<char>(0x40 + 8 * tone + i));
    return s;
}

} // namespace gametest
