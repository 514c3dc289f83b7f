// The OpenGL back end's shader sets: each variant's sources, and the
// programs compiled from them.

#include <Engine/Rendering/GL/GLShaderContainer.h>

#include <Engine/Rendering/GL/GLShader.h>

// Each variant adds to the flags of the one before it.
GLShaderSources GLShaderContainer::Sources(GLShaderLinkage vsIn, GLShaderLinkage vsOut, GLShaderLinkage fsIn,
    GLShaderUniforms vsUniforms, GLShaderUniforms fsUniforms, bool useMaterial) {
    // The flag records are passed by value, so the changes below carry from one variant to the
    // next without reaching the caller.
    GLShaderSources sources;
    // The vertex main function always reads the position and both matrices, so these are set
    // whatever the caller passed.
    vsIn.Positions = true;
    vsUniforms.Matrices = true;
    // Only the branches without vertex colour read u_color, so exactly one of the two colour
    // sources is present.
    fsUniforms.BlendColor = !fsIn.Colors;
    fsUniforms.MaterialColors = useMaterial;
    sources.Vertex[0] = GLShaderBuilder::Vertex(vsIn, vsOut, vsUniforms);
    sources.Fragment[0] = GLShaderBuilder::Fragment(fsIn, fsUniforms);

    // All three records change together: the attribute is read, passed on as a varying and
    // received by the fragment program.
    vsIn.TexCoords = vsOut.TexCoords = fsIn.TexCoords = true;
    fsUniforms.TextureSampler = true;
    sources.Vertex[1] = GLShaderBuilder::Vertex(vsIn, vsOut, vsUniforms);
    sources.Fragment[1] = GLShaderBuilder::Fragment(fsIn, fsUniforms);

    // TextureSampler stays on because the palette index is read from u_texture. The vertex flags
    // are unchanged, so Vertex[2] equals Vertex[1].
    fsUniforms.PaletteSampler = true;
    sources.Vertex[2] = GLShaderBuilder::Vertex(vsIn, vsOut, vsUniforms);
    sources.Fragment[2] = GLShaderBuilder::Fragment(fsIn, fsUniforms);
    return sources;
}

// Only writes the texts; the programs are compiled later, by Variant.
GLShaderContainer::GLShaderContainer(GLShaderLinkage vsIn, GLShaderLinkage vsOut, GLShaderLinkage fsIn,
    GLShaderUniforms vsUniforms, GLShaderUniforms fsUniforms, bool useMaterial) {
    Texts = Sources(vsIn, vsOut, fsIn, vsUniforms, fsUniforms, useMaterial);
    Exists[0] = Exists[1] = Exists[2] = true;
}

// The index must be 0 to 2. The array holds the members' addresses, so a new program is stored in
// its member and reused. A program that failed to compile is kept too and is not tried again. The
// first request for a variant needs a current OpenGL context.
GLShader* GLShaderContainer::Variant(int i) {
    GLShader** variants[3] = {&Base, &Textured, &PalettizedTextured};
    if (!*variants[i] && Exists[i])
        *variants[i] = new GLShader(Texts.Vertex[i], Texts.Fragment[i]);
    return *variants[i];
}

// Deletes the programs made so far; variants never requested are still null, which delete accepts.
GLShaderContainer::~GLShaderContainer() {
    delete Base;
    delete Textured;
    delete PalettizedTextured;
}

GLShader* GLShaderContainer::Get() {
    return Variant(0);
}

GLShader* GLShaderContainer::Get(bool textured) {
    return Get(textured, false);
}

// The palette flag counts only with a texture: (false, true) gives variant 0, (true, true) gives
// variant 2. The result is null when the set lacks that variant.
GLShader* GLShaderContainer::Get(bool textured, bool palette) {
    if (!textured)
        return Variant(0);
    return Variant(palette ? 2 : 1);
}

// Position flags stay off here; Sources turns on the vertex input, and no position varying is
// needed without fog.
void GLShaderContainer::MakeArguments(bool vertexColors, GLShaderLinkage* vsIn, GLShaderLinkage* vsOut,
    GLShaderLinkage* fsIn, GLShaderUniforms* vsUniforms, GLShaderUniforms* fsUniforms) {
    GLShaderLinkage linkage;
    linkage.Colors = vertexColors;
    *vsIn = *vsOut = *fsIn = linkage;
    *vsUniforms = *fsUniforms = GLShaderUniforms();
}

