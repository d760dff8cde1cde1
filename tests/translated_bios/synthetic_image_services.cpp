// The ROM data of the service routines in the synthetic image: the formatted-output
// engine's conversion table with its jump table, digit sets, prefixes and padding run; the
// compact debug-port print's bytes; the GPU services' and the TTY device's texts. The
// user's image holds its own; which conversions exist is this image's choice, made to
// exercise every handler: d i D (signed decimal), u U (unsigned), o (octal, prefix "0"),
// x and p (hexadecimal, prefix stored as "x0"), X (prefix "X0"), b (binary, prefix "b0"),
// N (ordinal), c (character argument), C (character from the format), s, S (escaped),
// %, n (count), q f e g (8-byte arguments) and Z (a handler number past the table).
#include "tests/translated_bios/synthetic_image.h"

#include <string>

#include "translated_bios/service_addresses.h"

namespace biostest {

namespace {

constexpr u32 kLowerDigits = 0xBFC09E80;
constexpr u32 kUpperDigits = 0xBFC09E94;
constexpr u32 kPrefixLowerHex = 0xBFC09EA8;  // "x0": prints as 0x
constexpr u32 kPrefixUpperHex = 0xBFC09EAC;
constexpr u32 kPrefixOctal = 0xBFC09EB0;
constexpr u32 kPrefixBinary = 0xBFC09EB4;

// Handler numbers this image's jump table gives a meaning to.
enum Handler : u32 {
    kInteger = 0,
    kIntegerToo = 1,
    kSkip8 = 2,
    kCount = 3,
    kPercent = 4,
    kString = 5,
    kEscaped = 6,
    kCharacterArgument = 7,
    kCharacterFormat = 8,
    kIntegerNine = 9,
    kOrdinal = 12,
    kPastTable = 13,
};

struct Record {
    char conversion;
    u32 base, digits, is_signed, prefix, handler;
};

} // namespace

void add_service_data(SyntheticImage& image)
{
    using namespace virezazi;
    // The engine's jump table: handler numbers 0-12 to the handler entries.
    image.words(kFormatJumpTable, {kFormatInteger, kFormatInteger, kFormatSkip8, kFormatCount, kFormatPercent,
                                   kFormatString, kFormatEscaped, kFormatCharacter, kFormatCharacter, kFormatInteger,
                                   kFormatInteger, kFormatInteger, kFormatInteger});
    image.bytes(kFormatSpaces, std::string(56, ' '));
    const Record records[kFormatRecords] = {
        {'d', 10, kLowerDigits, 1, 0, kInteger},        {'i', 10, kLowerDigits, 1, 0, kInteger},
        {'u', 10, kLowerDigits, 0, 0, kInteger},        {'o', 8, kLowerDigits, 0, kPrefixOctal, kInteger},
        {'x', 16, kLowerDigits, 0, kPrefixLowerHex, kInteger},
        {'X', 16, kUpperDigits, 0, kPrefixUpperHex, kInteger},
        {'p', 16, kLowerDigits, 0, kPrefixLowerHex, kInteger},
        {'b', 2, kLowerDigits, 0, kPrefixBinary, kIntegerToo},
        {'D', 10, kLowerDigits, 1, 0, kIntegerToo},     {'U', 10, kLowerDigits, 0, 0, kIntegerNine},
        {'N', 10, kLowerDigits, 0, 0, kOrdinal},        {'c', 0, 0, 0, 0, kCharacterArgument},
        {'C', 0, 0, 0, 0, kCharacterFormat},            {'s', 0, 0, 0, 0, kString},
        {'S', 0, 0, 0, 0, kEscaped},                    {'%', 0, 0, 0, 0, kPercent},
        {'n', 0, 0, 0, 0, kCount},                      {'q', 0, 0, 0, 0, kSkip8},
        {'f', 0, 0, 0, 0, kSkip8},                      {'e', 0, 0, 0, 0, kSkip8},
        {'g', 0, 0, 0, 0, kSkip8},                      {'Z', 0, 0, 0, 0, kPastTable},
    };
    for (u32 i = 0; i < kFormatRecords; ++i) {
        const Record& r = records[i];
        image.words(kFormatTable + kFormatRecordBytes * i,
                    {static_cast<u32>(r.conversion), r.base, r.digits, r.is_signed, r.prefix, r.handler});
    }
    image.text(kLowerDigits, "0123456789abcdef");
    image.text(kUpperDigits, "0123456789ABCDEF");
    image.text(kPrefixLowerHex, "x0");
    image.text(kPrefixUpperHex, "X0");
    image.text(kPrefixOctal, "0");
    image.text(kPrefixBinary, "b0");
    image.text(kNullStringText, "(null)");
    image.bytes(kPercentByte, "%");

    // The compact print's bytes.
    image.bytes(kDebugDigits, "0123456789abcdef");
    image.bytes(kDebugHexZero, "0");
    image.bytes(kDebugFill, " ");
    image.bytes(kDebugMinus, "-");
    image.bytes(kDebugPointerPrefix, "0x");
    image.bytes(kDebugUnlistedMessage, "(unlisted directive: %");
    image.bytes(kDebugUnlistedEnd, ")");

    // The GPU services' texts: the time-out report and the linked-list start's lines.
    image.text(kGpuTimeoutFormat, "GPU %s timeout %x\n");
    image.text(kGpuUploadWaitName, "upload");
    image.text(kGpuIdleWaitName, "idle wait");
    image.text(kGpuDmaWaitName, "dma wait");
    image.text(kGpuListFormat1, "list %x\n");
    image.text(kGpuListFormat2, "dma %x\n");
    image.text(kGpuListFormat3, "go\n");

    // The TTY device's abort message.
    image.text(kTtyAbortMessage, "tty: bad request");
}

} // namespace biostest
