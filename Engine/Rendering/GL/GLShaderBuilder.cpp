// GLSL source text of the OpenGL back end's programs.

#include <Engine/Rendering/GL/GLShaderBuilder.h>

// Assembles GLSL source as plain strings, with each flag switching whole declarations or
// statements on or off. Vertex and Fragment both write the declarations first and then a main
// function, since GLSL needs a name declared before it is used. The two stages are tied together
// by the varyings, which one method writes for both. The flags are not checked against each other,
// so the caller must set those that the chosen main body reads. No state is kept between calls.
void GLShaderBuilder::AddInputsToVertexShaderText(std::string& text, GLShaderLinkage linkage) {
    if (linkage.Positions)
        text += "attribute vec3 i_position;\n";
    if (linkage.TexCoords)
        text += "attribute vec2 i_uv;\n";
    if (linkage.Colors)
        text += "attribute vec4 i_color;\n";
}

// Both stages take their varying declarations from here, so the names and types agree, as linking
// requires. The position is a vec4 here, though the attribute is a vec3.
void GLShaderBuilder::AddOutputsToVertexShaderText(std::string& text, GLShaderLinkage linkage) {
    if (linkage.Positions)
        text += "varying vec4 o_position;\n";
    if (linkage.TexCoords)
        text += "varying vec2 o_uv;\n";
    if (linkage.Colors)
        text += "varying vec4 o_color;\n";
}

// The fragment program's inputs are the vertex program's varyings.
void GLShaderBuilder::AddInputsToFragmentShaderText(std::string& text, GLShaderLinkage linkage) {
    AddOutputsToVertexShaderText(text, linkage);
}

// YUVSamplers declares u_texture itself, so a caller sets it without TextureSampler to have the
// name declared once.
void GLShaderBuilder::AddUniformsToShaderText(std::string& text, GLShaderUniforms uniforms) {
    if (uniforms.Matrices) {
        text += "uniform mat4 u_projectionMatrix;\n";
        text += "uniform mat4 u_modelViewMatrix;\n";
    }
    if (uniforms.BlendColor)
        text += "uniform vec4 u_color;\n";
    if (uniforms.MaterialColors) {
        // The generated main functions read only the diffuse colour. A linker may drop the unused
        // two, and their locations are then -1.
        text += "uniform vec4 u_diffuseColor;\n";
        text += "uniform vec4 u_specularColor;\n";
        text += "uniform vec4 u_ambientColor;\n";
    }
    if (uniforms.TextureSampler)
        text += "uniform sampler2D u_texture;\n";
    if (uniforms.PaletteSampler)
        text += "uniform sampler2D u_paletteTexture;\n";
    if (uniforms.YUVSamplers) {
        text += "uniform sampler2D u_texture;\n";
        text += "uniform sampler2D u_textureU;\n";
        text += "uniform sampler2D u_textureV;\n";
    }
    // The colour and the 256-entry table serve both kinds of fog; only the range or density
    // differs.
    if (uniforms.FogExp || uniforms.FogLinear) {
        text += "uniform vec4 u_fogColor;\n";
        text += "uniform float u_fogTable[256];\n";
    }
    if (uniforms.FogLinear) {
        text += "uniform float u_fogLinearStart;\n";
        text += "uniform float u_fogLinearEnd;\n";
    }
    if (uniforms.FogExp)
        text += "uniform float u_fogDensity;\n";
}

// The gl_Position line is written whatever the flags are, so inputs.Positions and
// uniforms.Matrices must be set. Each output for colour or texture coordinates also needs its
// matching input.
std::string GLShaderBuilder::Vertex(GLShaderLinkage& inputs, GLShaderLinkage& outputs, GLShaderUniforms& uniforms) {
    std::string text;
    AddInputsToVertexShaderText(text, inputs);
    AddOutputsToVertexShaderText(text, outputs);
    AddUniformsToShaderText(text, uniforms);
    text += "void main() {\n";
    text += "gl_Position = u_projectionMatrix * u_modelViewMatrix * vec4(i_position, 1.0);\n";
    if (outputs.Positions)
        text += "o_position = u_modelViewMatrix * vec4(i_position, 1.0);\n";
    if (outputs.Colors)
        text += "o_color = i_color;\n";
    if (outputs.TexCoords)
        text += "o_uv = i_uv;\n";
    text += "}";
    return text;
}

