// Bulk data: manual and DMA transfers, the state section of snapshots (layout, round
// trip, refusal of sections the SPU could not have written), digests, the diagnostic
// views and the event ring.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/disc/crc32.h"
#include "tests/runtime/sound/spu_test_support.h"

namespace {

using namespace spu_test;

// Adds nothing to SpuTest; the type of its own gives these tests their own suite name.
class SpuTransfer : public SpuTest {};

// Builds the value byte by byte, so the result does not depend on the host's byte order or on
// alignment. There is no bounds check: at + 3 must lie inside the vector.
uint32_t le32_at(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}

// The result is unsigned. Callers that compare a signed field cast it to int16_t first, or 0xFFFF
// would compare as 65535 and not as -1.
uint16_t le16_at(const std::vector<uint8_t>& b, size_t at)
{
    return uint16_t(b[at] | (b[at + 1] << 8));
}

// Overwrites four bytes in place, lowest first, so 28 becomes 1C 00 00 00. The vector must already
// reach at + 3.
void put_le32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b[at + size_t(k)] = uint8_t(v >> (8 * k));
}

TEST_F(SpuTransfer, ManualTransferWritesHalfwordsAndWrapsAtTheEndOfSoundRam)
{
    // The register counts in 8-byte units: 0xFFFF * 8 = 0x7FFF8, the last unit of sound RAM. Four
    // halfwords fill it and the fifth lands at 0.
    write(kSpuTransferAddr, 0xFFFF);
    for (uint16_t k = 0; k < 5; ++k)
        write(kSpuTransferData, uint16_t(0xA000 + k));
    EXPECT_EQ(ram16(0x7FFF8), int16_t(0xA000));
    EXPECT_EQ(ram16(0x7FFFA), int16_t(0xA001));
    EXPECT_EQ(ram16(0x7FFFC), int16_t(0xA002));
    EXPECT_EQ(ram16(0x7FFFE), int16_t(0xA003));
    EXPECT_EQ(ram16(0x00000), int16_t(0xA004));
    EXPECT_EQ(read(kSpuTransferData), 0xA004);
    // Only the low byte of the address is compared: 0x7FFF8 plus five halfwords is 0x80002, which
    // wraps to 2.
    EXPECT_EQ(snapshot()[3056], 2) << "transfer address after the wrap";
}

TEST_F(SpuTransfer, DmaMovesLittleEndianWordsAndDropsOnesThatRunPastTheEnd)
{
    EXPECT_EQ(spu_dma_ready(), 1);
    EXPECT_EQ(spu_get_ram(), spu_get_ram_ptr());
    EXPECT_EQ(spu_get_ram_bytes(), 0x80000u);

    write(kSpuTransferAddr, 0x0100);  // 0x800
    spu_dma_write(0x44332211);
    spu_dma_write(0x88776655);
    const uint8_t* ram = spu_get_ram();
    EXPECT_EQ(ram[0x800], 0x11);
    EXPECT_EQ(ram[0x803], 0x44);
    EXPECT_EQ(ram[0x807], 0x88);
    // Reads and writes advance the same transfer address. The two writes left it at 0x808, so it
    // must be set back before the words can be read again.
    write(kSpuTransferAddr, 0x0100);
    EXPECT_EQ(spu_dma_read(), 0x44332211u);
    EXPECT_EQ(spu_dma_read(), 0x88776655u);

    // 0x7FFFE after halfword transfers: the word would pass the end.
    write(kSpuTransferAddr, 0xFFFF);
    // Three halfwords move the address from 0x7FFF8 to 0x7FFFE, where two bytes are left and a
    // word needs four. The register alone cannot reach this address, since it only selects
    // multiples of 8.
    for (int k = 0; k < 3; ++k)
        write(kSpuTransferData, 0x1111);
    // Marker bytes: a word written even in part would replace them with 0xEF and 0xBE.
    spu_get_ram()[0x7FFFE] = 0xEE;
    spu_get_ram()[0x7FFFF] = 0xEE;
    spu_dma_write(0xDEADBEEF);
    EXPECT_EQ(ram[0x7FFFE], 0xEE);
    EXPECT_EQ(ram[0], 0x00) << "nothing wrapped to the start";
    EXPECT_EQ(le32_at(snapshot(), 3056), 2u) << "the address still advanced by 4 and wrapped";

    write(kSpuTransferAddr, 0xFFFF);
    for (int k = 0; k < 3; ++k)
        write(kSpuTransferData, 0x1111);
    // The marker bytes are still in RAM here, so a result of 0 shows that a word running past the
    // end is not read even in part.
    EXPECT_EQ(spu_dma_read(), 0u);
}

