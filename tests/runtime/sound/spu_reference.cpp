/*
 * Register writes take effect at once in write(), while time passes only in render(), which runs
 * frame() for each stereo output pair. The register file regs_ is the shared input: the per-frame
 * code rereads volumes, rates and addresses from it, and a loop start found in sample data is
 * written back to it. Within a frame the order is voices, CD input, capture, noise, reverb, then
 * the final mix, so each stage sees what the earlier ones left in ram and in the counters. The
 * events and irq_addresses lists record what happened in order, and state_section() packs the
 * registers and counters into bytes for comparison.
 */
#include "tests/runtime/sound/spu_reference.h"

#include <algorithm>
#include <cstring>

#include "runtime/sound/spu_gauss_table.h"

namespace spu_test {

namespace {

constexpr uint32_t kMainL = 0x1F801D80, kMainR = 0x1F801D82;
constexpr uint32_t kCtrl = 0x1F801DAA;

int32_t clamp16(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, -32768, 32767));
}

// The shift drops bit 15 and makes bit 14 the sign: 0x3FFF gives 0x7FFE, and 0x4000 gives -32768.
int32_t doubled(uint16_t value)
{
    return int16_t(uint16_t(value << 1));
}

// The envelope step rule shared by the ADSR phases and the volume sweeps. Returns whether
// the counter fired (the level moved by its step).
bool envelope_rule(int32_t& level, int32_t& counter, uint32_t rate, bool decreasing, bool exponential,
                   uint32_t frozen)
{
    // The low two rate bits choose a step of 7 to 4 upwards or -8 to -5 downwards. Below 44 the
    // step is scaled up (rate 0 gives 7 * 2048 = 14336 on every call); from 48 the counter slows
    // instead (rate 48 adds 0x4000, so it fires every second call).
    int32_t step = decreasing ? int32_t(rate & 3) - 8 : 7 - int32_t(rate & 3);
    int32_t inc = 0x8000;
    if (rate < 44)
        step *= 1 << ((47 - rate) >> 2);
    else if (rate >= 48)
        inc = 0x8000 >> ((rate >> 2) - 11);
    // An exponential rise runs at about a quarter of its speed above 0x5FFF, through a smaller
    // step, a slower counter or both. At rate 40 the step of 14 becomes 7 and fires every second
    // call.
    if (exponential && !decreasing && level > 0x5FFF) {
        if (rate < 40) {
            step >>= 2;
        } else if (rate < 44) {
            step >>= 1;
            inc = 0x4000;
        } else if (rate < 48) {
            inc = 0x2000;
        } else {
            inc >>= 2;
        }
    }
    // The shift rounds towards minus infinity, so a level above zero still falls by at least 1:
    // step -8 at level 100 gives -800 >> 15 = -1.
    if (exponential && decreasing)
        step = (step * level) >> 15;
    // Very slow rates shift the increment down to zero. Raising it to 1 makes them fire once in
    // 32768 calls; only the caller's frozen rate keeps zero and holds the level for good.
    if (rate >= 48 && inc == 0 && rate != frozen)
        inc = 1;
    const int32_t next = counter + inc;
    if (!(next & 0x8000)) {
        counter = next;
        return false;
    }
    // The excess over 0x8000 is dropped, not carried, so the counter stays below 0x8000 between
    // calls.
    counter = 0;
    level = std::clamp(level + step, 0, 0x7FFF);
    return true;
}

// Little-endian; bits above the low 16 are ignored.
void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

} // namespace

RefSpu::RefSpu()
{
    // ram is the one array without an initializer in the class, so it is cleared here.
    std::memset(ram, 0, sizeof ram);
}

// Kinds in use: 1 key on, 2 key off, 3 sample ended without a loop, 4 jump to the loop address, 5
// interrupt. Kind 5 belongs to no voice and passes 255.
void RefSpu::event(uint8_t kind, uint32_t voice, uint32_t address)
{
    events.push_back({kind, uint8_t(voice), address});
}

