// Packing, splitting and mixing of 32-bit colours.

#include <Engine/Utilities/ColorUtils.h>

// Keeps a channel within its eight bits, since a larger value would spill into the neighbouring
// channel when shifted: 300 becomes 255 and -5 becomes 0.
static inline uint32 ClampChannel(int value) {
    return value < 0 ? 0u : value > 255 ? 255u : (uint32)value;
}

// A float channel in the byte scale for packing; clamping happens later.
static inline int ScaleChannel(float value) {
    return SaturateCast<int>(value * 255.0f);
}

// A float channel as the low byte of its unsigned value: out-of-range values
// wrap, as stored material colours expect, but never reach undefined
// conversions.
static inline uint8 WrapChannel(float value) {
    // 1.5 scales to 382 and keeps its low byte, 126, where the packing functions would clamp to
    // 255.
    return (uint8)SaturateCast<uint32>(value * 255.0f);
}

uint32 ColorUtils::ToRGB(int r, int g, int b) {
    return 0xFF000000u | ClampChannel(r) << 16 | ClampChannel(g) << 8 | ClampChannel(b);
}

uint32 ColorUtils::ToRGB(int r, int g, int b, int a) {
    return ClampChannel(a) << 24 | ClampChannel(r) << 16 | ClampChannel(g) << 8 | ClampChannel(b);
}

uint32 ColorUtils::ToRGB(float r, float g, float b) {
    return ToRGB(ScaleChannel(r), ScaleChannel(g), ScaleChannel(b));
}

uint32 ColorUtils::ToRGB(float r, float g, float b, float a) {
    return ToRGB(ScaleChannel(r), ScaleChannel(g), ScaleChannel(b), ScaleChannel(a));
}

// The float arguments select the overload that scales by 255, so the array holds channels from 0
// to 1.
uint32 ColorUtils::ToRGB(float* rgb) {
    return ToRGB(rgb[0], rgb[1], rgb[2]);
}

// Alpha is read last from the array but packed into the top byte.
uint32 ColorUtils::ToRGBA(float* rgba) {
    return ToRGB(rgba[0], rgba[1], rgba[2], rgba[3]);
}

void ColorUtils::SeparateRGB(uint32 color, float* out) {
    out[0] = (float)((color >> 16) & 0xFF) / 255.0f;
    out[1] = (float)((color >> 8) & 0xFF) / 255.0f;
    out[2] = (float)(color & 0xFF) / 255.0f;
}

void ColorUtils::Separate(uint32 color, float* out) {
    out[3] = (float)((color >> 24) & 0xFF) / 255.0f;
    SeparateRGB(color, out);
}

void ColorUtils::SeparateRGB(uint32 color, uint8* out) {
    out[0] = (uint8)(color >> 16);
    out[1] = (uint8)(color >> 8);
    out[2] = (uint8)color;
}

void ColorUtils::Separate(uint32 color, uint8* out) {
    out[3] = (uint8)(color >> 24);
    SeparateRGB(color, out);
}

void ColorUtils::SeparateRGB(float* in, uint8* out) {
    for (int i = 0; i < 3; i++)
        out[i] = WrapChannel(in[i]);
}

void ColorUtils::Separate(float* in, uint8* out) {
    out[3] = WrapChannel(in[3]);
    SeparateRGB(in, out);
}

// Swaps the lowest and third bytes in place and forces alpha to full, losing the old one:
// 0x80112233 becomes 0xFF332211.
void ColorUtils::ConvertFromARGBtoABGR(uint32* pixels, int count) {
    for (int i = 0; i < count; i++) {
        uint32 c = pixels[i];
        pixels[i] = 0xFF000000u | (c & 0x00FF00u) | (c & 0xFFu) << 16 | ((c >> 16) & 0xFFu);
    }
}

// The same swap undoes itself, though the alpha lost by the first conversion does not come back.
void ColorUtils::ConvertFromABGRtoARGB(uint32* pixels, int count) {
    ConvertFromARGBtoABGR(pixels, count);
}

// Returns an index into the palette, not a colour, and ignores alpha. An empty or null palette
// also gives 0, so callers can't tell that from a match on entry 0.
uint32 ColorUtils::NearestColor(uint8 r, uint8 g, uint8 b, uint32* palette, uint32 count) {
    if (!palette)
        return 0;
    uint32 best = 0;
    // The largest possible distance, black against white; an entry that far away never replaces
    // index 0.
    int bestDistance = 3 * 255 * 255;
    for (uint32 i = 0; i < count; i++) {
        int dr = (int)r - (int)((palette[i] >> 16) & 0xFF);
        int dg = (int)g - (int)((palette[i] >> 8) & 0xFF);
        int db = (int)b - (int)(palette[i] & 0xFF);
        int distance = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index among equally near entries, and an exact
        // match ends the search.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
            if (distance == 0)
                break;
        }
    }
    return best;
}
