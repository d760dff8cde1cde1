// The kernel calls the BIOS routines (and the game's library) make, and the addresses in the
// resident kernel that more than one area of the BIOS names: each defined here once, and the
// area headers name them from here (by a using-declaration, or by an alias under the
// area's own name), so that every area header can be included with every other.
//
// A kernel call is a jump or call to the vector 0xA0, 0xB0 or 0xC0 with the function number
// in t1; which routine a number leads to is data of the kernel's call tables, which come
// with the ROM image. A call is named here as the routines' descriptions name it.
#pragma once

#include "runtime/platform/psx_types.h"

namespace virezazi::kernel_calls {

// ---- The three vectors (the 16-byte stubs in low RAM that jump to the dispatchers) ----
inline constexpr u32 kA0Vector = 0xA0;
inline constexpr u32 kB0Vector = 0xB0;
inline constexpr u32 kC0Vector = 0xC0;

struct KernelCall {
    u32 vector;
    u32 number;
};

constexpr bool operator==(KernelCall a, KernelCall b)
{
    return a.vector == b.vector && a.number == b.number;
}

// ---- A0 ----
inline constexpr KernelCall bios_save_context{kA0Vector, 0x13};
inline constexpr KernelCall bios_strcmp{kA0Vector, 0x17};
inline constexpr KernelCall bios_strncmp{kA0Vector, 0x18};  // at most n characters
inline constexpr KernelCall bios_strcpy{kA0Vector, 0x19};
inline constexpr KernelCall bios_strlen{kA0Vector, 0x1B};
inline constexpr KernelCall bios_memcpy{kA0Vector, 0x2A};
inline constexpr KernelCall bios_memset{kA0Vector, 0x2B};
inline constexpr KernelCall bios_init_heap{kA0Vector, 0x39};
inline constexpr KernelCall bios_exit{kA0Vector, 0x3A};
inline constexpr KernelCall bios_printf{kA0Vector, 0x3F};
inline constexpr KernelCall bios_unresolved_exception{kA0Vector, 0x40};  // the exception path's last resort
inline constexpr KernelCall bios_flush_cache{kA0Vector, 0x44};
inline constexpr KernelCall bios_gpu_command_word{kA0Vector, 0x49};
inline constexpr KernelCall bios_card_init_files{kA0Vector, 0x70};
inline constexpr KernelCall bios_cd_remove{kA0Vector, 0x72};
inline constexpr KernelCall bios_cd_async_seek{kA0Vector, 0x78};
inline constexpr KernelCall bios_cd_async_get_status{kA0Vector, 0x7C};
inline constexpr KernelCall bios_cd_async_read{kA0Vector, 0x7E};
inline constexpr KernelCall bios_cd_init_hardware{kA0Vector, 0x95};
inline constexpr KernelCall bios_add_cd_device{kA0Vector, 0x96};
inline constexpr KernelCall bios_add_card_device{kA0Vector, 0x97};
inline constexpr KernelCall bios_add_console_device{kA0Vector, 0x98};
inline constexpr KernelCall bios_add_alt_console_device{kA0Vector, 0x99};
inline constexpr KernelCall bios_system_error{kA0Vector, 0xA1};  // the boot-failure report
inline constexpr KernelCall bios_enqueue_cd_handlers{kA0Vector, 0xA2};
inline constexpr KernelCall bios_dequeue_cd_handlers{kA0Vector, 0xA3};
inline constexpr KernelCall bios_card_timeout_hook{kA0Vector, 0xA9};  // the card driver's timed-out hook
inline constexpr KernelCall bios_card_info{kA0Vector, 0xAB};
inline constexpr KernelCall bios_card_load_directory{kA0Vector, 0xAC};
inline constexpr KernelCall bios_io_abort{kA0Vector, 0xB2};

// ---- B0 ----
inline constexpr KernelCall bios_alloc_kernel_memory{kB0Vector, 0x00};  // from the pool C0:08h sets up
inline constexpr KernelCall DeliverEvent{kB0Vector, 0x07};
inline constexpr KernelCall bios_open_event{kB0Vector, 0x08};
inline constexpr KernelCall bios_close_event{kB0Vector, 0x09};
inline constexpr KernelCall bios_wait_event{kB0Vector, 0x0A};
inline constexpr KernelCall bios_test_event{kB0Vector, 0x0B};
inline constexpr KernelCall bios_enable_event{kB0Vector, 0x0C};
inline constexpr KernelCall bios_disable_event{kB0Vector, 0x0D};
inline constexpr KernelCall bios_open_thread{kB0Vector, 0x0E};
inline constexpr KernelCall bios_close_thread{kB0Vector, 0x0F};
inline constexpr KernelCall bios_change_thread{kB0Vector, 0x10};
inline constexpr KernelCall bios_pad_stop{kB0Vector, 0x14};
inline constexpr KernelCall bios_pad_init_start{kB0Vector, 0x15};
inline constexpr KernelCall bios_pad_get_buttons{kB0Vector, 0x16};
inline constexpr KernelCall bios_return_from_exception{kB0Vector, 0x17};
inline constexpr KernelCall bios_set_default_exit{kB0Vector, 0x18};
inline constexpr KernelCall bios_set_custom_exit{kB0Vector, 0x19};
inline constexpr KernelCall bios_undeliver_event{kB0Vector, 0x20};
inline constexpr KernelCall bios_file_open{kB0Vector, 0x32};
inline constexpr KernelCall bios_file_read{kB0Vector, 0x34};
inline constexpr KernelCall bios_file_write{kB0Vector, 0x35};
inline constexpr KernelCall bios_file_close{kB0Vector, 0x36};
inline constexpr KernelCall bios_putchar{kB0Vector, 0x3D};
inline constexpr KernelCall bios_puts{kB0Vector, 0x3F};
inline constexpr KernelCall bios_format_device{kB0Vector, 0x41};
inline constexpr KernelCall bios_first_file{kB0Vector, 0x42};
inline constexpr KernelCall bios_next_file{kB0Vector, 0x43};
inline constexpr KernelCall bios_add_device{kB0Vector, 0x47};
inline constexpr KernelCall bios_card_driver_init{kB0Vector, 0x4A};
inline constexpr KernelCall bios_card_driver_start{kB0Vector, 0x4B};
inline constexpr KernelCall bios_card_request_status{kB0Vector, 0x4D};
inline constexpr KernelCall bios_card_write_sector{kB0Vector, 0x4E};
inline constexpr KernelCall bios_card_read_sector{kB0Vector, 0x4F};
inline constexpr KernelCall bios_card_allow_new{kB0Vector, 0x50};
inline constexpr KernelCall bios_card_event_port{kB0Vector, 0x58};
inline constexpr KernelCall bios_pad_change_clear{kB0Vector, 0x5B};

// ---- C0 ----
// The boot's kernel set-up calls: each is relied on only to return.
inline constexpr KernelCall bios_kernel_setup_c00{kC0Vector, 0x00};  // a0 = 1
inline constexpr KernelCall bios_kernel_setup_c01{kC0Vector, 0x01};  // a0 = 0
inline constexpr KernelCall bios_enqueue_irq_handler{kC0Vector, 0x02};
inline constexpr KernelCall bios_dequeue_irq_handler{kC0Vector, 0x03};
inline constexpr KernelCall bios_kernel_setup_c07{kC0Vector, 0x07};
inline constexpr KernelCall bios_init_kernel_pool{kC0Vector, 0x08};  // the pool B0:00h allocates from
inline constexpr KernelCall bios_rcnt_change_clear{kC0Vector, 0x0A};
inline constexpr KernelCall bios_kernel_setup_c0c{kC0Vector, 0x0C};  // a0 = 3
inline constexpr KernelCall bios_init_devices{kC0Vector, 0x12};
inline constexpr KernelCall bios_ring_put{kC0Vector, 0x15};     // a0 ring record, a1 value
inline constexpr KernelCall bios_tty_scan{kC0Vector, 0x16};     // scans console input
inline constexpr KernelCall bios_ring_take{kC0Vector, 0x17};    // a0 ring record: its next byte
inline constexpr KernelCall bios_kernel_io_abort{kC0Vector, 0x19};  // a0 = a message text
inline constexpr KernelCall bios_card_set_find_mode{kC0Vector, 0x1A};
inline constexpr KernelCall bios_kernel_setup_c1c{kC0Vector, 0x1C};
inline constexpr KernelCall bios_card_get_find_mode{kC0Vector, 0x1D};

// Every call above, for checks that walk them all (that each is named once, that the
// kernel's tables route each).
inline constexpr KernelCall kAll[] = {
    bios_save_context, bios_strcmp, bios_strncmp, bios_strcpy, bios_strlen, bios_memcpy,
    bios_memset, bios_init_heap, bios_exit, bios_printf, bios_unresolved_exception,
    bios_flush_cache, bios_gpu_command_word, bios_card_init_files, bios_cd_remove,
    bios_cd_async_seek, bios_cd_async_get_status, bios_cd_async_read, bios_cd_init_hardware,
    bios_add_cd_device, bios_add_card_device, bios_add_console_device,
    bios_add_alt_console_device, bios_system_error, bios_enqueue_cd_handlers,
    bios_dequeue_cd_handlers, bios_card_timeout_hook, bios_card_info, bios_card_load_directory,
    bios_io_abort,
    bios_alloc_kernel_memory, DeliverEvent, bios_open_event, bios_close_event, bios_wait_event,
    bios_test_event, bios_enable_event, bios_disable_event, bios_open_thread, bios_close_thread, bios_change_thread,
    bios_pad_stop, bios_pad_init_start, bios_pad_get_buttons, bios_return_from_exception,
    bios_set_default_exit, bios_set_custom_exit, bios_undeliver_event, bios_file_open,
    bios_file_read, bios_file_write, bios_file_close, bios_putchar, bios_puts,
    bios_format_device, bios_first_file, bios_next_file, bios_add_device, bios_card_driver_init,
    bios_card_driver_start, bios_card_request_status, bios_card_write_sector,
    bios_card_read_sector, bios_card_allow_new, bios_card_event_port, bios_pad_change_clear,
    bios_kernel_setup_c00, bios_kernel_setup_c01, bios_enqueue_irq_handler,
    bios_dequeue_irq_handler, bios_kernel_setup_c07, bios_init_kernel_pool,
    bios_rcnt_change_clear, bios_kernel_setup_c0c, bios_init_devices, bios_ring_put,
    bios_tty_scan, bios_ring_take, bios_kernel_io_abort, bios_card_set_find_mode,
    bios_kernel_setup_c1c, bios_card_get_find_mode,
};

// The print's number alone, as the serial-port driver and the device layer both name it
// (each loads it into t1 itself).
inline constexpr u32 kA0Printf = bios_printf.number;

} // namespace virezazi::kernel_calls

