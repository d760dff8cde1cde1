// GLSL sources of the OpenGL back end's programs. Drawing programs work in VRAM pixel
// coordinates; GL texture row r is VRAM row r everywhere in the drawing path.
#pragma once

namespace gl::shaders {

// Untextured primitives: position and colour per vertex, with the wide-surface x mapping.
extern const char* const kGeoVertex;
extern const char* const kGeoFragment;
// Textured primitives: page, palette, depth, limits and blending kind travel per vertex;
// the fragment stage samples the raw 16-bit VRAM texture and has a second output for
// dual-source blending.
extern const char* const kTexVertex;
extern const char* const kTexFragment;
// Copies of RGBA8 sources into the high-resolution target, split by the source's mask bit.
extern const char* const kBlitVertex;
extern const char* const kBlitFragment;
// A triangle that covers the whole viewport, from the vertex index alone.
extern const char* const kFullScreenVertex;
// High-resolution target to raw 16-bit words (top-left sample of each block).
extern const char* const kPackFragment;
// Stencil bit from the target's alpha (discards where the mask bit is clear).
extern const char* const kStencilFragment;
// Presentation of a texture in the window: nearest/bilinear, sharp bilinear, bicubic,
// scanlines.
extern const char* const kPresentVertex;
extern const char* const kPresentFragment;
// Frame blending of two captures (with the presentation vertex stage).
extern const char* const kInterpFragment;

} // namespace gl::shaders
