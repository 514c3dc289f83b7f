// The shape natives of the Draw class: lines, circles, ellipses,
// triangles, rectangles and quads in the current drawing colour.
//
// Most go through the graphics front end to the active back end. The ones
// with a colour per vertex or texture coordinates, and Draw.Quad, call the
// software renderer directly, whatever back end is active: they draw only
// into the pixels of a view the software renderer is drawing, and nothing
// elsewhere.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Graphics.h>
#include <Engine/Rendering/Software/SoftwareRenderer.h>
#include <Engine/Rendering/Texture.h>

#include <utility>

namespace {

// The first `count` arguments as decimals, in order.
template <int count>
struct Decimals {
    float V[count];
    Decimals(VMValue* args, int first, uint32 threadID) {
        for (int i = 0; i < count; i++)
            V[i] = LOCAL::GetDecimal(args, first + i, threadID);
    }
};

template <typename... Floats, size_t... I>
void CallWith(void (*draw)(Floats...), const float* values, std::index_sequence<I...>) {
    draw(values[I]...);
}

// A shape native: exactly as many decimals as the drawing call takes,
// handed to it in order.
template <typename... Floats>
VMValue DrawShape(int argCount, VMValue* args, uint32 threadID, void (*draw)(Floats...)) {
    constexpr int count = sizeof...(Floats);
    CHECK_ARGCOUNT(count);
    Decimals<count> a(args, 0, threadID);
    CallWith(draw, a.V, std::make_index_sequence<count>());
    return NULL_VAL;
}

} // namespace

VMValue Draw_Line(int argCount, VMValue* args, uint32 threadID) {
    return DrawShape(argCount, args, threadID, Graphics::StrokeLine);
}
VMValue Draw_Circle(int argCount, VMValue* args, uint32 threadID) {
    return DrawShape(argCount, args, threadID, Graphics::FillCircle);
}
VMValue Draw_Ellipse(int argCount, VMValue* args, uint32 threadID) {
    return DrawShape(argCount, args, threadID, Graphics::FillEllipse);
}
VMValue Draw_Triangle(int argCount, VMValue* args, uint32 threadID) {
    return DrawShape(argCount, args, threadID, Graphics::FillTriangle);
}
VMValue Draw_Rectangle(int argCount, VMValue* args, uint32 threadID) {
    return DrawShape(argCount, args, threadID, Graphics::FillRectangle);
}
VMValue Draw_EllipseStroke(int argCount, VMValue* args, uint32 threadID) {
    return DrawShape(argCount, args, threadID, Graphics::StrokeEllipse);
}
VMValue Draw_TriangleStroke(int argCount, VMValue* args, uint32 threadID) {
    return DrawShape(argCount, args, threadID, Graphics::StrokeTriangle);
}
VMValue Draw_RectangleStroke(int argCount, VMValue* args, uint32 threadID) {
    return DrawShape(argCount, args, threadID, Graphics::StrokeRectangle);
}

VMValue Draw_CircleStroke(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(3);
    Decimals<3> a(args, 0, threadID);
    float thickness = LOCAL::GetOptionalDecimal(args, argCount, 3, 1.0f, threadID);
    Graphics::StrokeCircle(a.V[0], a.V[1], a.V[2], thickness);
    return NULL_VAL;
}

VMValue Draw_UseFillSmoothing(int argCount, VMValue* args, uint32 threadID) {
    LOCAL::GetFlagArgument(argCount, args, &Graphics::SmoothFill, threadID);
    return NULL_VAL;
}

VMValue Draw_UseStrokeSmoothing(int argCount, VMValue* args, uint32 threadID) {
    LOCAL::GetFlagArgument(argCount, args, &Graphics::SmoothStroke, threadID);
    return NULL_VAL;
}

// ---------------------------------------------------------------- software renderer only

VMValue Draw_TriangleBlend(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(9);
    Decimals<6> a(args, 0, threadID);
    int c1 = LOCAL::GetInteger(args, 6, threadID);
    int c2 = LOCAL::GetInteger(args, 7, threadID);
    int c3 = LOCAL::GetInteger(args, 8, threadID);
    SoftwareRenderer::FillTriangleBlend(a.V[0], a.V[1], a.V[2], a.V[3], a.V[4], a.V[5], c1, c2, c3);
    return NULL_VAL;
}

VMValue Draw_Quad(int argCount, VMValue* args, uint32 threadID) {
    return DrawShape(argCount, args, threadID, SoftwareRenderer::FillQuad);
}

VMValue Draw_QuadBlend(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(12);
    Decimals<8> a(args, 0, threadID);
    int c[4];
    for (int i = 0; i < 4; i++)
        c[i] = LOCAL::GetInteger(args, 8 + i, threadID);
    SoftwareRenderer::FillQuadBlend(a.V[0], a.V[1], a.V[2], a.V[3], a.V[4], a.V[5], a.V[6], a.V[7], c[0], c[1],
        c[2], c[3]);
    return NULL_VAL;
}

namespace {

// The corners of a textured triangle or quad after the image argument:
// positions, then optional colours (white) and texture coordinates, which
// scripts give as fractions of the image (the defaults span it: (0, 0),
// (1, 0), (1, 1) and, for a quad, (0, 1)) and the software renderer takes
// in texels.
template <int corners>
struct TexturedCorners {
    float X[corners], Y[corners], U[corners], V[corners];
    int Color[corners];

    TexturedCorners(int argCount, VMValue* args, Texture* texture, uint32 threadID) {
        static const float defaultU[4] = {0.0f, 1.0f, 1.0f, 0.0f};
        static const float defaultV[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        int at = 1;
        for (int i = 0; i < corners; i++) {
            X[i] = LOCAL::GetDecimal(args, at++, threadID);
            Y[i] = LOCAL::GetDecimal(args, at++, threadID);
        }
        for (int i = 0; i < corners; i++)
            Color[i] = LOCAL::GetOptionalInteger(args, argCount, at++, 0xFFFFFF, threadID);
        for (int i = 0; i < corners; i++) {
            U[i] = LOCAL::GetOptionalDecimal(args, argCount, at++, defaultU[i], threadID) * (float)texture->Width;
            V[i] = LOCAL::GetOptionalDecimal(args, argCount, at++, defaultV[i], threadID) * (float)texture->Height;
        }
    }
};

} // namespace

VMValue Draw_TriangleTextured(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(7);
    Texture* texture = LOCAL::GetImageTexture(args, 0, threadID);
    if (!texture)
        return NULL_VAL;
    TexturedCorners<3> c(argCount, args, texture, threadID);
    SoftwareRenderer::DrawTriangleTextured(texture, c.X[0], c.Y[0], c.X[1], c.Y[1], c.X[2], c.Y[2], c.Color[0],
        c.Color[1], c.Color[2], c.U[0], c.V[0], c.U[1], c.V[1], c.U[2], c.V[2]);
    return NULL_VAL;
}

VMValue Draw_QuadTextured(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(9);
    Texture* texture = LOCAL::GetImageTexture(args, 0, threadID);
    if (!texture)
        return NULL_VAL;
    TexturedCorners<4> c(argCount, args, texture, threadID);
    SoftwareRenderer::DrawQuadTextured(texture, c.X[0], c.Y[0], c.X[1], c.Y[1], c.X[2], c.Y[2], c.X[3], c.Y[3],
        c.Color[0], c.Color[1], c.Color[2], c.Color[3], c.U[0], c.V[0], c.U[1], c.V[1], c.U[2], c.V[2], c.U[3],
        c.V[3]);
    return NULL_VAL;
}
