/*
 * Two macro lists drive the whole table. Each entry names a member and the token that leads to its
 * type, and `CGl` expands both lists twice: once to declare a null pointer per entry, once inside
 * `Load` to fill it. A call added to a list is therefore declared and loaded together, and the two
 * cannot drift apart. The pointers are usable once `Load` has returned true; until then a call may
 * go through a null pointer. The list macros stay defined for whoever includes this, while the
 * helper macros are undefined right after use.
 */
#pragma once
// The OpenGL 3.3 core calls the OpenGL back end makes, as one table of
// function pointers loaded through the window (`COsWindow::GlProcAddress`,
// SDL_GL_GetProcAddress underneath). No loader library and no link against
// libGL: the constants and prototypes come from SDL's copy of the OpenGL
// headers, the functions only from the table. Only the back end's file
// includes this.
//
// Adding a call: one line in the list below; `CGl::Load` then fails when the
// driver does not offer it.

#include <SDL_opengl.h>

// Calls of OpenGL 1.0/1.1 have no PFN type in the headers: their prototypes
// give it.
#define TAVO_GL_V1(X)                                                                               \
    X(BindTexture, glBindTexture) X(BlendFunc, glBlendFunc) X(Clear, glClear)                       \
    X(ClearColor, glClearColor) X(ClearDepth, glClearDepth) X(ClearStencil, glClearStencil) X(ColorMask, glColorMask)           \
    X(CullFace, glCullFace) X(DeleteTextures, glDeleteTextures) X(DepthFunc, glDepthFunc)           \
    X(DepthMask, glDepthMask) X(Disable, glDisable) X(DrawArrays, glDrawArrays)                     \
    X(DrawBuffer, glDrawBuffer) X(Enable, glEnable) X(Finish, glFinish) X(FrontFace, glFrontFace)   \
    X(GenTextures, glGenTextures) X(GetError, glGetError) X(GetIntegerv, glGetIntegerv)             \
    X(GetString, glGetString) X(PixelStorei, glPixelStorei) X(PolygonMode, glPolygonMode)           \
    X(ReadBuffer, glReadBuffer) X(ReadPixels, glReadPixels) X(Scissor, glScissor)                   \
    X(TexImage2D, glTexImage2D) X(TexParameteri, glTexParameteri) X(Viewport, glViewport)

// The second argument is the upper-case part of the header's type name. It has to be spelled out
// because the preprocessor cannot change the case of a token. The first argument is both the
// member name and, with "gl" in front, the name looked up, so it must match OpenGL's own spelling
// exactly. For example `X(BindBuffer, BINDBUFFER)` gives the type `PFNGLBINDBUFFERPROC` and the
// lookup of "glBindBuffer".
#define TAVO_GL_EXT(X)                                                                              \
    X(ActiveTexture, ACTIVETEXTURE) X(AttachShader, ATTACHSHADER)                                   \
    X(BindAttribLocation, BINDATTRIBLOCATION) X(BindBuffer, BINDBUFFER)                             \
    X(BindFramebuffer, BINDFRAMEBUFFER) X(BindRenderbuffer, BINDRENDERBUFFER)                       \
    X(BindSampler, BINDSAMPLER) X(BindVertexArray, BINDVERTEXARRAY)                                 \
    X(BlendFuncSeparate, BLENDFUNCSEPARATE) X(BlitFramebuffer, BLITFRAMEBUFFER)                     \
    X(BufferData, BUFFERDATA) X(BufferSubData, BUFFERSUBDATA)                                       \
    X(CheckFramebufferStatus, CHECKFRAMEBUFFERSTATUS)                   \
    X(CompileShader, COMPILESHADER) X(CompressedTexImage2D, COMPRESSEDTEXIMAGE2D)                   \
    X(CreateProgram, CREATEPROGRAM) X(CreateShader, CREATESHADER)                                   \
    X(DeleteBuffers, DELETEBUFFERS) X(DeleteFramebuffers, DELETEFRAMEBUFFERS)                       \
    X(DeleteProgram, DELETEPROGRAM) X(DeleteRenderbuffers, DELETERENDERBUFFERS)                     \
    X(DeleteSamplers, DELETESAMPLERS) X(DeleteShader, DELETESHADER)                                 \
    X(DeleteVertexArrays, DELETEVERTEXARRAYS) X(DetachShader, DETACHSHADER)                         \
    X(DisableVertexAttribArray, DISABLEVERTEXATTRIBARRAY)                                           \
    X(DrawElementsBaseVertex, DRAWELEMENTSBASEVERTEX)                                               \
    X(EnableVertexAttribArray, ENABLEVERTEXATTRIBARRAY)                                             \
    X(FramebufferRenderbuffer, FRAMEBUFFERRENDERBUFFER)                                             \
    X(FramebufferTexture2D, FRAMEBUFFERTEXTURE2D) X(GenBuffers, GENBUFFERS)                         \
    X(GenFramebuffers, GENFRAMEBUFFERS) X(GenRenderbuffers, GENRENDERBUFFERS)                       \
    X(GenSamplers, GENSAMPLERS) X(GenVertexArrays, GENVERTEXARRAYS)                                 \
    X(GenerateMipmap, GENERATEMIPMAP) X(GetActiveAttrib, GETACTIVEATTRIB)                           \
    X(GetActiveUniform, GETACTIVEUNIFORM) X(GetProgramBinary, GETPROGRAMBINARY)                     \
    X(GetProgramInfoLog, GETPROGRAMINFOLOG) X(GetProgramiv, GETPROGRAMIV)                           \
    X(GetShaderInfoLog, GETSHADERINFOLOG) X(GetShaderiv, GETSHADERIV)                               \
    X(GetStringi, GETSTRINGI) X(GetUniformLocation, GETUNIFORMLOCATION)                             \
    X(LinkProgram, LINKPROGRAM) X(ProgramBinary, PROGRAMBINARY)                                     \
    X(ProgramParameteri, PROGRAMPARAMETERI)                                                         \
    X(RenderbufferStorage, RENDERBUFFERSTORAGE)                                                     \
    X(RenderbufferStorageMultisample, RENDERBUFFERSTORAGEMULTISAMPLE)                               \
    X(SamplerParameteri, SAMPLERPARAMETERI) X(ShaderSource, SHADERSOURCE)                           \
    X(Uniform1fv, UNIFORM1FV) X(Uniform1i, UNIFORM1I) X(Uniform2fv, UNIFORM2FV)                     \
    X(Uniform3fv, UNIFORM3FV) X(Uniform4fv, UNIFORM4FV)                                             \
    X(UniformMatrix4fv, UNIFORMMATRIX4FV) X(UseProgram, USEPROGRAM)                                 \
    X(VertexAttrib4f, VERTEXATTRIB4F) X(VertexAttribPointer, VERTEXATTRIBPOINTER)

