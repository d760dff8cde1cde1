/*
 * Adapts the C++ disc reader to C callers. iso_open makes a heap handle that owns one ISOReader,
 * the other calls forward to that reader, and iso_close frees it. Sector data goes straight into
 * the caller's buffer, where the patch hook, if set, then edits it in place.
 */
#include "runtime/disc/iso_reader_c.h"

#include <new>

#include "runtime/disc/iso_reader.h"
#include "runtime/disc/mod_disc_patch.h"

struct iso_handle {
    PS1::ISOReader reader;
};

DiscSectorPatchFn g_disc_sector_patch_hook = nullptr;

extern "C" {

iso_handle* iso_open(const char* path)
{
    if (!path)
        return nullptr;
    auto* handle = new (std::nothrow) iso_handle;
    if (!handle)
        return nullptr;
    bool opened = false;
    // An exception must not unwind into C callers, so one thrown by Open counts as a failed open
    // and the handle is freed below.
    try {
        opened = handle->reader.Open(path);
    } catch (...) {
        opened = false;
    }
    if (!opened) {
        delete handle;
        return nullptr;
    }
    return handle;
}

int iso_read_sector(iso_handle* handle, int lba, uint8_t* buffer)
{
    // Negative values are refused before the cast, which would turn -1 into sector 4294967295.
    if (!handle || !buffer || lba < 0)
        return 0;
    if (!handle->reader.ReadSector(uint32_t(lba), buffer))
        return 0;
    // Runs only after a successful read. The hook's result is ignored, so a refused patch still
    // returns 1.
    if (g_disc_sector_patch_hook)
        g_disc_sector_patch_hook(uint32_t(lba), 0, buffer, int(PS1::kSectorUserBytes));
    return 1;
}

int iso_read_raw_sector(iso_handle* handle, int lba, uint8_t* buffer, int length)
{
    if (!handle || !buffer || lba < 0 || length < int(PS1::kSectorRawBytes))
        return 0;
    if (!handle->reader.ReadRawSector(uint32_t(lba), buffer))
        return 0;
    if (g_disc_sector_patch_hook)
        g_disc_sector_patch_hook(uint32_t(lba), 1, buffer, int(PS1::kSectorRawBytes));
    return 1;
}

int iso_read_subq(iso_handle* handle, int lba, uint8_t* buffer, int length, int* crc_ok)
{
    if (!handle || !buffer || !crc_ok || lba < 0 || length < int(PS1::kSubChannelQBytes))
        return 0;
    bool good = false;
    // A record with a bad CRC is still a success: the return is 1 and *crc_ok is 0. On failure
    // *crc_ok is left untouched.
    if (!handle->reader.ReadSubChannelQ(uint32_t(lba), buffer, &good))
        return 0;
    *crc_ok = good ? 1 : 0;
    return 1;
}

int iso_sector_count(iso_handle* handle)
{
    return handle ? int(handle->reader.GetSectorCount()) : 0;
}

int iso_track_count(iso_handle* handle)
{
    return handle ? handle->reader.TrackCount() : 1;
}

int iso_track_start_lba(iso_handle* handle, int track)
{
    return handle ? int(handle->reader.TrackStartLBA(track)) : 0;
}

int iso_track_pregap_lba(iso_handle* handle, int track)
{
    return handle ? int(handle->reader.TrackPregapLBA(track)) : 0;
}

int iso_track_is_audio(iso_handle* handle, int track)
{
    return handle && handle->reader.TrackIsAudio(track) ? 1 : 0;
}

void iso_close(iso_handle* handle)
{
    if (!handle)
        return;
    handle->reader.Close();
    delete handle;
}

} // extern "C"