// Compares in units of 8 bytes, the unit of register 0x1F801DA4: 16 bytes at 0x1010 cover units
// 0x202 and 0x203. Callers test control bit 0x40 first. The first hit sets irq_flag_, and later
// hits are not recorded until a control write with that bit clear resets it.
void RefSpu::irq_check(uint32_t address, uint32_t length)
{
    const uint32_t a = address & 0x7FFFF;
    for (uint32_t unit = a >> 3; unit <= (a + length - 1) >> 3; ++unit) {
        if ((unit & 0xFFFF) != r(0x1F801DA4))
            continue;
        if (!irq_flag_) {
            irq_flag_ = 1;
            irq_addresses.push_back(unit * 8);
            event(5, 255, unit * 8);
        }
        return;
    }
}

void RefSpu::write(uint32_t address, uint16_t value)
{
    // Stored before any effect runs, so that a new interrupt address is already in place when
    // irq_check compares against it. The address must lie in the 512 bytes from 0x1F801C00, the
    // extent of regs_.
    r(address) = value;
    const uint32_t index = (address - 0x1F801C00) / 2;
    if (index < 24 * 8) {
        const uint32_t n = index / 8, offset = (index % 8) * 2;
        if (offset == 0 || offset == 2) {
            Sweep& sw = voice_sweep_[n][offset / 2];
            // With bit 15 clear the value is a fixed volume, and its level is also where a later
            // sweep starts. With bit 15 set the sweep goes on from the present level; only its
            // counter restarts.
            if (!(value & 0x8000))
                sw.level = doubled(value);
            sw.counter = 0;
        } else if (offset == 0xE) {
            // The register counts 8 bytes, but sample blocks are 16 bytes long, so the address is
            // rounded down: 0x0203 gives 0x1018, then 0x1010.
            voices_[n].repeat_addr = (uint32_t(value) * 8) & 0x7FFF0;
        }
        return;
    }
    const uint16_t ctrl = r(kCtrl);
    auto key_on = [&](uint32_t mask) {
        for (uint32_t n = 0; n < 24; ++n) {
            if (!(mask >> n & 1))
                continue;
            // Clears the decoder history, envelope and pitch counter together. The volume sweeps
            // live outside Voice and keep their levels.
            Voice& v = voices_[n] = Voice{};
            v.active = 1;
            // One past the last sample, which makes the next voice_sample call decode a block
            // before it reads any.
            v.position = 28;
            v.cur_addr = (uint32_t(vr(n, 6)) * 8) & 0x7FFF0;
            v.repeat_addr = (uint32_t(vr(n, 0xE)) * 8) & 0x7FFF0;
            endx_ &= ~(1u << n);
            ++key_on_count_;
            event(1, n, v.cur_addr);
        }
    };
    auto key_off = [&](uint32_t mask) {
        for (uint32_t n = 0; n < 24; ++n) {
            Voice& v = voices_[n];
            if (!(mask >> n & 1) || !v.active)
                continue;
            event(2, n, v.cur_addr);
            // The level is kept, so the release falls from wherever the envelope stood.
            v.phase = 3;
            v.counter = 0;
        }
    };
    switch (address) {
    case kMainL:
    case kMainR: {
        Sweep& sw = main_sweep_[address == kMainR];
        if (!(value & 0x8000))
            sw.level = doubled(value);
        sw.counter = 0;
        break;
    }
    case 0x1F801D88: kon_ = (kon_ & 0xFFFF0000u) | value; key_on(value); break;
    // The high register carries voices 16 to 23 in its low byte; kon_ and koff_ keep both halves
    // as last written.
    case 0x1F801D8A: kon_ = (kon_ & 0xFFFFu) | uint32_t(value) << 16; key_on(uint32_t(value) << 16); break;
    case 0x1F801D8C: koff_ = (koff_ & 0xFFFF0000u) | value; key_off(value); break;
    case 0x1F801D8E: koff_ = (koff_ & 0xFFFFu) | uint32_t(value) << 16; key_off(uint32_t(value) << 16); break;
    case 0x1F801DA2: rev_cur_ = uint32_t(value) * 8; break;
    case 0x1F801DA4:
        if (ctrl & 0x40)
            irq_check(transfer_, 2);
        break;
    case 0x1F801DA6:
        transfer_ = (uint32_t(value) * 8) & 0x7FFF8;
        if (ctrl & 0x40)
            irq_check(transfer_, 2);
        break;
    // Clearing bit 0x40 acknowledges the interrupt. Writing it set does not clear irq_flag_, but
    // tests the transfer address at once.
    case kCtrl:
        if (value & 0x40)
            irq_check(transfer_, 2);
        else
            irq_flag_ = 0;
        break;
    default:
        break;
    }
}

