// The text natives of the Draw class: bitmap text drawn and measured with
// a font sprite, one Graphics::DrawSprite per character, and the four
// settings that shape it (DrawTextNatives.h).
//
// A font is an ordinary sprite: animation 0 holds the glyph of character
// code c at frame c, whose ID is its advance, whose offset X its pivot and
// whose height and offset Y its extent; the animation's loop frame is the
// line height and its speed the ascent. A code without a frame, or a font
// without an animation 0, is a glyph of no width and no extent that draws
// nothing: fonts are cut for the texts they are meant for, and a stray
// code must not stop the rest of the line.

#include <Engine/Bytecode/StandardLibrary/DrawTextNatives.h>
#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Diagnostics/Memory.h>
#include <Engine/Graphics.h>
#include <Engine/ResourceTypes/ISprite.h>

#include <climits>

TextSettings DrawTextSettings;

namespace {

struct Font {
    ISprite* Sprite;
    const Animation* Glyphs; // animation 0, or null

    explicit Font(ISprite* sprite)
        : Sprite(sprite), Glyphs(sprite && !sprite->Animations.empty() ? &sprite->Animations[0] : NULL) {}

    // Texts are bytes; one of 128 or more is drawn and measured as a space.
    static int Code(char c) {
        uint8 byte = (uint8)c;
        return byte >= 128 ? ' ' : byte;
    }
    const AnimFrame* Glyph(int code) const {
        return Glyphs && (size_t)code < Glyphs->Frames.size() ? &Glyphs->Frames[code] : NULL;
    }
    int32 ID(int code) const {
        const AnimFrame* glyph = Glyph(code);
        return glyph ? glyph->ID : 0;
    }
    float Advance(int code) const { return (float)ID(code) * DrawTextSettings.Advance; }
    float Pivot(int code) const {
        const AnimFrame* glyph = Glyph(code);
        return glyph ? (float)glyph->OffsetX : 0.0f;
    }
    float LineStep() const { return Glyphs ? (float)Glyphs->FrameToLoop * DrawTextSettings.Ascent : 0.0f; }
    // Glyphs move up by this fraction of the ascent.
    float Lift() const { return Glyphs ? (float)Glyphs->AnimationSpeed * DrawTextSettings.Baseline : 0.0f; }
    // Raises *height to the bottom of the glyph set on a line at penY.
    void Extend(int code, float penY, float* height) const {
        const AnimFrame* glyph = Glyph(code);
        if (glyph && penY + (float)(glyph->Height + glyph->OffsetY) > *height)
            *height = penY + (float)(glyph->Height + glyph->OffsetY);
    }
    void Draw(int code, float x, float y) const {
        if (Glyph(code))
            Graphics::DrawSprite(Sprite, 0, code, SaturateCast<int>(x), SaturateCast<int>(y), false, false, 1.0f,
                1.0f, 0.0f);
    }
    float Width(const char* text, size_t from, size_t to) const {
        float width = 0.0f;
        for (size_t i = from; i < to; i++)
            width += Advance(Code(text[i]));
        return width;
    }
};

// Breaks the text into the lines that Draw.TextWrapped draws, handing each
// to emit(from, to) as byte positions; a line may be empty (to <= from).
// A break point is a newline, or a space or the end that closes a word.
// Breaks are counted over the whole text, not per line, so a first word
// too wide for the line stays on it, while a later one is preceded by an
// empty line; maxLines stops everything once that many lines are out.
template <typename Emit>
void WrapLines(const Font& font, const char* text, float maxWidth, int32 maxLines, Emit emit) {
    size_t length = strlen(text);
    size_t lineStart = 0, wordStart = 0;
    int32 breaks = 0, lineNumber = 1;
    for (size_t i = 0; i <= length; i++) {
        int c = Font::Code(text[i]);
        bool newline = c == '\n';
        if (!newline && !((c == ' ' || c == 0) && i != wordStart))
            continue;
        if (font.Width(text, lineStart, i) > maxWidth && breaks > 0) {
            emit(lineStart, wordStart - 1);
            if (lineNumber == maxLines)
                return;
            lineNumber++;
            lineStart = wordStart;
        }
        if (newline) {
            emit(lineStart, i);
            if (lineNumber == maxLines)
                return;
            lineNumber++;
            lineStart = i + 1;
        }
        wordStart = i + 1;
        breaks++;
    }
    emit(lineStart, length);
}

// The arguments the drawing natives begin with: font, text, x, y (read
// in that order, each reported as its getter does).
struct TextAt {
    Font Glyphs;
    char* Text;
    float X, Y;
    TextAt(VMValue* args, uint32 threadID)
        : Glyphs(LOCAL::GetSprite(args, 0, threadID)), Text(LOCAL::GetString(args, 1, threadID)),
          X(LOCAL::GetDecimal(args, 2, threadID)), Y(LOCAL::GetDecimal(args, 3, threadID)) {}
    bool Drawable() const { return Glyphs.Sprite && Text; }
};

// And those of the measuring natives: the result array, font, text.
struct Measured {
    ObjArray* Out;
    Font Glyphs;
    char* Text;
    Measured(VMValue* args, uint32 threadID)
        : Out(LOCAL::GetArray(args, 0, threadID)), Glyphs(LOCAL::GetSprite(args, 1, threadID)),
          Text(LOCAL::GetString(args, 2, threadID)) {}
    bool Measurable() const { return Out && Glyphs.Sprite && Text; }
};

VMValue StoreSize(ObjArray* array, float width, float height) {
    if (!ScriptManager::Lock())
        return NULL_VAL;
    array->Values->clear();
    array->Values->push_back(DECIMAL_VAL(width));
    array->Values->push_back(DECIMAL_VAL(height));
    ScriptManager::Unlock();
    return OBJECT_VAL(array);
}

} // namespace

