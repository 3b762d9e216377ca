// The OpenGL 3.3 core functions the GL3 renderer uses, loaded at run time through SDL; private to the backend
// and its tests (RenderInterface_GL3.h declares the public initialise and shutdown calls).
#pragma once

#include <GL/glcorearb.h>

namespace Rml::GL3 {

// The one list from which both the table's members and their loading are generated, so the two
// can't drift apart. X is a macro taking a pointer type from glcorearb.h and the function's name
// without its gl prefix. With the loader's macro, X(PFNGLCLEARPROC, Clear) looks up "glClear" and
// stores the result in the member Clear. To use another OpenGL function, add one entry here and
// end each line but the last with a backslash. An entry is also a requirement: if its lookup gives
// null, RmlGL3::Initialize fails, so list only functions that 3.3 core contexts provide.
#define RML_GL3_FUNCTIONS(X)                                                                                 \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                                                 \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                                                   \
    X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)                                                       \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                                                       \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                                             \
    X(PFNGLBINDSAMPLERPROC, BindSampler)                                                                     \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                                                     \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                                             \
    X(PFNGLBLENDEQUATIONPROC, BlendEquation)                                                                 \
    X(PFNGLBLENDFUNCPROC, BlendFunc)                                                                         \
    X(PFNGLBUFFERDATAPROC, BufferData)                                                                       \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                                               \
    X(PFNGLCLEARPROC, Clear)                                                                                 \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                                                       \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                                                 \
    X(PFNGLCOPYTEXSUBIMAGE2DPROC, CopyTexSubImage2D)                                                         \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                                                 \
    X(PFNGLCREATESHADERPROC, CreateShader)                                                                   \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                                                 \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                                                       \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                                                 \
    X(PFNGLDELETESAMPLERSPROC, DeleteSamplers)                                                               \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                                                   \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                                               \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                                                       \
    X(PFNGLDISABLEPROC, Disable)                                                                             \
    X(PFNGLDRAWELEMENTSPROC, DrawElements)                                                                   \
    X(PFNGLENABLEPROC, Enable)                                                                               \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                                             \
    X(PFNGLFINISHPROC, Finish)                                                                               \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                                                   \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                                                       \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                                             \
    X(PFNGLGENSAMPLERSPROC, GenSamplers)                                                                     \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                                                     \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                                             \
    X(PFNGLGENERATEMIPMAPPROC, GenerateMipmap)                                                               \
    X(PFNGLGETERRORPROC, GetError)                                                                           \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                                                                     \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                                                   \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                                                     \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                                                       \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                                                     \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                                                     \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                                                       \
    X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri)                                                         \
    X(PFNGLSCISSORPROC, Scissor)                                                                             \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                                                   \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                                                       \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                                                 \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                                                         \
    X(PFNGLUNIFORM2FPROC, Uniform2f)                                                                         \
    X(PFNGLUNIFORM4FVPROC, Uniform4fv)                                                                       \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                                                       \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                                                     \
    X(PFNGLVIEWPORTPROC, Viewport)

// One table for the process: OpenGL entry points belong to the loaded driver, not to a renderer object.
struct Functions {
// Turns an entry into a member, for example PFNGLCLEARPROC Clear = nullptr; for the Clear entry.
// The semicolon belongs here because the list puts nothing between its entries. The null
// initialiser matters in two places: the process-wide table holds null pointers until Initialize
// succeeds, and RmlGL3::Shutdown assigns a fresh Functions{} to return to that state. The macro is
// undefined again right after use so that it doesn't leak into files including this header, while
// the list itself stays defined because the loader expands it a second time.
#define RML_GL3_DECLARE(type, name) type name = nullptr;
    // Type and name must belong to the same function. The loader casts the looked-up address to
    // the type given in the entry, so a mismatched pair still compiles, and calling through it is
    // undefined behaviour. The order of entries has no effect on loading, as each pointer is found
    // by name; they are kept sorted. The struct holds nothing but these pointers, which is why
    // Initialize can fill a local copy and then assign it whole to the shared table. Callers reach
    // a member through the table, as in gl().Clear(mask), and the call goes straight through the
    // pointer with no null check.
    RML_GL3_FUNCTIONS(RML_GL3_DECLARE)
#undef RML_GL3_DECLARE
};

// Valid between a successful RmlGL3::Initialize and RmlGL3::Shutdown.
const Functions& gl();

} // namespace Rml::GL3
