#include "runtime/disc/psx_sha256.h"

#include <cstring>
#include "runtime/core/psx_types.h"

namespace {

constexpr u32 initial[8] = {0x6A09E667u, 0xBB67AE85u, 0x3C6EF372u, 0xA54FF53Au,
                                 0x510E527Fu, 0x9B05688Cu, 0x1F83D9ABu, 0x5BE0CD19u};

constexpr u32 K[64] = {
    0x428A2F98u, 0x71374491u, 0xB5C0FBCFu, 0xE9B5DBA5u, 0x3956C25Bu, 0x59F111F1u, 0x923F82A4u, 0xAB1C5ED5u,
    0xD807AA98u, 0x12835B01u, 0x243185BEu, 0x550C7DC3u, 0x72BE5D74u, 0x80DEB1FEu, 0x9BDC06A7u, 0xC19BF174u,
    0xE49B69C1u, 0xEFBE4786u, 0x0FC19DC6u, 0x240CA1CCu, 0x2DE92C6Fu, 0x4A7484AAu, 0x5CB0A9DCu, 0x76F988DAu,
    0x983E5152u, 0xA831C66Du, 0xB00327C8u, 0xBF597FC7u, 0xC6E00BF3u, 0xD5A79147u, 0x06CA6351u, 0x14292967u,
    0x27B70A85u, 0x2E1B2138u, 0x4D2C6DFCu, 0x53380D13u, 0x650A7354u, 0x766A0ABBu, 0x81C2C92Eu, 0x92722C85u,
    0xA2BFE8A1u, 0xA81A664Bu, 0xC24B8B70u, 0xC76C51A3u, 0xD192E819u, 0xD6990624u, 0xF40E3585u, 0x106AA070u,
    0x19A4C116u, 0x1E376C08u, 0x2748774Cu, 0x34B0BCB5u, 0x391C0CB3u, 0x4ED8AA4Au, 0x5B9CCA4Fu, 0x682E6FF3u,
    0x748F82EEu, 0x78A5636Fu, 0x84C87814u, 0x8CC70208u, 0x90BEFFFAu, 0xA4506CEBu, 0xBEF9A3F7u, 0xC67178F2u,
};

inline u32 rotr(u32 x, int n)
{
    return (x >> n) | (x << (32 - n));
}

inline u32 load_be32(const u8* p)
{
    return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | u32(p[3]);
}

void block(psx_sha256_ctx* ctx, const u8* data)
{
    u32 w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = load_be32(data + 4 * i);
    for (int i = 16; i < 64; ++i) {
        u32 s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        u32 s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    u32 a = ctx->state[0], b = ctx->state[1], c = ctx->state[2], d = ctx->state[3];
    u32 e = ctx->state[4], f = ctx->state[5], g = ctx->state[6], h = ctx->state[7];
    for (int i = 0; i < 64; ++i) {
        u32 t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + (g ^ (e & (f ^ g))) + K[i] + w[i];
        u32 t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) | (c & (a | b)));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    ctx->state[0] += a;
    ctx->state[1] += b;
    ctx->state[2] += c;
    ctx->state[3] += d;
    ctx->state[4] += e;
    ctx->state[5] += f;
    ctx->state[6] += g;
    ctx->state[7] += h;
}

} // namespace

void psx_sha256_init(psx_sha256_ctx* ctx)
{
    std::memcpy(ctx->state, initial, sizeof initial);
    ctx->total = 0;
    ctx->buffered = 0;
}

void psx_sha256_update(psx_sha256_ctx* ctx, const void* data, size_t size)
{
    if (size == 0)
        return;
    const u8* p = static_cast<const u8*>(data);
    ctx->total += size;
    if (ctx->buffered) {
        size_t take = 64 - ctx->buffered;
        if (take > size)
            take = size;
        std::memcpy(ctx->block + ctx->buffered, p, take);
        ctx->buffered += take;
        p += take;
        size -= take;
        if (ctx->buffered < 64)
            return;
        block(ctx, ctx->block);
        ctx->buffered = 0;
    }
    for (; size >= 64; size -= 64, p += 64)
        block(ctx, p);
    if (size) {
        std::memcpy(ctx->block, p, size);
        ctx->buffered = size;
    }
}

void psx_sha256_final(psx_sha256_ctx* ctx, u8 out[32])
{
    u64 bits = ctx->total * 8;
    size_t n = size_t(ctx->buffered);
    ctx->block[n++] = 0x80;
    if (n > 56) {
        std::memset(ctx->block + n, 0, 64 - n);
        block(ctx, ctx->block);
        n = 0;
    }
    std::memset(ctx->block + n, 0, 56 - n);
    for (int i = 0; i < 8; ++i)
        ctx->block[56 + i] = u8(bits >> (56 - 8 * i));
    block(ctx, ctx->block);
    for (int i = 0; i < 8; ++i) {
        out[4 * i] = u8(ctx->state[i] >> 24);
        out[4 * i + 1] = u8(ctx->state[i] >> 16);
        out[4 * i + 2] = u8(ctx->state[i] >> 8);
        out[4 * i + 3] = u8(ctx->state[i]);
    }
    ctx->buffered = 0;
}

void psx_sha256_compute(const void* data, size_t size, u8 out[32])
{
    psx_sha256_ctx ctx;
    psx_sha256_init(&ctx);
    psx_sha256_update(&ctx, data, size);
    psx_sha256_final(&ctx, out);
}
