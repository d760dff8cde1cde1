// The machine's device table: per device its name, the I/O ranges it decodes, its reads
// and writes by access width, how it advances with the clock, how far its next event is,
// its reset and its snapshot section. The bus decodes I/O accesses through it; the device
// service loop, the event horizon and the idle skipper walk it; machine state enumerates
// the sections from it. The machine's own devices (DMA, the root counters, the interrupt
// controller) have their rows here; each device above it (the serial port, the CD-ROM
// controller, the GPU, the MDEC, the SPU) registers its row from its own library when it is
// part of the program (its <device>_device_row.h), or a test registers its doubles' row. A
// slot nobody registered is an absent device: reads 0, takes nothing, has no event.
#pragma once

#include <array>
#include <type_traits>
#include <utility>

#include "runtime/machine/snapshot_codec.h"
#include "runtime/platform/psx_types.h"

// Physical addresses, both ends inside.
struct PsxDeviceRange {
    u32 first;
    u32 last;
};

// What an absent event count says: none due.
inline constexpr u32 kPsxNoEvent = 0xFFFFFFFF;
inline constexpr PsxDeviceRange kPsxNoRange = {1, 0};

struct PsxDevice {
    const char* name = nullptr;
    // The I/O ranges the bus hands this device (up to two; an empty one has first > last).
    PsxDeviceRange ranges[2] = {};
    // Reads and writes by width: index 0 for bytes, 1 for halfwords, 2 for words (width >> 1).
    // A null read answers 0; a null write is ignored.
    u32 (*read[3])(u32 address) = {};
    void (*write[3])(u32 address, u32 value) = {};
    // Moves the device on by `cycles` guest cycles (null: nothing to move).
    void (*advance)(u32 cycles) = nullptr;
    // Cycles to the device's next event of any kind, for the service loop's steps and the
    // service horizon (0xFFFFFFFF: none).
    u32 (*cycles_to_event)() = nullptr;
    // Cycles to its next interrupt that i_mask lets through: the event horizon's count.
    u32 (*cycles_to_irq)(u32 i_mask) = nullptr;
    // Cycles to its next event the guest could observe while it polls with i_mask: the idle
    // skipper's count.
    u32 (*cycles_to_observable)(u32 i_mask) = nullptr;
    // Power-on state (null: the device has none of its own).
    void (*reset)() = nullptr;
    // Its snapshot section (null: none).
    SnapshotSection snapshot = nullptr;
    // Whether the device may stay behind the clock for now, while no event of its own is
    // due: moving it on later in one step would leave it as moving it at every I/O access
    // does (null: always). A device whose advance acts on other than its events answers
    // no while it has such work.
    bool (*may_lag)() = nullptr;
    // Moved on at every I/O sync, quiet ones included, since its count is read without a
    // sync (the interrupt controller's cycles since the vertical blank).
    bool moves_at_every_sync = false;
    // A read of its registers moves no device's event and no other device (the root
    // counters, DMA, the GPU): the syncs after it may stay quiet.
    bool reads_keep_events = false;
    // For a wait loop counted rather than run (bus_watch.h): right after a read of register p
    // (width bytes) that gave `value`, with the device current, how many more reads would
    // give the same value and leave the device as the read itself leaves it, whenever they
    // are made (a count of reads or a trace entry each, nothing that steers it), so that the
    // counted passes' reads may be made afterwards in one go: 0 when none can be promised,
    // kBusWatchUnbounded for any number; and in *until the cycle before which that holds
    // (left alone: up to the machine's next event). Null: none can be promised.
    u64 (*read_repeats)(u32 p, u32 width, u32 value, u64* until) = nullptr;
    // Likewise for a write of `value` to p, asked before it is made: true when it changes
    // nothing of the device but its trace of writes, now and until the machine's next event
    // (a register set to what it holds). Null: never.
    bool (*write_repeats)(u32 p, u32 width, u32 value) = nullptr;
    // What n such reads of p leave, in one go, where making them one by one is the slow way
    // (null: they are made).
    void (*reads_repeated)(u32 p, u32 width, u64 n) = nullptr;
    // For a row whose reads do not all keep events: asked before a read of register p (width
    // bytes), with the device current, whether this one moves no device's event, no other
    // device and nothing its advance acts on, as reads_keep_events says of every read (a
    // status poll): the syncs after it may then stay quiet. Null: no read promises it.
    bool (*read_keeps_events)(u32 p, u32 width) = nullptr;
    // Likewise for a write of `value` to p, asked before it is made (a register that only
    // selects what the next accesses reach). Null: no write promises it.
    bool (*write_keeps_events)(u32 p, u32 width, u32 value) = nullptr;
    // For a row whose advance, while the devices may lag and short of the row's next event,
    // does nothing but count down to that event: the registers an access to which keeps events
    // and neither reads nor changes anything that count moves (the drive's status), so that the
    // sync before it may leave the row where it stands, as it leaves the others, to move on
    // later in one step. Bit i names the register at ranges[0].first + i, for reads in [0] and
    // for writes in [1]; the row clears them while anything records what an access sees of the
    // count (the drive's register trace). Null: every access that keeps events brings the row
    // up to the clock.
    const u8* registers_leaving_row = nullptr;
    // Asked right after cycles_to_event, inside a service: whether that count falls by the
    // cycles of every step short of the event, nothing but the device's own advance moving it
    // meanwhile, so that the service counts it down instead of asking again until the event
    // (a count of none stays none). Null: it is asked at every step.
    bool (*event_counts_down)() = nullptr;
    // Its advance acts only in the step that reaches its event, when its count counts down:
    // a step short of it, or any step while it counts none, moves nothing of the machine
    // (diagnostic counts aside), so a service leaves the advance out of it.
    bool advance_acts_at_event = false;
    // Asked inside a service whose steps the row's event alone brings due: whether all the
    // row has under way is work stepping a few cycles apart (the GPU's list walker) whose steps
    // move no other device's events, so that the service may move this row alone; and the
    // cycles to its next such step then (cycles_to_event's answer while that holds). Null:
    // every service of it steps every device.
    bool (*steps_alone)() = nullptr;
    u32 (*cycles_to_step)() = nullptr;
};

