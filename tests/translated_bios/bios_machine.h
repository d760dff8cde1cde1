// A machine for the translated BIOS's tests: the real core with the VireZAZI backend
// activated on a synthetic image (its CRC-32 in the backend's descriptor), and a harness
// that runs any guest code through the real dispatch loop under the scheduler:
//   - call(entry, args): a0-a3 set, sp = kStack, ra = kSentinel; the run ends when the
//     guest comes back to the sentinel;
//   - run(pc): the machine from pc as it stands (the reset);
// with recording doubles standing in for routines the test keeps out (they record their
// call and return to ra, or stop the run), a log of every dispatch the loop made (entries
// and resume points alike, with their arguments), every store to anything but RAM and the
// scratchpad (device writes), and a budget of guest frames after which a run that has not
// ended is stopped. The kernel-call layer (the vector stubs at 0xA0/0xB0/0xC0, the
// dispatchers behind them and their tables) can be laid out as the boot lays it out.
#pragma once

#include <functional>
#include <iosfwd>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "runtime/machine/cpu_state.h"
#include "tests/translated_bios/synthetic_image.h"

struct PsxBiosBackend;

namespace biostest {

inline constexpr u32 kStack = 0x801FF000;
inline constexpr u32 kSentinel = 0xBFC7FFF0;  // no code lives there
inline constexpr u32 kDefaultFrames = 30;

// The VireZAZI backend with the image descriptor of `image` (the size and layout of the
// real one, the synthetic image's CRC-32).
const PsxBiosBackend& synthetic_backend(const SyntheticImage& image);

struct Dispatch {
    u32 pc;  // physical
    u32 ra, sp;
    u32 a[4];
};

struct DeviceWrite {
    u32 address;
    u32 value;
    u32 width;  // bytes
    bool operator==(const DeviceWrite&) const = default;
};

// Failure messages name the write, not its bytes.
void PrintTo(const DeviceWrite& w, std::ostream* os);

// A stand-in for a guest routine: it runs `action` (if any), sets v0 (if asked), records
// nothing more than the dispatch log does, and returns to ra or stops the run.
struct Double {
    // Return: the routine is stood in for (the action, then back to the caller); Stop: the
    // run ends there; Watch: the action only, then the routine itself runs.
    enum class Then { Return, Stop, Watch };
    Then then = Then::Return;
    bool sets_v0 = false;
    u32 v0 = 0;
    std::function<void(CPUState*)> action;
};
Double returning();
Double returning_v0(u32 v0);
Double stopping();

enum class End {
    Returned,   // back at the sentinel
    Stopped,    // a stopping double was reached
    OutOfTime,  // the frame budget ran out
    Left,       // the guest ran out of code (the pc slot went to 0)
};
const char* to_string(End end);

class BiosMachine {
public:
    explicit BiosMachine(const SyntheticImage& image = SyntheticImage::standard());
    ~BiosMachine();
    BiosMachine(const BiosMachine&) = delete;
    BiosMachine& operator=(const BiosMachine&) = delete;

    CPUState* const ctx;
    u32* const r;

    // ---- Guest memory (RAM, written directly) ----
    void put_word(u32 address, u32 value);
    u32 word(u32 address) const;
    void put_bytes(u32 address, const std::string& bytes);
    void put_text(u32 address, const std::string& text);  // with its terminator
    std::string bytes(u32 address, u32 count) const;
    std::string text(u32 address) const;
    void fill(u32 address, u32 count, u8 value);

    // ---- What the boot lays out ----
    // The resident kernel image copied from the ROM to RAM 0x500, as the start-up does.
    void copy_kernel_image();
    // The vector stubs at 0xA0, 0xB0 and 0xC0 from the ROM templates (and the kernel image
    // they lead into).
    void install_kernel_calls();
    // Entry `number` of the A0, B0 or C0 table.
    void set_kernel_call(u32 vector, u32 number, u32 routine);