std::string GLShaderBuilder::Fragment(GLShaderLinkage& inputs, GLShaderUniforms& uniforms) {
    return Fragment(inputs, uniforms, BuildFragmentShaderMainFunc(inputs, uniforms));
}

// The supplied text must hold the whole main function and any helpers, because nothing is added
// after it.
std::string GLShaderBuilder::Fragment(GLShaderLinkage& inputs, GLShaderUniforms& uniforms,
    const std::string& mainText) {
    std::string text;
    AddInputsToFragmentShaderText(text, inputs);
    AddUniformsToShaderText(text, uniforms);
    text += mainText;
    return text;
}

// The fog amount of the eye-space distance / 192, through the fog table.
static const char* const LinearFogFunction =
    "float doFogCalc(float coord, float start, float end) {\n"
    "    float invZ = 1.0 / (coord / 192.0);\n"
    "    float fogValue = (end - (1.0 - invZ)) / (end - start);\n"
    "    int result = int(clamp(fogValue * 255.0, 0.0, 255.0));\n"
    "    return 1.0 - clamp(u_fogTable[result], 0.0, 1.0);\n"
    "}\n";

// With density 1 and a distance of 192, exp(-1) * 255 is about 93.8, so entry 93 is read and one
// minus that entry is the fog amount. The clamp keeps the index within 0 to 255.
static const char* const ExpFogFunction =
    "float doFogCalc(float coord, float density) {\n"
    "    float fogValue = exp(-density * (coord / 192.0));\n"
    "    int result = int(clamp(fogValue * 255.0, 0.0, 255.0));\n"
    "    return 1.0 - clamp(u_fogTable[result], 0.0, 1.0);\n"
    "}\n";

// Picks one of four colour sources: texture times vertex colour, texture times u_color, vertex
// colour alone, or u_color alone. Fog is then mixed over the result.
std::string GLShaderBuilder::BuildFragmentShaderMainFunc(GLShaderLinkage& inputs, GLShaderUniforms& u) {
    std::string text;
    if (u.FogLinear)
        text += LinearFogFunction;
    else if (u.FogExp)
        text += ExpFogFunction;

    text += "void main() {\n";
    text += "vec4 finalColor;\n";
    if (u.TextureSampler && inputs.Colors) {
        // A transparent vertex colour ends the fragment before the texture
        // is read.
        text += "if (o_color.a == 0.0) discard;\n";
        text += "vec4 base = texture2D(u_texture, o_uv);\n";
        if (u.PaletteSampler) {
            // With a palette, the red channel is an index and not a colour. Index 0 is transparent
            // and is dropped before the lookup.
            text += "if (base.r == 0.0) discard;\n";
            text += "base = texture2D(u_paletteTexture, vec2(base.r, 0.0));\n";
        }
        text += "if (base.a == 0.0) discard;\n";
        text += "finalColor = base * o_color;\n";
        if (u.MaterialColors)
            text += "finalColor *= u_diffuseColor;\n";
    }
    else if (u.TextureSampler) {
        text += "vec4 base = texture2D(u_texture, o_uv);\n";
        if (u.PaletteSampler) {
            text += "if (base.r == 0.0) discard;\n";
            text += "base = texture2D(u_paletteTexture, vec2(base.r, 0.0));\n";
        }
        else {
            text += "if (base.a == 0.0) discard;\n";
        }
        text += "finalColor = base * u_color;\n";
    }
    else if (inputs.Colors) {
        text += "if (o_color.a == 0.0) discard;\n";
        text += "finalColor = o_color;\n";
        if (u.MaterialColors)
            text += "finalColor *= u_diffuseColor;\n";
    }
    else {
        text += "finalColor = u_color;\n";
    }

    // Fog needs the o_position varying. Its z is made positive by abs, since eye space in front of
    // the camera is usually negative z. The mix covers all four components, alpha included.
    if (u.FogLinear || u.FogExp) {
        text += "finalColor = mix(finalColor, u_fogColor, doFogCalc(abs(o_position.z / o_position.w), ";
        // Linear wins when both flags are set, the same order as the choice of doFogCalc above, so
        // the arguments fit the function written.
        text += u.FogLinear ? "u_fogLinearStart, u_fogLinearEnd" : "u_fogDensity";
        text += "));\n";
    }
    text += "gl_FragColor = finalColor;\n";
    text += "}";
    return text;
}