// ---------------------------------------------------------------- settings

VMValue Draw_SetFont(int argCount, VMValue* args, uint32 threadID) {
    return NULL_VAL;
}

// Extra arguments are ignored: scripts have passed them.
VMValue Draw_SetTextAlign(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(1);
    DrawTextSettings.Align = (float)LOCAL::GetInteger(args, 0, threadID) / 2.0f;
    return NULL_VAL;
}

VMValue Draw_SetTextBaseline(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(1);
    DrawTextSettings.Baseline = (float)LOCAL::GetInteger(args, 0, threadID) / 2.0f;
    return NULL_VAL;
}

VMValue Draw_SetTextAdvance(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    DrawTextSettings.Advance = LOCAL::GetDecimal(args, 0, threadID);
    return NULL_VAL;
}

VMValue Draw_SetTextLineAscent(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    DrawTextSettings.Ascent = LOCAL::GetDecimal(args, 0, threadID);
    return NULL_VAL;
}

// ---------------------------------------------------------------- measuring

VMValue Draw_MeasureText(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(3);
    Measured m(args, threadID);
    if (!m.Measurable())
        return NULL_VAL;
    const Font& font = m.Glyphs;
    float penX = 0.0f, penY = 0.0f, width = 0.0f, height = 0.0f;
    for (const char* at = m.Text; *at; at++) {
        int c = Font::Code(*at);
        if (c == '\n') {
            penX = 0.0f;
            penY += font.LineStep();
        }
        else {
            penX += font.Advance(c);
            if (penX > width)
                width = penX;
        }
        font.Extend(c, penY, &height);
    }
    return StoreSize(m.Out, width, height);
}

// No alignment, baseline or pivot enters the measurement.
VMValue Draw_MeasureTextWrapped(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(4);
    Measured m(args, threadID);
    float maxWidth = LOCAL::GetDecimal(args, 3, threadID);
    int32 maxLines = LOCAL::GetOptionalInteger(args, argCount, 4, INT32_MAX, threadID);
    if (!m.Measurable())
        return NULL_VAL;
    const Font& font = m.Glyphs;
    const char* text = m.Text;
    float penY = 0.0f, width = 0.0f, height = 0.0f;
    WrapLines(font, text, maxWidth, maxLines, [&](size_t from, size_t to) {
        float lineWidth = 0.0f;
        for (size_t i = from; i < to; i++) {
            int c = Font::Code(text[i]);
            lineWidth += font.Advance(c);
            if (lineWidth > width)
                width = lineWidth;
            font.Extend(c, penY, &height);
        }
        penY += font.LineStep();
    });
    return StoreSize(m.Out, width, height);
}