void RefSpu::cd_push(const int16_t* frames, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        cd_.push_back({frames[2 * i], frames[2 * i + 1]});
    // When the queue is over its limit, the oldest frames go first.
    while (cd_.size() > 352800)
        cd_.pop_front();
}

void RefSpu::step_sweep(Sweep& sweep, uint16_t value)
{
    const bool negative = value & 0x1000;
    // The step rule works on 0 to 0x7FFF only, so a negative-phase level is flipped before and
    // after it. A level whose sign disagrees with the phase starts from 0.
    int32_t level = std::clamp(negative ? -sweep.level : sweep.level, 0, 0x7FFF);
    envelope_rule(level, sweep.counter, value & 0x7F, value & 0x2000, value & 0x4000, 127);
    sweep.level = negative ? -level : level;
}

void RefSpu::step_envelope(Voice& v, uint32_t n)
{
    const uint16_t adsr1 = vr(n, 8), adsr2 = vr(n, 0xA);
    // The phases are 0 attack, 1 decay, 2 sustain and 3 release. Attack ends one call after the
    // level reaches its top, because the test precedes the step.
    if (v.phase == 0 && v.level == 0x7FFF)
        v.phase = 1;
    bool fired = false;
    switch (v.phase) {
    case 0: fired = envelope_rule(v.level, v.counter, (adsr1 >> 8) & 0x7F, false, adsr1 & 0x8000, 127); break;
    case 1: fired = envelope_rule(v.level, v.counter, ((adsr1 >> 4) & 0xF) * 4, true, true, 127); break;
    case 2:
        fired = envelope_rule(v.level, v.counter, (adsr2 >> 6) & 0x7F, adsr2 & 0x4000, adsr2 & 0x8000, 127);
        break;
    // The five-bit release rate is scaled by 4, so its slowest setting is 124 and not 127; that
    // setting is the frozen one, and the voice then never fades out.
    default: fired = envelope_rule(v.level, v.counter, (adsr2 & 0x1F) * 4, true, adsr2 & 0x20, 124); break;
    }
    // The threshold is tested only after the level has moved. A nibble of 3 gives 0x2000; 0xF
    // gives 0x8000, above any level, so decay ends at its first step.
    if (v.phase == 1 && fired && uint32_t(v.level) < (uint32_t(adsr1 & 0xF) + 1) * 0x800)
        v.phase = 2;
    if (v.phase == 3 && v.level == 0)
        v.active = 0;
}

