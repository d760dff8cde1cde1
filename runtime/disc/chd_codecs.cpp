/*
 * Turns one compressed CHD hunk back into exactly the number of bytes the caller asks for, or
 * returns false. chd_make_codec picks a codec by its four-character code, and that codec drives
 * one or more stream decoders that live as long as it does and are restarted for every hunk. The
 * CD codecs decode all sectors and then all subcode into a scratch buffer, and assemble_frames
 * interleaves the two into frames. Because decoders and scratch buffers are reused, one codec
 * object can work on only one hunk at a time.
 */
#include "runtime/disc/chd_codecs.h"

#include <FLAC/stream_decoder.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <cstring>
#include <vector>

#include "runtime/disc/cd_ecc.h"
#include "runtime/disc/chd_huffman.h"
#include "runtime/platform/psx_types.h"

namespace PS1 {

namespace {

// ---------------------------------------------------------------------------------------
// The stream decoders the codecs are built from.

// Raw deflate, no zlib header or trailer.
class Inflater {
public:
    Inflater()
    {
        // Null allocator hooks make zlib use its own malloc and free, so they must be cleared
        // before the init call.
        std::memset(&stream_, 0, sizeof stream_);
        // Negative window bits select raw deflate. When the init fails, ready_ stays false,
        // decompress refuses every call and the destructor skips inflateEnd.
        ready_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK;
    }
    ~Inflater()
    {
        if (ready_)
            inflateEnd(&stream_);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    bool decompress(const u8* src, size_t src_size, u8* dst, size_t dst_size)
    {
        // The reset keeps the allocated window but clears the history and total_out, so one stream
        // serves many unrelated hunks.
        if (!ready_ || inflateReset(&stream_) != Z_OK)
            return false;
        // zlib counts in 32 bits, so larger sizes would be cut short by the casts below.
        if (src_size > UINT32_MAX || dst_size > UINT32_MAX)
            return false;
        stream_.next_in = const_cast<Bytef*>(src);
        stream_.avail_in = uInt(src_size);
        stream_.next_out = dst;
        stream_.avail_out = uInt(dst_size);
        int status = inflate(&stream_, Z_FINISH);
        // Z_BUF_ERROR is not fatal here: it also comes back when the output filled up before the
        // end of the stream was seen. The byte count below decides.
        if (status != Z_STREAM_END && status != Z_OK && status != Z_BUF_ERROR)
            return false;
        return stream_.total_out == dst_size;
    }

private:
    z_stream stream_;
    bool ready_ = false;
};

// Raw LZMA1 as the CHD writer produces it: no header, no end marker, the properties fixed
// (lc 3, lp 0, pb 2) and a dictionary no larger than the hunk, so a dictionary of the
// hunk's size decodes any hunk.
class LzmaDecoder {
public:
    explicit LzmaDecoder(size_t hunk_bytes)
    {
        // Picks the smallest power of two from 4096 up that holds the hunk, capped at 1 GiB: 19584
        // bytes give 4096, 8192, 16384, then 32768.
        u32 dict = 4096;
        while (dict < hunk_bytes && dict < (1u << 30))
            dict <<= 1;
        // The preset fills every option field, so it has to come before the overrides below.
        lzma_lzma_preset(&options_, 0);
        options_.dict_size = dict;
        options_.lc = 3;
        options_.lp = 0;
        options_.pb = 2;
        filters_[0].id = LZMA_FILTER_LZMA1;
        // The filter points into this same object, which is one reason copying is deleted: a copy
        // would still refer to the options of its source.
        filters_[0].options = &options_;
        // This entry ends the filter chain; liblzma reads the array until it meets it.
        filters_[1].id = LZMA_VLI_UNKNOWN;
        filters_[1].options = nullptr;
    }
    ~LzmaDecoder() { lzma_end(&stream_); }
    LzmaDecoder(const LzmaDecoder&) = delete;
    LzmaDecoder& operator=(const LzmaDecoder&) = delete;