TEST_F(SpuTransfer, TransfersRaiseTheInterruptWhereTheyCrossTheInterruptAddress)
{
    write(kSpuIrqAddr, 0x0101);        // bytes 0x808-0x80F
    write(kSpuTransferAddr, 0x0100);   // 0x800 (checked at once: no match)
    control(SPU_CTRL_ENABLE | SPU_CTRL_IRQ_ENABLE);
    spu_dma_write(1);  // 0x800-0x803
    spu_dma_write(2);  // 0x804-0x807
    EXPECT_TRUE(doubles().irqs.empty());
    spu_dma_write(3);  // 0x808: hit
    ASSERT_EQ(doubles().irqs.size(), 1u);
    EXPECT_EQ(doubles().irqs[0].detail, 0x808);

    // The interrupt flag stays set until the enable bit is cleared. Dropping the bit and raising
    // it again acknowledges the last hit, so that the next one counts. The address is rewound
    // while interrupts are off.
    control(SPU_CTRL_ENABLE);
    write(kSpuTransferAddr, 0x0100);
    control(SPU_CTRL_ENABLE | SPU_CTRL_IRQ_ENABLE);
    // Four reads cover 0x800-0x80F, so the third and the fourth both fall in the interrupt unit.
    // The count still rises by one, because the flag is already set at the fourth.
    for (int k = 0; k < 4; ++k)
        spu_dma_read();
    EXPECT_EQ(doubles().irqs.size(), 2u);

    control(SPU_CTRL_ENABLE);
    write(kSpuTransferAddr, 0x0100);
    control(SPU_CTRL_ENABLE | SPU_CTRL_IRQ_ENABLE);
    // Manual writes advance by 2 and not 4, so it takes five of them, not three, to reach 0x808.
    for (int k = 0; k < 3; ++k)
        write(kSpuTransferData, 0);  // 0x800, 0x802, 0x804
    EXPECT_EQ(doubles().irqs.size(), 2u);
    write(kSpuTransferData, 0);      // 0x806
    write(kSpuTransferData, 0);      // 0x808
    EXPECT_EQ(doubles().irqs.size(), 3u);
}

// ---- Snapshot --------------------------------------------------------------------------

