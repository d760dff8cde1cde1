// The sound library's records: the bank header with its program table, tone area and
// sample-size table, the SPU block table's entries, and the reverb records.
#include <cstdio>
#include <cstdlib>

#include "tests/translated_game/game_records.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

namespace gametest {

namespace {

std::string zeros(size_t n)
{
    return std::string(n, '\0');
}

// A one-character string, so that joining fields with + appends bytes instead of adding integers.
std::string byte(u8 value)
{
    return std::string(1, static_cast<char>(value));
}

// Reads through at(), so an index past the end throws instead of returning stray memory. The cast
// keeps a byte such as 0xEE from being sign-extended.
u8 byte_at(const std::string& bytes, u32 at)
{
    return static_cast<u8>(bytes.at(at));
}

// An explicit count wins, zero included, and a negative one means the blocks are counted. Programs
// with 3, 0 and 16 tones give 2 blocks. The size, the field at +18 and the tone area all use this
// one number, which keeps them in agreement.
u32 tone_blocks_of(const BankHeader& header)
{
    if (header.tone_blocks >= 0)
        return static_cast<u32>(header.tone_blocks);
    u32 n = 0;
    for (const BankProgram& p : header.programs)
        n += p.tones.empty() ? 0 : 1;
    return n;
}

} // namespace

std::string tone_record_bytes(const BankTone& t)
{
    std::string b;
    // The list order is the byte order from +0 to +7, and the pointer list in tone_record_from has
    // to match it.
    for (u8 v : {t.priority, t.mode, t.volume, t.pan, t.center, t.fine, t.low, t.high})
        b += byte(v);
    for (u8 v : t.aux)
        b += byte(v);
    b += byte(t.bend_down) + byte(t.bend_up);
    for (u8 v : t.gap)
        b += byte(v);
    b += le16(t.env1) + le16(t.env2) + le16(t.aux20) + le16(t.sample);
    for (u8 v : t.tail)
        b += byte(v);
    return b;
}

BankTone tone_record_from(const std::string& b)
{
    BankTone t;
    // Longer input is accepted, and only the record at its start is read.
    if (b.size() < game::kToneAttrBytes) {
        std::fprintf(stderr, "game records: a tone record needs 32 bytes, got %zu\n", b.size());
        std::abort();
    }
    u8* const head[] = {&t.priority, &t.mode, &t.volume, &t.pan, &t.center, &t.fine, &t.low, &t.high};
    for (u32 i = 0; i < 8; ++i)
        *head[i] = byte_at(b, i);
    for (u32 i = 0; i < 4; ++i)
        t.aux[i] = byte_at(b, 8 + i);
    t.bend_down = byte_at(b, 12);
    t.bend_up = byte_at(b, 13);
    t.gap = {byte_at(b, 14), byte_at(b, 15)};
    t.env1 = read_le16(b, 16);
    t.env2 = read_le16(b, 18);
    t.aux20 = read_le16(b, 20);
    t.sample = read_le16(b, 22);
    for (u32 i = 0; i < 8; ++i)
        t.tail[i] = byte_at(b, 24 + i);
    return t;
}

// The wide table needs both the wide mark and version 5 or later. Either one alone gives the
// narrow limit.
u32 bank_program_limit(const BankHeader& header)
{
    return header.mark == game::kBankWideMark && header.version >= 5 ? game::kBankProgramsWide
                                                                      : game::kBankProgramsNarrow;
}

// Has to equal the length bank_header_bytes produces: the fixed head, the full program table, the
// tone blocks, then one half-word per size entry.
u32 bank_header_bytes_size(const BankHeader& header)
{
    return game::kBhPrograms + game::kProgramAttrBytes * bank_program_limit(header) +
           game::kBankToneBlockBytes * tone_blocks_of(header) + 2 * game::kBankSizeEntries;
}

std::string bank_header_bytes(const BankHeader& header)
{
    const u32 limit = bank_program_limit(header);
    if (header.programs.size() > limit) {
        std::fprintf(stderr, "game records: %zu programs in a table of %u\n", header.programs.size(), limit);
        std::abort();
    }
    // The fixed head comes to 32 bytes: mark and magic at +0, version at +4, tone blocks at +18,
    // last sample at +22, master volume at +24, and zeros elsewhere.
    std::string b = le32((game::kBankMagicShifted << 8) | header.mark) + le32(static_cast<u32>(header.version)) +
                    zeros(10) + le16(static_cast<u16>(tone_blocks_of(header))) + zeros(2) + byte(header.last_sample) +
                    byte(0) + byte(header.master_volume) + zeros(7);
    // Tones are gathered apart because their area starts only after the whole program table.
    std::string tones;
    for (u32 p = 0; p < limit; ++p) {
        // Table entries past the given programs take the defaults of BankProgram, so they have no
        // tones but still hold volume 127 and pan 64.
        const BankProgram blank;
        const BankProgram& program = p < header.programs.size() ? header.programs[p] : blank;
        // Must come before the padding below, whose unsigned subtraction would wrap for more tones
        // than a block holds.
        if (program.tones.size() > game::kTonesPerProgram) {
            std::fprintf(stderr, "game records: program %u has %zu tones\n", p, program.tones.size());
            std::abort();
        }
        b += byte(static_cast<u8>(program.tones.size())) + byte(program.volume) + byte(program.aux2) +
             byte(program.aux3) + byte(program.pan) + byte(program.spare) + le16(program.aux6) +
             std::string(8, static_cast<char>(0xEE));
        // A program without tones takes no block, so blocks are packed: if only programs 0 and 2
        // have tones, they fill blocks 0 and 1.
        if (!program.tones.empty()) {
            for (const BankTone& t : program.tones)
                tones += tone_record_bytes(t);
            tones += zeros(game::kToneAttrBytes * (game::kTonesPerProgram - program.tones.size()));
        }
    }
    // Matters only for an explicit block count. A larger count adds zero blocks, and a smaller one
    // cuts off the last tones.
    tones.resize(game::kBankToneBlockBytes * tone_blocks_of(header), '\0');
    b += tones;
    for (u32 i = 0; i < game::kBankSizeEntries; ++i)
        b += le16(i < header.sizes.size() ? header.sizes[i] : 0);
    return b;
}

std::vector<u32> bank_sample_bytes(const BankHeader& header)
{
    // A size entry of 3 stands for 24 bytes in a wide-version bank and 12 in an older one.
    const u32 unit = header.version >= static_cast<i32>(game::kBankWideVersion) ? 8 : 4;
    std::vector<u32> sizes;
    // The bound is inclusive, so there is at least one size. The u32 index lets a last_sample of
    // 255 end the loop after 256 entries.
    for (u32 i = 0; i <= header.last_sample; ++i)
        sizes.push_back(unit * (i < header.sizes.size() ? header.sizes[i] : 0));
    return sizes;
}

std::string spu_blocks_bytes(const std::vector<SpuBlock>& blocks)
{
    std::string b;
    for (const SpuBlock& e : blocks)
        b += le32(e.word) + le32(e.size);
    return b;
}

std::vector<SpuBlock> spu_blocks_from(const std::string& bytes)
{
    std::vector<SpuBlock> blocks;
    // An incomplete entry at the end is dropped: 20 bytes give two blocks.
    for (u32 at = 0; at + 8 <= bytes.size(); at += 8)
        blocks.push_back({read_le32(bytes, at), read_le32(bytes, at + 4)});
    return blocks;
}

std::string reverb_regs_bytes(const ReverbRegs& regs)
{
    std::string b = le32(regs.mask);
    for (u16 v : regs.values)
        b += le16(v);
    return b;
}

ReverbRegs reverb_regs_from(const std::string& bytes)
{
    ReverbRegs regs;
    regs.mask = read_le32(bytes, 0);
    for (u32 i = 0; i < regs.values.size(); ++i)
        regs.values[i] = read_le16(bytes, 4 + 2 * i);
    return regs;
}

std::string reverb_attr_bytes(const ReverbAttr& attr)
{
    return le32(attr.mask) + le32(attr.type) + le16(attr.depth_left) + le16(attr.depth_right) + le32(attr.delay) +
           le32(attr.feedback);
}

} // namespace gametest
