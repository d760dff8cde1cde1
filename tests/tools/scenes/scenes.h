/* The scenes the picture tests draw, shared word for word by the guest programs that send
   them through the GPU's ports and DMA and by the host test that sends them as packets.
   Plain C: the guest compiler and the host compiler both take it. */
#ifndef DUREZAVOR_TEST_SCENES_H
#define DUREZAVOR_TEST_SCENES_H

#define SCENE_GP0(op, rgb) (((unsigned)(op) << 24) | ((unsigned)(rgb) & 0xFFFFFFu))
#define SCENE_GP1(op, param) (((unsigned)(op) << 24) | ((unsigned)(param) & 0xFFFFFFu))
#define SCENE_RGB(r, g, b) ((unsigned)(r) | (unsigned)(g) << 8 | (unsigned)(b) << 16)
#define SCENE_XY(x, y) (((unsigned)(y) & 0x7FFu) << 16 | ((unsigned)(x) & 0x7FFu))
#define SCENE_UV(u, v, upper) ((unsigned)(u) | (unsigned)(v) << 8 | (unsigned)(upper) << 16)

/* The display: 320 x 240 NTSC at VRAM (0, 0), 15-bit, enabled. */
static const unsigned scene_display_gp1[] = {
    SCENE_GP1(0x00, 0),
    SCENE_GP1(0x08, 1),
    SCENE_GP1(0x06, 608 | 3168 << 12),
    SCENE_GP1(0x07, 16 | 256 << 10),
    SCENE_GP1(0x05, 0),
    SCENE_GP1(0x03, 0),
};
#define SCENE_DISPLAY_GP1_COUNT (sizeof scene_display_gp1 / sizeof scene_display_gp1[0])

/* Drawing environment: texture page 0, full-screen drawing area, no offset. */
#define SCENE_ENVIRONMENT                                                                      \
    SCENE_GP0(0xE1, 0), SCENE_GP0(0xE2, 0), SCENE_GP0(0xE3, 0), SCENE_GP0(0xE4, 319 | 239 << 10), \
        SCENE_GP0(0xE5, 0), SCENE_GP0(0xE6, 0)

/* Flat and shaded primitives: a fill, a flat triangle, a Gouraud quad, a rectangle, a
   semi-transparent rectangle over it, lines and a shaded poly-line. */
static const unsigned scene_flat_gp0[] = {
    SCENE_ENVIRONMENT,
    SCENE_GP0(0x02, SCENE_RGB(16, 24, 56)), SCENE_XY(0, 0), SCENE_XY(320, 240),
    SCENE_GP0(0x20, SCENE_RGB(230, 200, 40)), SCENE_XY(20, 200), SCENE_XY(150, 30), SCENE_XY(170, 210),
    SCENE_GP0(0x38, SCENE_RGB(255, 0, 0)), SCENE_XY(180, 20),
    SCENE_RGB(0, 255, 0), SCENE_XY(300, 30),
    SCENE_RGB(0, 0, 255), SCENE_XY(190, 120),
    SCENE_RGB(255, 255, 255), SCENE_XY(310, 110),
    SCENE_GP0(0x60, SCENE_RGB(40, 160, 90)), SCENE_XY(200, 140), 0x00500064,
    SCENE_GP0(0xE1, 1 << 5),
    SCENE_GP0(0x62, SCENE_RGB(200, 60, 200)), SCENE_XY(240, 160), 0x00500050,
    SCENE_GP0(0xE1, 0),
    SCENE_GP0(0x40, SCENE_RGB(255, 255, 255)), SCENE_XY(10, 10), SCENE_XY(310, 230),
    SCENE_GP0(0x58, SCENE_RGB(255, 0, 0)), SCENE_XY(10, 230),
    SCENE_RGB(0, 255, 255), SCENE_XY(100, 150),
    SCENE_RGB(255, 255, 0), SCENE_XY(160, 230),
    0x55555555,
};
#define SCENE_FLAT_GP0_COUNT (sizeof scene_flat_gp0 / sizeof scene_flat_gp0[0])

/* The textured scene's texture: 64 x 64 texels of 4 bits at VRAM (320, 0) (16 VRAM words
   per row), a 16-colour CLUT at (0, 480). Both are made by code, the same on both sides. */
#define SCENE_TEXTURE_X 320
#define SCENE_TEXTURE_Y 0
#define SCENE_CLUT_X 0
#define SCENE_CLUT_Y 480

static inline unsigned short scene_clut_colour(int i)
{
    /* index 0 is transparent black; the rest a ramp through red, green and blue */
    if (i == 0)
        return 0;
    return (unsigned short)(((i * 2) & 31) | (((31 - i * 2) & 31) << 5) | (((i * 5) & 31) << 10));
}

static inline unsigned scene_texel(int x, int y)
{
    /* rings around the centre, with a border of index 0 that the sprite shows through */
    int dx = x - 32, dy = y - 32;
    int r2 = dx * dx + dy * dy;
    if (x < 2 || y < 2 || x > 61 || y > 61)
        return 0;
    return (unsigned)(1 + (r2 / 40) % 15);
}

/* One VRAM word of the texture: four texels, the first in the low bits. */
static inline unsigned short scene_texture_word(int wx, int y)
{
    unsigned w = 0;
    int i;
    for (i = 0; i < 4; ++i)
        w |= scene_texel(wx * 4 + i, y) << (4 * i);
    return (unsigned short)w;
}