// A busy SPU: looping voices mid-block (one of them noise), sweeps, reverb running
// with an odd phase, CD audio, capture offset away from 0.
void make_busy()
{
    std::vector<int16_t> recon;
    // The flags ask for end and repeat but no loop start, so no block moves the repeat address.
    // The repeat register written for each voice below is what sends it back to 0x1000.
    const std::vector<uint8_t> stream = encode_stream(sox_tone(1, "0.1 sine 330 sine 880"), 40,
                                                      SPU_BLOCK_END | SPU_BLOCK_REPEAT, &recon);
    put_ram(0x1000, stream.data(), stream.size());
    for (uint32_t n = 0; n < 24; ++n) {
        VoiceSetup v;
        // Each voice gets its own pitch, so they stand at different places in their blocks. Voice
        // 23 gets 0x40A5, of which the low 14 bits count: it runs at 0x00A5, slower than the
        // others.
        v.pitch = uint16_t(0x0400 + 0x2A3 * n);
        // The remainder is taken before the OR, so the varying field runs from 0x00 to 0xE0 and
        // starts again at voice 15, without touching the bits around it.
        v.adsr1 = uint16_t(0x0A00 | (n << 4) % 0xF0 | 0x5);
        v.adsr2 = uint16_t(0x4000 | 0x0500 | (n & 0x1F));
        // Bit 15 selects a sweep in place of a fixed volume. Odd voices sweep on the left, and
        // voices with bit 1 set on the right, which gives the masks 0xAAAAAA and 0xCCCCCC that the
        // diagnostic test expects.
        v.vol_l = uint16_t(n & 1 ? 0x8000 | 20 : 0x2000);
        v.vol_r = uint16_t(n & 2 ? 0xC000 | 30 : 0x1800);
        setup_voice(n, v);
        spu_write(spu_voice_reg(n, kSpuVoiceRepeat), 0x1000 / 8);
    }
    spu_write(kSpuNoiseOnLo, 1u << 4);
    spu_write(kSpuReverbOnLo, 0xFFFF);
    spu_write(kSpuReverbOnHi, 0x00FF);
    // 0xC000 * 8 = 0x60000, so the reverb works in the top 0x20000 bytes of sound RAM, clear of
    // the stream at 0x1000 and of the capture areas.
    spu_write(kSpuReverbBase, 0xC000);
    // All-pass offsets, gains, then the areas (8-byte units) and the input gains.
    const uint16_t rev[32] = {0x0060, 0x0041, 0x7000, 0x5000, 0xC400, 0x2200, 0x1100, 0xB800, 0x5A00, 0x5400,
                              0x0500, 0x0380, 0x0410, 0x0250, 0x0390, 0x0200, 0x0350, 0x01C0, 0x0480, 0x0300,
                              0x02C0, 0x0180, 0x0330, 0x0210, 0x0150, 0x0120, 0x01C0, 0x0140, 0x00C0, 0x0070,
                              0x7000, 0x7000};
    for (uint32_t k = 0; k < 32; ++k)
        spu_write(kSpuRevApfOffset1 + 2 * k, rev[k]);
    spu_write(kSpuRevOutVolL, 0x3000);
    spu_write(kSpuRevOutVolR, 0x3000);
    // The left main volume sweeps and the right one is fixed, so a snapshot holds one moving and
    // one still main level.
    spu_write(kSpuMainVolL, 0x8000 | 10);
    spu_write(kSpuMainVolR, 0x3FFF);
    spu_write(kSpuCdVolL, 0x4000);
    spu_write(kSpuCdVolR, 0x4000);
    // 0x2600 lies in the noise rate bits, 8 to 13. Control is written last, so the SPU is enabled
    // only once the voices and the reverb are set up.
    spu_write(kSpuControl, SPU_CTRL_ENABLE | SPU_CTRL_REVERB_MASTER | SPU_CTRL_CD_ENABLE | 0x2600);
    key_on(0xFFFFFF);
    int16_t frames[2 * 777];
    spu_render(frames, 777);
    // Puts voices 0 to 3 into release while the other twenty stay keyed on, so the state holds
    // voices in different envelope phases.
    key_off(0x00000F);
    spu_render(frames, 12);  // 789 in all, odd: the reverb holds half a pair
}

TEST_F(SpuTransfer, SnapshotRoundTripRendersTheSameNext2048Frames)
{
    make_busy();
    // The section does not contain sound RAM, so RAM is saved beside it. Both copies must be taken
    // before the reference render, which moves the voices and writes to the capture and reverb
    // areas.
    const std::vector<uint8_t> state = snapshot();
    const std::vector<uint8_t> ram(spu_get_ram(), spu_get_ram() + 0x80000);
    const std::vector<int16_t> first = render(2048);

    // Scramble: more rendering, new key-ons, then restore both sections.
    render(1000);
    key_on(0x0000F0);
    write(kSpuReverbBase, 0x8000);
    ASSERT_EQ(spu_snapshot_read(state.data(), int32_t(state.size())), 1);
    // Without this the second render would start from the reverb and capture contents left by the
    // scrambling, even with the SPU state itself restored.
    std::memcpy(spu_get_ram(), ram.data(), ram.size());
    // Compares the state before rendering, which also catches a field that is not restored but
    // would make no audible difference within 2048 frames.
    EXPECT_EQ(snapshot(), state);
    const std::vector<int16_t> second = render(2048);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, std::vector<int16_t>(first.size(), 0)) << "the fixture must be audible";
}

