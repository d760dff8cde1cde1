// The discs the CD-ROM tests play, made by the real tools and cached beside the test
// program: an ISO 9660 image from xorriso (2048-byte sectors, no raw data), the same as a
// MODE2/2352 track, a two-track disc whose audio track is a sox tone behind a two-second
// pregap, and an XA disc whose ADPCM sectors the test encoder made from sox tones.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace cdrom_test {

namespace fs = std::filesystem;

struct XaStream {
    uint8_t file;
    uint8_t channel;
    uint8_t coding;
    int rate;
    bool stereo;
    std::vector<int> lbas;                       // its sectors, in order
    std::vector<std::vector<int16_t>> source;    // per sector: the tone, stereo frames at `rate`
    std::vector<std::vector<int16_t>> decoded;   // per sector: the encoder's decode, stereo frames
};

struct CdromImages {
    fs::path dir;

    fs::path iso;                    // xorriso, 2048-byte sectors
    std::vector<uint8_t> iso_bytes;
    uint32_t data_sectors = 0;

    fs::path data_cue;               // the ISO as one MODE2/2352 track
    std::vector<uint8_t> data_raw;   // its raw sectors

    fs::path two_track_cue;          // track 1 the data above, track 2 audio
    int track2_pregap = 0;           // LBA of INDEX 00
    int track2_start = 0;            // LBA of INDEX 01
    int two_track_sectors = 0;       // the lead-out
    std::vector<uint8_t> track2_audio;  // track 2 from INDEX 01 to the end

    fs::path xa_cue;                 // MODE2/2352, data and XA-ADPCM sectors
    std::vector<uint8_t> xa_raw;
    std::vector<XaStream> xa_streams;  // channels 0-3: 37800 stereo, 37800 mono, 18900 stereo, 18900 mono
    std::vector<int> xa_data_lbas;     // the data sectors between them
    int xa_eight_bit_lba = 0;          // one real-time audio sector with 8-bit coding (channel 4)
    int xa_first_lba = 0;              // first sector of the interleave
    int xa_sectors = 0;
};

const CdromImages& cdrom_images();

} // namespace cdrom_test
