// What the OpenGL back end computes without a context: its program
// sources, fog table, perspective matrix, blend factors, sprite frame
// blocks, and the conversion of a 3D scene's buffer into chunks, index
// lists and faces.

#include "FaceBuilder.h"
#include "GraphicsTestUtils.h"

#include <Engine/Diagnostics/Memory.h>

#include <Engine/Rendering/GL/GLRenderer.h>
#include <Engine/Rendering/GL/GLShaderContainer.h>
#include <Engine/Rendering/GL/GLVertexBuffer.h>
#include <Engine/Rendering/Scene3D.h>
#include <Engine/Rendering/VertexBuffer.h>
#include <Engine/ResourceTypes/ISprite.h>

#include <functional>

namespace {

// ---------------------------------------------------------------------------
// Program sources

const std::string Position = "gl_Position = u_projectionMatrix * u_modelViewMatrix * vec4(i_position, 1.0);\n";
// The expected vertex texts declare these two uniforms after the attributes and varyings and
// before main(). Whole strings are compared, so declaration order, spacing and newlines count as
// much as the statements.
const std::string Matrices = "uniform mat4 u_projectionMatrix;\nuniform mat4 u_modelViewMatrix;\n";
// Declared as a block in the expected fragment texts built with useMaterial set; of the three,
// only u_diffuseColor is multiplied into the colour there.
const std::string Materials =
    "uniform vec4 u_diffuseColor;\nuniform vec4 u_specularColor;\nuniform vec4 u_ambientColor;\n";

// Needs no GL context, because only text is made: MakeArguments fills in the linkage and uniform
// sets, and Sources turns them into GLSL. The two flags act at different steps. vertexColors goes
// to MakeArguments, where it adds i_color and o_color, while useMaterial goes to Sources. With
// both off, the colour comes from u_color.
GLShaderSources MadeSources(bool useMaterial, bool vertexColors) {
    GLShaderLinkage vsIn, vsOut, fsIn;
    GLShaderUniforms vsUniforms, fsUniforms;
    GLShaderContainer::MakeArguments(vertexColors, &vsIn, &vsOut, &fsIn, &vsUniforms, &fsUniforms);
    return GLShaderContainer::Sources(vsIn, vsOut, fsIn, vsUniforms, fsUniforms, useMaterial);
}

// The fog counterpart of MadeSources, with useMaterial fixed to true, so the expected fog text
// multiplies by u_diffuseColor before it mixes in the fog.
GLShaderSources FogSources(int equation) {
    GLShaderLinkage vsIn, vsOut, fsIn;
    GLShaderUniforms vsUniforms, fsUniforms;
    GLShaderContainer::MakeFogArguments(equation, &vsIn, &vsOut, &fsIn, &vsUniforms, &fsUniforms);
    return GLShaderContainer::Sources(vsIn, vsOut, fsIn, vsUniforms, fsUniforms, true);
}

TEST(GLShaderSources, EachVariantReadsAsWritten) {
    struct Case {
        const char* name;
        std::function<GLShaderSources()> make;
        // Index into the Vertex and Fragment arrays of the sources: 0 is untextured, 1 textured, 2
        // textured through the palette.
        int variant;
        std::string vertex, fragment;
    } cases[] = {
        {"shape", [] { return MadeSources(false, false); }, 0,
            "attribute vec3 i_position;\n" + Matrices + "void main() {\n" + Position + "}",
            "uniform vec4 u_color;\nvoid main() {\nvec4 finalColor;\nfinalColor = u_color;\n"
            "gl_FragColor = finalColor;\n}"},
        {"shape textured", [] { return MadeSources(false, false); }, 1,
            "attribute vec3 i_position;\nattribute vec2 i_uv;\nvarying vec2 o_uv;\n" + Matrices + "void main() {\n" +
                Position + "o_uv = i_uv;\n}",
            "varying vec2 o_uv;\nuniform vec4 u_color;\nuniform sampler2D u_texture;\nvoid main() {\n"
            "vec4 finalColor;\nvec4 base = texture2D(u_texture, o_uv);\nif (base.a == 0.0) discard;\n"
            "finalColor = base * u_color;\ngl_FragColor = finalColor;\n}"},
        {"shape palette", [] { return MadeSources(false, false); }, 2,
            "attribute vec3 i_position;\nattribute vec2 i_uv;\nvarying vec2 o_uv;\n" + Matrices + "void main() {\n" +
                Position + "o_uv = i_uv;\n}",
            "varying vec2 o_uv;\nuniform vec4 u_color;\nuniform sampler2D u_texture;\n"
            "uniform sampler2D u_paletteTexture;\nvoid main() {\nvec4 finalColor;\n"
            "vec4 base = texture2D(u_texture, o_uv);\nif (base.r == 0.0) discard;\n"
            "base = texture2D(u_paletteTexture, vec2(base.r, 0.0));\nfinalColor = base * u_color;\n"
            "gl_FragColor = finalColor;\n}"},
        {"3D", [] { return MadeSources(true, true); }, 0,
            "attribute vec3 i_position;\nattribute vec4 i_color;\nvarying vec4 o_color;\n" + Matrices +
                "void main() {\n" + Position + "o_color = i_color;\n}",
            "varying vec4 o_color;\n" + Materials +
                "void main() {\nvec4 finalColor;\nif (o_color.a == 0.0) discard;\nfinalColor = o_color;\n"
                "finalColor *= u_diffuseColor;\ngl_FragColor = finalColor;\n}"},
        {"3D textured", [] { return MadeSources(true, true); }, 1,
            "attribute vec3 i_position;\nattribute vec2 i_uv;\nattribute vec4 i_color;\nvarying vec2 o_uv;\n"
            "varying vec4 o_color;\n" +
                Matrices + "void main() {\n" + Position + "o_color = i_color;\no_uv = i_uv;\n}",
            // A transparent vertex colour ends the fragment before the
            // texture is read.
            "varying vec2 o_uv;\nvarying vec4 o_color;\n" + Materials +
                "uniform sampler2D u_texture;\nvoid main() {\nvec4 finalColor;\nif (o_color.a == 0.0) discard;\n"
                "vec4 base = texture2D(u_texture, o_uv);\nif (base.a == 0.0) discard;\nfinalColor = base * o_color;\n"
                "finalColor *= u_diffuseColor;\ngl_FragColor = finalColor;\n}"},
        {"linear fog", [] { return FogSources(0); }, 0,
            "attribute vec3 i_position;\nattribute vec4 i_color;\nvarying vec4 o_position;\nvarying vec4 o_color;\n" +
                Matrices + "void main() {\n" + Position +
                "o_position = u_modelViewMatrix * vec4(i_position, 1.0);\no_color = i_color;\n}",
            "varying vec4 o_position;\nvarying vec4 o_color;\n" + Materials +
                "uniform vec4 u_fogColor;\nuniform float u_fogTable[256];\nuniform float u_fogLinearStart;\n"
                "uniform float u_fogLinearEnd;\n"
                "float doFogCalc(float coord, float start, float end) {\n"
                "    float invZ = 1.0 / (coord / 192.0);\n"
                "    float fogValue = (end - (1.0 - invZ)) / (end - start);\n"
                "    int result = int(clamp(fogValue * 255.0, 0.0, 255.0));\n"
                "    return 1.0 - clamp(u_fogTable[result], 0.0, 1.0);\n}\n"
                "void main() {\nvec4 finalColor;\nif (o_color.a == 0.0) discard;\nfinalColor = o_color;\n"
                "finalColor *= u_diffuseColor;\n"
                "finalColor = mix(finalColor, u_fogColor, doFogCalc(abs(o_position.z / o_position.w), "
                "u_fogLinearStart, u_fogLinearEnd));\ngl_FragColor = finalColor;\n}"},
        {"YUV", [] { return GLShaderContainer::YUVSources(); }, 1,
            "attribute vec3 i_position;\nattribute vec2 i_uv;\nvarying vec2 o_uv;\n" + Matrices + "void main() {\n" +
                Position + "o_uv = i_uv;\n}",
            "varying vec2 o_uv;\nuniform vec4 u_color;\nuniform sampler2D u_texture;\n"
            "uniform sampler2D u_textureU;\nuniform sampler2D u_textureV;\n"
            "const vec3 offset = vec3(-0.0625, -0.5, -0.5);\nconst vec3 Rcoeff = vec3(1.164,  0.000,  1.596);\n"
            "const vec3 Gcoeff = vec3(1.164, -0.391, -0.813);\nconst vec3 Bcoeff = vec3(1.164,  2.018,  0.000);\n"
            "void main() {\n    vec3 yuv, rgb;\n    vec2 uv = o_uv;\n    yuv.x = texture2D(u_texture,  uv).r;\n"
            "    yuv.y = texture2D(u_textureU, uv).r;\n    yuv.z = texture2D(u_textureV, uv).r;\n"
            "    yuv += offset;\n    rgb.r = dot(yuv, Rcoeff);\n    rgb.g = dot(yuv, Gcoeff);\n"
            "    rgb.b = dot(yuv, Bcoeff);\n    gl_FragColor = vec4(rgb, 1.0) * u_color;\n}"},
    };
    for (const Case& c : cases) {
        GLShaderSources sources = c.make();
        EXPECT_EQ(sources.Vertex[c.variant], c.vertex) << c.name;
        EXPECT_EQ(sources.Fragment[c.variant], c.fragment) << c.name;
    }
}

TEST(GLShaderSources, FogProgramsAloneCarryTheFogFunctionAndItsMix) {
    const char* mix = "finalColor = mix(finalColor, u_fogColor, doFogCalc(abs(o_position.z / o_position.w), ";
    // 1 and 5 must both give the density form. 5 shows that the choice rests on the equation being
    // 0 or not, rather than on a match with 1.
    for (int equation : {0, 1, 5}) {
        GLShaderSources sources = FogSources(equation);
        const char* wanted = equation == 0 ? "u_fogLinearStart, u_fogLinearEnd));\n" : "u_fogDensity));\n";
        for (int variant = 0; variant < 3; variant++) {
            const std::string& text = sources.Fragment[variant];
            size_t function = text.find("float doFogCalc(");
            ASSERT_NE(function, std::string::npos) << equation << " " << variant;
            // GLSL wants a function declared before it is called, so doFogCalc has to stand ahead
            // of main().
            EXPECT_LT(function, text.find("void main() {"));
            EXPECT_NE(text.find(std::string(mix) + wanted), std::string::npos) << equation << " " << variant;
            // Any equation but 0 is the exponential one.
            EXPECT_EQ(text.find("float doFogCalc(float coord, float density)") != std::string::npos, equation != 0);
        }
    }
    // One flag sets both arguments: false gives the plain shape programs, true the 3D ones with
    // material and vertex colours. Neither may contain any part of the fog code.
    for (bool material : {false, true}) {
        GLShaderSources plain = MadeSources(material, material);
        for (const std::string& text : plain.Fragment) {
            EXPECT_EQ(text.find("doFogCalc"), std::string::npos);
            EXPECT_EQ(text.find("mix("), std::string::npos);
        }
    }
}

TEST(GLShaderContainerChoice, UntexturedIsBaseWhateverThePalette) {
    GLShaderContainer container;
    // Made-up addresses, distinct and not null, so that comparing pointers tells which slot Get
    // chose. The test never dereferences them.
    GLShader* base = (GLShader*)0x10;
    GLShader* textured = (GLShader*)0x20;
    GLShader* palette = (GLShader*)0x30;
    container.Base = base;
    container.Textured = textured;
    container.PalettizedTextured = palette;
    EXPECT_EQ(container.Get(), base);
    EXPECT_EQ(container.Get(false), base);
    EXPECT_EQ(container.Get(false, true), base);
    EXPECT_EQ(container.Get(true), textured);
    EXPECT_EQ(container.Get(true, true), palette);
    // The slots are emptied before the container goes out of scope, so that its cleanup cannot
    // meet addresses that point to no shader.
    container.Base = container.Textured = container.PalettizedTextured = NULL;
}

// ---------------------------------------------------------------------------
// Tables and matrices

TEST(GLFogTable, SmoothnessSetsTheStepsOfTheStaircase) {
    // GL_BuildFogTable works from this static, so it has to be set before each build. At 1 each
    // entry keeps its own value i / 255; entry 51, for example, is 0.2.
    GLRenderer::FogSmoothness = 1.0f; // the straight ramp
    GLRenderer::GL_BuildFogTable();
    for (int i = 0; i < 256; i++)
        ASSERT_FLOAT_EQ(GLRenderer::FogTable[i], i / 255.0f) << i;

    GLRenderer::FogSmoothness = 0.5f; // 0 for the first half, 0.5, then 1 at the end
    GLRenderer::GL_BuildFogTable();
    EXPECT_EQ(GLRenderer::FogTable[0], 0.0f);
    // The expected values are i / 255 rounded down to a multiple of 0.5. 127 / 255 is 0.498 and
    // gives 0, 128 / 255 is 0.502 and gives 0.5, and 254 / 255 is 0.996 and still gives 0.5.
    EXPECT_EQ(GLRenderer::FogTable[127], 0.0f);
    EXPECT_EQ(GLRenderer::FogTable[128], 0.5f);
    EXPECT_EQ(GLRenderer::FogTable[254], 0.5f);
    EXPECT_EQ(GLRenderer::FogTable[255], 1.0f);

    GLRenderer::FogSmoothness = 0.0f; // one step, at the very end
    GLRenderer::GL_BuildFogTable();
    EXPECT_EQ(GLRenderer::FogTable[253], 0.0f);
    EXPECT_EQ(GLRenderer::FogTable[255], 1.0f);

    // The setting is static and outlives the test, so it is not left at the last value tried; -1
    // lies outside the 0 to 1 used above.
    GLRenderer::FogSmoothness = -1.0f;
}

TEST(GLProjection, PerspectiveMatrixHasTheBackEndsForm) {
    Matrix4x4 m;
    GLRenderer::MakePerspectiveMatrix(&m, (float)M_PI / 2.0f, 1.0f, 101.0f, 2.0f);
    // Half of the 90 degree angle has a tangent of 1, so f is 2. The aspect of 2 then gives
    // Values[0] = 1, while Values[5] is -2, its sign turning y over. The planes at 1 and 101 lie
    // 100 apart, which gives -0.01 in Values[10] and -1.01 in Values[14].
    float f = 2.0f / tanf((float)M_PI / 4.0f);
    float expected[16] = {f / 2.0f, 0, 0, 0, 0, -f, 0, 0, 0, 0, -1.0f / 100.0f, -1.0f, 0, 0, -101.0f / 100.0f, 0};
    for (int i = 0; i < 16; i++)
        EXPECT_FLOAT_EQ(m.Values[i], expected[i]) << i;
}

TEST(GLBlendFactors, FactorsMapToGLAndUnknownOnesToZero) {
    // A factor's number is its position here, so the order of this list is the mapping being
    // checked.
    const GLenum expected[] = {GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA,
        GL_ONE_MINUS_SRC_ALPHA, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};
    // Runs two below and three above the ten known factors. The range check in the expectation
    // also keeps the array from being indexed outside its bounds.
    for (int factor = -2; factor <= 12; factor++)
        EXPECT_EQ(GLRenderer::GL_GetBlendFactorFromZavelEnum(factor),
            factor >= 0 && factor < 10 ? expected[factor] : (GLenum)GL_ZERO)
            << factor;
}

TEST(GLSpriteFrames, EachFlipVariantMirrorsAroundThePivot) {
    // Only the sheet's size matters here, as the divisor for the texture coordinates; no pixels
    // are filled in.
    Texture* sheet = Texture::New(SDL_PIXELFORMAT_ARGB8888, 0, 64, 32);
    AnimFrame frame;
    frame.X = 16;
    frame.Y = 8;
    frame.Width = 16;
    frame.Height = 8;
    frame.OffsetX = -8;
    frame.OffsetY = -4;
    // Four variants of four corners, each corner being x, y, u, v: 4 x 4 x 4 = 64 floats, or 256
    // bytes a frame.
    float block[64];
    GLRenderer::GL_MakeFrameBlock(frame, sheet, block);
    // x, y of the four corners (top-left, top-right, bottom-left,
    // bottom-right) per variant flipX + 2 x flipY.
    const float corners[4][8] = {
        {-8, -4, 8, -4, -8, 4, 8, 4},
        {8, -4, -8, -4, 8, 4, -8, 4},
        {-8, 4, 8, 4, -8, -4, 8, -4},
        {8, 4, -8, 4, 8, -4, -8, -4},
    };
    // The frame's texels 16 to 32 of 64 across and 8 to 16 of 32 down give 0.25 to 0.5 both ways.
    // These stay the same in all four variants: a flip moves the corners' positions and leaves
    // their texture coordinates alone.
    const float uv[8] = {0.25f, 0.25f, 0.5f, 0.25f, 0.25f, 0.5f, 0.5f, 0.5f};
    for (int variant = 0; variant < 4; variant++) {
        for (int corner = 0; corner < 4; corner++) {
            // Both flips are variant 3, so their bottom-left corner, number 2, starts at 3 x 16 +
            // 2 x 4 = float 56.
            const float* v = &block[variant * 16 + corner * 4];
            EXPECT_EQ(v[0], corners[variant][corner * 2]) << variant << " " << corner;
            EXPECT_EQ(v[1], corners[variant][corner * 2 + 1]) << variant << " " << corner;
            EXPECT_EQ(v[2], uv[corner * 2]) << variant << " " << corner;
            EXPECT_EQ(v[3], uv[corner * 2 + 1]) << variant << " " << corner;
        }
    }
    // Dispose works on the object and so has to come before Free, which gives back the memory of
    // the object itself.
    sheet->Dispose();
    Memory::Free(sheet);
}

// ---------------------------------------------------------------------------
// Converting a scene's buffer

class GLSceneConversion : public ::testing::Test {
protected:
    void SetUp() override {
        // Tests here change static settings such as Graphics::TextureBlend, so they are reset on
        // the way in as well as on the way out.
        ResetGraphicsSettings();
        Buffer = (VertexBuffer*)GLRenderer::CreateVertexBuffer(0);
        ASSERT_NE(Buffer, nullptr);
    }
    void TearDown() override {
        GLRenderer::DeleteVertexBuffer(Buffer);
        ResetGraphicsSettings();
    }