TEST_F(SpuTransfer, SnapshotLayoutPlacesEachFieldAtItsOffset)
{
    make_busy();
    write(kSpuTransferAddr, 0x1234);
    write(kSpuIrqAddr, 0x4321);
    const std::vector<uint8_t> b = snapshot();
    // 512 bytes of registers, 24 voice blocks of 106 bytes up to 3056, then 64 bytes of globals.
    // The check is fatal because the readers below index without bounds checks.
    ASSERT_EQ(b.size(), 3120u);
    ASSERT_EQ(spu_snapshot_bytes(), 3120u);

    // Registers in address order.
    EXPECT_EQ(le16_at(b, (kSpuIrqAddr - kSpuRegBase)), 0x4321);
    EXPECT_EQ(le16_at(b, (spu_voice_reg(7, kSpuVoicePitch) - kSpuRegBase)), 0x0400 + 0x2A3 * 7);

    // Globals.
    SpuGlobalState g;
    spu_get_global_state(&g);
    SpuDebugInfo info;
    spu_debug_info(&info);
    // The offsets are written out as numbers on purpose of comparison with the live views: a field
    // moved in both the writer and the reader would still pass the round trip, but fails here.
    EXPECT_EQ(le32_at(b, 3056), 0x1234u * 8);
    EXPECT_EQ(le32_at(b, 3060), info.key_on_count);
    EXPECT_EQ(le32_at(b, 3064), g.endx);
    EXPECT_EQ(le32_at(b, 3068), 0x00FFFFFFu);
    EXPECT_EQ(le32_at(b, 3072), 0x0000000Fu);
    EXPECT_EQ(b[3076], g.irq_flag);
    // Fields are packed without padding: the one-byte flag at 3076 puts this halfword at an odd
    // offset, so it has to be read bytewise.
    EXPECT_EQ(le16_at(b, 3077), g.noise_lfsr);
    EXPECT_EQ(le32_at(b, 3083), g.rev_cur);
    EXPECT_EQ(b[3087], 1) << "789 frames rendered: half a reverb pair is held";
    EXPECT_EQ(le32_at(b, 3104), g.capture_pos);
    EXPECT_EQ(int16_t(le16_at(b, 3108)), int16_t(read(kSpuCurMainVolL)));
    EXPECT_EQ(int16_t(le16_at(b, 3114)), int16_t(read(kSpuCurMainVolR)));

    // One voice block.
    for (uint32_t n : {0u, 9u, 23u}) {
        // The first, a middle and the last voice are checked, so a wrong start or a wrong block
        // size shows up in at least one of them.
        const size_t v = kVoiceBlockOffset + kVoiceBlockBytes * n;
        SpuVoiceState st = voice_state(n);
        EXPECT_EQ(le32_at(b, v + 0), st.active) << "voice " << n;
        EXPECT_EQ(le32_at(b, v + 4), st.cur_addr);
        EXPECT_EQ(le32_at(b, v + 8), st.repeat_addr);
        EXPECT_EQ(le32_at(b, v + 74), st.position);
        EXPECT_EQ(le16_at(b, v + 78), st.pitch_counter);
        EXPECT_EQ(b[v + 86], st.block_flags);
        EXPECT_EQ(le16_at(b, v + 87), st.env_level);
        EXPECT_EQ(b[v + 93], st.env_phase);
        EXPECT_EQ(int16_t(le16_at(b, v + 94)), st.cur_vol_l);
        EXPECT_EQ(int16_t(le16_at(b, v + 100)), st.cur_vol_r);
    }
}

