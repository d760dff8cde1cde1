// CRC-32 digests of parts of the machine, so two runs of the same frames can be compared
// part by part without keeping the state. Device parts digest exactly the bytes the
// device writes into its snapshot section. Guest thread only; not reentrant.
#pragma once

#include <cstddef>
#include <cstdint>

struct CPUState;

struct NetplayCoreParts {
    uint32_t cpu, clk, tim, ram, dirty, total;
};

struct NetplaySioParts {
    uint32_t part[5];
};

void netplay_core_digest_parts(const CPUState* ctx, NetplayCoreParts* out);
uint32_t netplay_core_digest(const CPUState* ctx);
uint32_t netplay_av_digest();
uint32_t netplay_cdrom_digest();
uint32_t netplay_spu_regs_digest();
uint32_t netplay_spu_digest();
uint32_t netplay_mdec_digest();
uint32_t netplay_aux_digest();
uint32_t netplay_spad_digest();
uint32_t netplay_dma_digest();
uint32_t netplay_sio_digest();
// With a null record only the serial-port snapshot's size is returned.
size_t netplay_sio_digest_parts(NetplaySioParts* out);
uint32_t netplay_baseline_ext_digest();
uint32_t netplay_master_digest(const CPUState* ctx);