    bool decompress(const u8* src, size_t src_size, u8* dst, size_t dst_size)
    {
        // Initialising again on every call drops the previous hunk's dictionary and state; liblzma
        // accepts a stream that is already in use, and the destructor frees it once.
        if (lzma_raw_decoder(&stream_, filters_) != LZMA_OK)
            return false;
        stream_.next_in = src;
        stream_.avail_in = src_size;
        stream_.next_out = dst;
        stream_.avail_out = dst_size;
        // With no end marker in the data, LZMA_OK is the usual result of a complete hunk, so
        // success is judged by the output being full.
        lzma_ret status = lzma_code(&stream_, LZMA_RUN);
        if (status != LZMA_OK && status != LZMA_STREAM_END)
            return false;
        return stream_.avail_out == 0;
    }

private:
    lzma_stream stream_ = LZMA_STREAM_INIT;
    lzma_options_lzma options_{};
    lzma_filter filters_[2]{};
};

// Holds one zstd context for all hunks. If the context could not be created, every decompress call
// fails; freeing a null context does nothing.
class ZstdDecoder {
public:
    ZstdDecoder() : context_(ZSTD_createDCtx()) {}
    ~ZstdDecoder() { ZSTD_freeDCtx(context_); }
    ZstdDecoder(const ZstdDecoder&) = delete;
    ZstdDecoder& operator=(const ZstdDecoder&) = delete;

    bool decompress(const u8* src, size_t src_size, u8* dst, size_t dst_size)
    {
        if (!context_)
            return false;
        size_t result = ZSTD_decompressDCtx(context_, dst, dst_size, src, src_size);
        // Errors come back in the same size_t as the byte count, so both tests are needed to
        // accept only a full hunk.
        return !ZSTD_isError(result) && result == dst_size;
    }

private:
    ZSTD_DCtx* context_;
};

// 16-bit stereo FLAC frames without a stream header: the CHD leaves the header out, so the
// decoder is handed one made up of the parameters the writer always uses (44.1 kHz, two
// channels, 16 bits, the codec's block size).
class FlacDecoder {
public:
    FlacDecoder() : decoder_(FLAC__stream_decoder_new()) {}
    ~FlacDecoder()
    {
        if (decoder_)
            FLAC__stream_decoder_delete(decoder_);
    }
    FlacDecoder(const FlacDecoder&) = delete;
    FlacDecoder& operator=(const FlacDecoder&) = delete;