TEST_F(SpuTransfer, SnapshotReadRefusesSectionsItCouldNotHaveWritten)
{
    make_busy();
    const std::vector<uint8_t> good = snapshot();
    EXPECT_EQ(spu_snapshot_read(nullptr, 3120), 0);
    // The size must match exactly: one byte less or more is refused. The parameter is signed, so a
    // negative size has to be refused too.
    for (int32_t size : {0, -1, 3119, 3121, 4096})
        EXPECT_EQ(spu_snapshot_read(good.data(), size), 0) << "size " << size;

    struct Corruption {
        const char* what;
        size_t offset;
        uint32_t value;  // written as a 32-bit little-endian word
        size_t bytes;    // how many of its bytes
    };
    const size_t v5 = kVoiceBlockOffset + kVoiceBlockBytes * 5;
    // Several values lie just past their limit: position 29 where 28 is accepted below, address
    // 0x80000 where sound RAM ends at 0x7FFFF, capture offset 0x400 where 0x3FE is the last.
    const Corruption cases[] = {
        {"voice active flag", v5 + 0, 2, 4},
        {"voice address past sound RAM", v5 + 4, 0x80000, 4},
        {"voice repeat address past sound RAM", v5 + 8, 0xFFFFFFFF, 4},
        {"voice position past the block", v5 + 74, 29, 4},
        {"negative voice position", v5 + 74, 0xFFFFFFFF, 4},
        {"pitch counter beyond any advance", v5 + 78, 0x00100000, 4},
        {"negative envelope level", v5 + 87, 0x8000, 2},
        {"envelope counter beyond a step", v5 + 89, 0x8000, 4},
        {"envelope phase", v5 + 93, 4, 1},
        {"voice sweep counter", v5 + 96, 0xFFFFFFFF, 4},
        {"transfer address past sound RAM", 3056, 0x80000, 4},
        {"odd transfer address", 3056, 0x101, 4},
        {"interrupt flag", 3076, 2, 1},
        {"noise timer", 3079, 0x80000000, 4},
        {"reverb position", 3083, 0x80000, 4},
        {"reverb phase", 3087, 2, 1},
        {"held reverb input", 3088, 0x40000000, 4},
        {"reverb output", 3100, 0xFFFF0000, 4},
        {"capture offset", 3104, 0x400, 4},
        {"odd capture offset", 3104, 0x001, 4},
        {"main sweep counter", 3110, 0x00010000, 4},
    };
    for (const Corruption& c : cases) {
        std::vector<uint8_t> bad = good;
        // The byte count keeps the damage inside one field. Four bytes written at the interrupt
        // flag, 3076, would also overwrite the noise value at 3077, and the refusal could then
        // have another cause.
        for (size_t k = 0; k < c.bytes; ++k)
            bad[c.offset + k] = uint8_t(c.value >> (8 * k));
        // Start from a different state so that a partial restore would show.
        render(3);
        const std::vector<uint8_t> before = snapshot();
        EXPECT_EQ(spu_snapshot_read(bad.data(), int32_t(bad.size())), 0) << c.what;
        EXPECT_EQ(snapshot(), before) << c.what << ": a refused section changed the state";
    }
    // The reachable extremes are accepted.
    std::vector<uint8_t> edge = good;
    // Position 28 means that all samples of the block are used up and the next one is not fetched
    // yet, a state a voice can really be left in between frames.
    put_le32(edge, v5 + 74, 28);
    put_le32(edge, 3104, 0x3FE);
    // Stored sign-extended as 0xFFFF8000, the lowest 16-bit sample. The refused 0xFFFF0000 above
    // is -65536, which no 16-bit output can be.
    put_le32(edge, 3100, uint32_t(-32768));
    EXPECT_EQ(spu_snapshot_read(edge.data(), int32_t(edge.size())), 1);
}