// The fragment program works out fog from the eye-space position, so that is passed on as a
// varying beside the colour. Fog sets always use vertex colours.
void GLShaderContainer::MakeFogArguments(int equation, GLShaderLinkage* vsIn, GLShaderLinkage* vsOut,
    GLShaderLinkage* fsIn, GLShaderUniforms* vsUniforms, GLShaderUniforms* fsUniforms) {
    *vsIn = GLShaderLinkage();
    vsIn->Colors = true;
    *vsOut = GLShaderLinkage();
    vsOut->Positions = vsOut->Colors = true;
    *fsIn = *vsOut;
    *vsUniforms = GLShaderUniforms();
    *fsUniforms = GLShaderUniforms();
    if (equation == 0)
        fsUniforms->FogLinear = true;
    else
        fsUniforms->FogExp = true;
}

GLShaderContainer* GLShaderContainer::Make() {
    return Make(false, false);
}

// The caller owns the returned container.
GLShaderContainer* GLShaderContainer::Make(bool useMaterial, bool vertexColors) {
    GLShaderLinkage vsIn, vsOut, fsIn;
    GLShaderUniforms vsUniforms, fsUniforms;
    MakeArguments(vertexColors, &vsIn, &vsOut, &fsIn, &vsUniforms, &fsUniforms);
    return new GLShaderContainer(vsIn, vsOut, fsIn, vsUniforms, fsUniforms, useMaterial);
}

// Material colours are always on here, so the vertex colour is multiplied by the diffuse colour
// before fog is mixed in.
GLShaderContainer* GLShaderContainer::MakeFog(int equation) {
    GLShaderLinkage vsIn, vsOut, fsIn;
    GLShaderUniforms vsUniforms, fsUniforms;
    MakeFogArguments(equation, &vsIn, &vsOut, &fsIn, &vsUniforms, &fsUniforms);
    return new GLShaderContainer(vsIn, vsOut, fsIn, vsUniforms, fsUniforms, true);
}

// BT.601 video-range YUV to RGB.
static const char* const YUVMainText =
    "const vec3 offset = vec3(-0.0625, -0.5, -0.5);\n"
    "const vec3 Rcoeff = vec3(1.164,  0.000,  1.596);\n"
    "const vec3 Gcoeff = vec3(1.164, -0.391, -0.813);\n"
    "const vec3 Bcoeff = vec3(1.164,  2.018,  0.000);\n"
    "void main() {\n"
    "    vec3 yuv, rgb;\n"
    "    vec2 uv = o_uv;\n"
    "    yuv.x = texture2D(u_texture,  uv).r;\n"
    "    yuv.y = texture2D(u_textureU, uv).r;\n"
    "    yuv.z = texture2D(u_textureV, uv).r;\n"
    "    yuv += offset;\n"
    "    rgb.r = dot(yuv, Rcoeff);\n"
    "    rgb.g = dot(yuv, Gcoeff);\n"
    "    rgb.b = dot(yuv, Bcoeff);\n"
    "    gl_FragColor = vec4(rgb, 1.0) * u_color;\n"
    "}";

// Fills only index 1, the textured variant. As a check on the conversion, a luma byte of 235 is
// about 0.9216; less 0.0625 and times 1.164 it gives about 1.0, full white when chroma is neutral.
GLShaderSources GLShaderContainer::YUVSources() {
    GLShaderLinkage vsIn, vsOut, fsIn;
    vsIn.Positions = vsIn.TexCoords = true;
    vsOut.TexCoords = true;
    fsIn.TexCoords = true;
    GLShaderUniforms vsUniforms, fsUniforms;
    vsUniforms.Matrices = true;
    fsUniforms.BlendColor = fsUniforms.YUVSamplers = true;
    GLShaderSources sources;
    sources.Vertex[1] = GLShaderBuilder::Vertex(vsIn, vsOut, vsUniforms);
    sources.Fragment[1] = GLShaderBuilder::Fragment(fsIn, fsUniforms, YUVMainText);
    return sources;
}

// The default constructor marks no variant as existing, so after this only Get(true) or Get(true,
// false) yields a program; the other requests return null.
GLShaderContainer* GLShaderContainer::MakeYUV() {
    GLShaderContainer* container = new GLShaderContainer();
    container->Texts = YUVSources();
    container->Exists[1] = true;
    return container;
}