// ---------------------------------------------------------------- drawing

VMValue Draw_Text(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(4);
    TextAt t(args, threadID);
    if (!t.Drawable())
        return NULL_VAL;
    const Font& font = t.Glyphs;
    const char* text = t.Text;
    float x = t.X, y = t.Y;

    // Each line moves left by its own width times the alignment, so the
    // widths are summed first.
    size_t lines = 1;
    for (const char* at = text; *at; at++)
        lines += *at == '\n';
    float* widths = (float*)Memory::Calloc(lines, sizeof(float));
    if (!widths)
        return NULL_VAL;
    size_t line = 0;
    for (const char* at = text; *at; at++) {
        if (*at == '\n')
            line++;
        else
            widths[line] += font.Advance(Font::Code(*at));
    }

    float penX = x, penY = y;
    float glyphY = penY - font.Lift();
    bool lineStart = true;
    line = 0;
    for (const char* at = text; *at; at++) {
        int c = Font::Code(*at);
        if (lineStart)
            penX -= font.Pivot(c);
        lineStart = false;
        if (c == '\n') {
            penX = x;
            penY += font.LineStep();
            glyphY = penY - font.Lift();
            lineStart = true;
            line++;
            continue;
        }
        font.Draw(c, penX - widths[line] * DrawTextSettings.Align, glyphY);
        penX += font.Advance(c);
    }
    Memory::Free(widths);
    return NULL_VAL;
}

VMValue Draw_TextWrapped(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(5);
    TextAt t(args, threadID);
    float maxWidth = LOCAL::GetDecimal(args, 4, threadID);
    int32 maxLines = LOCAL::GetOptionalInteger(args, argCount, 5, INT32_MAX, threadID);
    if (!t.Drawable())
        return NULL_VAL;
    const Font& font = t.Glyphs;
    const char* text = t.Text;
    float x = t.X, penY = t.Y;
    WrapLines(font, text, maxWidth, maxLines, [&](size_t from, size_t to) {
        if (to > from) {
            float pivot = font.Pivot(Font::Code(text[from]));
            float width = font.Width(text, from, to) - pivot;
            float penX = x - width * DrawTextSettings.Align - pivot;
            float glyphY = penY - font.Lift();
            for (size_t i = from; i < to; i++) {
                int c = Font::Code(text[i]);
                font.Draw(c, penX, glyphY);
                penX += font.Advance(c);
            }
        }
        penY += font.LineStep();
    });
    return NULL_VAL;
}

// One line in raw advances (no advance factor, alignment, baseline or
// pivot). When the whole text is wider than maxWidth it is cut where the
// next character and three dots would pass maxWidth, measured from x, so
// that the line ends within maxWidth wherever it starts.
VMValue Draw_TextEllipsis(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(5);
    TextAt t(args, threadID);
    float maxWidth = LOCAL::GetDecimal(args, 4, threadID);
    if (!t.Drawable())
        return NULL_VAL;
    const Font& font = t.Glyphs;
    const char* text = t.Text;
    float x = t.X, y = t.Y;
    float dot = (float)font.ID('.');
    float total = 0.0f;
    for (const char* at = text; *at; at++)
        total += (float)font.ID(Font::Code(*at));
    bool fits = total <= maxWidth;
    float penX = x;
    for (const char* at = text; *at; at++) {
        int c = Font::Code(*at);
        if (!fits && penX - x + (float)font.ID(c) + dot * 3.0f > maxWidth) {
            for (int i = 0; i < 3; i++) {
                font.Draw('.', penX, y);
                penX += dot;
            }
            break;
        }
        font.Draw(c, penX, y);
        penX += (float)font.ID(c);
    }
    return NULL_VAL;
}