// Whether a device row's function template argument was given (not left null), for its
// `if constexpr`. Compared as template arguments: comparing the pointer itself with null is
// not a constant expression where the compiler keeps null checks (-fsanitize=null, in the
// sanitizer build) and the function is defined in another unit.
template <auto Function>
inline constexpr bool kPsxRowFunctionGiven =
    !std::is_same_v<std::integral_constant<decltype(Function), Function>,
                    std::integral_constant<decltype(Function), nullptr>>;

// Whether the bus takes the rows' per-register promises above (1, as it starts) or treats
// every read of a row without reads_keep_events, and every write, as one that may move an
// event (0): the slow way, for tests that compare the two.
extern i32 g_io_register_keeps_events_enabled;
// The accesses the bus took such a promise for (a count for tests and benchmarks).
extern u64 g_io_register_kept_events;
// Whether a service's steps count down the event counts that count down (event_counts_down)
// instead of asking those rows at every step, until the clock reaches the event (1, as it
// starts; 0: every count asked at every step, the long way, for tests that compare the two:
// the same results either way); the answers told without asking (a count for tests and
// benchmarks). The clock keeps them (psx_cycles.cpp).
extern i32 g_service_events_counted_enabled;
extern u64 g_service_event_asks_saved;
// Whether, while those counts are kept, a service's step leaves out the advances that act
// only at their event (advance_acts_at_event) when it falls short of it (1, as it starts; 0:
// every advance made, the long way: the same results either way); the advances left out (a
// count for tests and benchmarks).
extern i32 g_service_advances_left_out_enabled;
extern u64 g_service_advances_left_out;
// A service due only for steps of the GPU's list walker moving the DMA controller's row
// alone (1, the default) while every other row's next event lies ahead; off (0), every such
// service steps every device. The same results either way. The count: the walker's steps so
// made.
extern i32 g_service_walker_alone_enabled;
extern u64 g_service_walker_alone_steps;
// The clock forgets the counts it keeps: whatever moves a counting-down device's event other
// than its advance, its register accesses and a timing change (which forget them themselves)
// calls it, as the table does when it is made again.
void psx_devices_counted_events_forget();

