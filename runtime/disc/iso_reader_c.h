// The CD-ROM model's one way to the disc: a C interface over the disc image reader. A null
// handle is accepted everywhere and gives the failure value. Every sector read passes the
// mod runtime's disc patches before the caller sees it.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct iso_handle iso_handle;

// Null when the image cannot be opened (or path is null).
iso_handle* iso_open(const char* path);
// 1 after reading the 2048 user-data bytes, else 0.
int iso_read_sector(iso_handle* handle, int lba, uint8_t* buffer);
// 1 after reading the whole 2352-byte sector (length at least 2352), else 0.
int iso_read_raw_sector(iso_handle* handle, int lba, uint8_t* buffer, int length);
// 1 with the 12-byte subchannel Q record in buffer and its CRC-good flag in crc_ok.
int iso_read_subq(iso_handle* handle, int lba, uint8_t* buffer, int length, int* crc_ok);
int iso_sector_count(iso_handle* handle);
int iso_track_count(iso_handle* handle);   // 1 for a null handle
int iso_track_start_lba(iso_handle* handle, int track);
int iso_track_pregap_lba(iso_handle* handle, int track);
int iso_track_is_audio(iso_handle* handle, int track);
void iso_close(iso_handle* handle);

#ifdef __cplusplus
}
#endif
