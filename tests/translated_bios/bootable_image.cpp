#include "tests/translated_bios/bootable_image.h"

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "guest/bios_exception_entry.h"
#include "guest/bios_kernel_bodies.h"

#include "tests/translated_bios/synthetic_image_kernel.h"
#include "translated_bios/boot_loader_addresses.h"
#include "translated_bios/card_file_ops_addresses.h"
#include "translated_bios/card_fs_addresses.h"
#include "translated_bios/cd_driver_addresses.h"
#include "translated_bios/cd_file_system_addresses.h"
#include "translated_bios/device_layer_addresses.h"
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/service_addresses.h"
#include "translated_bios/sio_driver_addresses.h"

namespace biostest {

namespace {

using namespace virezazi;
using sio::kCardDriverInit, sio::kCardDriverStart, sio::kCardDriverStop, sio::kCardGetStatus,
    sio::kCardWaitIdle, sio::kPadChangeClear, sio::kPadGetButtons, sio::kPadInitBuffers, sio::kPadInitStart,
    sio::kPadStart, sio::kPadStop;

// The resident kernel's heap entry points and its return from exception (the kernel core's
// address header names them too; it cannot share a file with the service addresses, which
// repeat some of its names).
constexpr u32 kHeap0Alloc = 0x2580, kHeap0Free = 0x2588, kHeap0Realloc = 0x2590, kHeap0Init = 0x2598;
constexpr u32 kHeap1Alloc = 0x25C8, kHeap1Free = 0x25D0, kHeap1Init = 0x25E0, kHeap0Calloc = 0x275C;
constexpr u32 kExceptionReturn = 0x29CC, kSyscallQueueInstaller = 0x207C;
constexpr u32 kExceptionStackTop = 0x4B84;  // the kernel image's word: the chains' stack
constexpr u32 kKernelStack = 0x8000FF00;
constexpr u32 kCardDataPhaseHookLow = sio::kCardDataPhaseHook & 0xFFFF;

using Row = std::pair<u32, u32>;  // number, routine

// The A0 table's template. Entries 0-9 and 3Bh-3Eh are the file and console calls, which
// the boot's A0 adjustment copies over from the B0 table anyway; the template carries the
// same routines so the table is right before the adjustment too.
const std::vector<Row>& a0_rows()
{
    static const std::vector<Row> rows = {
        {0x00, devlayer::kFileOpen},        {0x01, devlayer::kFileSeek},
        {0x02, devlayer::kFileRead},        {0x03, devlayer::kFileWrite},
        {0x04, devlayer::kFileClose},       {0x05, devlayer::kFileControl},
        {0x07, devlayer::kDescriptorDeviceFlag},
        {0x08, devlayer::kFileGetChar},     {0x09, devlayer::kFilePutChar},
        {0x0C, kStringToInteger},           {0x0D, kStringToInteger},
        {0x0E, kAbsoluteValue},             {0x0F, kAbsoluteValue},
        {0x10, kDecimalToInteger},          {0x11, kDecimalToInteger2},
        {0x13, kSaveRegisters},             {0x14, kRestoreRegisters},
        {0x15, kAppend},                    {0x16, kBoundedAppend},
        {0x17, kCompare},                   {0x18, kBoundedCompare},
        {0x19, kCopy},                      {0x1A, kBoundedCopy},
        {0x1B, kLength},                    {0x1C, kFirstOccurrence},
        {0x1D, kLastOccurrence},            {0x1E, kFirstOccurrence},
        {0x1F, kLastOccurrence},            {0x20, kFirstFromSet},
        {0x21, kRunInsideSet},              {0x22, kRunOutsideSet},
        {0x23, kNextToken},                 {0x24, kFindSubstring},
        {0x25, kToUpper},                   {0x26, kToLower},
        {0x27, kGuardedCopy},               {0x28, kGuardedClear},
        {0x29, kGuardedCompare},            {0x2A, kBlockCopy},
        {0x2B, kBlockFill},                 {0x2C, kBlockMove},
        {0x2D, kBlockCompare},              {0x2E, kFindByte},
        {0x2F, kNextRandom},                {0x30, kSetRandomSeed},
        {0x31, kArraySort},
        // The program's heap is heap 0 (its zero-filled allocation is heap 0's), the
        // kernel's pool heap 1.
        {0x33, kHeap0Alloc},                {0x34, kHeap0Free},
        {0x35, kLinearSearch},              {0x36, kBinarySearch},
        {0x37, kHeap0Calloc},               {0x38, kHeap0Realloc},
        {0x39, kHeap0Init},
        {0x3B, devlayer::kConsoleGetChar},  {0x3C, devlayer::kConsolePutChar},
        {0x3D, devlayer::kConsoleReadLine}, {0x3E, devlayer::kConsolePutString},
        {0x3F, devlayer::kConsolePrintf},
        {0x41, kHeaderByName},              {0x42, kLoadByName},
        {0x43, kExecute},                   {0x44, kCacheFlush},
        {0x45, kInstallCallVectors},
        {0x46, kGpuUploadWords},            {0x47, kGpuUploadDma},
        {0x48, kGpuWriteGp1},               {0x49, kGpuSendWord},
        {0x4A, kGpuSendList},               {0x4B, kGpuLinkedList},
        {0x4D, kGpuStatus},                 {0x4E, kGpuIdleWait},
        {0x51, kLoadAndExecute},
        {0x55, cardfs::kFsInit},            {0x56, cdfs::kRemoveCdDriver},
        {0x5F, cdfs::kCdOpen},              {0x60, cdfs::kCdRead},
        {0x62, cdfs::kCdFirstFile},         {0x63, cdfs::kCdNextFile},
        {0x64, cdfs::kCdChangeDirectory},
        {0x65, cardfs::kCardOpen},          {0x66, cardfs::ops::kStreamRead},
        {0x67, cardfs::ops::kStreamWrite},  {0x68, cardfs::kCardClose},
        {0x69, cardfs::ops::kFirstFile},    {0x6A, cardfs::ops::kNextFile},
        {0x6B, cardfs::ops::kErase},        {0x6D, cardfs::kDeviceFormat},
        {0x6E, cardfs::ops::kRename},
        {0x70, cardfs::kFsInit},            {0x72, cdfs::kRemoveCdDriver},
        {0x78, kCdAsyncSeek},               {0x7C, kCdAsyncGetStatus},
        {0x7E, kCdAsyncRead},               {0x81, kCdAsyncSetMode},
        {0x95, kCdInitHardware},
        {0x96, cdfs::kAddCdDevice},         {0x97, cdfs::kAddCardDevice},
        {0x98, kTtyInstallB},               {0x99, kTtyInstallA},
        {0x9F, kSetMemorySize},
        {0xA2, cdfs::kEnqueueCdHandlers},   {0xA3, cdfs::kDequeueCdHandlers},
        {0xA5, cdfs::kReadSectors},         {0xA6, cdfs::kSyncStatus},
        // The card driver's hooks: a transfer done, failed, timed out, a new card. They are
        // the card file system's report routines.
        {0xA7, cardfs::kIoEndHandler},      {0xA8, cardfs::kErrorHandler},
        {0xA9, cardfs::kTimeoutHandler},    {0xAA, cardfs::kNewCardHandler},
        // The status request and the directory load are the card file system's: each ends
        // with one of its request events (class 0xF4000001), which a game's card library
        // waits for. The driver's own request under the status request (B0:4Dh) ends with
        // the driver's events only, which no request event follows unless the file system
        // made the request.
        {0xAB, cardfs::kStartStatus},       {0xAC, cardfs::kStartLoad},
        {0xAD, cardfs::kSetAutoFormat},
        {0xB2, devlayer::kIoAbortRoutine},
        {0xB4, kSystemInfo},
    };
    return rows;
}

const std::vector<Row>& b0_rows()
{
    static const std::vector<Row> rows = {
        {0x00, kHeap1Alloc},              {0x01, kHeap1Free},
        {0x02, kRcntConfigure},           {0x03, kRcntRead},
        {0x04, kRcntIrqEnable},           {0x05, kRcntIrqDisable},
        {0x06, kRcntClear},
        {0x07, sio::kDeliverEvent},            {0x08, kOpenEvent},
        {0x09, kCloseEvent},              {0x0A, kWaitEvent},
        {0x0B, kTestEvent},               {0x0C, kEnableEvent},
        {0x0D, kDisableEvent},            {0x0E, kOpenThread},
        {0x0F, kCloseThread},             {0x10, kChangeThread},
        {0x12, kPadInitBuffers},          {0x13, kPadStart},
        {0x14, kPadStop},                 {0x15, kPadInitStart},
        {0x16, kPadGetButtons},           {0x17, kExceptionReturn},
        {0x18, kSetDefaultExitRecord},    {0x19, kSetExitRecord},
        {0x20, sio::kUndeliverEvent},
        {0x32, devlayer::kFileOpen},      {0x33, devlayer::kFileSeek},
        {0x34, devlayer::kFileRead},      {0x35, devlayer::kFileWrite},
        {0x36, devlayer::kFileClose},     {0x37, devlayer::kFileControl},
        {0x39, devlayer::kDescriptorDeviceFlag},
        {0x3A, devlayer::kFileGetChar},   {0x3B, devlayer::kFilePutChar},
        {0x3C, devlayer::kConsoleGetChar}, {0x3D, devlayer::kConsolePutChar},
        {0x3E, devlayer::kConsoleReadLine}, {0x3F, devlayer::kConsolePutString},
        {0x40, cdfs::kCdChangeDirectory},
        {0x41, devlayer::kFormatDevice},  {0x42, devlayer::kFirstFile},
        {0x43, devlayer::kNextFile},      {0x44, devlayer::kFileRename},
        {0x45, devlayer::kFileErase},
        {0x47, devlayer::kAddDeviceRoutine}, {0x48, devlayer::kRemoveDevice},
        {0x49, devlayer::kListDevices},
        {0x4A, kCardDriverInit},          {0x4B, kCardDriverStart},
        {0x4C, kCardDriverStop},          {0x4D, kCardInfo},
        {0x4E, kCardWrite},               {0x4F, kCardRead},
        {0x50, kFlag4c44Set},
        {0x56, kC0TableService},          {0x57, kB0TableService},
        {0x58, kCardServedChannel},       {0x5B, kPadChangeClear},
        {0x5C, kCardGetStatus},           {0x5D, kCardWaitIdle},
    };
    return rows;
}

const std::vector<Row>& c0_rows()
{
    static const std::vector<Row> rows = {
        {0x00, kInstallRcntHandlers},     {0x01, kSyscallQueueInstaller},
        {0x02, kEnqueueIrqHandler},       {0x03, kDequeueIrqHandler},
        // The exception handler's address, which a library asks the table for (B0:56h) to
        // patch the handler's first words.
        {0x06, kExceptionEntry},
        {0x07, kInstallExceptionVector},  {0x08, kHeap1Init},
        {0x0A, kRcntChangeClear},         {0x0C, kInstallHwEventHandler},
        {0x12, devlayer::kInitDeviceLayer},
        {0x1C, kAdjustA0Table},
    };
    return rows;
}

} // namespace

void add_card_device_template(SyntheticImage& image)
{
    using namespace devlayer;
    // "bu": a block device of 128-byte frames moved through the stream operations. Its
    // init does nothing: a program starts the card file system itself (A0:55h) once it has
    // started the card driver, as the console's libraries do; the operations the card
    // device has no routine for name its traps.
    constexpr u32 kName = kCardDeviceName;
    constexpr u32 kDescription = 0xBFC09E04;
    image.text(kName, "bu");
    image.text(kDescription, "CARD");
    std::vector<u32> words(kDeviceBytes / 4, kReturnZero1);
    words[kDevName / 4] = kName;
    words[kDevFlags / 4] = kDevFlagBlock | kDevFlagStream;
    words[kDevBlockSize / 4] = 128;
    words[kDevDescription / 4] = kDescription;
    words[kOpOpen / 4] = cardfs::kCardOpen;
    words[kOpTransfer / 4] = cardfs::kUnsupportedA;
    words[kOpClose / 4] = cardfs::kCardClose;
    words[kOpControl / 4] = cardfs::kUnsupportedB;
    words[kOpStreamRead / 4] = cardfs::ops::kStreamRead;
    words[kOpStreamWrite / 4] = cardfs::ops::kStreamWrite;
    words[kOpErase / 4] = cardfs::ops::kErase;
    words[kOpFirstFile / 4] = cardfs::ops::kFirstFile;
    words[kOpNextFile / 4] = cardfs::ops::kNextFile;
    words[kOpFormat / 4] = cardfs::kDeviceFormat;
    words[kOpRename / 4] = cardfs::ops::kRename;
    image.words(cdfs::kCardDeviceTemplate, words);
}

const KernelBodies& kernel_bodies()
{
    using namespace guest_words;
    static const KernelBodies bodies = {
        bios_kernel_bodies_boot_failure, bios_kernel_bodies_boot_failure_halt, bios_kernel_bodies_ring_put,
        bios_kernel_bodies_input_scan,   bios_kernel_bodies_ring_take,         bios_kernel_bodies_io_abort,
        bios_kernel_bodies_set_find_mode, bios_kernel_bodies_get_find_mode,    bios_kernel_bodies_address,
        static_cast<u32>(sizeof bios_kernel_bodies),
    };
    return bodies;
}

void add_kernel_call_tables(SyntheticImage& image)
{
    // The seven bodies go where the standard image holds nothing.
    const KernelBodies& k = kernel_bodies();
    for (u32 at = 0; at < k.bytes; at += 4)
        if (image.word_at(k.start + at) != 0) {
            std::fprintf(stderr, "bootable image: the kernel bodies at 0x%08X overlap the image's data\n", k.start + at);
            std::abort();
        }
    image.words(k.start, std::vector<u32>(std::begin(guest_words::bios_kernel_bodies),
                                          std::end(guest_words::bios_kernel_bodies)));
    for (const auto& [n, routine] : a0_rows())
        image.kernel_word(kA0TableTemplate + 4 * n, routine);
    image.kernel_word(kA0TableTemplate + 4 * 0xA1, k.boot_failure);
    for (const auto& [n, routine] : b0_rows())
        image.kernel_word(kB0Table + 4 * n, routine);
    for (const auto& [n, routine] : c0_rows())
        image.kernel_word(kC0Table + 4 * n, routine);
    const Row c0_bodies[] = {{0x15, k.ring_put},      {0x16, k.input_scan},    {0x17, k.ring_take},
                             {0x19, k.io_abort},      {0x1A, k.set_find_mode}, {0x1D, k.get_find_mode}};
    for (const auto& [n, routine] : c0_bodies)
        image.kernel_word(kC0Table + 4 * n, routine);
}

void add_exception_data(SyntheticImage& image)
{
    // The stack the interrupt-handler chains run on: the top of the kernel's own RAM
    // below user RAM, which nothing else of this image uses and the boot's user-RAM clear
    // does not reach.
    image.kernel_word(kExceptionStackTop, kKernelStack);
    // The default exit context (ra, sp, fp, s0-s7, gp): an exception whose handlers all
    // returned leaves through the return from exception, on the kernel's stack.
    image.kernel_word(kDefaultExitRecord, kExceptionReturn);
    image.kernel_word(kDefaultExitRecord + 4, kKernelStack);
}

void add_card_hook_words(SyntheticImage& image)
{
    // The four instructions the card driver's start-up copies into the kernel's exception
    // entry (0x281C): v0 = the card data-phase hook, a call of it (returning to 0x282C), a
    // nop. Without them the copy lays no-operations over no-operations and a card
    // transfer's data phase is never served.
    image.words(kCardExceptionSnippet, {0x3C020000, 0x24420000 | kCardDataPhaseHookLow, 0x0040F809, 0});
}

namespace {

// MIPS I encodings of the few instructions the exception save uses.
enum Reg : u32 { kZero = 0, kV0 = 2, kV1 = 3, kA0 = 4, kA1 = 5, kS0 = 16, kS1 = 17, kS3 = 19, kS4 = 20, kS6 = 22,
                 kK0 = 26, kK1 = 27, kGp = 28, kSp = 29, kFp = 30, kRa = 31 };
constexpr u32 kCop0Sr = 12, kCop0Cause = 13;
constexpr u32 i_type(u32 op, u32 rs, u32 rt, u32 imm) { return op << 26 | rs << 21 | rt << 16 | (imm & 0xFFFF); }
constexpr u32 sw(u32 rt, u32 base, u32 off) { return i_type(0x2B, base, rt, off); }
constexpr u32 lw(u32 rt, u32 base, u32 off) { return i_type(0x23, base, rt, off); }
constexpr u32 addi(u32 rt, u32 rs, u32 imm) { return i_type(0x08, rs, rt, imm); }
constexpr u32 move(u32 rd, u32 rs) { return rs << 21 | rd << 11 | 0x21; }
constexpr u32 mfc0(u32 rt, u32 rd) { return 0x40000000 | rt << 16 | rd << 11; }
constexpr u32 mfhi(u32 rd) { return rd << 11 | 0x10; }
constexpr u32 mflo(u32 rd) { return rd << 11 | 0x12; }
constexpr u32 jalr(u32 rs) { return rs << 21 | kRa << 11 | 0x09; }
constexpr u32 branch(u32 op, u32 rs, u32 rt, u32 at, u32 target) { return i_type(op, rs, rt, (target - at - 4) >> 2); }

} // namespace

void add_exception_save_words(SyntheticImage& image)
{
    // The exception save and queue walk (0x2810-0x296B) as instruction words, the same
    // instructions its translated body carries. Once the card driver has patched its call
    // slot (0x281C) the body no longer equals the image and runs interpreted from these
    // words; with the image's zeros there the walk would never run.
    constexpr u32 kSave = 0x2810;
    std::vector<u32> w;
    auto at = [&] { return kSave + 4 * static_cast<u32>(w.size()); };
    w.push_back(0);
    w.push_back(addi(kV1, kV1, 4));  // 0x2814: past the GTE command
    w.push_back(sw(kV1, kK0, 128));  // 0x2818: the saved pc
    for (int i = 0; i < 16; ++i)     // 0x281C: the card driver's call slot
        w.push_back(0);
    for (u32 r = 4; r <= 7; ++r)
        w.push_back(sw(r, kK0, 16 + 4 * (r - 4)));
    w.push_back(mfc0(kA0, kCop0Sr));
    w.push_back(sw(kA0, kK0, 140));
    w.push_back(mfc0(kA1, kCop0Cause));
    w.push_back(sw(kA1, kK0, 144));
    w.push_back(sw(kK1, kK0, 108));
    for (u32 r = 16; r <= 23; ++r)
        w.push_back(sw(r, kK0, 64 + 4 * (r - 16)));
    for (u32 r = 8; r <= 15; ++r)
        w.push_back(sw(r, kK0, 32 + 4 * (r - 8)));
    w.push_back(sw(24, kK0, 96));
    w.push_back(sw(25, kK0, 100));
    w.push_back(sw(kGp, kK0, 112));
    w.push_back(sw(kSp, kK0, 116));
    w.push_back(sw(kFp, kK0, 120));
    w.push_back(mfhi(kA0));
    w.push_back(sw(kA0, kK0, 132));
    w.push_back(mflo(kA0));
    w.push_back(sw(kA0, kK0, 136));
    w.push_back(lw(kSp, kZero, kExceptionStackTop));
    w.push_back(lw(kS3, kZero, 0x100));  // the queue array
    w.push_back(0);
    w.push_back(move(kGp, kZero));
    w.push_back(move(kFp, kSp));
    w.push_back(addi(kS4, kS3, 32));
    for (int i = 0; i < 6; ++i)
        w.push_back(0);
    constexpr u32 kQueue = 0x2914, kNode = 0x2924, kNext = 0x2954, kQueueEnd = 0x2964;
    w.push_back(lw(kS6, kS3, 0));  // 0x2914: a queue's first node
    w.push_back(0);
    w.push_back(branch(0x04, kS6, kZero, at(), kQueueEnd));
    w.push_back(0);
    w.push_back(lw(kS1, kS6, 8));  // 0x2924: its first function
    w.push_back(lw(kS0, kS6, 4));  // and its second
    w.push_back(branch(0x04, kS1, kZero, at(), kNext));
    w.push_back(0);
    w.push_back(jalr(kS1));  // 0x2934
    w.push_back(0);
    w.push_back(branch(0x04, kV0, kZero, at(), kNext));  // 0x293C
    w.push_back(0);
    w.push_back(branch(0x04, kS0, kZero, at(), kNext));  // 0x2944
    w.push_back(0);
    w.push_back(jalr(kS0));  // 0x294C, with a0 = the first function's answer
    w.push_back(move(kA0, kV0));
    w.push_back(lw(kS6, kS6, 0));  // 0x2954: the next node
    w.push_back(0);
    w.push_back(branch(0x05, kS6, kZero, at(), kNode));
    w.push_back(0);
    w.push_back(addi(kS3, kS3, 8));  // 0x2964: the next queue; the delay slot is the exit's nop
    w.push_back(branch(0x05, kS3, kS4, at(), kQueue));
    if (at() != 0x296C) {
        std::fprintf(stderr, "bootable image: the exception save's words end at 0x%X\n", at());
        std::abort();
    }
    for (size_t i = 0; i < w.size(); ++i)
        image.kernel_word(kSave + 4 * static_cast<u32>(i), w[i]);
}

void add_exception_entry_words(SyntheticImage& image)
{
    // The exception entry after the words a library's start-up lays over its head
    // (0x27E4-0x280F), as the assembler makes them: once the head is patched the entry runs
    // interpreted from RAM, on into these. The head stays as the image had it, so that the
    // patch changes the entry.
    using namespace guest_words;
    const u32 first = (bios_exception_entry_tail - bios_exception_entry_address) / 4;
    const u32 last = (bios_exception_entry_end - bios_exception_entry_address) / 4;
    for (u32 i = first; i < last; ++i)
        image.kernel_word(bios_exception_entry_address + 4 * i, bios_exception_entry[i]);
}

SyntheticImage bootable_image()
{
    SyntheticImage image = SyntheticImage::standard();
    add_cd_driver_tables(image);
    add_kernel_records(image);
    add_card_device_template(image);
    add_kernel_call_tables(image);
    add_exception_data(image);
    add_card_hook_words(image);
    add_exception_entry_words(image);
    add_exception_save_words(image);
    add_intro_module(image);
    return image;
}

} // namespace biostest