struct PsxDeviceTable {
    const PsxDevice* entries;
    u32 count;
};

// The whole table, in service order (the order devices advance in), with every column
// filled: machine state enumerates the snapshot sections from here (device_sections.cpp).
const PsxDeviceTable& psx_device_table();

// The table as the bus and the service loop use it: the same rows, whose reset and
// snapshot columns stay null until psx_device_table() is first asked (so a program that
// never saves state, or a test with device doubles, links no device's state code).
PsxDeviceTable psx_device_entries();
// The rows themselves, for the unit that fills the reset and snapshot columns.
PsxDevice* psx_device_rows();

// The service loop's view: the table's advance and event columns without the rows that have
// none, in table order (what the clock walks at every service).
inline constexpr u32 kPsxMaxDevices = 16;
inline constexpr u8 kPsxNoRow = 0xFF;
inline constexpr u8 kPsxNoOwnAdvance = 0xFE;
struct PsxDeviceService {
    void (*advance[kPsxMaxDevices])(u32 cycles);
    // Beside each advance: its row moves at every sync (moves_at_every_sync), and its slot.
    bool advance_every_sync[kPsxMaxDevices];
    u8 advance_slot[kPsxMaxDevices];
    u32 (*cycles_to_event[kPsxMaxDevices])();
    u32 (*cycles_to_irq[kPsxMaxDevices])(u32 i_mask);
    u32 (*cycles_to_observable[kPsxMaxDevices])(u32 i_mask);
    bool (*may_lag[kPsxMaxDevices])();
    // Beside each event count: whether it counts down (null: no). The event counts that do not
    // (asked at every step of a service) and those that do, by index, in table order.
    bool (*event_counts_down[kPsxMaxDevices])();
    u8 asked_events[kPsxMaxDevices];
    u8 counted_events[kPsxMaxDevices];
    u32 asked_count;
    u32 counted_count;
    // The advances that act only at their row's event, when they end the service order (from
    // advance_short_count on; their event counts' indices in short_events): a step short of
    // all their events makes the advances before them alone.
    u8 short_events[kPsxMaxDevices];
    u32 advance_short_count;
    u32 advance_count;
    u32 event_count;
    // The slot of the row that steps alone (steps_alone: the DMA controller, whose GPU list
    // walker steps a few cycles apart; kPsxNoRow: no such row), its event count, its
    // steps_alone and cycles_to_step (null with no such row), and the advances a step of the
    // walker alone makes: its row's and those of the rows that move at every sync, in service
    // order.
    u8 walker_slot;
    u8 walker_event;
    bool (*walker_alone)();
    u32 (*walker_cycles)();
    u8 walker_advances[kPsxMaxDevices];
    u32 walker_advance_count;
    // The advances of the sync before an access to a slot's registers that moves the accessed
    // row alone, as bits by index in the advance column: the slot's row's
    // (slot_advances[slot]) and those of the rows that move at every sync (every_sync_advances).
    u32 slot_advances[kPsxMaxDevices];
    u32 every_sync_advances;
    // The usual shape of that sync, made out once here: by slot, the index of the slot's row's
    // advance when it has exactly one and it comes before the one row that moves at every
    // sync, kPsxNoOwnAdvance when it has none (kPsxNoRow otherwise: the sync walks the bits
    // above); that row's index (kPsxNoRow: none, or more than one); and the advances that end
    // by servicing the scheduled events (the interrupt controller's), as bits by index.
    u8 slot_advance_first[kPsxMaxDevices];
    u8 every_sync_advance;
    u32 servicing_advances;
    // Whether those advances are the interrupt controller's own, whose count and service the
    // one-row sync makes inline (interrupts_state_shared()).
    bool servicing_inline;
    // slot_advance_first[slot] where the one row that moves at every sync is the interrupt
    // controller's, made inline; kPsxNoRow otherwise: the one-row sync's commonest shape,
    // told in one load.
    u8 slot_inline_first[kPsxMaxDevices];
    u32 irq_count;
    u32 observable_count;
    u32 may_lag_count;
};
// Made again whenever a row is registered.
extern PsxDeviceService g_psx_device_service;

