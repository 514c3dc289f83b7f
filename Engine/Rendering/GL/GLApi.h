/*
 * Keeps a set of OpenGL functions as one macro list and expands it wherever code is needed for
 * each function. The list takes a macro F and applies it to every row: here that makes the pointer
 * members of GLApiTable, and in GLApi.cpp the lookup and null check of each member. Control runs
 * in a fixed order: GLRenderer::Init creates the context, calls Load and only then makes its first
 * GL call, while Dispose deletes the context and then calls Unload. All of it shares one static
 * table, so the process holds one set of pointers at a time.
 */
#ifndef ENGINE_RENDERING_GL_GLAPI_H
#define ENGINE_RENDERING_GL_GLAPI_H

// Every OpenGL entry point the back end uses, reached through one table of
// function pointers that GLApi::Load fills from the driver once a context
// exists. The list below is the only place they are written down.
//
// The table is the seam that tests use: a test may replace an entry with
// its own function that counts calls and forwards to the saved one.

#include <SDL.h>
#include <SDL_opengl.h>

// F(result, Name, (parameter types)): the driver's function is "gl" Name.
#define ZAVEL_GL_FUNCTIONS(F)                                                                    \
    F(GLenum, GetError, (void))                                                                 \
    F(const GLubyte*, GetString, (GLenum))                                                      \
    F(void, GetIntegerv, (GLenum, GLint*))                                                      \
    F(void, Enable, (GLenum))                                                                   \
    F(void, Disable, (GLenum))                                                                  \
    F(void, Hint, (GLenum, GLenum))                                                             \
    F(void, BlendFuncSeparate, (GLenum, GLenum, GLenum, GLenum))                                \
    F(void, BlendEquationSeparate, (GLenum, GLenum))                                            \
    F(void, DepthFunc, (GLenum))                                                                \
    F(void, DepthMask, (GLboolean))                                                             \
    F(void, CullFace, (GLenum))                                                                 \
    F(void, FrontFace, (GLenum))                                                                \
    F(void, LineWidth, (GLfloat))                                                               \
    F(void, PointSize, (GLfloat))                                                               \
    F(void, ClearColor, (GLfloat, GLfloat, GLfloat, GLfloat))                                   \
    F(void, ClearDepth, (GLdouble))                                                             \
    F(void, Clear, (GLbitfield))                                                                \
    F(void, Viewport, (GLint, GLint, GLsizei, GLsizei))                                         \
    F(void, Scissor, (GLint, GLint, GLsizei, GLsizei))                                          \
    F(void, ReadPixels, (GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*))                \
    F(void, Finish, (void))                                                                     \
    F(void, PixelStorei, (GLenum, GLint))                                                       \
    F(void, GenTextures, (GLsizei, GLuint*))                                                    \
    F(void, DeleteTextures, (GLsizei, const GLuint*))                                           \
    F(void, BindTexture, (GLenum, GLuint))                                                      \
    F(void, ActiveTexture, (GLenum))                                                            \
    F(void, TexImage2D, (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*)) \
    F(void, TexSubImage2D, (GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*)) \
    F(void, TexParameteri, (GLenum, GLenum, GLint))                                             \
    F(void, GenBuffers, (GLsizei, GLuint*))                                                     \
    F(void, DeleteBuffers, (GLsizei, const GLuint*))                                            \
    F(void, BindBuffer, (GLenum, GLuint))                                                       \
    F(void, BufferData, (GLenum, GLsizeiptr, const void*, GLenum))                              \
    F(void, BufferSubData, (GLenum, GLintptr, GLsizeiptr, const void*))                         \
    F(void, GetBufferSubData, (GLenum, GLintptr, GLsizeiptr, void*))                            \
    F(void, DrawArrays, (GLenum, GLint, GLsizei))                                               \
    F(void, DrawElements, (GLenum, GLsizei, GLenum, const void*))                               \
    F(void, EnableVertexAttribArray, (GLuint))                                                  \
    F(void, DisableVertexAttribArray, (GLuint))                                                 \
    F(void, VertexAttribPointer, (GLuint, GLint, GLenum, GLboolean, GLsizei, const void*))      \
    F(GLuint, CreateProgram, (void))                                                            \
    F(GLuint, CreateShader, (GLenum))                                                           \
    F(void, ShaderSource, (GLuint, GLsizei, const GLchar* const*, const GLint*))                \
    F(void, CompileShader, (GLuint))                                                            \
    F(void, GetShaderiv, (GLuint, GLenum, GLint*))                                              \
    F(void, GetShaderInfoLog, (GLuint, GLsizei, GLsizei*, GLchar*))                             \
    F(void, GetProgramiv, (GLuint, GLenum, GLint*))                                             \
    F(void, GetProgramInfoLog, (GLuint, GLsizei, GLsizei*, GLchar*))                            \
    F(void, AttachShader, (GLuint, GLuint))                                                     \
    F(void, BindAttribLocation, (GLuint, GLuint, const GLchar*))                                \
    F(void, LinkProgram, (GLuint))                                                              \
    F(GLint, GetUniformLocation, (GLuint, const GLchar*))                                       \
    F(GLint, GetAttribLocation, (GLuint, const GLchar*))                                        \
    F(void, UseProgram, (GLuint))                                                               \
    F(void, DeleteShader, (GLuint))                                                             \
    F(void, DeleteProgram, (GLuint))                                                            \
    F(void, Uniform1i, (GLint, GLint))                                                          \
    F(void, Uniform1iv, (GLint, GLsizei, const GLint*))                                         \
    F(void, Uniform1f, (GLint, GLfloat))                                                        \
    F(void, Uniform2f, (GLint, GLfloat, GLfloat))                                               \
    F(void, Uniform3f, (GLint, GLfloat, GLfloat, GLfloat))                                      \
    F(void, Uniform4f, (GLint, GLfloat, GLfloat, GLfloat, GLfloat))                             \
    F(void, Uniform1fv, (GLint, GLsizei, const GLfloat*))                                       \
    F(void, Uniform4fv, (GLint, GLsizei, const GLfloat*))                                       \
    F(void, UniformMatrix4fv, (GLint, GLsizei, GLboolean, const GLfloat*))                      \
    F(void, GenFramebuffers, (GLsizei, GLuint*))                                                \
    F(void, DeleteFramebuffers, (GLsizei, const GLuint*))                                       \
    F(void, BindFramebuffer, (GLenum, GLuint))                                                  \
    F(void, FramebufferTexture2D, (GLenum, GLenum, GLenum, GLuint, GLint))                      \
    F(GLenum, CheckFramebufferStatus, (GLenum))                                                 \
    F(void, GenRenderbuffers, (GLsizei, GLuint*))                                               \
    F(void, DeleteRenderbuffers, (GLsizei, const GLuint*))                                      \
    F(void, BindRenderbuffer, (GLenum, GLuint))                                                 \
    F(void, RenderbufferStorage, (GLenum, GLenum, GLsizei, GLsizei))                            \
    F(void, FramebufferRenderbuffer, (GLenum, GLenum, GLenum, GLuint))

