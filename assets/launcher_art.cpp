// Draws the launcher's pictures and the window icon: the three controller pictures, the
// brand mark, the placeholder box art, the four disc-verdict icons, the memory card, the
// five cartridge pictures and the window icon. The build runs this once and installs the
// files beside the program (assets/img/*.tga, assets/durezavor.png); nothing it makes is
// kept in the repository.
//
// Every picture is built from a few filled shapes (rounded boxes, discs, rings, strokes,
// triangles), each edge smoothed by 4 x 4 samples per pixel, painted one over the other
// on a transparent canvas. Large areas are flat colours, so a picture scaled down by the
// launcher still shows each colour exactly inside its area.
//
// Usage: launcher_art OUTPUT_DIR   (writes OUTPUT_DIR/img/*.tga and OUTPUT_DIR/durezavor.png)
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Rgba {
    float r, g, b, a;
};

constexpr Rgba rgb(int r, int g, int b, int a = 255)
{
    return Rgba{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

// Inside test of one shape at a point (pixel units, y down).
using Shape = std::function<bool(float x, float y)>;

class Canvas {
public:
    Canvas(int w, int h) : w_(w), h_(h), px_(size_t(w) * size_t(h), Rgba{0, 0, 0, 0}) {}

    // Paints the shape in the colour over what is there, with the covered share of each
    // pixel's 16 samples as its weight.
    void fill(const Shape& inside, Rgba c)
    {
        constexpr int kSub = 4;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                int hits = 0;
                for (int sy = 0; sy < kSub; ++sy)
                    for (int sx = 0; sx < kSub; ++sx)
                        hits += inside(float(x) + (float(sx) + 0.5f) / kSub, float(y) + (float(sy) + 0.5f) / kSub);
                if (hits == 0)
                    continue;
                const float a = c.a * float(hits) / float(kSub * kSub);
                Rgba& d = px_[size_t(y) * size_t(w_) + size_t(x)];
                const float out_a = a + d.a * (1 - a);
                if (out_a <= 0)
                    continue;
                d.r = (c.r * a + d.r * d.a * (1 - a)) / out_a;
                d.g = (c.g * a + d.g * d.a * (1 - a)) / out_a;
                d.b = (c.b * a + d.b * d.a * (1 - a)) / out_a;
                d.a = out_a;
            }
    }

    std::vector<unsigned char> bytes() const
    {
        std::vector<unsigned char> out;
        out.reserve(px_.size() * 4);
        auto q = [](float v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
        for (const Rgba& p : px_) {
            out.push_back(q(p.r));
            out.push_back(q(p.g));
            out.push_back(q(p.b));
            out.push_back(q(p.a));
        }
        return out;
    }
    int width() const { return w_; }
    int height() const { return h_; }

private:
    int w_, h_;
    std::vector<Rgba> px_;
};

// ---- Shapes ----

Shape box(float x0, float y0, float x1, float y1, float radius = 0)
{
    return [=](float x, float y) {
        if (x < x0 || x > x1 || y < y0 || y > y1)
            return false;
        const float cx = std::clamp(x, x0 + radius, x1 - radius);
        const float cy = std::clamp(y, y0 + radius, y1 - radius);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
    };
}

Shape disc(float cx, float cy, float r)
{
    return [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

Shape ring(float cx, float cy, float r_out, float r_in)
{
    return [=](float x, float y) {
        const float d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        return d <= r_out * r_out && d >= r_in * r_in;
    };
}

// A stroke of the given width from (x0, y0) to (x1, y1) with round ends.
Shape stroke(float x0, float y0, float x1, float y1, float width)
{
    return [=](float x, float y) {
        const float dx = x1 - x0, dy = y1 - y0;
        const float len2 = dx * dx + dy * dy;
        float t = len2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / len2 : 0;
        t = std::clamp(t, 0.0f, 1.0f);
        const float px = x0 + t * dx - x, py = y0 + t * dy - y;
        return px * px + py * py <= width * width / 4;
    };
}

Shape triangle(float ax, float ay, float bx, float by, float cx, float cy)
{
    return [=](float x, float y) {
        auto side = [&](float x0, float y0, float x1, float y1) { return (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0); };
        const float s0 = side(ax, ay, bx, by), s1 = side(bx, by, cx, cy), s2 = side(cx, cy, ax, ay);
        return (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
    };
}

Shape either(Shape a, Shape b)
{
    return [=](float x, float y) { return a(x, y) || b(x, y); };
}

Shape but_not(Shape a, Shape b)
{
    return [=](float x, float y) { return a(x, y) && !b(x, y); };
}

// ---- The pictures ----

// The controller: a light body with two grips, shoulder buttons, the direction pad, the
// four face buttons with their marks, select and start; the analog one adds two sticks
// and the mode light. 240 x 156, drawn at half size in the launcher's 120 x 78 box.
constexpr Rgba kPadBody = rgb(203, 199, 190);
constexpr Rgba kPadShade = rgb(168, 164, 156);
constexpr Rgba kPadDark = rgb(74, 76, 84);
constexpr Rgba kPadButton = rgb(58, 60, 68);
constexpr Rgba kStick = rgb(44, 46, 52);
constexpr Rgba kStickTop = rgb(86, 88, 96);

Canvas pad(bool analog)
{
    Canvas c(240, 156);
    // Shoulder buttons first: the body covers their lower halves.
    c.fill(box(44, 14, 92, 40, 8), kPadShade);
    c.fill(box(148, 14, 196, 40, 8), kPadShade);
    c.fill(box(50, 20, 86, 40, 6), kPadDark);
    c.fill(box(154, 20, 190, 40, 6), kPadDark);
    const Shape body = either(either(box(34, 28, 206, 104, 30), stroke(70, 84, 50, 132, 52)), stroke(170, 84, 190, 132, 52));
    c.fill(body, kPadBody);
    // Direction pad.
    c.fill(disc(70, 64, 25), kPadShade);
    c.fill(either(box(62, 42, 78, 86, 3), box(48, 56, 92, 72, 3)), kPadDark);
    // Face buttons and their marks.
    c.fill(disc(170, 64, 34), kPadShade);
    const struct {
        float x, y;
    } face[4] = {{170, 44}, {190, 64}, {170, 84}, {150, 64}};
    for (const auto& f : face)
        c.fill(disc(f.x, f.y, 10), kPadButton);
    c.fill(but_not(triangle(170, 37, 163, 49, 177, 49), triangle(170, 41, 166, 47, 174, 47)), rgb(64, 196, 142));
    c.fill(ring(190, 64, 6, 3.8f), rgb(232, 88, 96));
    c.fill(either(stroke(165, 79, 175, 89, 2.4f), stroke(175, 79, 165, 89, 2.4f)), rgb(110, 150, 235));
    c.fill(but_not(box(145, 59, 155, 69), box(147.4f, 61.4f, 152.6f, 66.6f)), rgb(226, 130, 200));
    // Select and start.
    c.fill(stroke(104, 62, 114, 62, 7), kPadDark);
    c.fill(stroke(126, 58, 136, 66, 7), kPadDark);
    if (analog) {
        for (float x : {98.0f, 142.0f}) {
            c.fill(disc(x, 96, 19), kPadShade);
            c.fill(disc(x, 96, 15), kStick);
            c.fill(disc(x, 96, 10), kStickTop);
        }
        c.fill(disc(120, 80, 3), rgb(224, 52, 52));
    }
    return c;
}

// A disc seen from above on a rounded tile: its face, a rim, the hub and the hole.
struct DiscTile {
    Rgba tile, face, rim, hub, hole;
    float inset, corner, radius, rim_width;
};

Canvas disc_on_tile(const DiscTile& d)
{
    Canvas c(64, 64);
    c.fill(box(d.inset, d.inset, 64 - d.inset, 64 - d.inset, d.corner), d.tile);
    c.fill(disc(32, 32, d.radius), d.face);
    c.fill(ring(32, 32, d.radius, d.radius - d.rim_width), d.rim);
    c.fill(disc(32, 32, 8.5f), d.hub);
    c.fill(disc(32, 32, 4), d.hole);
    return c;
}

// The brand mark beside the title: the disc on an accent tile, 64 x 64.
Canvas brand()
{
    return disc_on_tile({rgb(26, 90, 214), rgb(214, 224, 240), rgb(150, 170, 205), rgb(26, 90, 214), rgb(10, 12, 20),
                         2, 14, 23, 4});
}

// The box art shown until a game brings its own: a disc in an open case, 576 x 512.
Canvas box_art()
{
    Canvas c(576, 512);
    c.fill(box(8, 8, 568, 504, 18), rgb(28, 39, 64));
    c.fill(box(24, 24, 552, 488, 12), rgb(22, 29, 46));
    c.fill(box(24, 24, 60, 488, 8), rgb(40, 50, 72));
    c.fill(disc(306, 256, 200), rgb(190, 198, 214));
    c.fill(ring(306, 256, 200, 188), rgb(150, 160, 182));
    c.fill(ring(306, 256, 150, 146), rgb(170, 180, 200));
    c.fill(disc(306, 256, 62), rgb(120, 132, 156));
    c.fill(disc(306, 256, 40), rgb(22, 29, 46));
    c.fill(ring(306, 256, 118, 112), rgb(206, 214, 228));
    return c;
}

// The disc verdict icons: verified, verified with warnings, failed, not known; 64 x 64.
Canvas verdict(int kind)
{
    Canvas c(64, 64);
    const Rgba ink = rgb(255, 255, 255);
    switch (kind) {
    case 0:
        c.fill(disc(32, 32, 29), rgb(70, 227, 155));
        c.fill(either(stroke(18, 33, 28, 43, 7), stroke(28, 43, 46, 22, 7)), rgb(10, 40, 28));
        break;
    case 1:
        c.fill(triangle(32, 5, 60, 57, 4, 57), rgb(245, 178, 60));
        c.fill(stroke(32, 22, 32, 40, 7), rgb(50, 32, 6));
        c.fill(disc(32, 49, 4), rgb(50, 32, 6));
        break;
    case 2:
        c.fill(disc(32, 32, 29), rgb(241, 82, 82));
        c.fill(either(stroke(21, 21, 43, 43, 7), stroke(43, 21, 21, 43, 7)), ink);
        break;
    default:
        c.fill(disc(32, 32, 29), rgb(126, 138, 163));
        c.fill(stroke(19, 32, 45, 32, 7), ink);
        break;
    }
    return c;
}

// A memory card: body, label and the row of contacts at the top; 148 x 164 (37 : 41).
Canvas memcard()
{
    Canvas c(148, 164);
    c.fill(box(6, 4, 142, 160, 10), rgb(120, 126, 140));
    c.fill(box(14, 10, 134, 40, 4), rgb(70, 74, 86));
    for (int i = 0; i < 8; ++i) {
        const float x = 22 + float(i) * 14;
        c.fill(box(x, 14, x + 8, 36, 2), rgb(214, 180, 90));
    }
    c.fill(box(20, 56, 128, 148, 6), rgb(228, 232, 240));
    c.fill(box(32, 72, 116, 84, 3), rgb(46, 125, 255));
    c.fill(box(32, 96, 100, 104, 2), rgb(150, 158, 176));
    c.fill(box(32, 114, 88, 122, 2), rgb(150, 158, 176));
    return c;
}

// A cartridge in one of five colours (the first an empty slot), 128 x 132.
Canvas cart(Rgba shell, bool empty)
{
    Canvas c(128, 132);
    if (empty) {
        c.fill(but_not(box(8, 6, 120, 126, 10), box(14, 12, 114, 120, 6)), rgb(126, 138, 163));
        return c;
    }
    c.fill(box(8, 6, 120, 126, 10), shell);
    c.fill(box(22, 24, 106, 92, 6), rgb(232, 236, 244));
    for (int i = 0; i < 6; ++i) {
        const float x = 24 + float(i) * 14;
        c.fill(box(x, 108, x + 8, 126, 1), rgb(214, 180, 90));
    }
    return c;
}

// The window icon: the disc on a dark tile, 64 x 64.
Canvas window_icon()
{
    return disc_on_tile({rgb(16, 20, 31), rgb(196, 206, 224), rgb(46, 125, 255), rgb(46, 125, 255), rgb(16, 20, 31),
                         1, 12, 26, 4});
}

bool write_tga(const fs::path& path, const Canvas& c)
{
    const std::vector<unsigned char> px = c.bytes();
    return stbi_write_tga(path.string().c_str(), c.width(), c.height(), 4, px.data()) != 0;
}

bool write_png(const fs::path& path, const Canvas& c)
{
    const std::vector<unsigned char> px = c.bytes();
    return stbi_write_png(path.string().c_str(), c.width(), c.height(), 4, px.data(), c.width() * 4) != 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argc > 0 ? argv[0] : "launcher_art");
        return 2;
    }
    const fs::path out = argv[1];
    const fs::path img = out / "img";
    std::error_code ec;
    fs::create_directories(img, ec);
    if (ec) {
        std::fprintf(stderr, "launcher_art: cannot create %s: %s\n", img.string().c_str(), ec.message().c_str());
        return 1;
    }
    const struct {
        const char* name;
        Canvas picture;
    } pictures[] = {
        {"pad.tga", pad(true)},
        {"pad_analog.tga", pad(true)},
        {"pad_digital.tga", pad(false)},
        {"brand_psx.tga", brand()},
        {"boxart.tga", box_art()},
        {"verdict_ok.tga", verdict(0)},
        {"verdict_warn.tga", verdict(1)},
        {"verdict_bad.tga", verdict(2)},
        {"verdict_none.tga", verdict(3)},
        {"memcard.tga", memcard()},
        {"cart_empty.tga", cart(rgb(0, 0, 0), true)},
        {"cart_red.tga", cart(rgb(200, 56, 60), false)},
        {"cart_blue.tga", cart(rgb(52, 96, 200), false)},
        {"cart_yellow.tga", cart(rgb(226, 184, 48), false)},
        {"cart_green.tga", cart(rgb(54, 160, 92), false)},
    };
    for (const auto& p : pictures)
        if (!write_tga(img / p.name, p.picture)) {
            std::fprintf(stderr, "launcher_art: cannot write %s\n", (img / p.name).string().c_str());
            return 1;
        }
    if (!write_png(out / "durezavor.png", window_icon())) {
        std::fprintf(stderr, "launcher_art: cannot write %s\n", (out / "durezavor.png").string().c_str());
        return 1;
    }
    return 0;
}
