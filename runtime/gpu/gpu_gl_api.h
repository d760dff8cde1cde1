// The OpenGL entry points of the OpenGL back end, loaded by name from the current
// context's driver. Only the back end's own sources include this header (it brings in
// SDL's OpenGL declarations).
//
// Every entry point is a pointer of the same name in namespace gl, so code inside that
// namespace calls glClear(...) as usual and reaches the loaded pointer; a call made from
// outside the namespace would name the driver's own symbol and fail to link, because the
// program does not link the GL library.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1  // the prototypes only give the pointer types below
#endif
#include <SDL_opengl.h>

// The OpenGL 1.1 functions the back end uses.
#define DZ_GL_BASE_FUNCTIONS(X)                                                         \
    X(glGetString) X(glGetError) X(glGetIntegerv) X(glEnable) X(glDisable)              \
    X(glViewport) X(glScissor) X(glClearColor) X(glClearStencil) X(glClear)             \
    X(glStencilFunc) X(glStencilOp) X(glStencilMask) X(glColorMask) X(glGenTextures)    \
    X(glDeleteTextures) X(glBindTexture) X(glTexParameteri) X(glTexImage2D)             \
    X(glTexSubImage2D) X(glPixelStorei) X(glReadPixels) X(glDrawArrays) X(glFinish)     \
    X(glLineWidth) X(glCopyTexSubImage2D)

// The later entry points the pipeline cannot do without.
#define DZ_GL_REQUIRED_FUNCTIONS(X)                                                     \
    X(glCreateShader) X(glShaderSource) X(glCompileShader) X(glGetShaderiv)             \
    X(glGetShaderInfoLog) X(glDeleteShader) X(glCreateProgram) X(glAttachShader)        \
    X(glLinkProgram) X(glGetProgramiv) X(glGetProgramInfoLog) X(glUseProgram)           \
    X(glGetUniformLocation) X(glUniform1i) X(glUniform1f) X(glUniform2i) X(glUniform4i) \
    X(glUniform2f) X(glUniform4f) X(glBlendColor) X(glBlendFuncSeparate)                \
    X(glBlendEquationSeparate) X(glGenVertexArrays) X(glBindVertexArray)                \
    X(glActiveTexture) X(glGenBuffers) X(glBindBuffer) X(glBufferData)                  \
    X(glVertexAttribPointer) X(glEnableVertexAttribArray)                               \
    X(glBindFragDataLocationIndexed) X(glGenFramebuffers) X(glBindFramebuffer)          \
    X(glDeleteFramebuffers) X(glFramebufferTexture2D) X(glCheckFramebufferStatus)       \
    X(glBlitFramebuffer) X(glGenRenderbuffers) X(glDeleteRenderbuffers)                 \
    X(glBindRenderbuffer) X(glRenderbufferStorage) X(glFramebufferRenderbuffer)

// Timer queries: used for GPU timing when the driver has them, never required.
#define DZ_GL_OPTIONAL_FUNCTIONS(X) \
    X(glBeginQuery) X(glEndQuery) X(glGetQueryObjectui64v) X(glQueryCounter)

namespace gl {

#define DZ_GL_DECLARE_POINTER(name) extern decltype(&::name) name;
DZ_GL_BASE_FUNCTIONS(DZ_GL_DECLARE_POINTER)
DZ_GL_REQUIRED_FUNCTIONS(DZ_GL_DECLARE_POINTER)
DZ_GL_OPTIONAL_FUNCTIONS(DZ_GL_DECLARE_POINTER)
#undef DZ_GL_DECLARE_POINTER

// Each loader looks every name of its group up and returns false when one is missing
// (the optional group never fails; its missing entries stay null). A group whose load
// failed is not used: the caller gives the context up and clears every pointer.
bool load_base_functions();
bool load_required_functions();
void load_optional_functions();
// Clears every pointer (after the context is gone).
void unload_functions();

} // namespace gl