// Returns the sample with the envelope applied but without the voice volumes. Decoding, envelope
// and pitch all advance here, so it must run exactly once per voice and frame.
int32_t RefSpu::voice_sample(uint32_t n, uint16_t ctrl)
{
    Voice& v = voices_[n];
    if (!v.active)
        return 0;
    if (v.position > 27) {
        // The end flags of a block act only when the following block is needed, after its 28
        // samples have been used. Without the loop bit the level drops to 0, and step_envelope
        // switches the voice off later in this same call.
        if (v.block_flags & 1) {
            v.cur_addr = v.repeat_addr & 0x7FFFF;
            if (v.block_flags & 2) {
                event(4, n, v.repeat_addr);
            } else {
                event(3, n, v.repeat_addr);
                v.phase = 3;
                v.level = 0;
                v.counter = 0;
            }
        }
        uint32_t a = v.cur_addr & 0x7FFFF;
        if (a + 16 > 0x80000)
            a = 0;
        if (ctrl & 0x40)
            irq_check(a, 16);
        static const int32_t kFirst[5] = {0, 60, 115, 98, 122}, kSecond[5] = {0, 0, -52, -55, -60};
        const uint8_t header = ram[a], flags = ram[a + 1];
        const int32_t shift = std::min(header & 0xF, 12);
        const int32_t filter = header > 0x4F ? 0 : header >> 4;
        // Interpolation reaches three samples back, so the tail of the old block is saved before
        // it is overwritten.
        std::copy(v.samples + 25, v.samples + 28, v.history);
        for (int32_t k = 0; k < 28; ++k) {
            // The low nibble comes first, and the shifts extend its sign: 9 becomes -7.
            const int32_t nibble = int32_t(uint32_t(ram[a + 2 + k / 2] >> (k % 2 * 4)) << 28) >> 28;
            // With nibble 3, shift 4, filter 1 and s1 = 100, this is 768 + ((6000 + 32) >> 6) =
            // 862. The clamped result feeds the next prediction, also across blocks.
            const int32_t x = clamp16(((nibble << 12) >> shift) + ((kFirst[filter] * v.s1 + kSecond[filter] * v.s2 + 32) >> 6));
            v.samples[k] = int16_t(x);
            v.s2 = v.s1;
            v.s1 = x;
        }
        // A loop start replaces the repeat address and its register, overriding what was written
        // there before.
        if (flags & 4) {
            v.repeat_addr = a;
            regs_[n * 8 + 7] = uint16_t(a >> 3);
        }
        v.block_flags = flags;
        v.position = 0;
        v.cur_addr = (a + 16) & 0x7FFFF;
        // Set when the end block is decoded, before its samples are heard.
        if (flags & 1)
            endx_ |= 1u << n;
    }

    int32_t value;
    const uint32_t noise_on = r(0x1F801D94) | uint32_t(r(0x1F801D96)) << 16;
    // Noise replaces only the sample value; block decoding and pitch go on underneath.
    if (noise_on >> n & 1) {
        value = int16_t(noise_);
    } else {
        auto x = [&](int32_t k) { return int32_t(k < 0 ? v.history[k + 3] : v.samples[k]); };
        const int32_t i = (v.pitch_counter >> 4) & 0xFF, p = v.position;
        const int16_t* g = spu_gauss_table;
        value = (g[255 - i] * x(p - 3) + g[511 - i] * x(p - 2) + g[256 + i] * x(p - 1) + g[i] * x(p)) >> 15;
    }
    const int32_t out = clamp16((int64_t(value) * v.level) >> 15);
    // Stepped after the output is formed, so the first sample after key on is scaled by level 0.
    step_envelope(v, n);
    v.pitch_counter += vr(n, 4) & 0x3FFF;
    // Pitch 0x1000 is one sample per frame; 0x1800 moves one sample, then two. At the end of a
    // block the loop stops early and the unused steps stay in pitch_counter for the next call.
    while (v.pitch_counter >= 0x1000) {
        v.pitch_counter -= 0x1000;
        if (++v.position > 27)
            break;
    }
    return out;
}

// Wraps an offset from the work pointer into the range from the base to the end of ram. With base
// 0x70000, pointer 0x7FFF0 and an area value of 4 (0x20 bytes), the result is 0x70010. The
// remainder can be negative, for k = -2 or a pointer below the base, hence the correction.
uint32_t RefSpu::rev_addr(uint32_t area, int32_t k) const
{
    const int64_t base = int64_t(r(0x1F801DA2)) * 8, size = 0x80000 - base;
    int64_t rel = (int64_t(rev_cur_) - base + int64_t(r(area)) * 8 + k) % size;
    if (rel < 0)
        rel += size;
    return uint32_t(base + rel) & 0x7FFFE;
}

int32_t RefSpu::rev_read(uint32_t area, int32_t k, uint16_t ctrl)
{
    const uint32_t a = rev_addr(area, k);
    if (ctrl & 0x40)
        irq_check(a, 2);
    return int16_t(uint16_t(ram[a] | ram[a + 1] << 8));
}