    // A face of `count` vertices along the x axis, at depth z.
    void AddFace(uint32 drawMode, uint32 count, int opacity = 255, int blendMode = BlendMode_NORMAL,
        float z = 0.0f) {
        // The corners lie on one line and start at x = 0 again for each face. That is enough here,
        // since nothing is rasterised and only indices, order and copied values are looked at.
        FaceCorners corners;
        for (uint32 i = 0; i < count; i++)
            corners.push_back({(float)i, 0.0f, z});
        // A failed ASSERT returns from this helper only; the test that called it goes on with the
        // face missing.
        ASSERT_TRUE(AppendFace(Buffer, drawMode, corners, 0xFF336699, opacity, blendMode));
    }

    // drawMode is the mode of the scene as a whole, such as depth testing or smooth lighting. It
    // is separate from the mode each face was given in AddFace.
    void Convert(uint32 drawMode = 0) { GLRenderer::GL_UpdateVertexBuffer(&Scene, Buffer, drawMode, true); }
    // The converted form hangs on the buffer and is rewritten by Convert, so the tests fetch
    // references into its lists again after each conversion.
    GL_VertexBuffer* Record() { return (GL_VertexBuffer*)Buffer->DriverData; }
    // The z the converted faces were added at, in the order they are drawn.
    std::vector<float> RecordDepths() {
        std::vector<float> z;
        // Conversion negates z, so negating it again gives back the z passed to AddFace: -9 is
        // stored as 9 and returned as -9. The value is read through the face's own Data and
        // VertexIndex, so a face parted from its vertices by sorting shows up too.
        for (const GL_VertexBufferFace& face : Record()->Faces)
            z.push_back(-face.Data[face.VertexIndex].Z);
        return z;
    }