// Calls f(i) for i = 0 .. n-1 in order (n at most kPsxMaxDevices), each i at a call site of
// its own. A view's entries stand at the same places from one call to the next, so each
// site's indirect call goes to one row and the host predicts it; one site for every row
// mispredicts nearly every call, and the service makes such calls at every step.
template <class F>
[[gnu::always_inline]] inline void psx_device_rows_each(u32 n, F&& f)
{
    [&]<u32... I>(std::integer_sequence<u32, I...>) __attribute__((always_inline)) {
        (void)((I < n ? (f(I), true) : false) && ...);
    }(std::make_integer_sequence<u32, kPsxMaxDevices>{});
}

// The slots, in service order (device_slots.cpp), and what makes the views above again
// after a row is registered (set by device_table.cpp once it is part of the program).
inline constexpr u32 kPsxDeviceSlots = 15;
static_assert(kPsxDeviceSlots <= kPsxMaxDevices);
extern PsxDevice g_psx_device_slots[kPsxDeviceSlots];
extern void (*g_psx_device_rows_changed)();

// Which slot decodes each word of the I/O area 0x1F801000-0x1F801FFF (kPsxIoNoSlot: none),
// with kPsxIoWholeWord where the slot's range holds the whole word (no address of it needs
// the range test). Made again with the views.
inline constexpr u32 kPsxIoAreaBase = 0x1F801000;
inline constexpr u32 kPsxIoAreaWords = 0x400;
inline constexpr u8 kPsxIoNoSlot = 0xFF;
inline constexpr u8 kPsxIoWholeWord = 0x80;
extern std::array<u8, kPsxIoAreaWords> g_psx_io_map;

// The device of a word that holds the end of a range, or null.
const PsxDevice* psx_device_at_range_end(u32 p, u8 slot);

// The device that decodes I/O address p (physical), or null.
[[gnu::always_inline]] inline const PsxDevice* psx_device_at(u32 p)
{
    const u32 word = (p - kPsxIoAreaBase) >> 2;
    if (word >= kPsxIoAreaWords)
        return nullptr;
    const u8 d = g_psx_io_map[word];
    if (d == kPsxIoNoSlot)
        return nullptr;
    if ((d & kPsxIoWholeWord) != 0) [[likely]]
        return &g_psx_device_slots[d & ~kPsxIoWholeWord];
    return psx_device_at_range_end(p, d);
}

// Puts row in the table, in the slot of its name (the table keeps the service order),
// every column but reset and snapshot, which stay the slot's (device_sections.cpp). Gives
// back the row it replaced. A name the table has no slot for stops the program: the build
// is broken.
PsxDevice psx_device_register(const PsxDevice& row);
// The row in the slot of that name as it stands.
PsxDevice psx_device_row(const char* name);
// A row for the lifetime of this object (a test's double); the row it replaced comes back
// after.
class PsxDeviceRegistration {
public:
    explicit PsxDeviceRegistration(const PsxDevice& row) : replaced_(psx_device_register(row)) {}
    ~PsxDeviceRegistration() { psx_device_register(replaced_); }
    PsxDeviceRegistration(const PsxDeviceRegistration&) = delete;
    PsxDeviceRegistration& operator=(const PsxDeviceRegistration&) = delete;

private:
    PsxDevice replaced_;
};

// A narrow access's lane of a word register: the shift of its bytes, the lane a read
// answers, and the word a narrow store leaves.
constexpr u32 psx_io_lane_shift(u32 address, u32 width)
{
    return (address & (4 - width)) * 8;
}
constexpr u32 psx_io_lane_of(u32 reg, u32 address, u32 width)
{
    return (reg >> psx_io_lane_shift(address, width)) & (width == 1 ? 0xFFu : 0xFFFFu);
}
constexpr u32 psx_io_merge_lane(u32 reg, u32 address, u32 width, u32 value)
{
    const u32 s = psx_io_lane_shift(address, width);
    const u32 m = (width == 1 ? 0xFFu : 0xFFFFu) << s;
    return (reg & ~m) | ((value << s) & m);
}
