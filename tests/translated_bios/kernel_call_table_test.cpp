// The one table of kernel calls and shared kernel addresses (translated_bios/kernel_calls.h):
// every area header of the translated BIOS included together, with every area's namespace
// opened at once as the routines' files open them, so that a name two areas define apart
// fails to build here; the areas' own names tied to the one definition (the same object
// where the name is the same, the same value where an area keeps a name of its own); the
// game's kernel-call stubs and the kernel-call tier's numbers tied to the table; and the
// bootable synthetic image's call tables routing every call the table names.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <sstream>

#include "runtime/core/bios_hle_plan.h"
#include "tests/translated_bios/bootable_image.h"
#include "translated_bios/boot_addresses.h"
#include "translated_bios/boot_loader_addresses.h"
#include "translated_bios/card_file_ops_addresses.h"
#include "translated_bios/card_fs_addresses.h"
#include "translated_bios/cd_driver_addresses.h"
#include "translated_bios/cd_file_system_addresses.h"
#include "translated_bios/device_layer_addresses.h"
#include "translated_bios/kernel_calls.h"
#include "translated_bios/kernel_core_addresses.h"
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/service_addresses.h"
#include "translated_bios/shell_addresses.h"
#include "translated_bios/shell_cd_addresses.h"
#include "translated_bios/shell_music_addresses.h"
#include "translated_bios/sio_driver_addresses.h"
#include "translated_game/kernel_call_addresses.h"

