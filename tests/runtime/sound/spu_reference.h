// A plain per-sample model of the SPU for comparison: the register effects, key on and off,
// the envelope rule, the voice pipeline, the mixer with capture and CD input, the noise
// generator and the reverb, worked through one output frame after another exactly in the
// order the console does them. It is written for clarity, not speed, and shares no code
// with the SPU it checks (only the interpolation table, which its own test pins down).
#pragma once

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace spu_test {

struct RefEvent {
    uint8_t kind;
    uint8_t voice;
    uint32_t address;
};

class RefSpu {
public:
    RefSpu();

    void write(uint32_t address, uint16_t value);
    void render(int16_t* frames, int32_t count);
    void cd_push(const int16_t* frames, int32_t count);

    // The state section in the SPU's snapshot layout (3,120 bytes).
    std::vector<uint8_t> state_section() const;
    // The reverb's work pointer as a restored state may leave it: anywhere, even below the
    // work area's base.
    void set_reverb_pointer(uint32_t bytes) { rev_cur_ = bytes; }
    uint8_t ram[0x80000];
    std::vector<RefEvent> events;
    std::vector<uint32_t> irq_addresses;  // what each interrupt 9 named

private:
    struct Sweep {
        int32_t level = 0;
        int32_t counter = 0;
    };
    struct Voice {
        int32_t active = 0;
        uint32_t cur_addr = 0, repeat_addr = 0;
        int16_t samples[28] = {};
        int16_t history[3] = {};
        int32_t position = 0;
        uint32_t pitch_counter = 0;
        int32_t s1 = 0, s2 = 0;
        uint8_t block_flags = 0;
        int32_t level = 0, counter = 0;
        uint8_t phase = 0;
    };

    uint16_t& r(uint32_t address) { return regs_[(address - 0x1F801C00) / 2]; }
    uint16_t r(uint32_t address) const { return regs_[(address - 0x1F801C00) / 2]; }
    uint16_t vr(uint32_t voice, uint32_t offset) const { return regs_[voice * 8 + offset / 2]; }
    int32_t rs(uint32_t address) const { return int16_t(r(address)); }

    void irq_check(uint32_t address, uint32_t length);
    void event(uint8_t kind, uint32_t voice, uint32_t address);
    void step_sweep(Sweep& sweep, uint16_t value);
    void step_envelope(Voice& v, uint32_t n);
    int32_t voice_sample(uint32_t n, uint16_t ctrl);
    void frame(int16_t* out, uint16_t ctrl, bool voices_on);
    void reverb(int32_t in_l, int32_t in_r, uint16_t ctrl);
    int32_t rev_read(uint32_t area, int32_t k, uint16_t ctrl);
    void rev_write(uint32_t area, int64_t v, uint16_t ctrl);
    uint32_t rev_addr(uint32_t area, int32_t k) const;

    uint16_t regs_[256] = {};
    Voice voices_[24];
    Sweep voice_sweep_[24][2];
    Sweep main_sweep_[2];
    uint32_t kon_ = 0, koff_ = 0, endx_ = 0, key_on_count_ = 0, transfer_ = 0;
    uint8_t irq_flag_ = 0;
    uint16_t noise_ = 0;
    int32_t noise_timer_ = 0;
    uint32_t rev_cur_ = 0;
    uint8_t rev_phase_ = 0;
    int32_t hold_l_ = 0, hold_r_ = 0, rev_out_l_ = 0, rev_out_r_ = 0;
    uint32_t capture_ = 0;
    std::deque<std::pair<int16_t, int16_t>> cd_;
};

} // namespace spu_test
