#ifndef ENGINE_RENDERING_GL_GLSHADERCONTAINER_H
#define ENGINE_RENDERING_GL_GLSHADERCONTAINER_H

// Three variants of one OpenGL program, each owned and possibly null:
// plain, textured, and textured with a palette lookup. Draw calls take the
// one they need with Get, which compiles a variant the first time it is
// asked for: a game that never draws 3D or video never compiles their
// programs, and the first frame does not wait for any it does not use.

#include <Engine/Rendering/GL/GLShaderBuilder.h>

class GLShader;

// The sources of one container's three variants, written without a
// context: the vertex and fragment text of Base, Textured and
// PalettizedTextured in that order.
struct GLShaderSources {
    std::string Vertex[3];
    std::string Fragment[3];
};

class GLShaderContainer {
public:
    // Null until compiled, and always for a variant the set does not have.
    GLShader* Base = NULL;
    GLShader* Textured = NULL;
    GLShader* PalettizedTextured = NULL;

    GLShaderContainer() {}
    GLShaderContainer(GLShaderLinkage vsIn, GLShaderLinkage vsOut, GLShaderLinkage fsIn,
        GLShaderUniforms vsUniforms, GLShaderUniforms fsUniforms, bool useMaterial);
    ~GLShaderContainer();
    GLShaderContainer(const GLShaderContainer&) = delete;
    GLShaderContainer& operator=(const GLShaderContainer&) = delete;

    GLShader* Get();
    GLShader* Get(bool textured);
    GLShader* Get(bool textured, bool palette);

    static GLShaderContainer* Make();
    static GLShaderContainer* Make(bool useMaterial, bool vertexColors);
    // Equation 0 is linear fog, any other value exponential.
    static GLShaderContainer* MakeFog(int equation);
    // The planar YUV set: only its textured variant exists.
    static GLShaderContainer* MakeYUV();

    // What the constructor compiles, and what MakeYUV compiles as its one
    // program (Vertex[1], Fragment[1]).
    static GLShaderSources Sources(GLShaderLinkage vsIn, GLShaderLinkage vsOut, GLShaderLinkage fsIn,
        GLShaderUniforms vsUniforms, GLShaderUniforms fsUniforms, bool useMaterial);
    static GLShaderSources YUVSources();
    // The arguments of Make and MakeFog, for Sources.
    static void MakeArguments(bool vertexColors, GLShaderLinkage* vsIn, GLShaderLinkage* vsOut, GLShaderLinkage* fsIn,
        GLShaderUniforms* vsUniforms, GLShaderUniforms* fsUniforms);
    static void MakeFogArguments(int equation, GLShaderLinkage* vsIn, GLShaderLinkage* vsOut, GLShaderLinkage* fsIn,
        GLShaderUniforms* vsUniforms, GLShaderUniforms* fsUniforms);

private:
    // Variant i compiled now when it exists and was not yet.
    GLShader* Variant(int i);

    GLShaderSources Texts;
    bool Exists[3] = {false, false, false};
};

#endif /* ENGINE_RENDERING_GL_GLSHADERCONTAINER_H */
