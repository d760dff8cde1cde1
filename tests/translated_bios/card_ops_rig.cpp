#include "tests/translated_bios/card_ops_rig.h"

#include <gtest/gtest.h>

#include "translated_bios/card_file_ops_addresses.h"
#include "translated_bios/card_fs_addresses.h"

namespace biostest {

using namespace virezazi::cardfs;

namespace {
constexpr u32 kV0 = 2, kA0 = 4, kA1 = 5, kA2 = 6, kA3 = 7, kT1 = 9, kRa = 31;
}

void Card::set(u32 frame, const std::string& bytes)
{
    std::string f = bytes;
    f.resize(kFrameBytes, '\0');
    u8 x = 0;
    // The checksum is the XOR of the bytes before it. "MC" gives 0x4D ^ 0x43 = 0x0E, and the zero
    // padding changes nothing.
    for (u32 n = 0; n < kChecksumByte; ++n)
        x ^= static_cast<u8>(f[n]);
    f[kChecksumByte] = static_cast<char>(x);
    frames[frame] = f;
}

std::string Card::entry(u32 state, u32 size, u16 next, const std::string& name)
{
    std::string e(kEntryBytes, '\0');
    for (u32 i = 0; i < 4; ++i) {
        e[i] = static_cast<char>(state >> (8 * i));
        e[4 + i] = static_cast<char>(size >> (8 * i));
    }
    e[8] = static_cast<char>(next & 0xFF);
    e[9] = static_cast<char>(next >> 8);
    // The name replaces as many bytes as it has, so the entry keeps its length only while the name
    // fits behind kEntryName.
    e.replace(kEntryName, name.size(), name);
    return e;
}

void Card::format()
{
    set(0, "MC");
    for (u32 k = 0; k < kEntries; ++k)
        dir(k, entry(kStateFree, 0, 0xFFFF));
    // The explicit length 10 keeps the embedded zeros; without it the string would end after the
    // fourth 0xFF.
    for (u32 k = 0; k < kBrokenEntries; ++k)
        set(kFirstBrokenFrame + k, std::string("\xFF\xFF\xFF\xFF\0\0\0\0\xFF\xFF", 10));
}

void Card::broken(u32 k, u32 sector)
{
    std::string w(4, '\0');
    for (u32 i = 0; i < 4; ++i)
        w[i] = static_cast<char>(sector >> (8 * i));
    set(kFirstBrokenFrame + k, w);
}

std::vector<u32> Card::written() const
{
    std::vector<u32> out;
    for (const auto& [kind, frame] : log)
        if (kind == 'W')
            out.push_back(frame);
    return out;
}

CardOpsRig::CardOpsRig()
{
    cards[0].format();
    cards[1].format();

    // The driver's sector calls (B0:4Eh write, B0:4Fh read); every other B0 call returns 1.
    Double b0;
    b0.action = [this](CPUState* ctx) {
        const u32 t1 = ctx->gpr[kT1];
        ctx->gpr[kV0] = 1;
        if (t1 != kB0ReadSector && t1 != kB0WriteSector)
            return;
        const u32 unit = ctx->gpr[kA0];
        Card* c = unit == 0 ? &cards[0] : unit == 0x10 ? &cards[1] : nullptr;
        const u32 f = ctx->gpr[kA1];
        // A refusal returns 0 and leaves no log entry and no completion word, so the caller must
        // not wait for one.
        if (c == nullptr || !c->present || f >= 1024 || c->refuse.count(f) != 0) {
            ctx->gpr[kV0] = 0;
            return;
        }
        c->log.push_back({t1 == kB0ReadSector ? 'R' : 'W', f});
        // A planned failure is logged but moves no data. It is erased as it fires, so a retry of
        // the frame succeeds. Code 3 sets the word at kEventFlags + 8, and kIoDone stays
        // untouched.
        if (auto it = c->fail_at.find(f); it != c->fail_at.end()) {
            const u32 code = it->second;
            c->fail_at.erase(it);
            m.put_word(kEventFlags + 4 * (code - 1), 1);
            return;
        }
        if (t1 == kB0ReadSector)
            m.put_bytes(ctx->gpr[kA2], c->frames[f]);
        else
            c->frames[f] = m.bytes(ctx->gpr[kA2], kFrameBytes);
        m.put_word(kIoDone, 1);
    };
    m.stand_in(kB0Vector, b0);

    // The kernel's find mode (C0:1Ah stores it, C0:1Dh answers it).
    Double c0;
    c0.action = [this](CPUState* ctx) {
        if (ctx->gpr[kT1] == kC0SetFindMode)
            find_mode = ctx->gpr[kA0];
        ctx->gpr[kV0] = find_mode;
    };
    m.stand_in(kC0Vector, c0);

    // The directory frame writer (unit, context, predicate, marks): the frames the pass's
    // predicate selects, in entry order, each the cache entry with the rest of the frame zero.
    Double writer;
    writer.action = [this](CPUState* ctx) {
        // The predicate's address is only compared, not run: kMarkIs52 selects middle blocks, and
        // any other value selects first blocks.
        const u32 want = ctx->gpr[kA2] == kMarkIs52 ? kStateMiddle : kStateFirst;
        const u32 unit = ctx->gpr[kA0];
        Card& c = cards[port_of(unit) & 1];
        for (u32 i = 0; i < kEntries; ++i) {
            if (m.word(ctx->gpr[kA3] + 4 * i) != want)
                continue;
            if (static_cast<int>(kFirstDirectoryFrame + i) == fail_directory_frame) {
                // Changing ra makes the return land in the register restore with the context in a0
                // and 1 in a1, which is how the long jump happens.
                ctx->gpr[kA0] = ctx->gpr[kA1];
                ctx->gpr[kA1] = 1;
                ctx->gpr[kRa] = kRestoreRegisters;
                return;
            }
            c.set(kFirstDirectoryFrame + i, m.bytes(entry_address(port_of(unit), i), kEntryBytes));
            c.log.push_back({'W', kFirstDirectoryFrame + i});
            directory_frames.push_back(kFirstDirectoryFrame + i);
        }
    };
    m.stand_in(kWriteDirPass, writer);

    Double status;
    status.action = [this](CPUState* ctx) {
        status_units.push_back(ctx->gpr[kA0]);
        ctx->gpr[kV0] = status_result;
        // A refused request uses up no completion code, so the list stays in step with the
        // accepted requests.
        if (status_result == 0)
            return;
        u32 code = 0;
        if (!status_codes.empty()) {
            code = status_codes.front();
            status_codes.erase(status_codes.begin());
        }
        m.put_word(code == 0 ? kIoDone : kEventFlags + 4 * (code - 1), 1);
    };
    m.stand_in(ops::kStartStatus, status);

    Double relocate;
    relocate.action = [this](CPUState* ctx) {
        relocations.push_back({ctx->gpr[kA0], ctx->gpr[kA1], m.bytes(ctx->gpr[kA2], kFrameBytes)});
        ctx->gpr[kV0] = relocate_result;
    };
    m.stand_in(ops::kRelocateSector, relocate);

    Double finish;
    finish.action = [this](CPUState* ctx) {
        finishes.push_back({ctx->gpr[kA0], ctx->gpr[kA1]});
        m.put_word(kPortState + 4 * ctx->gpr[kA0], 0);
        ctx->gpr[kV0] = 1;
    };
    m.stand_in(ops::kFinishOp, finish);
}

bool CardOpsRig::load(u32 unit)
{
    EXPECT_EQ(m.call(kLoadDirectory, {unit}), End::Returned);
    // The load's own reads are dropped, so written() and the log show only what the test does
    // next.
    cards[port_of(unit) & 1].log.clear();
    return m.r[kV0] == 1;
}

void CardOpsRig::descriptor(u32 address, u32 unit)
{
    m.fill(address, 44, 0);
    m.put_word(address + kFdUnit, unit);
}

std::string CardOpsRig::cache(u32 port) const
{
    return m.bytes(entry_address(port, 0), kPortCacheBytes);
}

std::string CardOpsRig::file_bytes(u32 unit, u32 first_block, u32 sectors) const
{
    const u32 port = port_of(unit);
    const Card& c = cards[port & 1];
    std::string out;
    u32 block = first_block;
    for (u32 n = 0; n < sectors; ++n) {
        // A block holds 64 frames, and block 0 starts at frame 64. If block 2 links to block 5,
        // sector 64 is frame 64 * 6 = 384. The links come from the directory cache in guest
        // memory, so that must be loaded first.
        if (n != 0 && n % 64 == 0)
            block = m.word(entry_address(port, block) + kEntryNext) & 0xFFFF;
        out += c.frames[64 * (block + 1) + n % 64];
    }
    return out;
}

} // namespace biostest