// Plain pointers with no ownership: copying the table copies the addresses, and destroying it
// releases nothing.
struct CGl {
// `decltype` looks at the prototype without evaluating it, so naming `::glClear` here creates no
// reference the linker would have to resolve. `X(Clear, glClear)` becomes `decltype(&::glClear)
// Clear = nullptr;`, which also carries over the calling convention of the prototype.
#define TAVO_GL_V1_MEMBER(member, proto) decltype(&::proto) member = nullptr;
// `##` pastes the three pieces into one type name, so a misspelled upper-case part normally stops
// the build as an unknown type.
#define TAVO_GL_EXT_MEMBER(member, upper) PFNGL##upper##PROC member = nullptr;
    TAVO_GL_V1(TAVO_GL_V1_MEMBER)
    TAVO_GL_EXT(TAVO_GL_EXT_MEMBER)
#undef TAVO_GL_V1_MEMBER
#undef TAVO_GL_EXT_MEMBER

    // Loads every entry through lookup; false and the first missing name
    // when one is not there.
    template <class F> bool Load(F lookup, const char*& missing) {
// `#proto` turns the function's name into the string to look up, for example "glClear". The
// `return` is part of the expansion and leaves `Load` itself at the first miss: entries before it
// are filled, the missing one is null and later ones keep what they held. `missing` points at a
// string literal, so the caller may keep it without copying; on success it is not touched.
#define TAVO_GL_V1_LOAD(member, proto)                                                              \
    member = reinterpret_cast<decltype(member)>(lookup(#proto));                                    \
    if (member == nullptr) { missing = #proto; return false; }
// The two adjacent literals join into one, "gl" "BindBuffer" becoming "glBindBuffer". The name is
// built from the member, not from the upper-case token, which serves the type alone.
#define TAVO_GL_EXT_LOAD(member, upper)                                                             \
    member = reinterpret_cast<decltype(member)>(lookup("gl" #member));                              \
    if (member == nullptr) { missing = "gl" #member; return false; }
        // `lookup` is called once per entry, in list order, with a null-terminated name. It must
        // return a pointer that can be cast to a function pointer, null meaning not found. A
        // second `Load` overwrites the earlier pointers in place.
        TAVO_GL_V1(TAVO_GL_V1_LOAD)
        TAVO_GL_EXT(TAVO_GL_EXT_LOAD)
#undef TAVO_GL_V1_LOAD
#undef TAVO_GL_EXT_LOAD
        return true;
    }
};
