// The music player's sample upload: every sample of the module to SPU RAM 0x1010 in one
// DMA write on channel 4, in 64-byte blocks (the count rounded up), after the SPU has been
// switched to DMA-write mode and shows it. Both waits are on the hardware alone.
#include "runtime/kit/guest_values.h"
#include "translated_bios/shell_kit.h"
#include "translated_bios/shell_music_addresses.h"

using namespace kit;
using namespace virezazi::shell;

namespace {

constexpr u32 kSampleBase = 514;                // SPU RAM 0x1010, in 8-byte units
constexpr u32 kTransferModeMask = 0x0030;       // control bits 4-5
constexpr u32 kTransferDmaWrite = 0x0020;
constexpr u32 kDelaySizeKept = 0xF0FFFFFF;      // bits 24-27 of the SPU's bus delay cleared
constexpr u32 kDmaToDeviceBlocks = 0x01000201;  // from RAM, sync mode 1, start
using kit::kDmaBusy;

} // namespace

// a0 = source, a1 = bytes. a1 carries the source while a0 is the I/O base; v1 the
// source again for the base-address store, then the busy bit.
BIOS_ROUTINE(VireZAZI, 1FC0D588, 39, 0x800330C4, 0x800330D8, 0x80033108, 0x8003311C)
{
    ROUTINE_BEGIN
        RUN(7);
        r[V0] = r[A1] >> 6;
        r[A1] = (r[A1] & 63) != 0 ? 1 : 0;
        r[V0] += r[A1];
        r[A1] = r[A0];
        r[A0] = kShellIoBase;
        r[A2] = kSampleBase;
        STORE16(kShellSpuTransferAddress, r[A2]);
        r[V1] = LOAD16U(kShellSpuControl);
        RUN(3);
        r[V0] <<= 16;
        r[V1] = (r[V1] & 0xFFCF) | kTransferDmaWrite;
        STORE16(kShellSpuControl, r[V1]);
        RUN(2);
        r[V0] |= 0x10;
        r[A2] = kTransferDmaWrite;
    RESUME(0x800330C4)  // until the SPU shows DMA-write mode
        r[V1] = LOAD16U(kShellSpuControl) & kTransferModeMask;
        RUN(4);
        GOTO_IF(r[V1] != r[A2], 0x800330C4);
    RESUME(0x800330D8)
        RUN(1);
        r[V1] = r[A1];
        r[A1] = LOAD32(kSpuBusDelay);
        RUN(3);
        r[A2] = kDelaySizeKept;
        r[A1] &= r[A2];
        STORE32(kSpuBusDelay, r[A1]);
        STORE32(kDma4Base, r[V1]);
        STORE32(kDma4Block, r[V0]);
        RUN(3);
        r[V1] = kDmaBusy;
        r[V0] = kDmaToDeviceBlocks;
        STORE32(kDma4Control, r[V0]);
    RESUME(0x80033108)  // until the channel has finished
        r[V0] = LOAD32(kDma4Control);
        RUN(4);
        r[V0] &= r[V1];
        GOTO_IF(r[V0] != 0, 0x80033108);
    RESUME(0x8003311C)
        RUN(2);
        RETURN();
    ROUTINE_END
}