void RefSpu::rev_write(uint32_t area, int64_t v, uint16_t ctrl)
{
    const uint32_t a = rev_addr(area, 0);
    if (ctrl & 0x40)
        irq_check(a, 2);
    const uint16_t h = uint16_t(clamp16(v));
    ram[a] = uint8_t(h);
    ram[a + 1] = uint8_t(h >> 8);
}

void RefSpu::reverb(int32_t in_l, int32_t in_r, uint16_t ctrl)
{
    const bool enable = ctrl & 0x80;
    auto m15 = [](int64_t a, int64_t b) { return (a * b) >> 15; };
    auto M = [&](uint32_t area, int32_t k = 0) { return int64_t(rev_read(area, k, ctrl)); };
    const int64_t refl = rs(0x1F801DC4), wall = rs(0x1F801DCE);
    const int64_t a = M(0x1F801DD4, -2), b = M(0x1F801DE0);
    if (enable) {
        const int64_t lin = m15(rs(0x1F801DFC), in_l), rin = m15(rs(0x1F801DFE), in_r);
        // Moves the old value towards the new input by the fraction refl / 32768: from 1000
        // towards 3000 with refl 0x4000 gives 2000.
        rev_write(0x1F801DD4, a + m15(refl, m15(b, wall) + lin - a), ctrl);
        const int64_t c = M(0x1F801DD6, -2), d = M(0x1F801DE2);
        rev_write(0x1F801DD6, c + m15(refl, m15(d, wall) + rin - c), ctrl);
        const int64_t e = M(0x1F801DE4, -2), f = M(0x1F801DF2);
        rev_write(0x1F801DE4, e + m15(refl, lin + m15(f, wall) - e), ctrl);
        const int64_t g = M(0x1F801DE6, -2), h = M(0x1F801DF0);
        rev_write(0x1F801DE6, g + m15(refl, rin + m15(h, wall) - g), ctrl);
    } else {
        // With writes disabled these reads still happen, their values unused, because each can
        // raise the interrupt.
        for (uint32_t area : {0x1F801DD6u, 0x1F801DE2u, 0x1F801DE4u, 0x1F801DF2u, 0x1F801DE6u, 0x1F801DF0u})
            M(area, area == 0x1F801DD6 || area == 0x1F801DE4 || area == 0x1F801DE6 ? -2 : 0);
    }
    int64_t L = m15(rs(0x1F801DC6), M(0x1F801DD8)) + m15(rs(0x1F801DC8), M(0x1F801DDC)) +
                m15(rs(0x1F801DCA), M(0x1F801DE8)) + m15(rs(0x1F801DCC), M(0x1F801DEC));
    int64_t R = m15(rs(0x1F801DC6), M(0x1F801DDA)) + m15(rs(0x1F801DC8), M(0x1F801DDE)) +
                m15(rs(0x1F801DCA), M(0x1F801DEA)) + m15(rs(0x1F801DCC), M(0x1F801DEE));
    const int32_t o1 = -int32_t(r(0x1F801DC0)) * 8, o2 = -int32_t(r(0x1F801DC2)) * 8;
    auto all_pass = [&](int64_t x, uint32_t area, int32_t offset, int64_t vol) {
        x -= m15(vol, M(area, offset));
        if (enable)
            rev_write(area, x, ctrl);
        // The delayed sample is read again after the write, so a zero offset returns the value
        // just stored.
        return M(area, offset) + m15(clamp16(x), vol);
    };
    L = all_pass(L, 0x1F801DF4, o1, rs(0x1F801DD0));
    R = all_pass(R, 0x1F801DF6, o1, rs(0x1F801DD0));
    L = all_pass(L, 0x1F801DF8, o2, rs(0x1F801DD2));
    R = all_pass(R, 0x1F801DFA, o2, rs(0x1F801DD2));
    rev_out_l_ = int32_t(m15(clamp16(L), rs(0x1F801D84)));
    rev_out_r_ = int32_t(m15(clamp16(R), rs(0x1F801D86)));
    // Past the end of ram the mask gives 0, and the test below brings the pointer back to the
    // base.
    rev_cur_ = (rev_cur_ + 2) & 0x7FFFE;
    if (rev_cur_ < uint32_t(r(0x1F801DA2)) * 8)
        rev_cur_ = uint32_t(r(0x1F801DA2)) * 8;
}

