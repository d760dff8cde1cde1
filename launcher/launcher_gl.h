// The few OpenGL entry points the launcher itself calls (textures, the clear, the viewport
// and the back-buffer read of a screenshot), loaded through SDL once a context is current.
// Dear ImGui's renderer loads its own.
#pragma once

#include <cstdint>

namespace launcher_gl {

using GLenum = unsigned int;
using GLuint = unsigned int;
using GLint = int;
using GLsizei = int;
using GLfloat = float;
using GLbitfield = unsigned int;

inline constexpr GLenum kTexture2D = 0x0DE1;
inline constexpr GLenum kUnpackAlignment = 0x0CF5;
inline constexpr GLenum kPackAlignment = 0x0D05;
inline constexpr GLenum kTextureMinFilter = 0x2801;
inline constexpr GLenum kTextureMagFilter = 0x2800;
inline constexpr GLenum kTextureWrapS = 0x2802;
inline constexpr GLenum kTextureWrapT = 0x2803;
inline constexpr GLint kLinear = 0x2601;
inline constexpr GLint kClampToEdge = 0x812F;
inline constexpr GLenum kRgba = 0x1908;
inline constexpr GLenum kRgb = 0x1907;
inline constexpr GLenum kUnsignedByte = 0x1401;
inline constexpr GLbitfield kColorBufferBit = 0x4000;
inline constexpr GLenum kBack = 0x0405;

struct Table {
    void (*GenTextures)(GLsizei, GLuint*);
    void (*DeleteTextures)(GLsizei, const GLuint*);
    void (*BindTexture)(GLenum, GLuint);
    void (*TexParameteri)(GLenum, GLenum, GLint);
    void (*TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
    void (*PixelStorei)(GLenum, GLint);
    void (*ReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
    void (*ReadBuffer)(GLenum);
    void (*Viewport)(GLint, GLint, GLsizei, GLsizei);
    void (*ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
    void (*Clear)(GLbitfield);
    void (*Finish)();
};

// Loads the table from the current context; false (and an unusable table) when an entry
// is missing.
bool load();
// The loaded table, or null before a successful load.
const Table* gl();

} // namespace launcher_gl
