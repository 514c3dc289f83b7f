#ifndef ENGINE_RENDERING_GL_GLSHADERBUILDER_H
#define ENGINE_RENDERING_GL_GLSHADERBUILDER_H

// Writes the OpenGL back end's GLSL 1.10 sources from two flag records:
// which per-vertex values exist (GLShaderLinkage, as vertex inputs or as
// varyings) and which uniforms and fragment features exist
// (GLShaderUniforms). The sources carry no #version line, so a 2.1 context
// reads them as GLSL 1.10. Pure text: usable without a context.

#include <string>

struct GLShaderLinkage {
    bool Positions = false; // "i_position" vec3 / varying "o_position" vec4 (eye space)
    bool TexCoords = false; // "i_uv" vec2 / "o_uv"
    bool Colors = false;    // "i_color" vec4 / "o_color"
};

struct GLShaderUniforms {
    bool Matrices = false;       // "u_projectionMatrix", "u_modelViewMatrix"
    bool BlendColor = false;     // "u_color": the colour without per-vertex colour
    bool MaterialColors = false; // diffuse, specular, ambient; the colour times the diffuse
    bool TextureSampler = false; // "u_texture"
    bool PaletteSampler = false; // "u_paletteTexture", indexed by the texture's red channel
    bool YUVSamplers = false;    // the three planes (the YUV set's own fragment text)
    bool FogLinear = false;
    bool FogExp = false;
};

class GLShaderBuilder {
public:
    static std::string Vertex(GLShaderLinkage& inputs, GLShaderLinkage& outputs, GLShaderUniforms& uniforms);
    static std::string Fragment(GLShaderLinkage& inputs, GLShaderUniforms& uniforms);
    // The varyings and uniforms, then mainText.
    static std::string Fragment(GLShaderLinkage& inputs, GLShaderUniforms& uniforms, const std::string& mainText);
    static std::string BuildFragmentShaderMainFunc(GLShaderLinkage& inputs, GLShaderUniforms& uniforms);

    static void AddInputsToVertexShaderText(std::string& text, GLShaderLinkage linkage);
    static void AddOutputsToVertexShaderText(std::string& text, GLShaderLinkage linkage);
    static void AddInputsToFragmentShaderText(std::string& text, GLShaderLinkage linkage);
    static void AddUniformsToShaderText(std::string& text, GLShaderUniforms uniforms);
};

#endif /* ENGINE_RENDERING_GL_GLSHADERBUILDER_H */
