// Reading the machine for the reports without ever faulting: guest memory peeks bounded by
// the scratchpad and RAM sizes, and the CPU section shared by the heartbeat file and the
// freeze dump. Safe in a signal handler (no allocation, no locks, no stdio).
#pragma once

#include <cstdint>

#include "runtime/diag/fatal/diag_text.h"

struct CPUState;

// The CPU context the reports show: the debug server's when it registered one, else the
// one the frontend handed to diag_register_cpu; null when none.
void diag_register_cpu(CPUState* ctx);
CPUState* diag_cpu();

// {"addr":"0x%08X","len":%d,"hex":"..."}: up to `length` bytes at the guest address, from
// the scratchpad (clipped at its end) or main RAM (mirrors folded, clipped at 2 MiB); len 0
// for anything else or memory not allocated yet.
bool diag_append_peek(DiagText& out, uint32_t address, uint32_t length);
// hb_append_ram_peek: the same into a raw buffer; returns the new position.
int hb_append_ram_peek(char* buffer, int position, int size, uint32_t address, uint32_t length);
// The guest word at the address when the peek rules can read all four bytes; else false.
bool diag_peek_word(uint32_t address, uint32_t* out);

// The four peek members of the reports, starting at `"ra":` (no braces): 64 bytes from
// ra - 32, 48 bytes from s0 - 16, 64 bytes at the target of a J/JAL found at ra - 8, 64
// bytes at 0x80165000.
void diag_append_ram_peeks(DiagText& out, uint32_t ra, uint32_t s0, const char* indent);
// "cpu":{"pc",...,"gpr":[...]} from the context (all zeros when null).
void diag_append_cpu(DiagText& out, const CPUState* ctx);