void RefSpu::frame(int16_t* out, uint16_t ctrl, bool voices_on)
{
    // Taken before the main sweeps step, so a step is heard one frame later. Voice sweeps step
    // before their volume is used.
    const int32_t main_l = (r(kMainL) & 0x8000) ? main_sweep_[0].level : doubled(r(kMainL));
    const int32_t main_r = (r(kMainR) & 0x8000) ? main_sweep_[1].level : doubled(r(kMainR));
    out[0] = out[1] = 0;
    // While the SPU is off nothing advances: the CD queue, noise, capture and reverb all stand
    // still.
    if (!(ctrl & 0x8000))
        return;
    for (uint32_t side = 0; side < 2; ++side)
        if (r(side ? kMainR : kMainL) & 0x8000)
            step_sweep(main_sweep_[side], r(side ? kMainR : kMainL));

    int64_t dry_l = 0, dry_r = 0, rev_l = 0, rev_r = 0;
    int32_t capture1 = 0, capture3 = 0;
    if (voices_on) {
        for (uint32_t n = 0; n < 24; ++n)
            for (uint32_t side = 0; side < 2; ++side)
                if (vr(n, side * 2) & 0x8000)
                    step_sweep(voice_sweep_[n][side], vr(n, side * 2));
        const uint32_t reverb_on = r(0x1F801D98) | uint32_t(r(0x1F801D9A)) << 16;
        for (uint32_t n = 0; n < 24; ++n) {
            const int32_t o = voice_sample(n, ctrl);
            if (n == 1)
                capture1 = o;
            if (n == 3)
                capture3 = o;
            auto volume = [&](uint32_t side) {
                return (vr(n, side * 2) & 0x8000) ? voice_sweep_[n][side].level : doubled(vr(n, side * 2));
            };
            if (o == 0)
                continue;
            const int64_t l = (int64_t(o) * volume(0)) >> 15, rr = (int64_t(o) * volume(1)) >> 15;
            dry_l += l;
            dry_r += rr;
            if (reverb_on >> n & 1) {
                rev_l += l;
                rev_r += rr;
            }
        }
    }
    int32_t cd_l = 0, cd_r = 0;
    // A CD frame is consumed even when control bit 0 mutes it, and it is captured before the CD
    // volume is applied.
    if (!cd_.empty()) {
        cd_l = cd_.front().first;
        cd_r = cd_.front().second;
        cd_.pop_front();
    }
    if (ctrl & 1) {
        const int64_t l = (int64_t(cd_l) * rs(0x1F801DB0)) >> 15, rr = (int64_t(cd_r) * rs(0x1F801DB2)) >> 15;
        dry_l += l;
        dry_r += rr;
        if (ctrl & 4) {
            rev_l += l;
            rev_r += rr;
        }
    }
    const int32_t captured[4] = {cd_l, cd_r, capture1, capture3};
    for (uint32_t k = 0; k < 4; ++k) {
        // Four rings of 0x400 bytes fill the start of ram: CD left, CD right, voice 1 and voice 3,
        // the voices without their volumes.
        const uint32_t a = k * 0x400 + capture_;
        if (ctrl & 0x40)
            irq_check(a, 2);
        ram[a] = uint8_t(captured[k]);
        ram[a + 1] = uint8_t(uint32_t(captured[k]) >> 8);
    }
    capture_ = (capture_ + 2) & 0x3FF;

    const int32_t step = int32_t((ctrl >> 8) & 3) + 4, frequency = 0x20000 >> ((ctrl >> 10) & 15);
    noise_timer_ -= step;
    if (noise_timer_ < 0) {
        const uint32_t bits = (noise_ >> 15) ^ (noise_ >> 12) ^ (noise_ >> 11) ^ (noise_ >> 10);
        // The inverted feedback lets the register leave zero: 0 becomes 1.
        noise_ = uint16_t((noise_ << 1) | (~bits & 1));
        noise_timer_ += frequency;
        // One reload may not be enough: timer 0 with step 7 and period 4 goes to -7, -3, then 1.
        // The noise still shifts only once per frame.
        if (noise_timer_ < 0)
            noise_timer_ += frequency;
    }

    int32_t reverb_l, reverb_r;
    // The reverb runs every second frame on the average of two inputs. Its output is smoothed the
    // same way: going from 100 to 200, the frames give 150, then 200.
    if (rev_phase_ == 0) {
        hold_l_ = int32_t(rev_l);
        hold_r_ = int32_t(rev_r);
        rev_phase_ = 1;
        reverb_l = rev_out_l_;
        reverb_r = rev_out_r_;
    } else {
        const int32_t old_l = rev_out_l_, old_r = rev_out_r_;
        reverb(clamp16((rev_l + hold_l_) >> 1), clamp16((rev_r + hold_r_) >> 1), ctrl);
        reverb_l = (old_l + rev_out_l_) >> 1;
        reverb_r = (old_r + rev_out_r_) >> 1;
        rev_phase_ = 0;
    }
    // Only the top needs a limit: -32768 times a volume of -32768 gives 32768, which would wrap in
    // 16 bits.
    out[0] = int16_t(std::min<int64_t>((clamp16(dry_l + reverb_l) * int64_t(main_l)) >> 15, 32767));
    out[1] = int16_t(std::min<int64_t>((clamp16(dry_r + reverb_r) * int64_t(main_r)) >> 15, 32767));
}