/* After the uploads: a fill, a textured quad (raw texture), a shaded textured triangle, a
   sprite, and a VRAM-to-VRAM copy of the quad's corner. */
#define SCENE_CLUT_WORD ((unsigned)(SCENE_CLUT_X / 16) | (unsigned)SCENE_CLUT_Y << 6)
#define SCENE_PAGE_WORD ((unsigned)(SCENE_TEXTURE_X / 64) | (unsigned)(SCENE_TEXTURE_Y / 256) << 4)
static const unsigned scene_textured_gp0[] = {
    SCENE_ENVIRONMENT,
    SCENE_GP0(0x02, SCENE_RGB(60, 20, 20)), SCENE_XY(0, 0), SCENE_XY(320, 240),
    SCENE_GP0(0x2D, SCENE_RGB(128, 128, 128)),
    SCENE_XY(20, 20), SCENE_UV(0, 0, SCENE_CLUT_WORD),
    SCENE_XY(148, 30), SCENE_UV(63, 0, SCENE_PAGE_WORD),
    SCENE_XY(10, 150), SCENE_UV(0, 63, 0),
    SCENE_XY(140, 140), SCENE_UV(63, 63, 0),
    SCENE_GP0(0x34, SCENE_RGB(255, 128, 64)), SCENE_XY(170, 20), SCENE_UV(0, 0, SCENE_CLUT_WORD),
    SCENE_RGB(64, 255, 128), SCENE_XY(300, 60), SCENE_UV(63, 16, SCENE_PAGE_WORD),
    SCENE_RGB(128, 64, 255), SCENE_XY(200, 130), SCENE_UV(20, 63, 0),
    SCENE_GP0(0xE1, SCENE_PAGE_WORD),
    SCENE_GP0(0x65, SCENE_RGB(128, 128, 128)), SCENE_XY(200, 160), SCENE_UV(0, 0, SCENE_CLUT_WORD),
    0x00400040,
    SCENE_GP0(0x80, 0), SCENE_XY(20, 20), SCENE_XY(240, 0), 0x00300040,
};
#define SCENE_TEXTURED_GP0_COUNT (sizeof scene_textured_gp0 / sizeof scene_textured_gp0[0])

/* The linked-list scene: packets each preceded by its word count, ended by a count of 0.
   The guest program puts each into its own node of a DMA linked list. */
static const unsigned scene_list_packets[] = {
    6, SCENE_ENVIRONMENT,
    3, SCENE_GP0(0x02, SCENE_RGB(0, 40, 0)), SCENE_XY(0, 0), SCENE_XY(320, 240),
    4, SCENE_GP0(0x20, SCENE_RGB(255, 255, 255)), SCENE_XY(160, 10), SCENE_XY(60, 200), SCENE_XY(260, 200),
    6, SCENE_GP0(0x30, SCENE_RGB(255, 0, 0)), SCENE_XY(160, 40), SCENE_RGB(0, 255, 0), SCENE_XY(90, 180),
    SCENE_RGB(0, 0, 255), SCENE_XY(230, 180),
    3, SCENE_GP0(0x60, SCENE_RGB(250, 250, 0)), SCENE_XY(140, 110), 0x00280028,
    2, SCENE_GP0(0x68, SCENE_RGB(255, 0, 255)), SCENE_XY(158, 128),
    0,
};

typedef void (*scene_port_fn)(unsigned word);

static inline void scene_send(scene_port_fn port, const unsigned* words, unsigned count)
{
    unsigned i;
    for (i = 0; i < count; ++i)
        port(words[i]);
}

static inline void scene_send_display(scene_port_fn gp1)
{
    scene_send(gp1, scene_display_gp1, SCENE_DISPLAY_GP1_COUNT);
}

/* A CPU-to-VRAM upload through GP0; pixel(i) gives the i-th pixel, row by row. */
static inline void scene_upload(scene_port_fn gp0, int x, int y, int w, int h, unsigned short (*pixel)(int i))
{
    int i, n = w * h;
    gp0(SCENE_GP0(0xA0, 0));
    gp0(SCENE_XY(x, y));
    gp0((unsigned)h << 16 | (unsigned)w);
    for (i = 0; i < n; i += 2)
        gp0((unsigned)pixel(i) | (i + 1 < n ? (unsigned)pixel(i + 1) << 16 : 0u));
}

static inline unsigned short scene_clut_pixel(int i)
{
    return scene_clut_colour(i);
}

static inline unsigned short scene_texture_pixel(int i)
{
    return scene_texture_word(i % 16, i / 16);
}

static inline void scene_send_flat(scene_port_fn gp0)
{
    scene_send(gp0, scene_flat_gp0, SCENE_FLAT_GP0_COUNT);
}

static inline void scene_send_textured(scene_port_fn gp0)
{
    scene_upload(gp0, SCENE_CLUT_X, SCENE_CLUT_Y, 16, 1, scene_clut_pixel);
    scene_upload(gp0, SCENE_TEXTURE_X, SCENE_TEXTURE_Y, 16, 64, scene_texture_pixel);
    scene_send(gp0, scene_textured_gp0, SCENE_TEXTURED_GP0_COUNT);
}

/* The linked-list scene's packets in order, as a list walk hands them to GP0. */
static inline void scene_send_list(scene_port_fn gp0)
{
    const unsigned* p = scene_list_packets;
    while (*p != 0) {
        scene_send(gp0, p + 1, *p);
        p += 1 + *p;
    }
}

#endif
