#include "tests/translated_game/game_stage_files.h"

#include "tests/translated_game/game_disc.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"

namespace gametest {

using namespace game;

namespace {

std::string le32(u32 v)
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
    std::string header = le32(static_cast<u32>(parts.size())) + le32(tag);
    for (const RequestPart& p : parts)
        header += le32(p.kind) + le32(static_cast<u32>(p.bytes.size()));
    std::string out = sectors_of(header);
    for (const RequestPart& p : parts)
        out += sectors_of(p.bytes);
    return out;
}

// ---- Sound ----
// The sound copy targets' entries: 2 the general effects' definitions, 5 the music bank's.
constexpr u32 kCopySfxDefs = 2, kCopyMusicDefs = 5, kCopyMusicSequence = 1;

std::vector<GameDiscFile> sound_files()
{
    using namespace disc_file;
    // Plain: every general effect on voice 16 + (id % 8) with priority 1.
    std::string defs;
    for (u32 id = 0; id < kSfxGeneralIds; ++id)
        defs += std::string{char(0), char(id & kSfxProgramMask), char(1), char(kSfxFirstVoice + id % 8)};
    return {
        {kSoundFirst, "SOUND/EFFECTS.DAT", request_file(kSoundFirst, {{kCopyPart | kCopySfxDefs, defs}})},
        {kSoundSecond, "SOUND/MUSICFX.DAT", request_file(kSoundSecond, {{kCopyPart | kCopyMusicDefs, std::string(64, '\0')}})},
        {kTitleMusic, "SOUND/MUSIC16.DAT", request_file(kTitleMusic, {{kCopyPart | kCopyMusicSequence, std::string(64, '\0')}})},
    };
}

void add_sound_tables(GameImage&) {}

// ---- The stage ----
std::vector<GameDiscFile> stage_files()
{
    using namespace disc_file;
    return {
        {kCommon, "DATA/COMMON.DAT", request_file(kCommon, {{kCopyPart, std::string(2048, '\x22')}})},
        {kStageBase, "STAGE/STAGE0.DAT", request_file(kStageBase, {{kCopyPart, std::string(2048, '\x33')}})},
    };
}

void add_stage_tables(GameImage& image)
{
    std::vector<u32> first, second;
    for (u32 s = 0; s < 14; ++s) {
        first.push_back(disc_file::kStageBase);
        second.push_back(disc_file::kStageSecondBase);
    }
    image.words(kStageFirstRequests, first);
    image.words(kStageSecondRequests, second);
}

u32 stage_module_entry(u32 module)
{
    return kModuleArea + 0x100 * module;
}

} // namespace gametest