    // Every index of every chunk lies inside the vertices written to it.
    void ExpectIndicesInsideTheirChunks(const std::vector<uint32>& chunkVertices) {
        // Indices are 16 bits wide and count from the start of their own chunk, not of the buffer.
        // With 65,535 vertices in a chunk the highest index allowed is 65,534.
        GL_VertexBuffer* record = Record();
        ASSERT_EQ(record->VertexIndexList.size(), chunkVertices.size());
        for (size_t chunk = 0; chunk < chunkVertices.size(); chunk++)
            for (uint16 index : record->VertexIndexList[chunk])
                ASSERT_LT(index, chunkVertices[chunk]) << "chunk " << chunk;
    }

    VertexBuffer* Buffer = NULL;
    Scene3D Scene;
};

TEST_F(GLSceneConversion, SeventyThousandVerticesTakeTwoChunks) {
    // 23,334 x 3 = 70,002 vertices, more than 16-bit indices can reach. 65,535 / 3 is exactly
    // 21,845 triangles for the first chunk, which leaves 1,489 triangles, or 4,467 vertices, for
    // the second.
    for (int i = 0; i < 23334; i++)
        AddFace(DrawMode_POLYGONS, 3);
    Convert();
    GL_VertexBuffer* record = Record();
    ASSERT_EQ(record->Entries.size(), 2u);
    ASSERT_EQ(record->VertexIndexList.size(), 2u);
    EXPECT_EQ(record->VertexIndexList[0].size(), 21845u * 3); // 65,535 vertices
    EXPECT_EQ(record->VertexIndexList[1].size(), (23334u - 21845u) * 3);
    EXPECT_TRUE(record->UseFaceBatching);
    ExpectIndicesInsideTheirChunks({65535, (23334 - 21845) * 3});
    // Face 21,845, counted from 0, is the first that no longer fits. It opens chunk 1, where its
    // vertex index starts at 0 again and Data points to the second entry list.
    EXPECT_EQ(record->Faces[21845].Chunk, 1u);
    EXPECT_EQ(record->Faces[21845].VertexIndex, 0u);
    EXPECT_EQ(record->Faces[21845].Data, record->Entries[1].data());
}

TEST_F(GLSceneConversion, FacesAreIndexedByTheirOwnVertexCounts) {
    AddFace(DrawMode_POLYGONS, 5); // a fan of three triangles
    AddFace(DrawMode_POLYGONS, 4);
    AddFace(DrawMode_LINES, 2);   // one segment
    AddFace(DrawMode_LINES, 3);   // the outline: three segments
    AddFace(DrawMode_POINTS, 1);  // the last face: nothing past it
    Convert();
    GL_VertexBuffer* record = Record();
    // The faces start at vertices 0, 5, 9, 11 and 14. A polygon of n corners becomes n - 2
    // triangles that share its first vertex, so the five-cornered one takes nine indices. The
    // three-vertex line closes on itself: 11-12, 12-13, 13-11.
    EXPECT_EQ(record->VertexIndexList[0],
        std::vector<uint16>({0, 1, 2, 0, 2, 3, 0, 3, 4, 5, 6, 7, 5, 7, 8, 9, 10, 11, 12, 12, 13, 13, 11, 14}));
    ExpectIndicesInsideTheirChunks({15});
    // Polygons are recorded as one face per triangle, 3 and 2 here, while each line or point face
    // stays one. The recorded positions therefore differ from the buffer's: the segment is face 5,
    // the outline 6 and the point 7.
    ASSERT_EQ(record->Faces.size(), 3u + 2u + 3u);
    EXPECT_EQ(record->Faces[0].PrimitiveType, (GLenum)GL_TRIANGLES);
    EXPECT_EQ(record->Faces[0].NumVertices, 3u);
    EXPECT_EQ(record->Faces[5].PrimitiveType, (GLenum)GL_LINES);
    // Three segments of two indices each, although the face has only three vertices.
    EXPECT_EQ(record->Faces[6].IndexCount, 6u);
    EXPECT_EQ(record->Faces[7].PrimitiveType, (GLenum)GL_POINTS);
    EXPECT_FALSE(record->UseFaceBatching); // lines, points and polygons differ
}

TEST_F(GLSceneConversion, AFaceRunningPastTheVerticesIsNotDrawn) {
    AddFace(DrawMode_POLYGONS, 3);
    AddFace(DrawMode_POLYGONS, 3);
    // The face starts at vertex 3, so 300 vertices would run to 303 where six are written. It is
    // left out whole rather than shortened, and only the first face's three vertices may be
    // indexed.
    Buffer->Faces[1].NumVertices = 300; // past the six vertices written
    Convert();
    EXPECT_EQ(Record()->Faces.size(), 1u);
    ExpectIndicesInsideTheirChunks({3});
}

TEST_F(GLSceneConversion, TransparentNormalFacesAreSkippedOnlyWithTextureBlend) {
    AddFace(DrawMode_POLYGONS, 3, 0, BlendMode_NORMAL);
    AddFace(DrawMode_POLYGONS, 3, 0, BlendMode_ADD);
    AddFace(DrawMode_POLYGONS, 3, 128, BlendMode_NORMAL);
    Graphics::TextureBlend = true;
    Convert();
    GL_VertexBuffer* record = Record();
    ASSERT_EQ(record->Faces.size(), 2u);
    EXPECT_EQ(record->Faces[0].Opacity, 0);
    EXPECT_EQ(record->Faces[0].BlendMode, BlendMode_ADD);
    EXPECT_EQ(record->Faces[1].Opacity, 128);
    // The skipped face takes up no entries: the added face holds entries 0 to 2, so entry 3 is the
    // first vertex of the face at 128. Opacity ends up in the vertex alpha.
    EXPECT_FLOAT_EQ(record->Entries[0][3].A, 128 / 255.0f);

    Graphics::TextureBlend = false; // every face opaque
    // TextureBlend is no part of the buffer, so the record is marked changed by hand before it is
    // converted again.
    record->Changed = true;
    Convert();
    // With blending off, opacity is not looked at, so the normal face at 0 that was skipped before
    // is now kept and opaque like the others.
    ASSERT_EQ(record->Faces.size(), 3u);
    for (const GL_VertexBufferFace& face : record->Faces)
        EXPECT_EQ(face.Opacity, 255);
}

TEST_F(GLSceneConversion, OnlyTranslucentDepthTestedScenesAreSorted) {
    // Nearer faces (larger z here, as the identity matrices give a depth
    // of -1) come later once sorted: depth is -(z m14 + m15).
    Matrix4x4 projection;
    Matrix4x4::Identity(&projection);
    // Under a plain identity all three faces would have the same depth and no order to check. With
    // 1 here and 0 in the constant term, z of -1, -9 and -4 gives depths 1, 9 and 4, and farthest
    // first is -9, -4, -1.
    projection.Values[14] = 1.0f;
    projection.Values[15] = 0.0f;
    Scene.SetProjectionMatrix(&projection);
    AddFace(DrawMode_POLYGONS, 3, 255, BlendMode_NORMAL, -1.0f);
    // This one translucent face is enough to have the whole scene sorted, its opaque faces
    // included.
    AddFace(DrawMode_POLYGONS, 3, 128, BlendMode_NORMAL, -9.0f);
    AddFace(DrawMode_POLYGONS, 3, 255, BlendMode_NORMAL, -4.0f);
    // Without texture blending the faces convert as opaque, and there would be no translucent one
    // to sort for.
    Graphics::TextureBlend = true;
    Convert(0); // no depth test: the order stays
    EXPECT_EQ(RecordDepths(), std::vector<float>({-1, -9, -4}));
    Convert(DrawMode_DEPTH_TEST);
    EXPECT_EQ(RecordDepths(), std::vector<float>({-9, -4, -1}));
    // Converting again pairs every face with its own vertices still.
    Convert(DrawMode_DEPTH_TEST);
    EXPECT_EQ(RecordDepths(), std::vector<float>({-9, -4, -1}));
    // The face now first is the one added second, so its opacity has moved along with its
    // vertices.
    EXPECT_EQ(Record()->Faces[0].Opacity, 128);
}

TEST_F(GLSceneConversion, OpaqueScenesKeepTheirFaceOrder) {
    AddFace(DrawMode_POLYGONS, 3, 255, BlendMode_NORMAL, -1.0f);
    AddFace(DrawMode_POLYGONS, 3, 255, BlendMode_NORMAL, -9.0f);
    AddFace(DrawMode_POLYGONS, 3, 0, BlendMode_NORMAL, -5.0f); // skipped, and no reason to sort
    Graphics::TextureBlend = true;
    Convert(DrawMode_DEPTH_TEST);
    // Sorting would have given -9, -1. The face at opacity 0 is dropped, and what remains is
    // opaque and keeps the order it was added in.
    EXPECT_EQ(RecordDepths(), std::vector<float>({-1, -9}));
}

TEST_F(GLSceneConversion, ColoursComeFromTheFirstVertexUnlessSmooth) {
    AddFace(DrawMode_POLYGONS, 3);
    // Only the second vertex turns red; the first keeps 0xFF336699. Entry 1 therefore tells
    // whether a colour came from the face's first vertex or from the vertex itself.
    Buffer->Vertices[1].Color = 0xFFFF0000;
    Convert();
    GL_VertexBufferEntry& flat = Record()->Entries[0][1];
    EXPECT_FLOAT_EQ(flat.R, 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(flat.B, 0x99 / 255.0f);
    EXPECT_FLOAT_EQ(flat.A, 1.0f);
    // Smooth lighting lets each vertex keep its own colour, so the same entry now reads as pure
    // red.
    Convert(DrawMode_SMOOTH_LIGHTING);
    GL_VertexBufferEntry& smooth = Record()->Entries[0][1];
    EXPECT_FLOAT_EQ(smooth.R, 1.0f);
    EXPECT_FLOAT_EQ(smooth.B, 0.0f);
    // y and z point the other way in GL.
    Buffer->Vertices[2].Position = {1 << 16, 2 << 16, 3 << 16, 0};
    Convert();
    GL_VertexBufferEntry& moved = Record()->Entries[0][2];
    // Positions are 16.16 fixed point, where 1 << 16 is 1.0. The vertex at (1, 2, 3) becomes (1,
    // -2, -3).
    EXPECT_EQ(std::vector<float>({moved.X, moved.Y, moved.Z}), std::vector<float>({1.0f, -2.0f, -3.0f}));
}

TEST_F(GLSceneConversion, DifferingMaterialsEndFaceBatching) {
    AddFace(DrawMode_POLYGONS, 3);
    AddFace(DrawMode_POLYGONS, 3);
    Convert();
    EXPECT_TRUE(Record()->UseFaceBatching);
    // Batching needs the faces to agree, so a material on one of the two is enough to end it.
    Buffer->Faces[1].UseMaterial = true;
    for (int i = 0; i < 4; i++)
        Buffer->Faces[1].MaterialDiffuse[i] = 128;
    Convert();
    EXPECT_FALSE(Record()->UseFaceBatching);
}

TEST(GLProjectedDepth, DepthIsTheNegatedFourthRow) {
    VertexAttribute v = {};
    v.Position = {2 << 16, 3 << 16, 4 << 16, 0};
    Matrix4x4 m;
    Matrix4x4::Identity(&m);
    // Weights of 1, 10 and 100 keep the products apart in the sum, 2 + 30 + 400, so a swapped
    // coordinate would change the result.
    m.Values[12] = 1.0f;
    m.Values[13] = 10.0f;
    m.Values[14] = 100.0f;
    m.Values[15] = 0.5f;
    // The sum is 432.5, so the depth is -432.5. The position's own fourth component is 0, yet
    // Values[15] counts in full: the point is projected as if that component were 1.
    EXPECT_FLOAT_EQ(GLRenderer::GL_ProjectPointDepth(&v, &m), -(2.0f + 30.0f + 400.0f + 0.5f));
}

} // namespace