TEST_F(SpuTransfer, SnapshotReadRestoresRawRegistersWithoutTheirWriteEffects)
{
    std::vector<uint8_t> b = snapshot();
    // Key-on bits and a transfer address in the register file: no voice starts, the
    // transfer address stays what the section says, no interrupt check runs.
    const size_t kon = kSpuKeyOnLo - kSpuRegBase;
    b[kon] = 0xFF;
    b[kon + 1] = 0xFF;
    const size_t ctrl = kSpuControl - kSpuRegBase;
    // Both control bytes are replaced whole: the interrupt enable bit sits in the low byte, and
    // the SPU enable bit in the high one, hence the shift by 8.
    b[ctrl] = uint8_t(SPU_CTRL_IRQ_ENABLE);
    b[ctrl + 1] = uint8_t(SPU_CTRL_ENABLE >> 8);
    ASSERT_EQ(spu_snapshot_read(b.data(), int32_t(b.size())), 1);
    SpuGlobalState g;
    spu_get_global_state(&g);
    // Whether a voice plays comes from its voice block, not from the key-on bits, which are
    // restored as plain register contents.
    EXPECT_EQ(g.active_mask, 0u);
    EXPECT_EQ(read(kSpuKeyOnLo), 0xFFFF);
    EXPECT_TRUE(doubles().irqs.empty());
    EXPECT_EQ(spu_ctrl_read(), SPU_CTRL_ENABLE | SPU_CTRL_IRQ_ENABLE);
}

TEST_F(SpuTransfer, PartDigestsCoverRegistersVoicesAndGlobalsApart)
{
    make_busy();
    const std::vector<uint8_t> b = snapshot();
    uint32_t d[3] = {};
    spu_snapshot_part_digests(d);
    // The three ranges meet at 512 and 3056, so together they cover each byte of the section once.
    EXPECT_EQ(d[0], crc32_compute(b.data(), 512));
    EXPECT_EQ(d[1], crc32_compute(b.data() + 512, 3056 - 512));
    EXPECT_EQ(d[2], crc32_compute(b.data() + 3056, 3120 - 3056));

    // Nothing is rendered between the two digests, so voices and globals stand still and only the
    // register digest may change.
    write(kSpuRevWallVol, 0x1111);  // a register only
    uint32_t e[3] = {};
    spu_snapshot_part_digests(e);
    EXPECT_NE(e[0], d[0]);
    EXPECT_EQ(e[1], d[1]);
    EXPECT_EQ(e[2], d[2]);
    spu_snapshot_part_digests(nullptr);
}

// ---- Inspection ------------------------------------------------------------------------

TEST_F(SpuTransfer, DiagnosticViewsReportTheLiveState)
{
    make_busy();
    SpuVoiceState st;
    EXPECT_EQ(spu_get_voice_state(3, &st), &st);
    EXPECT_EQ(st.pitch, 0x0400 + 0x2A3 * 3);
    EXPECT_EQ(st.repeat, 0x1000 / 8);
    EXPECT_EQ(st.env_phase, SPU_ENV_RELEASE);
    EXPECT_EQ(st.cur_vol_l, int16_t(read(kSpuVoiceVolBase + 4 * 3)));
    EXPECT_EQ(st.cur_vol_r, int16_t(read(kSpuVoiceVolBase + 4 * 3 + 2)));
    // Filling the struct first means the zeros can only come from the call. Voice 24 is the first
    // number out of range.
    std::memset(&st, 0xAB, sizeof st);
    EXPECT_EQ(spu_get_voice_state(24, &st), &st);
    const std::vector<uint8_t> zero(sizeof st, 0);
    EXPECT_EQ(std::memcmp(&st, zero.data(), sizeof st), 0);
    EXPECT_EQ(spu_get_voice_state(0, nullptr), nullptr);

    SpuGlobalState g;
    spu_get_global_state(&g);
    EXPECT_EQ(g.control, SPU_CTRL_ENABLE | SPU_CTRL_REVERB_MASTER | SPU_CTRL_CD_ENABLE | 0x2600);
    EXPECT_EQ(g.kon, 0xFFFFFFu);
    EXPECT_EQ(g.koff, 0x00000Fu);
    EXPECT_EQ(g.noise_on, 1u << 4);
    EXPECT_EQ(g.reverb_on, 0xFFFFFFu);
    EXPECT_EQ(g.reverb_master, 1);
    EXPECT_EQ(g.reverb_base, 0xC000u * 8);
    EXPECT_GE(g.rev_cur, g.reverb_base);
    EXPECT_EQ(g.sweep_l_mask, 0xAAAAAAu);
    EXPECT_EQ(g.sweep_r_mask, 0xCCCCCCu);
    EXPECT_EQ(g.main_sweep, 1u);

    SpuDebugInfo info;
    spu_debug_info(&info);
    EXPECT_EQ(info.control, g.control);
    EXPECT_EQ(info.active_mask, g.active_mask);
    // The count goes up per voice and not per register write: one key-on of all voices gives 24.
    EXPECT_EQ(info.key_on_count, 24u);
    EXPECT_EQ(info.render_frames, 789u);
    EXPECT_EQ(info.main_vol_r, 0x3FFF);
    EXPECT_EQ(info.cd_vol_l, 0x4000);
    spu_debug_info(nullptr);
    spu_get_global_state(nullptr);
}