void RefSpu::render(int16_t* frames, int32_t count)
{
    const uint16_t ctrl = r(kCtrl);
    bool any_active = false;
    for (const Voice& v : voices_)
        any_active |= v.active != 0;
    // Decided once per call. If the last voice ends midway, the voice sweeps still step until the
    // call returns, so the way frames are split into calls can affect their levels.
    const bool voices_on = (ctrl & 0x8000) && any_active;
    for (int32_t i = 0; i < count; ++i)
        frame(frames + 2 * i, ctrl, voices_on);
}

// Fields are packed without padding: 512 bytes of registers, 24 voices of 106 bytes and 64 bytes
// of shared state. The order is the format; ram, the CD queue and the logs are left out.
std::vector<uint8_t> RefSpu::state_section() const
{
    std::vector<uint8_t> out;
    for (uint16_t value : regs_)
        put16(out, value);
    for (uint32_t n = 0; n < 24; ++n) {
        const Voice& v = voices_[n];
        put32(out, uint32_t(v.active));
        put32(out, v.cur_addr);
        put32(out, v.repeat_addr);
        for (int16_t x : v.samples)
            put16(out, uint16_t(x));
        for (int16_t x : v.history)
            put16(out, uint16_t(x));
        put32(out, uint32_t(v.position));
        put32(out, v.pitch_counter);
        // Nothing is lost in 16 bits, since the decoder clamps s1 and s2.
        put16(out, uint16_t(v.s1));
        put16(out, uint16_t(v.s2));
        out.push_back(v.block_flags);
        put16(out, uint16_t(v.level));
        put32(out, uint32_t(v.counter));
        out.push_back(v.phase);
        for (const Sweep& sw : voice_sweep_[n]) {
            put16(out, uint16_t(sw.level));
            put32(out, uint32_t(sw.counter));
        }
    }
    for (uint32_t value : {transfer_, key_on_count_, endx_, kon_, koff_})
        put32(out, value);
    out.push_back(irq_flag_);
    put16(out, noise_);
    put32(out, uint32_t(noise_timer_));
    put32(out, rev_cur_);
    out.push_back(rev_phase_);
    for (int32_t value : {hold_l_, hold_r_, rev_out_l_, rev_out_r_})
        put32(out, uint32_t(value));
    put32(out, capture_);
    for (const Sweep& sw : main_sweep_) {
        put16(out, uint16_t(sw.level));
        put32(out, uint32_t(sw.counter));
    }
    return out;
}

} // namespace spu_test
