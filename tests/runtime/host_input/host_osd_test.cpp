// On-screen display: message, status and volume-bar images by size and pixels, their
// timing, and drawing through an SDL software renderer. The images are also written as
// PNG files (osd_png/ in the test's working directory) for a look.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <stb_image_write.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/host_input/host_osd.h"
#include "runtime/host_input/host_osd_font.h"
#include "runtime/host_input/host_osd_overlays.h"
#include "runtime/host_input/host_input_services.h"
#include "tests/runtime/host_input/host_input_doubles.h"

namespace {

using doubles::world;

struct Image {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

Image text_image()
{
    const uint32_t* pixels = nullptr;
    Image image;
    if (host_osd_image(&pixels, &image.width, &image.height))
        image.pixels.assign(pixels, pixels + size_t(image.width) * size_t(image.height));
    return image;
}

Image volume_image()
{
    const uint32_t* pixels = nullptr;
    Image image;
    if (host_osd_volume_image(&pixels, &image.width, &image.height))
        image.pixels.assign(pixels, pixels + size_t(image.width) * size_t(image.height));
    return image;
}

void write_png(const std::string& name, const uint32_t* argb, int width, int height)
{
    std::filesystem::create_directories("osd_png");
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
        rgba[4 * i + 0] = uint8_t(argb[i] >> 16);
        rgba[4 * i + 1] = uint8_t(argb[i] >> 8);
        rgba[4 * i + 2] = uint8_t(argb[i]);
        rgba[4 * i + 3] = uint8_t(argb[i] >> 24);
    }
    EXPECT_NE(stbi_write_png(("osd_png/" + name).c_str(), width, height, 4, rgba.data(), width * 4), 0);
}

void write_png(const std::string& name, const Image& image)
{
    write_png(name, image.pixels.data(), image.width, image.height);
}

// Quiet: no message, status or bar, nothing owed. Each test starts on a clock far past
// every expiry an earlier test set.
void quiet_osd()
{
    static uint32_t s_epoch = 0;
    s_epoch += 10000000;
    host_osd_set_status(nullptr);
    world.now_ms = s_epoch;
    host_osd_needs_present();
    host_osd_image(nullptr, nullptr, nullptr);
    host_osd_volume_image(nullptr, nullptr, nullptr);
    host_osd_present_done();
}

class Osd : public ::testing::Test {
protected:
    void SetUp() override
    {
        doubles::start_sdl();
        doubles::reset();
        quiet_osd();
        host_osd_drop_textures();
    }
};

// Whether the 16 x 16 cell of character i shows `glyph`: each set bit a 2 x 2 white block,
// everything else background.
::testing::AssertionResult cell_shows(const Image& image, int i, const uint8_t* glyph)
{
    for (int y = 4; y < 20; ++y) {
        for (int x = 16 * i + 4; x < 16 * i + 20; ++x) {
            int bit = (x - 16 * i - 4) / 2, row = (y - 4) / 2;
            uint32_t want = ((glyph[row] >> bit) & 1) ? OSD_INK : OSD_BACKGROUND;
            if (image.at(x, y) != want)
                return ::testing::AssertionFailure() << "char " << i << " pixel (" << x << ", " << y << ") = "
                                                     << std::hex << image.at(x, y) << ", expected " << want;
        }
    }
    return ::testing::AssertionSuccess();
}

const uint8_t* glyph(char c)
{
    return FONT8X8[c - FONT8X8_FIRST];
}

TEST_F(Osd, MessageImageSizeAndPixels)
{
    host_osd_push("Saved slot 3", 1500);
    Image image = text_image();
    ASSERT_EQ(image.width, (8 * 12 + 4) * 2);
    ASSERT_EQ(image.height, 24);
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(cell_shows(image, i, glyph("Saved slot 3"[i])));
    // The border: the first and last four rows and columns are background.
    for (int x = 0; x < image.width; ++x)
        for (int y : {0, 3, 20, 23})
            ASSERT_EQ(image.at(x, y), OSD_BACKGROUND) << x << "," << y;
    for (int y = 0; y < 24; ++y)
        for (int x : {0, 3, image.width - 4, image.width - 1})
            ASSERT_EQ(image.at(x, y), OSD_BACKGROUND) << x << "," << y;
    // "!" row 0 is 0x18: bits 3 and 4, drawn 2 x 2.
    host_osd_push("!", 0);
    image = text_image();
    EXPECT_EQ(image.width, 24);
    for (int x = 4; x < 20; ++x)
        EXPECT_EQ(image.at(x, 4), (x >= 10 && x < 14) ? OSD_INK : OSD_BACKGROUND) << x;
    host_osd_push("Saved slot 3", 0);
    write_png("message.png", text_image());
}

TEST_F(Osd, LongTextAndCharactersOutsideTheFont)
{
    host_osd_push(std::string(100, 'W').c_str(), 0);
    Image image = text_image();
    EXPECT_EQ(image.width, 1016); // 63 characters kept
    EXPECT_EQ(image.height, 24);
    EXPECT_TRUE(cell_shows(image, 62, glyph('W')));

    // One glyph per UTF-8 character: the dashes as '-', anything else outside the font
    // (an e acute, a tab, a lone continuation byte, a sequence cut short) as '?'.
    host_osd_push("a\xE2\x80\x94z\t\xC3\xA9\x80-\xE2\x88\x92\xE2\x80", 0);
    image = text_image();
    const char shown[] = "a-z???" "--?";
    ASSERT_EQ(image.width, int(8 * (sizeof shown - 1) + 4) * 2);
    for (size_t i = 0; i + 1 < sizeof shown; ++i)
        EXPECT_TRUE(cell_shows(image, int(i), glyph(shown[i]))) << i;
    write_png("em_dash.png", image);

    std::string all;
    for (int c = FONT8X8_FIRST; c <= FONT8X8_LAST && all.size() < 63; ++c)
        all += char(c);
    host_osd_push(all.c_str(), 0);
    write_png("font_1.png", text_image());
    all.clear();
    for (int c = FONT8X8_FIRST + 63; c <= FONT8X8_LAST; ++c)
        all += char(c);
    host_osd_push(all.c_str(), 0);
    write_png("font_2.png", text_image());
}

// Whether character `column` of notice line `line` shows `glyph` at the font's own size
// (8 x 8 cells, lines 10 pixels apart, a 4-pixel border); a null glyph: background only.
::testing::AssertionResult notice_cell_shows(const Image& image, int line, int column, const uint8_t* glyph)
{
    for (int row = 0; row < 8; ++row) {
        for (int bit = 0; bit < 8; ++bit) {
            const int x = 4 + 8 * column + bit, y = 4 + OSD_NOTICE_LINE_HEIGHT * line + row;
            const uint32_t want = glyph && ((glyph[row] >> bit) & 1) ? OSD_INK : OSD_BACKGROUND;
            if (image.at(x, y) != want)
                return ::testing::AssertionFailure() << "line " << line << " column " << column << " pixel (" << x
                                                     << ", " << y << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// A notice: its title, an empty line, a line of words wrapped at the last blank that fits,
// a word longer than a line cut; drawn in place of the message while it lasts.
TEST_F(Osd, NoticeLinesAreWrappedAndWinOverTheMessage)
{
    std::string words;
    for (int i = 0; i < 20; ++i)
        words += std::string(words.empty() ? "" : " ") + "abcd";
    const uint32_t start = world.now_ms;
    host_osd_push("Fullscreen", 0);
    host_osd_show_notice(("Disc Image Not Found\n\n" + words + "\n" + std::string(90, 'p')).c_str(), 1000);
    const Image image = text_image();
    // Lines: the title, "", 15 words (74 characters), 5 words, 76 p, 14 p.
    ASSERT_EQ(image.width, 8 * OSD_NOTICE_COLUMNS + 8);
    ASSERT_EQ(image.height, OSD_NOTICE_LINE_HEIGHT * 6 + 6);
    EXPECT_TRUE(notice_cell_shows(image, 0, 0, glyph('D')));
    EXPECT_TRUE(notice_cell_shows(image, 0, 19, glyph('d')));
    EXPECT_TRUE(notice_cell_shows(image, 1, 0, nullptr));
    EXPECT_TRUE(notice_cell_shows(image, 2, 73, glyph('d')));
    EXPECT_TRUE(notice_cell_shows(image, 2, 74, nullptr)) << "the blank it broke at is not drawn";
    EXPECT_TRUE(notice_cell_shows(image, 3, 0, glyph('a'))) << "the next word starts the next line";
    EXPECT_TRUE(notice_cell_shows(image, 3, 24, nullptr));
    EXPECT_TRUE(notice_cell_shows(image, 4, 75, glyph('p')));
    EXPECT_TRUE(notice_cell_shows(image, 5, 13, glyph('p')));
    EXPECT_TRUE(notice_cell_shows(image, 5, 14, nullptr));
    write_png("notice.png", image);

    world.now_ms = start + 1000;
    EXPECT_EQ(text_image().width, image.width) << "inside its time";
    world.now_ms = start + 1001;
    EXPECT_EQ(text_image().width, (8 * 10 + 4) * 2) << "then the message again";
    EXPECT_EQ(host_osd_needs_present(), 1);

    // Past the line limit the last line kept says there is more.
    std::string many;
    for (int i = 0; i < 40; ++i)
        many += "line\n";
    host_osd_show_notice(many.c_str(), 0);
    const Image cut = text_image();
    ASSERT_EQ(cut.height, OSD_NOTICE_LINE_HEIGHT * OSD_NOTICE_LINES + 6);
    EXPECT_TRUE(notice_cell_shows(cut, OSD_NOTICE_LINES - 2, 0, glyph('l')));
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(notice_cell_shows(cut, OSD_NOTICE_LINES - 1, c, glyph('.')));

    host_osd_show_notice("", 0);
    host_osd_show_notice(nullptr, 0);
    EXPECT_EQ(text_image().height, cut.height) << "empty notices are ignored";
}

TEST_F(Osd, MessageTimingAndStatusLine)
{
    host_osd_push("", 0);
    host_osd_push(nullptr, 0);
    EXPECT_EQ(text_image().width, 0) << "empty pushes are ignored";

    uint32_t start = world.now_ms;
    host_osd_push("Fullscreen", 0);
    EXPECT_EQ(host_osd_set_status("Netplay: waiting for peer"), 25);
    world.now_ms = start + 2000;
    Image shown = text_image();
    EXPECT_EQ(shown.width, (8 * 10 + 4) * 2) << "the message wins while inside its 2,000 ms";
    EXPECT_EQ(host_osd_needs_present(), 1);
    world.now_ms = start + 2001;
    shown = text_image();
    EXPECT_EQ(shown.width, (8 * 25 + 4) * 2) << "then the status line";
    EXPECT_TRUE(cell_shows(shown, 0, glyph('N')));
    write_png("status.png", shown);

    EXPECT_EQ(host_osd_set_status(nullptr), 1);
    EXPECT_EQ(host_osd_set_status(""), 0);
    EXPECT_EQ(text_image().width, 0);
    EXPECT_EQ(host_osd_set_status(std::string(80, 's').c_str()), 63);
    host_osd_set_status(nullptr);
}

TEST_F(Osd, NeedsPresentAndTheClearingPresent)
{
    EXPECT_EQ(host_osd_needs_present(), 0);
    world.rewind.needs_present = true;
    EXPECT_EQ(host_osd_needs_present(), 1);
    world.rewind.needs_present = false;
    world.menu.needs_present = true;
    EXPECT_EQ(host_osd_needs_present(), 1);
    world.menu.needs_present = false;

    uint32_t start = world.now_ms;
    host_osd_push("Saved slot 1", 500);
    EXPECT_EQ(host_osd_needs_present(), 1);
    EXPECT_EQ(host_osd_present_done(), 1);
    world.now_ms = start + 501;
    EXPECT_EQ(host_osd_needs_present(), 1) << "the expiry asks for one present to remove it";
    EXPECT_EQ(host_osd_needs_present(), 1) << "owed until a present is done";
    EXPECT_EQ(host_osd_present_done(), 0);
    EXPECT_EQ(host_osd_needs_present(), 0);

    host_osd_set_status("Paused");
    EXPECT_EQ(host_osd_needs_present(), 1);
    host_osd_set_status(nullptr);
    EXPECT_EQ(host_osd_needs_present(), 1);
    EXPECT_EQ(host_osd_present_done(), 0);
    EXPECT_EQ(host_osd_needs_present(), 0);

    host_osd_show_volume(40, 100);
    EXPECT_EQ(host_osd_needs_present(), 1);
    world.now_ms += 101;
    EXPECT_EQ(volume_image().width, 0);
    EXPECT_EQ(host_osd_needs_present(), 1);
    host_osd_present_done();
    EXPECT_EQ(host_osd_needs_present(), 0);

    // Near the tick counter's wrap a message still lives its time.
    world.now_ms = 0xFFFFFF00u;
    host_osd_push("Wrap", 1000);
    world.now_ms = 0x00000100u;
    EXPECT_EQ(text_image().width, (8 * 4 + 4) * 2);
    world.now_ms = 0x00000300u;
    EXPECT_EQ(text_image().width, 0);
}

// Rows of the volume bar's interior that are filled.
int filled_rows(const Image& bar)
{
    int rows = 0;
    for (int y = 4; y < 236; ++y) {
        bool full = bar.at(4, y) == OSD_INK;
        for (int x = 4; x < 28; ++x)
            EXPECT_EQ(bar.at(x, y), full ? OSD_INK : OSD_BACKGROUND) << x << "," << y;
        rows += full;
        if (full) {
            EXPECT_EQ(bar.at(4, 235 - (rows - 1)), OSD_INK) << "fill grows from the bottom";
        }
    }
    return rows;
}

TEST_F(Osd, VolumeBar)
{
    host_volume_set(3);
    EXPECT_EQ(host_volume_adjust(-5), 0);
    EXPECT_EQ(host_volume_get(), 0);
    Image bar = volume_image();
    ASSERT_EQ(bar.width, 32);
    ASSERT_EQ(bar.height, 240);
    EXPECT_EQ(filled_rows(bar), 0);
    for (int i = 0; i < 240; ++i) {
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(bar.at(k, i), OSD_FRAME);
            EXPECT_EQ(bar.at(31 - k, i), OSD_FRAME);
        }
    }
    for (int x = 0; x < 32; ++x)
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(bar.at(x, k), OSD_FRAME);
            EXPECT_EQ(bar.at(x, 239 - k), OSD_FRAME);
        }
    write_png("volume_0.png", bar);

    host_volume_set(98);
    EXPECT_EQ(host_volume_adjust(5), 100);
    bar = volume_image();
    EXPECT_EQ(filled_rows(bar), 232);
    write_png("volume_100.png", bar);

    const struct {
        int percent, rows;
    } cases[] = {{1, 2}, {50, 116}, {33, 77}, {99, 230}, {-20, 0}, {250, 232}};
    for (const auto& c : cases) {
        host_osd_show_volume(c.percent, 0);
        EXPECT_EQ(filled_rows(volume_image()), c.rows) << c.percent << "%";
    }
    host_osd_show_volume(50, 0);
    write_png("volume_50.png", volume_image());

    // The bar lives 2,000 ms after the last change.
    uint32_t start = world.now_ms;
    host_volume_adjust(-5);
    world.now_ms = start + 2000;
    EXPECT_EQ(volume_image().width, 32);
    world.now_ms = start + 2001;
    EXPECT_EQ(volume_image().width, 0);
}

// ---- Drawing through SDL -----------------------------------------------------------------

struct Target {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    Target(int width, int height)
    {
        surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        EXPECT_NE(renderer, nullptr) << SDL_GetError();
        SDL_SetRenderDrawColor(renderer, 0, 0, 0x40, 0xFF);
        SDL_RenderClear(renderer);
    }
    ~Target()
    {
        host_osd_drop_textures();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    void draw()
    {
        host_osd_draw_sdl(renderer);
        SDL_RenderPresent(renderer);
    }
    uint32_t at(int x, int y) const
    {
        return static_cast<const uint32_t*>(surface->pixels)[size_t(y) * size_t(surface->pitch / 4) + size_t(x)];
    }
};

constexpr uint32_t kClear = 0xFF000040;

TEST_F(Osd, DrawnAtTheScaleOfTheOutput)
{
    const struct {
        int width, height, scale, margin;
    } cases[] = {
        {320, 240, 1, 8},
        {640, 480, 1, 8},
        {300, 1080, 2, 16},
        {200, 4320, 8, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        host_osd_push("!", 0);
        host_osd_show_volume(50, 0);
        Target target(c.width, c.height);
        target.draw();
        int s = c.scale, m = c.margin;
        // The message image at (m, m), s times larger: its background corner and the
        // first ink of "!" (image x 10, y 4).
        EXPECT_EQ(target.at(m - 1, m), kClear);
        EXPECT_EQ(target.at(m, m), OSD_BACKGROUND);
        EXPECT_EQ(target.at(m + 10 * s - 1, m + 4 * s), OSD_BACKGROUND);
        EXPECT_EQ(target.at(m + 10 * s, m + 4 * s), OSD_INK);
        EXPECT_EQ(target.at(m + 14 * s - 1, m + 6 * s - 1), OSD_INK);
        // The bar at the right edge (or at the margin when it does not fit), centred.
        int bar_x = c.width - 32 * s - m;
        if (bar_x < 0)
            bar_x = m;
        int bar_y = (c.height - 240 * s) / 2;
        if (bar_y < 0)
            bar_y = m;
        EXPECT_EQ(target.at(bar_x, bar_y), OSD_FRAME);
        EXPECT_EQ(target.at(bar_x - 1, bar_y + 10), kClear);
        EXPECT_EQ(target.at(bar_x + 4 * s, bar_y + 4 * s), OSD_BACKGROUND); // top of the interior: empty
        EXPECT_EQ(target.at(bar_x + 4 * s, bar_y + (236 - 1) * s), OSD_INK); // bottom row: filled
        EXPECT_EQ(target.at(bar_x + 4 * s - 1, bar_y + (236 - 1) * s), OSD_FRAME);
    }
}

TEST_F(Osd, RewindStripAndSaveStateMenu)
{
    Target target(640, 480);
    world.rewind.width = 64;
    world.rewind.height = 32;
    world.rewind.pixels.assign(64 * 32, 0xFF00FF00);
    world.rewind_slide = 0.5f;
    target.draw();
    // 480 x 32 is past 3,840, so the strip is 480 x 32 / 480 = 32 rows, half slid in.
    EXPECT_EQ(target.at(0, 463), kClear);
    EXPECT_EQ(target.at(0, 464), 0xFF00FF00u);
    EXPECT_EQ(target.at(639, 479), 0xFF00FF00u);
    EXPECT_EQ(host_osd_present_done(), 0);

    world.rewind.height = 7; // 480 x 7 is below 3,840: drawn at its own 7 rows
    world.rewind.pixels.assign(64 * 7, 0xFFFF0000);
    world.rewind_slide = 1.0f;
    SDL_RenderClear(target.renderer);
    target.draw();
    EXPECT_EQ(target.at(320, 472), kClear);
    EXPECT_EQ(target.at(320, 473), 0xFFFF0000u);

    world.rewind.pixels.clear();
    world.menu.width = 4;
    world.menu.height = 3;
    world.menu.pixels.assign(12, 0xFF123456);
    world.menu.pixels[11] = 0xFFABCDEF;
    SDL_RenderClear(target.renderer);
    target.draw();
    EXPECT_EQ(target.at(0, 0), 0xFF123456u);
    EXPECT_EQ(target.at(400, 300), 0xFF123456u);
    EXPECT_EQ(target.at(600, 400), 0xFFABCDEFu);
    EXPECT_EQ(target.at(639, 479), 0xFFABCDEFu);

    host_osd_draw_sdl(nullptr); // nothing to draw on
}

TEST_F(Osd, ComposedScreenForALook)
{
    Target target(640, 480);
    host_osd_push("Saved slot 3", 0);
    host_osd_show_volume(65, 0);
    world.rewind.width = 640;
    world.rewind.height = 48;
    world.rewind.pixels.assign(640 * 48, 0xFF3060A0);
    world.rewind_slide = 1.0f;
    target.draw();
    EXPECT_EQ(target.at(8, 8), OSD_BACKGROUND);
    EXPECT_EQ(target.at(600, 120), OSD_FRAME);
    EXPECT_EQ(target.at(0, 432), 0xFF3060A0u);
    write_png("screen_640x480.png", static_cast<const uint32_t*>(target.surface->pixels), 640, 480);
}

// Before machine state fills the overlays' record neither overlay is shown: no present is
// asked for, the strip stays hidden and the image answers hand out no image.
TEST(OsdOverlays, UnfilledOverlaysShowNothing)
{
    const HostOsdOverlays none = host_osd_overlays_none();
    EXPECT_FALSE(none.rewind_needs_present());
    EXPECT_FALSE(none.slot_menu_needs_present());
    EXPECT_EQ(none.rewind_slide(), 0.0f);
    const u32 dummy = 0;
    const u32* pixels = &dummy;
    int w = 5, h = 5;
    EXPECT_FALSE(none.rewind_image(&pixels, &w, &h));
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_FALSE(none.slot_menu_image(nullptr, nullptr, nullptr)) << "null outputs are allowed";
}

} // namespace