TEST_F(SpuTransfer, RamPeekCopiesWithinSoundRamOnly)
{
    spu_get_ram()[0x7FFFE] = 0x12;
    spu_get_ram()[0x7FFFF] = 0x34;
    uint8_t out[8] = {};
    // Eight bytes are asked for but only two are left before the end, so the copy is cut short and
    // the return value tells how many arrived.
    EXPECT_EQ(spu_ram_peek(0x7FFFE, out, 8), 2u);
    EXPECT_EQ(out[0], 0x12);
    EXPECT_EQ(out[1], 0x34);
    EXPECT_EQ(spu_ram_peek(0x80000, out, 8), 0u);
    EXPECT_EQ(spu_ram_peek(0, nullptr, 8), 0u);
    EXPECT_EQ(spu_ram_peek(0x100, out, 0), 0u);
}

TEST_F(SpuTransfer, EventRingReturnsTheNewestEventsOldestFirst)
{
    SpuEvent e[16];
    EXPECT_EQ(spu_event_get(e, 16), 0u);
    // The block vanishes at the end of this statement, so the pointer is valid just for the call.
    put_ram(0x1000, silent_block(SPU_BLOCK_LOOP_START | SPU_BLOCK_END | SPU_BLOCK_REPEAT).data(), 16);
    for (uint32_t n = 0; n < 24; ++n)
        setup_voice(n, {});
    key_on(0x7);
    EXPECT_EQ(spu_event_get(e, 10), 3u);
    // These two calls copy nothing, so e still holds the three key-on events checked next.
    EXPECT_EQ(spu_event_get(nullptr, 10), 0u);
    EXPECT_EQ(spu_event_get(e, 0), 0u);
    EXPECT_EQ(e[0].voice, 0);
    EXPECT_EQ(e[2].voice, 2);
    EXPECT_EQ(e[2].seq, 2u);

    // Past the ring's size the oldest records are overwritten.
    const uint64_t target = kSpuEventRingSize + 5;
    // Adds 24 events at a time while that cannot overshoot, then single ones, so the total lands
    // exactly on the target.
    while (spu_event_total() + 24 <= target)
        key_on(0xFFFFFF);
    while (spu_event_total() < target)
        key_on(1);
    ASSERT_EQ(spu_event_total(), target);
    // The buffer has room for ten more than the ring holds, so the returned count shows the ring's
    // limit and not the buffer's.
    std::vector<SpuEvent> all(kSpuEventRingSize + 10);
    EXPECT_EQ(spu_event_get(all.data(), uint32_t(all.size())), kSpuEventRingSize);
    EXPECT_EQ(all[0].seq, 5u);
    EXPECT_EQ(all[kSpuEventRingSize - 1].seq, target - 1);
    // A short buffer gets the newest four, still oldest first.
    EXPECT_EQ(spu_event_get(e, 4), 4u);
    EXPECT_EQ(e[0].seq, target - 4);
    EXPECT_EQ(e[3].seq, target - 1);

    spu_event_reset();
    EXPECT_EQ(spu_event_total(), 0u);
    EXPECT_EQ(spu_event_get(e, 4), 0u);
    key_on(1);
    EXPECT_EQ(spu_event_get(e, 4), 1u);
    EXPECT_EQ(e[0].seq, 0u);
}

} // namespace
