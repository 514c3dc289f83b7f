#ifndef ENGINE_UTILITIES_COLORUTILS_H
#define ENGINE_UTILITIES_COLORUTILS_H

// Packing, splitting and mixing of 32-bit colours 0xAARRGGBB. Float colours
// run 0.0 to 1.0 per channel. The mixing functions (Tint, Blend, Multiply)
// run per pixel in the renderers, so they live here inline; they return
// colours whose alpha byte is 0, and callers that need alpha put it back.

#include <Engine/Includes/Standard.h>

class ColorUtils {
public:
    // Each channel is clamped to 0..255 first.
    static uint32 ToRGB(int r, int g, int b);
    static uint32 ToRGB(int r, int g, int b, int a);
    // Each channel times 255, truncated toward zero (NaN gives 0), then as
    // the int forms.
    static uint32 ToRGB(float r, float g, float b);
    static uint32 ToRGB(float r, float g, float b, float a);
    static uint32 ToRGB(float* rgb);
    static uint32 ToRGBA(float* rgba);

    // Channels as 0.0 to 1.0: out[0..2] = red, green, blue; Separate also
    // writes alpha to out[3].
    static void SeparateRGB(uint32 color, float* out);
    static void Separate(uint32 color, float* out);
    static void SeparateRGB(uint32 color, uint8* out);
    static void Separate(uint32 color, uint8* out);
    // Each in[i] times 255, truncated toward zero (negative and NaN give 0),
    // then cut to its low 8 bits: 2.0 gives 254, as stored material colours
    // expect.
    static void SeparateRGB(float* in, uint8* out);
    static void Separate(float* in, uint8* out);

    // Per channel (t * c + 255) >> 8.
    static inline uint32 Tint(uint32 color, uint32 tint) {
        uint32 r = (((tint >> 16) & 0xFF) * ((color >> 16) & 0xFF) + 0xFF) >> 8;
        uint32 g = (((tint >> 8) & 0xFF) * ((color >> 8) & 0xFF) + 0xFF) >> 8;
        uint32 b = ((tint & 0xFF) * (color & 0xFF) + 0xFF) >> 8;
        return (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
    }
    // The tint applied by `amount` out of 256.
    static inline uint32 Tint(uint32 color, uint32 tint, uint16 amount) {
        return Blend(color, Tint(color, tint), amount);
    }
    // From all `c1` (amount 0) to all `c2` (256). Red and blue are mixed in
    // one word; the wrapped products are shifted logically, which still
    // leaves the right bytes for amounts in 0..256.
    static inline uint32 Blend(uint32 c1, uint32 c2, int amount) {
        uint32 a = (uint32)amount;
        uint32 rb1 = c1 & 0xFF00FF;
        uint32 g1 = c1 & 0x00FF00;
        uint32 rb = rb1 + ((((c2 & 0xFF00FF) - rb1) * a) >> 8);
        uint32 g = g1 + ((((c2 & 0x00FF00) - g1) * a) >> 8);
        return (rb & 0xFF00FF) | (g & 0x00FF00);
    }
    // Per channel ((c2 + 1) * c1) >> 8.
    static inline uint32 Multiply(uint32 c1, uint32 c2) {
        uint32 r = ((((c2 >> 16) & 0xFF) + 1) * ((c1 >> 16) & 0xFF)) >> 8;
        uint32 g = ((((c2 >> 8) & 0xFF) + 1) * ((c1 >> 8) & 0xFF)) >> 8;
        uint32 b = (((c2 & 0xFF) + 1) * (c1 & 0xFF)) >> 8;
        return r << 16 | g << 8 | b;
    }

    // In place: swaps the bytes in bits 0-7 and 16-23 and sets alpha to 0xFF.
    // The two are the same operation, named for the direction of use.
    static void ConvertFromARGBtoABGR(uint32* pixels, int count);
    static void ConvertFromABGRtoARGB(uint32* pixels, int count);

    // Index of the palette entry nearest to the colour by summed squared
    // channel differences (palette alpha ignored); the first of equals wins.
    // 0 for an empty palette or when nothing is closer than 3 * 255^2.
    static uint32 NearestColor(uint8 r, uint8 g, uint8 b, uint32* palette, uint32 count);
};

#endif /* ENGINE_UTILITIES_COLORUTILS_H */
