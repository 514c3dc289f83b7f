#ifndef ENGINE_RENDERING_GL_GLSHADER_H
#define ENGINE_RENDERING_GL_GLSHADER_H

// One linked GLSL program of the OpenGL back end: the attribute and uniform
// locations that the draw code uses (-1 where the program lacks the name,
// or where it never linked) and the last matrices and colour sent to it.
//
// Also the back end's error check: every OpenGL call is made through
// GLCALL, which checks for an error after it and logs the call site.

#include <Engine/Includes/Standard.h>
#include <Engine/Rendering/GL/GLApi.h>

#include <string>
#include <type_traits>

class Matrix4x4;
class Stream;

class GLShader {
public:
    // Fixed attribute numbers, bound before linking.
    enum { ATTRIB_POSITION = 0, ATTRIB_TEXCOORD = 1, ATTRIB_COLOR = 2 };

    uint32 ProgramID = 0;
    uint32 VertexProgramID = 0;
    uint32 FragmentProgramID = 0;

    int32 LocProjectionMatrix = -1;
    int32 LocModelViewMatrix = -1;
    int32 LocPosition = -1; // attribute "i_position"
    int32 LocTexCoord = -1; // attribute "i_uv"
    int32 LocTexture = -1;
    int32 LocTextureU = -1;
    int32 LocTextureV = -1;
    int32 LocPalette = -1;
    int32 LocColor = -1;
    int32 LocDiffuseColor = -1;
    int32 LocSpecularColor = -1;
    int32 LocAmbientColor = -1;
    int32 LocVaryingColor = -1; // attribute "i_color"
    int32 LocFogColor = -1;
    int32 LocFogLinearStart = -1;
    int32 LocFogLinearEnd = -1;
    int32 LocFogDensity = -1;
    int32 LocFogTable = -1;

    float CachedBlendColors[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // last "u_color"
    Matrix4x4* CachedProjectionMatrix = NULL;                // owned; null until the first send
    Matrix4x4* CachedModelViewMatrix = NULL;

    // Compiles both texts and links them. A text that does not compile is
    // logged with the driver's log, and the program is not linked.
    GLShader(const std::string& vertexText, const std::string& fragmentText);
    // The same from two streams read whole; on failure every name made so
    // far is deleted and zeroed.
    GLShader(Stream* vertexStream, Stream* fragmentStream);
    ~GLShader();
    GLShader(const GLShader&) = delete;
    GLShader& operator=(const GLShader&) = delete;

    // True, after logging "OpenGL error on line %d: %s", when the last call
    // left an error; one pending error is read per call.
    static bool CheckGLError(int site);
    // True when the pointer is a live program of this back end: anything
    // else handed to UseShader must never be used as one.
    static bool IsMade(const void* shader);

    // The driver's log of a shader or program, at error level, when it has
    // one.
    void CheckShaderError(uint32 shader);
    void CheckProgramError(uint32 program);
    void AttachAndLink();
    int GetUniformLocation(const char* name);
    int GetAttribLocation(const char* name);
    void Use();

private:
    bool CompileStage(uint32* id, uint32 type, const char* const* texts, int count, const char* failure);
    void ForgetNames();
};

// An OpenGL call through the table, followed by the error check with the
// caller's line as the site.
template <typename R, typename... P, typename... A>
static inline R GLInvoke(int site, R(APIENTRY* function)(P...), A... args) {
    if constexpr (std::is_void<R>::value) {
        function(args...);
        GLShader::CheckGLError(site);
    }
    else {
        R result = function(args...);
        GLShader::CheckGLError(site);
        return result;
    }
}

#define GLCALL(name, ...) GLInvoke(__LINE__, GLApi::Table.name, ##__VA_ARGS__)

#endif /* ENGINE_RENDERING_GL_GLSHADER_H */
