// A synthetic game image for the tests: the game's text (guest 0x800C0000 up to
// 0x801D3000) holding, at the code range of every game routine this test program carries,
// bytes of the test's choosing, and at their addresses the data records and tables the
// game's routines read, built from the layouts their descriptions give. The user's game is
// not available to the tests; this image is registered as the reference text the
// translations were made from, so they run while the guest's bytes still equal it.
//
// By default a routine's range holds filler words: reserved instructions (primary opcode
// 0x1F) that carry their own address, which the fallback interpreter refuses. A routine
// whose bytes the guest changes therefore shows, when the interpreter takes it up, that
// the translation did not run. Code whose instructions its description gives (the
// kernel-call stubs, the critical-section wrappers) is laid out as those instructions.
//
// Everything else the image holds is data, and data never lies in a routine's code: a
// machine refuses an image with a data record inside a declared code range (a word the
// routine treats as data, such as the limit word a routine is entered at, is declared as
// data, PsxRoutineDecl::entry_data_bytes, and lies outside its code).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/platform/psx_types.h"

namespace gametest {

inline constexpr u32 kTextStart = 0x800C0000;
inline constexpr u32 kTextEnd = 0x801D3000;

// The filler word at `address`: primary opcode 0x1F with the word's index in the rest.
constexpr u32 filler_word(u32 address)
{
    return 0x7C000000u | ((address >> 2) & 0x03FFFFFFu);
}

class GameImage {
public:
    static constexpr u32 kBytes = kTextEnd - kTextStart;

    // Filler at the code range of every game routine declared in this program (the
    // game's dispatch rows as they stand when it is made), zero elsewhere.
    GameImage();
    // With the data of every area below and the stubs' and wrappers' instructions.
    static GameImage standard();

    // Data records, at addresses in any segment (0x800C...., 0x000C...., 0xA00C....).
    GameImage& word(u32 address, u32 value);
    GameImage& words(u32 address, const std::vector<u32>& values);
    GameImage& half(u32 address, u16 value);
    GameImage& halves(u32 address, const std::vector<u16>& values);
    GameImage& bytes(u32 address, std::string_view data);
    GameImage& text(u32 address, std::string_view data);  // with its terminator
    // A text of the image where the game has one of its own: it must end (terminator
    // included) before `end`, where the game's next datum lies.
    GameImage& text_before(u32 address, u32 end, std::string_view data);
    // Code: instruction words from `address`, and filler words over `bytes` bytes from
    // `address` (word-aligned). A word that a routine reads among its own instruction words
    // is laid out as code too: it is part of the text the translation was made from.
    GameImage& code(u32 address, const std::vector<u32>& instructions);
    GameImage& fill_with_filler(u32 address, u32 bytes);

    // The data records that lie in the code of a routine declared in this program, one
    // message each naming the record and the routine with their addresses (none: the image
    // may be registered).
    std::vector<std::string> data_in_code() const;

    // A PS-X EXE of the image's bytes from the text's start up to `end`, entered at `entry`
    // (the stack and the rest of the header left to the boot's configuration).
    std::string exe(u32 entry, u32 end) const;

    u32 word_at(u32 address) const;
    u16 half_at(u32 address) const;
    std::string bytes_at(u32 address, u32 count) const;
    const std::vector<u8>& data() const { return bytes_; }
    // The bytes a machine registers as its reference text (which a blessing may rewrite).
    std::vector<u8>& data() { return bytes_; }

private:
    struct Record {
        u32 start;  // physical
        u32 bytes;
    };
    u32 offset(u32 address, u32 length) const;
    void put(u32 address, std::string_view data);
    GameImage& add_data(u32 address, std::string_view bytes);
    std::vector<u8> bytes_;
    std::vector<Record> records_;  // the data laid out, in order
};

// ---- The areas standard() lays out ----
// The kernel-call stubs (four instructions each, by the row of stubs) and the two
// critical-section wrappers.
void add_kernel_call_code(GameImage& image);
// The root-counter routines' pointer words and interrupt-bit table, with the console's
// register addresses.
void add_root_counter_data(GameImage& image);
// The GTE library's data: the exception-handler patch words, the matrix stack (empty) with
// its two messages, the sine and cosine table (gte_oracle.h).
void add_gte_data(GameImage& image);
// The interrupt manager's table and pointer words, its layers' and the vertical-sync
// routine's pointer words, and the texts they print.
void add_interrupt_data(GameImage& image);
// Not in standard(): the vertical-sync wait's poll loop as instruction words
// (guest/vsync_wait_loop.s) where the loop lies, for runs that count its passes as the game's
// own text lets them be counted (filler words keep every pass run); the game disc holds it.
void add_vsync_wait_loop_code(GameImage& image);
// The movie decoder's data: the quantisation and scale packets, the register pointers, its
// messages, the variable-length decoder's code tables and output limit (movie_oracle.h).
void add_movie_data(GameImage& image);
// The CD drive engine's and library's data: register pointers, the cause handlers' table,
// the per-command tables, names and messages (cd_drive_data.h), the drive idle.
void add_cd_data(GameImage& image);
// The program start's stack words, the SPU layer's pointers, tables and messages, the sound
// front layer's jump tables, messages, initial register values and tick routine
// (game_image_sound.h).
void add_program_start_data(GameImage& image);
void add_spu_data(GameImage& image);
void add_sound_data(GameImage& image);

// The GPU library's data: the driver table, the state words, the VRAM limits, the register
// address words, the end packet, the move packet, the formatted print's conversion table and
// digits, the tests' font (gpu_oracle.h) and the library's messages.
void add_gpu_data(GameImage& image);
// The text this image carries at one of the GPU library's message addresses.
const char* gpu_image_text(u32 address);
// The sound library's sequence, bank and voice data (game_image_sound_engine.cpp): the SPU
// register block's address words, the pitch table, the reverb work-area and preset tables,
// the reverb clear's block, the start values of a body transfer in pieces (the values:
// sound_engine_fixtures.h).
void add_sound_engine_data(GameImage& image);

// A format of this image printed with the values given, as its line reaches the console
// (up to the line's end, which the console writes its own way).
std::string printed_line(const char* format, u32 a = 0, u32 b = 0, u32 c = 0);

// The texts this image carries where the game has texts of its own.
inline constexpr const char* kMatrixOverflowTextValue = "dz: matrix stack full\n";
inline constexpr const char* kMatrixUnderflowTextValue = "dz: matrix stack empty\n";
inline constexpr const char* kMovieBadModeTextValue = "dz: mdec reset mode\n";
inline constexpr const char* kMovieInputNameValue = "dz: mdec in";
inline constexpr const char* kMovieOutputNameValue = "dz: mdec out";
inline constexpr const char* kMovieDmaStateFormatValue = "dz: dma %d %d %08x %08x\n";
inline constexpr const char* kMovieStatusFormatValue = "dz: status %d %d %d %d %d %d %d\n";
inline constexpr const char* kMovieTimeOutFormatValue = "dz: %s wait\n";
inline constexpr const char* kVsyncTimeOutTextValue = "dz: vsync out";
inline constexpr const char* kUnexpectedIrqFormatValue = "dz: irq %04x\n";
inline constexpr const char* kStrayIrqFormatValue = "dz: stray %04x %04x\n";
inline constexpr const char* kDmaReportFormatValue = "dz: dma %08x\n";
inline constexpr const char* kDmaChannelFormatValue = "dz: ch%d %08x\n";

} // namespace gametest