// One pointer per row of the list, named without the "gl" prefix. To add a function, add its row:
// the member, its lookup and its missing-entry check all follow from it. The struct must stay
// without a constructor of its own, because GLApi::Unload relies on GLApiTable() setting every
// pointer to null. A local table declared without an initializer would hold indeterminate pointers
// instead.
struct GLApiTable {
// Turns a row into a member declaration: F(void, Enable, (GLenum)) becomes a pointer named Enable
// to a function that takes a GLenum and returns void. The parameter types come in their own
// parentheses, so the commas in a row such as (GLenum, GLint*) do not split it into more macro
// arguments. APIENTRY is the calling convention of the GL functions; a pointer type without it
// would call them wrongly on platforms where it differs from the default. The semicolon belongs to
// the macro because the rows of the list have none between them.
#define ZAVEL_GL_MEMBER(result, name, params) result(APIENTRY* name) params;
    // Members come out in the order of the rows, but Load fills them by name, so rows can be moved
    // freely. A repeated row would declare the same member twice and fail to compile. The helper
    // macro is undefined right after its use, so it does not reach the files that include this
    // header.
    ZAVEL_GL_FUNCTIONS(ZAVEL_GL_MEMBER)
#undef ZAVEL_GL_MEMBER
};

// Has only static members, so there is nothing to create. Load needs a current context, since the
// driver is asked for its functions through SDL. It writes every entry on each call, so a second
// Load replaces whatever the table held, a test's own functions included. When it returns false
// the table is partly filled: the entries that were found are usable and the others are null.
// GLRenderer::Init passes that case to Log::Fatal. After Unload no entry may be called until Load
// has run again.
class GLApi {
public:
    // Static storage starts out zeroed, so every pointer is null until Load runs, and calling
    // through one before then is undefined behaviour. The table is public and writable, with no
    // lock around it: replace an entry only while no other thread is drawing. A test that swaps an
    // entry has to put the saved pointer back itself, as only Load and Unload overwrite it here.
    // The pointers belong to the context that was current during Load, and on some platforms
    // another context may need different ones, so load again after making a new context.
    static GLApiTable Table;

    // Fills the table from the current context's driver. False, with the
    // names that are missing logged, when any entry could not be found;
    // those entries are then null.
    static bool Load();
    // Empties the table (after the context is gone).
    static void Unload();
};

#endif /* ENGINE_RENDERING_GL_GLAPI_H */