// ---- Addresses in the resident kernel (RAM addresses of the kernel copy at 0x500) that
// several areas name: the routines the drivers call and the kernel words they share ----
namespace virezazi::kernel {

// Routines.
inline constexpr u32 kMemoryFill = 0x540;          // a0 start, a1 byte, a2 count
inline constexpr u32 kRcntChangeClear = 0x1D84;    // C0:0Ah: a0 index, a1 value; the old word back
inline constexpr u32 kQueueInsert = 0x1EB8;        // C0:02h: a0 queue, a1 node, at the head
inline constexpr u32 kQueueRemove = 0x1EDC;        // C0:03h: a0 queue, a1 node
inline constexpr u32 kExceptionCauseDispatch = 0x1F6C;  // the system-call handler's head
inline constexpr u32 kDeliverEvent = 0x2610;       // B0:07h
inline constexpr u32 kUndeliverEvent = 0x26E4;     // B0:20h
inline constexpr u32 kReturnFromException = 0x29CC;  // B0:17h
// The serial-port driver's card routines a request names in the port's routine slot, the
// data-phase hook the exception entry's patched slot calls, and the routine that keeps the
// pad's two output buffers (the patch handlers put its address into game data).
inline constexpr u32 kCardReadDispatch = 0x2B5C;
inline constexpr u32 kCardWriteDispatch = 0x2F44;
inline constexpr u32 kCardInfoDispatch = 0x330C;
inline constexpr u32 kCardDataPhaseHook = 0x3554;
inline constexpr u32 kPadSetOutputBuffers = 0x40B0;

// Words of the system tables (each holds a table's address).
inline constexpr u32 kChainTableWord = 0x100;      // the four interrupt handler chains
inline constexpr u32 kProcessTableWord = 0x108;    // the process control block
inline constexpr u32 kMemorySizeWord = 0x60;       // megabytes

// Exit records and errno.
inline constexpr u32 kDefaultExitRecord = 0x4B4C;
inline constexpr u32 kErrnoPointerWord = 0x4B88;
inline constexpr u32 kExitRecordPointer = 0x4BF8;
inline constexpr u32 kKernelDataStart = 0x4BA0;    // the end of the kernel copy, the data area's start

// The memory-card driver's words a request fills and the flags that tune the driver.
inline constexpr u32 kCardDeviceReady = 0x4BFC;    // non-zero: the info routine skips its data store
inline constexpr u32 kCardIoDone = 0x4C00;         // the card completion word
inline constexpr u32 kCardStepDelay = 0x4C04;      // the retry count of the driver's steps
inline constexpr u32 kCardSector = 0x4C08;         // + 4 x port
inline constexpr u32 kCardPortCode = 0x4C10;       // + 4 x port: the channel
inline constexpr u32 kCardStepFn = 0x4C18;         // + 4 x port: the routine
inline constexpr u32 kCardBuffer = 0x4C28;         // + 4 x port
inline constexpr u32 kCardAllowNewFlag = 0x4C44;
inline constexpr u32 kCardState = 0x4C48;
inline constexpr u32 kCardStatus = 0x4C4C;         // + port, a byte
inline constexpr u32 kCardReportPort = 0x4C54;     // the served port
inline constexpr u32 kCardOutcomes = 0xAE9C;       // four outcome words, four apart
inline constexpr u32 kPadPollFlag = 0xAEE8;
inline constexpr u32 kPadOutMode = 0xAEEC;
inline constexpr u32 kPadFailPulse = 0xAEF0;
inline constexpr u32 kAckSuppress = 0xAEF4;

// Buffers several areas share.
inline constexpr u32 kSectorBuffer = 0x8598;       // 2,048 bytes: a header, a configuration text, a sector
inline constexpr u32 kGuardBuffer = 0xAE58;        // the boot's saved registers, the I/O abort's context

} // namespace virezazi::kernel