namespace {

using namespace virezazi;
using namespace virezazi::cardfs;
using namespace virezazi::cardfs::ops;
using namespace virezazi::cdfs;
using namespace virezazi::devlayer;
using namespace virezazi::shell;
using namespace virezazi::sio;
namespace kc = virezazi::kernel_calls;
namespace kernel = virezazi::kernel;

// The address of each name, compared through a function so that the compiler judges the two
// names and not the one object it already knows they are.
constexpr bool one_object(const auto& a, const auto& b) { return &a == &b; }

// ---- One object behind a name several areas use: each of these is unambiguous with every
// area's namespace open only while all of them name the one definition ----
static_assert(one_object(kDeliverEvent, kernel::kDeliverEvent) && one_object(sio::kDeliverEvent, kernel::kDeliverEvent));
static_assert(one_object(kUndeliverEvent, kernel::kUndeliverEvent) && one_object(sio::kUndeliverEvent, kernel::kUndeliverEvent));
static_assert(one_object(kQueueInsert, kernel::kQueueInsert) && one_object(sio::kQueueInsert, kernel::kQueueInsert));
static_assert(one_object(kA0Printf, kc::kA0Printf) && one_object(devlayer::kA0Printf, sio::kA0Printf));
static_assert(one_object(kA0Vector, kc::kA0Vector) && one_object(kB0Vector, kc::kB0Vector) && one_object(kC0Vector, kc::kC0Vector));
static_assert(one_object(cardfs::kB0Vector, kc::kB0Vector) && one_object(cardfs::kC0Vector, kc::kC0Vector));
static_assert(one_object(kRcntChangeClear, kernel::kRcntChangeClear));
static_assert(one_object(kExceptionCauseDispatch, kernel::kExceptionCauseDispatch));
static_assert(one_object(kChainTableWord, kernel::kChainTableWord) && one_object(kProcessTableWord, kernel::kProcessTableWord));
static_assert(one_object(kExitRecordPointer, kernel::kExitRecordPointer) && one_object(kDefaultExitRecord, kernel::kDefaultExitRecord));
static_assert(one_object(kErrnoPointerWord, kernel::kErrnoPointerWord) && one_object(kMemorySizeWord, kernel::kMemorySizeWord));
static_assert(one_object(kKernelDataStart, kernel::kKernelDataStart) && one_object(kGuardBuffer, kernel::kGuardBuffer));
static_assert(one_object(cdfs::kSectorBuffer, kernel::kSectorBuffer));
static_assert(one_object(sio::kCardReadDispatch, kernel::kCardReadDispatch) &&
              one_object(sio::kCardDataPhaseHook, kernel::kCardDataPhaseHook));
static_assert(one_object(sio::kCardSector, kernel::kCardSector) && one_object(sio::kCardStatus, kernel::kCardStatus));
static_assert(one_object(sio::kAckSuppress, kernel::kAckSuppress) &&
              one_object(sio::kPadSetOutputBuffers, kernel::kPadSetOutputBuffers));

// ---- The areas' own names for a shared kernel address ----
struct Alias {
    u32 area;
    u32 table;
};
constexpr Alias kAddressAliases[] = {
    {kKernelMemoryFill, kernel::kMemoryFill},       {kKernelFill, kernel::kMemoryFill},
    {sio::kByteFill, kernel::kMemoryFill},          {sio::kAckTableSwap, kernel::kRcntChangeClear},
    {kEnqueueIrqHandler, kernel::kQueueInsert},     {kDequeueIrqHandler, kernel::kQueueRemove},
    {sio::kQueueRemove, kernel::kQueueRemove},      {kSyscallHandlerHead, kernel::kExceptionCauseDispatch},
    {kKernelDeliverEvent, kernel::kDeliverEvent},   {kExceptionReturn, kernel::kReturnFromException},
    {kKernelReturnFromException, kernel::kReturnFromException},
    {kQueueArrayWord, kernel::kChainTableWord},     {kIrqChainsWord, kernel::kChainTableWord},
    {kPcbWord, kernel::kProcessTableWord},          {kExitContextWord, kernel::kExitRecordPointer},
    {kDefaultExitContext, kernel::kDefaultExitRecord}, {kErrnoPointer, kernel::kErrnoPointerWord},
    {kLowWord60, kernel::kMemorySizeWord},          {kKernelRamEnd, kernel::kKernelDataStart},
    {kHeaderBuffer, kernel::kSectorBuffer},         {kConfigText, kernel::kSectorBuffer},
    {kIoAbortContext, kernel::kGuardBuffer},        {kCardDriverHook, kernel::kPadSetOutputBuffers},
    {kCardSkipDataStore, kernel::kCardDeviceReady}, {kCardRetryCount, kernel::kCardStepDelay},
    {kCardSnippetTarget, kernel::kCardDataPhaseHook}, {kCardDone, kernel::kCardIoDone},
    {cardfs::kIoDone, kernel::kCardIoDone},         {kCardOutcome0, kernel::kCardOutcomes},
    {cardfs::kEventFlags, kernel::kCardOutcomes},   {kCardSectorSlot, kernel::kCardSector},
    {kCardChannelSlot, kernel::kCardPortCode},      {kCardRoutineSlot, kernel::kCardStepFn},
    {kCardBufferSlot, kernel::kCardBuffer},         {kCardDriverFlag, kernel::kCardAllowNewFlag},
    {kCardRequestWord, kernel::kCardState},         {kCardPortState, kernel::kCardStatus},
    {kCardServedPort, kernel::kCardReportPort},     {kSioFlagAee8, kernel::kPadPollFlag},
    {kSioFlagAeec, kernel::kPadOutMode},            {kSioFlagAef0, kernel::kPadFailPulse},
    {kSioFlagAef4, kernel::kAckSuppress},           {kSioReadSector, kernel::kCardReadDispatch},
    {kSioWriteSector, kernel::kCardWriteDispatch},  {kSioCardInfo, kernel::kCardInfoDispatch},
};

// ---- The areas' own names for a call's number (or vector) ----
constexpr Alias kCallAliases[] = {
    {kMemoryFillCall, kc::bios_memset.number},          {kExceptionCall, kc::bios_unresolved_exception.number},
    {kDeliverEventCall, kc::DeliverEvent.number},       {kUndeliverEventCall, kc::bios_undeliver_event.number},
    {kReturnFromExceptionCall, kc::bios_return_from_exception.number},
    {kCacheFlushCall, kc::bios_flush_cache.number},     {kA0FlushCache, kc::bios_flush_cache.number},
    {kRingPut, kc::bios_ring_put.number},               {kTtyScan, kc::bios_tty_scan.number},
    {kRingTake, kc::bios_ring_take.number},             {kIoAbort, kc::bios_kernel_io_abort.number},
    {kAddDevice, kc::bios_add_device.number},           {kB0AddDevice, kc::bios_add_device.number},
    {kA0Strcmp, kc::bios_strcmp.number},                {kA0Memcpy, kc::bios_memcpy.number},
    {kA0Exit, kc::bios_exit.number},                    {kA0AddCdDevice, kc::bios_add_cd_device.number},
    {kA0AddCardDevice, kc::bios_add_card_device.number}, {kA0AddConsole, kc::bios_add_console_device.number},
    {kA0AddAltConsole, kc::bios_add_alt_console_device.number}, {kA0IoAbort, kc::bios_io_abort.number},
    {kB0Putchar, kc::bios_putchar.number},              {kPrintCall, kc::bios_printf.number},
    {kBootFailureCall, kc::bios_system_error.number},   {kCallSystemError, kc::bios_system_error.number},
    {kOpenCall, kc::bios_file_open.number},             {kReadCall, kc::bios_file_read.number},
    {kCloseCall, kc::bios_file_close.number},           {kKernelSetupB18, kc::bios_set_default_exit.number},
    {kKernelSetupC00, kc::bios_kernel_setup_c00.number}, {kKernelSetupC01, kc::bios_kernel_setup_c01.number},
    {kKernelSetupC07, kc::bios_kernel_setup_c07.number}, {kKernelSetupC0C, kc::bios_kernel_setup_c0c.number},
    {kKernelSetupC1C, kc::bios_kernel_setup_c1c.number}, {kHeapSetupCall, kc::bios_init_kernel_pool.number},
    {kDeviceSetupCall, kc::bios_init_devices.number},   {kB0WriteSector, kc::bios_card_write_sector.number},
    {kB0ReadSector, kc::bios_card_read_sector.number},  {kB0AllowNew, kc::bios_card_allow_new.number},
    {cardfs::kB0DeliverEvent, kc::DeliverEvent.number},         {kB0RequestStatus, kc::bios_card_request_status.number},
    {kB0EventPort, kc::bios_card_event_port.number},    {kC0SetFindMode, kc::bios_card_set_find_mode.number},
    {kC0GetFindMode, kc::bios_card_get_find_mode.number}, {kCallAsyncSeek, kc::bios_cd_async_seek.number},
    {kCallAsyncGetStatus, kc::bios_cd_async_get_status.number}, {kCallAsyncRead, kc::bios_cd_async_read.number},
    {kCallInitHardware, kc::bios_cd_init_hardware.number},
    {kCallEnqueueCdHandlers, kc::bios_enqueue_cd_handlers.number},
    {kCallDequeueCdHandlers, kc::bios_dequeue_cd_handlers.number}, {kCallOpenEvent, kc::bios_open_event.number},
    {kCallCloseEvent, kc::bios_close_event.number},     {kCallTestEvent, kc::bios_test_event.number},
    {kCallEnableEvent, kc::bios_enable_event.number},   {kCallEnqueueIrq, kc::bios_enqueue_irq_handler.number},
    {kCallDequeueIrq, kc::bios_dequeue_irq_handler.number}, {kStrncmpCall, kc::bios_strncmp.number},
    {sio::kA0CardTimeoutHook, kc::bios_card_timeout_hook.number},
    {sio::kA0Trampoline, kc::kA0Vector},                {kKernelCallA0, kc::kA0Vector},
    {cdfs::kA0, kc::kA0Vector},                         {cdfs::kB0, kc::kB0Vector},
    {cdfs::kC0, kc::kC0Vector},
};

constexpr bool all_tied(const Alias* rows, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (rows[i].area != rows[i].table)
            return false;
    return true;
}
static_assert(all_tied(kAddressAliases, std::size(kAddressAliases)), "an area names a shared kernel address apart");
static_assert(all_tied(kCallAliases, std::size(kCallAliases)), "an area names a kernel call's number apart");

// ---- The table itself: no call named twice, every number inside its vector's table ----
constexpr u32 table_entries(u32 vector)
{
    return vector == kc::kA0Vector ? 192 : vector == kc::kB0Vector ? 96 : vector == kc::kC0Vector ? 32 : 0;
}
constexpr bool calls_distinct_and_in_range()
{
    for (std::size_t i = 0; i < std::size(kc::kAll); ++i) {
        if (kc::kAll[i].number >= table_entries(kc::kAll[i].vector))
            return false;
        for (std::size_t j = i + 1; j < std::size(kc::kAll); ++j)
            if (kc::kAll[i] == kc::kAll[j])
                return false;
    }
    return true;
}
static_assert(calls_distinct_and_in_range());

constexpr bool in_table(u32 vector, u32 number)
{
    for (const kc::KernelCall& c : kc::kAll)
        if (c == kc::KernelCall{vector, number})
            return true;
    return false;
}

// The game library's stubs make calls the table names, through the same vectors.
constexpr bool game_stubs_in_table()
{
    for (const game::KernelCallStub& s : game::kKernelCallStubs)
        if (!in_table(s.vector, s.number))
            return false;
    return true;
}
static_assert(game::kVectorA0 == kc::kA0Vector && game::kVectorB0 == kc::kB0Vector && game::kVectorC0 == kc::kC0Vector);
static_assert(game_stubs_in_table(), "a game stub makes a call the table does not name");

// The kernel-call tier serves the event calls by the numbers of the table.
static_assert(::kB0DeliverEvent == kc::DeliverEvent.number && kB0OpenEvent == kc::bios_open_event.number &&
              kB0CloseEvent == kc::bios_close_event.number && kB0WaitEvent == kc::bios_wait_event.number &&
              kB0TestEvent == kc::bios_test_event.number && kB0EnableEvent == kc::bios_enable_event.number &&
              kB0DisableEvent == kc::bios_disable_event.number);

} // namespace