    // Fills dst with dst_size / 4 stereo samples; consumed receives the bytes of src the
    // frames took (what follows them belongs to the caller).
    bool decode(const u8* src, size_t src_size, u32 block_size, u8* dst, size_t dst_size,
                bool big_endian, size_t* consumed)
    {
        // 16 to 65535 is the block size range STREAMINFO allows, and it fits the two bytes
        // make_header writes. The output must be whole stereo samples of four bytes.
        if (!decoder_ || block_size < 16 || block_size > 65535 || dst_size % 4 != 0)
            return false;
        make_header(block_size);
        // The callbacks work only from these members, so all of them are reset before the decoder
        // starts pulling data. src and dst are borrowed for the length of this call.
        src_ = src;
        src_size_ = src_size;
        position_ = 0;
        out_ = dst;
        out_samples_ = dst_size / 4;
        out_done_ = 0;
        big_endian_ = big_endian;
        failed_ = false;

        // Seek, length, end-of-file and metadata callbacks are left out. The tell callback is
        // needed, because the decode position queried below is derived from it.
        if (FLAC__stream_decoder_init_stream(decoder_, &FlacDecoder::read_cb, nullptr, &FlacDecoder::tell_cb,
                                             nullptr, nullptr, &FlacDecoder::write_cb, nullptr,
                                             &FlacDecoder::error_cb, this) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            return false;
        bool ok = FLAC__stream_decoder_process_until_end_of_metadata(decoder_);
        // Every frame yields at least one sample, so this bounds the loop for any input.
        size_t passes = out_samples_ + 2;
        // Stopping as soon as enough samples are out keeps the decoder from treating the bytes
        // after the last frame, such as cdfl's subcode, as another frame.
        while (ok && !failed_ && out_done_ < out_samples_ && passes-- > 0) {
            if (!FLAC__stream_decoder_process_single(decoder_))
                break;
            FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(decoder_);
            if (state == FLAC__STREAM_DECODER_END_OF_STREAM || state == FLAC__STREAM_DECODER_ABORTED)
                break;
        }
        FLAC__uint64 position = 0;
        // The position excludes bytes the decoder has buffered but not used, so it marks the exact
        // end of the last frame. It has to be read before finish, which resets the decoder for the
        // next init.
        bool have_position = FLAC__stream_decoder_get_decode_position(decoder_, &position);
        FLAC__stream_decoder_finish(decoder_);
        // The position counts the 42 made-up header bytes too: 1042 means 1000 bytes of src were
        // used. A smaller position than the header is refused before the subtraction could wrap.
        if (failed_ || out_done_ != out_samples_ || !have_position || position < sizeof header_ ||
            position - sizeof header_ > src_size)
            return false;
        if (consumed)
            *consumed = size_t(position - sizeof header_);
        return true;
    }

private:
    void make_header(u32 block_size)
    {
        static const u8 kTemplate[42] = {
            'f', 'L', 'a', 'C',
            0x80, 0x00, 0x00, 0x22, // last metadata block, STREAMINFO, 34 bytes
            0x00, 0x00, 0x00, 0x00, // minimum and maximum block size (filled in)
            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // frame sizes unknown
            // 44100 Hz (20 bits), 2 channels - 1 (3 bits), 16 bits - 1 (5 bits), length unknown
            0x0A, 0xC4, 0x42, 0xF0, 0x00, 0x00, 0x00, 0x00,
            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // no MD5
        };
        std::memcpy(header_, kTemplate, sizeof header_);
        // Minimum and maximum are set to the same value, high byte first: 2048 becomes 08 00 08
        // 00.
        header_[8] = header_[10] = u8(block_size >> 8);
        header_[9] = header_[11] = u8(block_size);
    }

    static FLAC__StreamDecoderReadStatus read_cb(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                                 void* client)
    {
        // Presents header_ followed by src_ as one continuous stream. A request may straddle the
        // join: 100 bytes asked for at position 0 take 42 from the header and 58 from src, if it
        // has that many.
        auto* self = static_cast<FlacDecoder*>(client);
        size_t total = sizeof self->header_ + self->src_size_;
        size_t want = *bytes;
        size_t given = 0;
        while (given < want && self->position_ < total) {
            if (self->position_ < sizeof self->header_) {
                size_t n = std::min(want - given, sizeof self->header_ - self->position_);
                std::memcpy(buffer + given, self->header_ + self->position_, n);
                given += n;
                self->position_ += n;
            } else {
                size_t offset = self->position_ - sizeof self->header_;
                size_t n = std::min(want - given, self->src_size_ - offset);
                std::memcpy(buffer + given, self->src_ + offset, n);
                given += n;
                self->position_ += n;
            }
        }
        *bytes = given;
        // Zero bytes must be reported as the end of the stream, or the decoder would keep asking.
        return given == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                          : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }

    static FLAC__StreamDecoderTellStatus tell_cb(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* client)
    {
        *offset = static_cast<FlacDecoder*>(client)->position_;
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderWriteStatus write_cb(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                   const FLAC__int32* const channels[], void* client)
    {
        auto* self = static_cast<FlacDecoder*>(client);
        u32 count = frame->header.blocksize;
        // The count is compared with the room left, so a frame that is too long is refused before
        // anything is written past dst. out_done_ never exceeds out_samples_, so the subtraction
        // cannot wrap.
        if (frame->header.channels != 2 || frame->header.bits_per_sample != 16 ||
            count > self->out_samples_ - self->out_done_) {
            self->failed_ = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }
        u8* out = self->out_ + self->out_done_ * 4;
        for (u32 i = 0; i < count; ++i) {
            for (int ch = 0; ch < 2; ++ch) {
                // The cast keeps the low 16 bits in two's complement: -2 becomes 0xFFFE, stored as
                // FF FE in big-endian order and FE FF in little-endian order.
                u16 sample = u16(channels[ch][i]);
                if (self->big_endian_) {
                    out[0] = u8(sample >> 8);
                    out[1] = u8(sample);
                } else {
                    out[0] = u8(sample);
                    out[1] = u8(sample >> 8);
                }
                out += 2;
            }
        }
        self->out_done_ += count;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void error_cb(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client)
    {
        // libFLAC can resynchronise and carry on after an error, but here a single error fails the
        // whole hunk.
        static_cast<FlacDecoder*>(client)->failed_ = true;
    }

    FLAC__StreamDecoder* decoder_;
    u8 header_[42] = {};
    const u8* src_ = nullptr;
    size_t src_size_ = 0;
    // Offset into the joined stream of header_ and src_, not into src_ alone.
    size_t position_ = 0;
    u8* out_ = nullptr;
    // This and out_done_ count stereo samples, not bytes.
    size_t out_samples_ = 0;
    size_t out_done_ = 0;
    bool big_endian_ = false;
    bool failed_ = false;
};

// The writer's FLAC block size: a quarter of the bytes (one stereo sample is four bytes),
// halved until it is no larger than the limit.
u32 flac_block_size(size_t bytes, u32 limit)
{
    // 18816 bytes with a limit of 2352 give 4704, then 2352, which is kept because it equals the
    // limit.
    size_t block = bytes / 4;
    while (block > limit)
        block /= 2;
    return u32(block);
}

// ---------------------------------------------------------------------------------------
// Plain codecs.

class ZlibCodec final : public ChdCodec {
public:
    bool decompress(const u8* src, size_t src_size, u8* dst, size_t dst_size) override
    {
        return inflater_.decompress(src, src_size, dst, dst_size);
    }

private:
    Inflater inflater_;
};

class LzmaCodec final : public ChdCodec {
public:
    // The dictionary is sized here once, so the codec must be created with the size of the hunks
    // it will decode.
    explicit LzmaCodec(size_t hunk_bytes) : lzma_(hunk_bytes) {}
    bool decompress(const u8* src, size_t src_size, u8* dst, size_t dst_size) override
    {
        return lzma_.decompress(src, src_size, dst, dst_size);
    }

private:
    LzmaDecoder lzma_;
};

class ZstdCodec final : public ChdCodec {
public:
    bool decompress(const u8* src, size_t src_size, u8* dst, size_t dst_size) override
    {
        return zstd_.decompress(src, src_size, dst, dst_size);
    }

private:
    ZstdDecoder zstd_;
};

// A Huffman code of the hunk's byte values, its tree first.
class HuffmanCodec final : public ChdCodec {
public:
    bool decompress(const u8* src, size_t src_size, u8* dst, size_t dst_size) override
    {
        ChdBitReader bits(src, src_size);
        ChdHuffmanDecoder decoder(256, 16);
        // The tree is read through the same bit reader as the data, which leaves the reader at the
        // first coded byte.
        if (!decoder.import_tree_huffman(bits))
            return false;
        for (size_t i = 0; i < dst_size; ++i) {
            int symbol = decoder.decode(bits);
            if (symbol < 0)
                return false;
            dst[i] = u8(symbol);
        }
        // Reading past the end of src is checked once, after the loop, and rejects the hunk even
        // though dst is already filled.
        return !bits.overrun();
    }
};

// One byte naming the sample order of the hunk ('L' little-endian, 'B' big-endian), then
// FLAC frames.
class FlacCodec final : public ChdCodec {
public:
    bool decompress(const u8* src, size_t src_size, u8* dst, size_t dst_size) override
    {
        // The size test comes first so that an empty hunk never has its first byte read.
        if (src_size < 1 || (src[0] != 'L' && src[0] != 'B'))
            return false;
        return flac_.decode(src + 1, src_size - 1, flac_block_size(dst_size, 2048), dst, dst_size, src[0] == 'B',
                            nullptr);
    }

private:
    FlacDecoder flac_;
};

// ---------------------------------------------------------------------------------------
// CD codecs.

// Splits the hunk back into frames, and rebuilds the sync pattern and parity of each
// frame whose bit is set in the leading flag bytes.
void assemble_frames(const u8* sectors, const u8* subcode, const u8* ecc_flags, u32 frames,
                     u8* dst)
{
    for (u32 f = 0; f < frames; ++f) {
        // The streams hold all sectors and then all subcode, while the output wants each sector
        // followed directly by its own subcode.
        u8* frame = dst + size_t(f) * kChdCdFrameBytes;
        std::memcpy(frame, sectors + size_t(f) * kChdCdSectorBytes, kChdCdSectorBytes);
        std::memcpy(frame + kChdCdSectorBytes, subcode + size_t(f) * kChdCdSubcodeBytes, kChdCdSubcodeBytes);
        // Flags run from the lowest bit up: frame 10 is bit 2 of byte 1. A null pointer means no
        // frame is rebuilt.
        if (ecc_flags && (ecc_flags[f / 8] & (1u << (f % 8)))) {
            std::memcpy(frame, kCdSyncPattern, sizeof kCdSyncPattern);
            // The parity is computed from the sector bytes just copied, so it must come after the
            // copy. It writes only inside the sector and leaves the subcode behind it alone.
            cd_ecc_generate(frame);
        }
    }
}

// Names the decoder of the sector stream. The subcode uses zstd for Zstd and deflate for the other
// two.
enum class Base { Zlib, Lzma, Zstd };

// cdzl, cdlz, cdzs: flag bytes (one bit per frame), the length of the sector stream (two
// bytes, three for hunks of 64 KiB and more), the sector stream, the subcode stream.
class CdCodec final : public ChdCodec {
public:
    CdCodec(Base base, u32 frames)
        : base_(base), frames_(frames), buffer_(size_t(frames) * kChdCdFrameBytes)
    {
        // Only sector data goes through LZMA, so the dictionary is sized without the subcode.
        if (base == Base::Lzma)
            lzma_ = std::make_unique<LzmaDecoder>(size_t(frames) * kChdCdSectorBytes);
    }

    bool decompress(const u8* src, size_t src_size, u8* dst, size_t dst_size) override
    {
        if (dst_size != size_t(frames_) * kChdCdFrameBytes)
            return false;
        size_t sector_bytes = size_t(frames_) * kChdCdSectorBytes;
        size_t subcode_bytes = size_t(frames_) * kChdCdSubcodeBytes;
        // Rounded up to whole bytes: 8 frames need one flag byte, 9 need two.
        size_t flag_bytes = (frames_ + 7) / 8;
        // The width depends on the size of the unpacked hunk, not on src_size.
        size_t length_bytes = dst_size < 65536 ? 2 : 3;
        size_t header = flag_bytes + length_bytes;
        if (src_size < header)
            return false;
        size_t base_size = 0;
        // The length is stored high byte first: 01 02 reads as 258.
        for (size_t i = 0; i < length_bytes; ++i)
            base_size = base_size << 8 | src[flag_bytes + i];
        // Subtracting is sound because header is already known to fit in src_size; this check in
        // turn keeps sub_size below from wrapping.
        if (base_size > src_size - header)
            return false;
        const u8* base_src = src + header;
        const u8* sub_src = base_src + base_size;
        // The subcode stream has no stored length; it is whatever remains of src.
        size_t sub_size = src_size - header - base_size;
        u8* sectors = buffer_.data();
        u8* subcode = sectors + sector_bytes;

        bool ok = false;
        switch (base_) {
        case Base::Zlib:
            ok = inflater_.decompress(base_src, base_size, sectors, sector_bytes) &&
                 inflater_.decompress(sub_src, sub_size, subcode, subcode_bytes);
            break;
        case Base::Lzma:
            ok = lzma_->decompress(base_src, base_size, sectors, sector_bytes) &&
                 inflater_.decompress(sub_src, sub_size, subcode, subcode_bytes);
            break;
        case Base::Zstd:
            ok = zstd_.decompress(base_src, base_size, sectors, sector_bytes) &&
                 zstd_.decompress(sub_src, sub_size, subcode, subcode_bytes);
            break;
        }
        if (!ok)
            return false;
        // The flag bytes open the hunk, so src itself serves as the flag array. dst is untouched
        // until both streams have decoded.
        assemble_frames(sectors, subcode, src, frames_, dst);
        return true;
    }

private:
    Base base_;
    u32 frames_;
    std::vector<u8> buffer_;
    Inflater inflater_;
    // Null unless base_ is Lzma, the only case that uses it.
    std::unique_ptr<LzmaDecoder> lzma_;
    ZstdDecoder zstd_;
};

// cdfl: the sector data as FLAC frames of big-endian samples from the first byte on, the
// deflated subcode right where the last frame ends. No flag bytes: audio has no parity.
class CdFlacCodec final : public ChdCodec {
public:
    explicit CdFlacCodec(u32 frames) : frames_(frames), buffer_(size_t(frames) * kChdCdFrameBytes) {}

    bool decompress(const u8* src, size_t src_size, u8* dst, size_t dst_size) override
    {
        if (dst_size != size_t(frames_) * kChdCdFrameBytes)
            return false;
        size_t sector_bytes = size_t(frames_) * kChdCdSectorBytes;
        size_t subcode_bytes = size_t(frames_) * kChdCdSubcodeBytes;
        u8* sectors = buffer_.data();
        u8* subcode = sectors + sector_bytes;
        size_t consumed = 0;
        // The block size is derived from the sector bytes alone, since the subcode is not part of
        // the audio stream.
        if (!flac_.decode(src, src_size, flac_block_size(sector_bytes, kChdCdSectorBytes), sectors, sector_bytes,
                          true, &consumed))
            return false;
        // decode guarantees that consumed is no larger than src_size, so the remaining length
        // cannot wrap.
        if (!inflater_.decompress(src + consumed, src_size - consumed, subcode, subcode_bytes))
            return false;
        assemble_frames(sectors, subcode, nullptr, frames_, dst);
        return true;
    }

private:
    u32 frames_;
    std::vector<u8> buffer_;
    FlacDecoder flac_;
    Inflater inflater_;
};

} // namespace

bool chd_codec_supported(u32 fourcc)
{
    // Keep this list in step with chd_make_codec. A true result covers only the code: the CD
    // codecs can still be refused there because of the hunk size.
    switch (fourcc) {
    case kChdCodecZlib:
    case kChdCodecLzma:
    case kChdCodecHuffman:
    case kChdCodecFlac:
    case kChdCodecZstd:
    case kChdCodecCdZlib:
    case kChdCodecCdLzma:
    case kChdCodecCdFlac:
    case kChdCodecCdZstd:
        return true;
    default:
        return false;
    }
}

std::unique_ptr<ChdCodec> chd_make_codec(u32 fourcc, u32 hunk_bytes)
{
    // The CD codecs work on whole frames only, so an empty hunk or one with a partial frame gives
    // them a null result. The plain codecs ignore this test.
    bool whole_frames = hunk_bytes != 0 && hunk_bytes % kChdCdFrameBytes == 0;
    u32 frames = hunk_bytes / kChdCdFrameBytes;
    switch (fourcc) {
    case kChdCodecZlib:
        return std::make_unique<ZlibCodec>();
    case kChdCodecLzma:
        return std::make_unique<LzmaCodec>(hunk_bytes);
    case kChdCodecHuffman:
        return std::make_unique<HuffmanCodec>();
    case kChdCodecFlac:
        return std::make_unique<FlacCodec>();
    case kChdCodecZstd:
        return std::make_unique<ZstdCodec>();
    case kChdCodecCdZlib:
        return whole_frames ? std::make_unique<CdCodec>(Base::Zlib, frames) : nullptr;
    case kChdCodecCdLzma:
        return whole_frames ? std::make_unique<CdCodec>(Base::Lzma, frames) : nullptr;
    case kChdCodecCdZstd:
        return whole_frames ? std::make_unique<CdCodec>(Base::Zstd, frames) : nullptr;
    case kChdCodecCdFlac:
        return whole_frames ? std::make_unique<CdFlacCodec>(frames) : nullptr;
    default:
        return nullptr;
    }
}

} // namespace PS1
