// The movie decoder's data in the standard game image.
#include "tests/translated_game/game_image.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/movie_oracle.h"
#include "translated_game/movie_decoder_addresses.h"

namespace gametest {

namespace {

constexpr u32 kLoadQuantBoth = 0x40000001;  // command 2, both tables (128 bytes)
constexpr u32 kLoadScale = 0x60000000;      // command 3
constexpr u32 kFirstRoutine = 0x800C0B34;   // the messages end before the game's first routine

} // namespace

void add_movie_data(GameImage& image)
{
    using namespace game;
    const movie::MdecTables& tables = movie::standard_tables();
    image.word(kMdecQuantPacket, kLoadQuantBoth);
    image.bytes(kMdecQuantLuma, std::string(tables.quant_luma.begin(), tables.quant_luma.end()));
    image.bytes(kMdecQuantChroma, std::string(tables.quant_chroma.begin(), tables.quant_chroma.end()));
    image.word(kMdecScalePacket, kLoadScale);
    for (u32 i = 0; i < tables.scale.size(); ++i)
        image.half(kMdecScaleTable + 2 * i, static_cast<u16>(tables.scale[i]));

    // The registers the library reaches through its pointer table, as the game image has
    // them: DMA channels 0-3 (address, block, control each), the MDEC's two and DPCR.
    image.words(kMdecIoPointers, {0x1F801080, 0x1F801084, 0x1F801088, 0x1F801090, 0x1F801094, 0x1F801098,
                                  0x1F8010A0, 0x1F8010A4, 0x1F8010A8, 0x1F8010B0, 0x1F8010B4, 0x1F8010B8,
                                  0x1F801820, 0x1F801824, 0x1F8010F0});

    // The messages, each within the room before the next.
    image.text_before(kMovieBadModeText, kMovieInputName, kMovieBadModeTextValue);
    image.text_before(kMovieInputName, kMovieOutputName, kMovieInputNameValue);
    image.text_before(kMovieOutputName, kMovieDmaStateFormat, kMovieOutputNameValue);
    image.text_before(kMovieDmaStateFormat, kMovieStatusFormat, kMovieDmaStateFormatValue);
    image.text_before(kMovieStatusFormat, kMovieTimeOutFormat, kMovieStatusFormatValue);
    image.text_before(kMovieTimeOutFormat, kFirstRoutine, kMovieTimeOutFormatValue);

    // The variable-length decoder's tables of the test's own code, and no output limit.
    image.bytes(kVlcAcTable, movie::ac_table_bytes());
    image.bytes(kVlcAcLongTable, movie::ac_long_table_bytes());
    image.bytes(kVlcDcLumaTable, movie::dc_table_bytes(false));
    image.bytes(kVlcDcChromaTable, movie::dc_table_bytes(true));
    image.word(kVlcOutputLimit, kVlcNoLimit);
}

} // namespace gametest