// Each call of the table reaches something in the bootable image: its entry in the image's
// A0 template, B0 or C0 table is no longer the marker word the standard image leaves where
// no routine is (that the routine is one this build carries, or a body the image's ROM
// holds, the boot's end-to-end test checks for every entry). The two calls no program of
// the tests makes and no routine of this build serves stay markers.
TEST(KernelCallTable, TheBootableImageRoutesEveryCallOfTheTable)
{
    const biostest::SyntheticImage image = biostest::bootable_image();
    const kc::KernelCall unrouted[] = {kc::bios_exit, kc::bios_unresolved_exception};
    struct Table {
        u32 vector, ram, marker;
    };
    const Table tables[] = {{kc::kA0Vector, kA0TableTemplate, 0xA0A00000},
                            {kc::kB0Vector, kB0Table, 0xB0B00000},
                            {kc::kC0Vector, kC0Table, 0xC0C00000}};
    u32 routed = 0;
    for (const kc::KernelCall& call : kc::kAll) {
        const Table* t = nullptr;
        for (const Table& candidate : tables)
            if (candidate.vector == call.vector)
                t = &candidate;
        ASSERT_NE(t, nullptr);
        const u32 word = image.word_at(kKernelImageRom + (t->ram - kKernelRam) + 4 * call.number);
        std::ostringstream name;
        name << std::hex << std::uppercase << call.vector << ':' << call.number << 'h';
        const bool expect_marker = std::find(std::begin(unrouted), std::end(unrouted), call) != std::end(unrouted);
        if (expect_marker) {
            EXPECT_EQ(word, t->marker | call.number) << name.str();
            continue;
        }
        EXPECT_NE(word, t->marker | call.number) << name.str() << " has no routine in the image";
        EXPECT_NE(word, 0u) << name.str();
        ++routed;
    }
    EXPECT_EQ(routed, std::size(kc::kAll) - std::size(unrouted));
}