    // ---- Doubles, the dispatch log and device writes ----
    void stand_in(u32 address, Double d);
    // The routine at address runs again (its double is taken out).
    void take_out(u32 address);
    const std::vector<Dispatch>& dispatches() const { return dispatches_; }
    // The dispatches of `address`, in order.
    std::vector<Dispatch> calls_to(u32 address) const;
    // The dispatch log kept to the addresses listed (run or physical form), in order.
    std::vector<u32> sequence_of(const std::vector<u32>& addresses) const;
    const std::vector<DeviceWrite>& device_writes() const { return device_writes_; }
    // From now on the log keeps only the dispatches of these addresses (run or physical
    // form) and no device write is kept: a benchmark times its run without the recording,
    // and still asks calls_to() about the few addresses it checks.
    void log_only(const std::vector<u32>& addresses);
    // Once `address` has been dispatched (its log entry and double seen to), the harness
    // steps out of the dispatch loop for the rest of the run: the loop asks only the core's
    // own BIOS call interception (with intercept_bios_calls), as the program's machine does,
    // and nothing more is logged, stood in for or probed. A benchmark times the program's
    // dispatches, not the harness's; 0 keeps the harness in (the default).
    void step_out_after(u32 address) { step_out_at_ = address & 0x1FFFFFFF; }
    // Empties the dispatch log and the device writes (what a set-up run left there).
    void forget_log();
    // The bytes stored at the debug port 0x1F802080, in order.
    std::string debug_port_text() const;
    // Runs before every store the guest makes through the context's handlers (set before
    // the run it is to watch).
    std::function<void(u32 address, u32 value, u32 width)> on_store;
    // Runs at every vertical blank of a run, with the frames the run has had so far, before
    // the frame budget is checked (it may stop the run, or set what the next frame reads).
    std::function<void(u32 frames)> on_vblank;
    // The core's BIOS call interception (the intro skip) asked at every dispatch, after the
    // log and before the doubles, as the machine asks it.
    bool intercept_bios_calls = false;

    // ---- Interrupt probe ----
    // Puts the exception vector's stub at 0x80 (the ROM template, leading to the kernel's
    // exception entry), unmasks the vertical blank and enables interrupts in SR; each
    // delivery is answered at the exception entry by a handler that counts it, records the
    // first one's EPC, acknowledges the line and leaves the handler.
    void arm_vblank_probe();
    bool probe_taken() const { return probe_taken_; }
    u32 probe_epc() const { return probe_epc_; }  // of the first delivery
    u32 probe_deliveries() const { return probe_deliveries_; }

    // ---- Runs ----
    // A call starts at its entry even when RAM names a current thread of the kernel (which
    // the scheduler would otherwise resume), as after a boot.
    End call(u32 entry, std::initializer_list<u32> args = {}, u32 frames = kDefaultFrames);
    // A run from the reset vector starts there even when RAM still names the kernel's
    // current thread from an earlier boot; a run from any other pc resumes that thread.
    End run(u32 pc, u32 frames = kDefaultFrames);
    // The console's reset on a machine that has run, RAM kept as a reset leaves it: the
    // CPU's registers cleared with SR at the boot vectors and no cause pending; the
    // interrupt controller, DMA, root counters and serial port at power-on; the CD-ROM
    // controller reset with `disc` put in (null: the disc in the drive stays). The next
    // run(kResetVector) boots again; from inside a run (a double's action), go on with
    // psx_scheduler_resume_at(kResetVector).
    void reset(const char* disc);
    u32 frames_run() const { return frames_run_; }
    // Ends the run that is going on as a stopping double would (from a hook of the run, such
    // as on_store).
    void stop();

    static BiosMachine* current();

private:
    friend struct MachineHooks;
    End run_from(u32 pc, u32 frames, bool fresh);
    void restore_process_word();
    std::map<u32, Double> doubles_;
    std::vector<Dispatch> dispatches_;
    std::vector<DeviceWrite> device_writes_;
    bool log_filtered_ = false;
    u32 step_out_at_ = 0;
    std::vector<u32> logged_;  // physical; the log's addresses while it is filtered
    // One bit for each address of doubles_ and logged_ (named_slot_bit): a dispatch whose bit
    // is clear needs neither looked up.
    u64 named_slots_ = 0;
    static u64 named_slot_bit(u32 physical) { return u64{1} << ((physical >> 2) & 63); }
    void name_slots_again();
    End end_ = End::Left;
    u32 frames_budget_ = 0;
    u32 frames_run_ = 0;
    bool probe_armed_ = false;
    // The kernel's current-thread word, hidden from the scheduler's entry for a boot and put
    // back at the boot's first dispatch.
    bool process_word_hidden_ = false;
    u32 process_word_ = 0;
    bool probe_taken_ = false;
    u32 probe_epc_ = 0;
    u32 probe_deliveries_ = 0;
};

// The registers that differ between two register files, as a mask (bit n = register n).
u32 changed_registers(const u32 (&before)[32], const u32 (&after)[32]);

} // namespace biostest
