#include "tests/translated_game/game_stage_files.h"

#include "tests/translated_game/adpcm_codec.h"
#include "tests/translated_game/game_disc.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/sound_fixtures.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"

namespace gametest {

using namespace game;

namespace {

std::string word_bytes(u32 v)
{
    return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

std::string sectors_of(std::string s)
{
    s.resize((s.size() + 2047) / 2048 * 2048 + (s.empty() ? 2048 : 0), '\0');
    return s;
}

} // namespace

std::string request_file(u32 tag, const std::vector<RequestPart>& parts)
{
    std::string header = word_bytes(static_cast<u32>(parts.size())) + word_bytes(tag);
    for (const RequestPart& p : parts)
        header += word_bytes(p.kind) + word_bytes(static_cast<u32>(p.bytes.size()));
    std::string out = sectors_of(header);
    for (const RequestPart& p : parts)
        out += sectors_of(p.bytes);
    return out;
}

// ---- Sound ----
// The sound copy targets' entries (the image's table).
constexpr u32 kCopyMusicSequence = 1, kCopySfxDefs = 2, kCopySfxHeader = 3, kCopyMusicHeader = 4,
              kCopyMusicDefs = 5;
// The sound-bank records: 0 the general effects' bank, 1 the music bank. Plain: their bank
// numbers and where their bodies go in SPU RAM (above the SPU's reserved start). The music
// bank is bank 0: `bgm_bank` holds 0 until the first piece is loaded, and every music start
// closes the bank it names before loading, so the effects' bank must not be bank 0.
constexpr u32 kSfxBankRecord = 0, kMusicBankRecord = 1;
constexpr u16 kSfxBankNumber = 1, kMusicBankNumber = 0;
constexpr u32 kSfxBankSpu = 0x1010, kMusicBankSpu = 0x10000;
// The music-bank effects the title plays (their ids index `sfx_music_defs` whole).
constexpr u32 kMusicDefIds = 347;

// A bank of one program whose one tone covers every note (plain: a sine's samples of the
// tests' ADPCM coder, a looped sample, the envelope quick to sound and to stop).
struct PlainBank {
    std::string header, body;
};
PlainBank plain_bank(u32 period, i32 amplitude)
{
    const std::string sample = adpcm::encode(adpcm::sine(8 * adpcm::kBlockSamples, period, amplitude), true);
    BankTone tone;
    tone.priority = 50;
    tone.center = 60;
    tone.sample = 1;
    tone.env1 = 0x000F;
    tone.env2 = 0x1FC0;
    BankHeader h;
    h.programs.resize(1);
    h.programs[0].tones = {tone};
    h.last_sample = 1;
    h.sizes = {0, static_cast<u16>(sample.size() / 8)};
    return {bank_header_bytes(h), sample};
}

// The title's tune (plain): a four-note phrase on program 0, over and over.
std::string plain_tune()
{
    SequenceWriter tune(96, 500000);
    tune.delta(0).program(0, 0);
    for (u8 note : {60, 64, 67, 72})
        tune.delta(0).note(0, note, 100).delta(48).running({note, 0});
    tune.delta(0).end();
    return tune.data();
}

std::string defs_of(u32 ids, u8 tag)
{
    // Plain: effect id on voice 16 + (id % 8), program 0, tone 0, priority 1.
    std::string defs;
    for (u32 id = 0; id < ids; ++id)
        defs += std::string{char(tag), char(0), char(1), char(kSfxFirstVoice + id % 8)};
    return defs;
}

std::vector<GameDiscFile> sound_files()
{
    using namespace disc_file;
    const PlainBank effects = plain_bank(20, 10000), music = plain_bank(40, 12000);
    return {
        {kSoundFirst, "SOUND/EFFECTS.DAT",
         request_file(kSoundFirst, {{kCopyPart | kCopySfxDefs, defs_of(kSfxGeneralIds, 0)},
                                    {kCopyPart | kCopySfxHeader, effects.header},
                                    {kBankPart | kSfxBankRecord, effects.body}})},
        // The music bank's effects: every one tagged with the title's piece.
        {kSoundSecond, "SOUND/MUSICFX.DAT",
         request_file(kSoundSecond, {{kCopyPart | kCopyMusicDefs, defs_of(kMusicDefIds, kTitleMusicPiece + 1)}})},
        {kTitleMusic, "SOUND/MUSIC.DAT",
         request_file(kTitleMusic, {{kCopyPart | kCopyMusicHeader, music.header},
                                    {kBankPart | kMusicBankRecord, music.body},
                                    {kCopyPart | kCopyMusicSequence, plain_tune()}})},
    };
}

void add_sound_tables(GameImage& image)
{
    image.words(kCdBankRecords, {kSfxBankNumber, kSfxBank, kSfxBankHeader, kSfxBankSpu,
                                 kMusicBankNumber, kBgmBank, kBgmBankHeader, kMusicBankSpu});
}

} // namespace gametest
