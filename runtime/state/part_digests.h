// CRC-32 digests of parts of the machine, so two runs of the same frames can be compared
// part by part without keeping the state. Device parts digest exactly the bytes the
// device writes into its snapshot section. Guest thread only; not reentrant.
#pragma once

#include <cstddef>
#include <cstdint>

struct CPUState;

struct StateCoreParts {
    uint32_t cpu, clk, tim, ram, dirty, total;
};

struct StateSioParts {
    uint32_t part[5];
};

void state_core_digest_parts(const CPUState* ctx, StateCoreParts* out);
uint32_t state_core_digest(const CPUState* ctx);
uint32_t state_av_digest();
uint32_t state_cdrom_digest();
uint32_t state_spu_regs_digest();
uint32_t state_spu_digest();
uint32_t state_mdec_digest();
uint32_t state_aux_digest();
uint32_t state_spad_digest();
uint32_t state_dma_digest();
uint32_t state_sio_digest();
// With a null record only the serial-port snapshot's size is returned.
size_t state_sio_digest_parts(StateSioParts* out);
uint32_t state_baseline_ext_digest();
uint32_t state_master_digest(const CPUState* ctx);
