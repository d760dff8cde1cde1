// ROM patches in the IPS (and its 32-bit-offset IPS32 variant) and BPS formats, applied in
// memory. A patch file is outside input: every offset and length in it is checked against
// the buffers, BPS checksums are verified, and a failure leaves nothing allocated.
#pragma once

#include <cstddef>
#include <cstdint>

// 0 unknown, 1 IPS ("PATCH"), 2 IPS32 ("IPS32"), 3 BPS ("BPS1").
int ips_detect_format(const uint8_t* patch, size_t patch_size);

// Each applier returns true with a new buffer (release it with free) and its length in the
// out-parameters; on failure they are left untouched. The source is never modified; a null
// source is accepted only with length 0.
bool ips_apply(const uint8_t* source, size_t source_size, const uint8_t* patch, size_t patch_size,
               uint8_t** out, size_t* out_size);
bool bps_apply(const uint8_t* source, size_t source_size, const uint8_t* patch, size_t patch_size,
               uint8_t** out, size_t* out_size);
// IPS, IPS32 or BPS chosen by the patch's header; anything else is rejected.
bool rom_patch_apply(const uint8_t* source, size_t source_size, const uint8_t* patch, size_t patch_size,
                     uint8_t** out, size_t* out_size);

// No patched image grows beyond this, whatever sizes a patch announces (an IPS32 offset or
// a BPS target size could otherwise ask for gigabytes).
inline constexpr size_t kRomPatchMaxOutput = size_t(1) << 30;
// The limit the appliers hold to: kRomPatchMaxOutput, unless a test lowers it (a fuzz run
// would otherwise spend its time and memory filling gigabyte gaps).
size_t& rom_patch_output_limit();