// The routes the areas' bodies rely on by name: the event delivery pair, the queue pair
// and the change-clear lead to the kernel routines the table names, in the image's tables.
TEST(KernelCallTable, TheImageRoutesTheSharedKernelRoutinesByTheirCalls)
{
    const biostest::SyntheticImage image = biostest::bootable_image();
    const auto entry = [&](u32 table, kc::KernelCall call) {
        return image.word_at(kKernelImageRom + (table - kKernelRam) + 4 * call.number);
    };
    EXPECT_EQ(entry(kB0Table, kc::DeliverEvent), kernel::kDeliverEvent);
    EXPECT_EQ(entry(kB0Table, kc::bios_undeliver_event), kernel::kUndeliverEvent);
    EXPECT_EQ(entry(kB0Table, kc::bios_return_from_exception), kernel::kReturnFromException);
    EXPECT_EQ(entry(kC0Table, kc::bios_enqueue_irq_handler), kernel::kQueueInsert);
    EXPECT_EQ(entry(kC0Table, kc::bios_dequeue_irq_handler), kernel::kQueueRemove);
    EXPECT_EQ(entry(kC0Table, kc::bios_rcnt_change_clear), kernel::kRcntChangeClear);
    EXPECT_EQ(entry(kB0Table, kc::bios_pad_change_clear), sio::kPadChangeClear);
}
