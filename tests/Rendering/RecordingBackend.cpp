// The tests' recording back end, stamped out of the back-end table's list.

#include "RecordingBackend.h"

#include <Engine/Graphics.h>
#include <Engine/Math/Matrix4x4.h>
#include <Engine/Rendering/Texture.h>
#include <Engine/Rendering/VertexBuffer.h>

#include <tuple>

// Fills a graphics function table with functions that write each call down as text and then act
// out a small part of a real back end. Install makes one Recorder per listed slot; its Call
// describes the arguments, hands them to Record and returns what Behaviour gives for that slot.
// Tests set Results beforehand and read Calls afterwards. All this state is static, so it carries
// over from test to test until Install resets it.
std::vector<std::string> RecordingBackend::Calls;
int RecordingBackend::Results[GraphicsFunctions::SLOT_COUNT];
uint32 RecordingBackend::NextTextureID = 1;

// Only its address matters: it marks the textures made here.
static char DriverMarker;
static bool StencilEnabled = false;

namespace {

void Describe(std::string& out, bool v) {
    out += v ? "true" : "false";
}
void Describe(std::string& out, int v) {
    out += std::to_string(v);
}
void Describe(std::string& out, uint32 v) {
    out += std::to_string(v);
}
void Describe(std::string& out, uint16 v) {
    out += std::to_string(v);
}
void Describe(std::string& out, float v) {
    char text[32];
    // %g keeps the text short: 0.5 is written as "0.5", where to_string would give "0.500000".
    snprintf(text, sizeof text, "%g", v);
    out += text;
}
void Describe(std::string& out, Texture* v) {
    // The ID and not the address, so that the text is the same in every run.
    out += v ? "T" + std::to_string(v->ID) : "null";
}
void Describe(std::string& out, SDL_Rect* v) {
    if (!v) {
        out += "null";
        return;
    }
    out += "{" + std::to_string(v->x) + "," + std::to_string(v->y) + "," + std::to_string(v->w) + "," +
        std::to_string(v->h) + "}";
}
void Describe(std::string& out, ISprite* v) {
    out += v ? "sprite" : "null";
}
// Taken by pointers without an overload of their own, since an ordinary function wins over a
// template that matches equally well.
template <typename T>
void Describe(std::string& out, T* v) {
    out += v ? "ptr" : "null";
}

// The comma fold runs left to right, so the text keeps the order of the arguments: 3 and true give
// "3, true", and no arguments give an empty string.
template <typename... A>
std::string DescribeAll(A... args) {
    std::string out;
    bool first = true;
    auto one = [&](auto value) {
        if (!first)
            out += ", ";
        first = false;
        Describe(out, value);
    };
    (one(args), ...);
    return out;
}

// What a slot does besides being recorded; by default it answers its
// entry of Results (null for pointers, nothing for void).
template <int Slot>
struct Behaviour {
    template <typename R, typename... A>
    static R Run(A... args) {
        // The branches not taken are discarded at compile time, so a void slot never has to
        // compile a return with a value.
        if constexpr (std::is_void<R>::value)
            return;
        else if constexpr (std::is_pointer<R>::value)
            return NULL;
        else
            return (R)RecordingBackend::Results[Slot];
    }
};

template <>
struct Behaviour<GraphicsSlot_Init> {
    template <typename R>
    static R Run() {
        Graphics::MaxTextureWidth = Graphics::MaxTextureHeight = 4096;
        Graphics::PreferredPixelFormat = SDL_PIXELFORMAT_ARGB8888;
    }
};

template <>
struct Behaviour<GraphicsSlot_CreateTexture> {
    template <typename R>
    static R Run(uint32 format, uint32 access, uint32 width, uint32 height) {
        Texture* texture = Texture::New(format, access, width, height);
        if (!texture)
            return NULL;
        texture->DriverData = &DriverMarker;
        // IDs count up in order of creation, so the first texture after Install is T1 in the
        // recorded text.
        texture->ID = RecordingBackend::NextTextureID++;
        if (Graphics::TextureMap)
            Graphics::TextureMap->Put(texture->ID, texture);
        return texture;
    }
};

template <>
struct Behaviour<GraphicsSlot_DisposeTexture> {
    template <typename R>
    static R Run(Texture* texture) {
        // Clearing the mark makes a second disposal do nothing. The Texture object itself is not
        // freed here.
        if (texture && texture->DriverData == &DriverMarker) {
            if (Graphics::TextureMap)
                Graphics::TextureMap->Remove(texture->ID);
            texture->DriverData = NULL;
        }
    }
};

// Vertex buffers are real ones, as the front end keeps and frees them;
// those a test dropped are freed by the next Install.
std::vector<VertexBuffer*> LiveBuffers;

template <>
struct Behaviour<GraphicsSlot_CreateVertexBuffer> {
    template <typename R>
    static R Run(uint32 capacity) {
        LiveBuffers.push_back(new VertexBuffer(capacity));
        return LiveBuffers.back();
    }
};

// Searches by address, so a null, unknown or already deleted buffer is ignored.
template <>
struct Behaviour<GraphicsSlot_DeleteVertexBuffer> {
    template <typename R>
    static R Run(void* buffer) {
        for (size_t i = 0; i < LiveBuffers.size(); i++) {
            if (LiveBuffers[i] == buffer) {
                delete LiveBuffers[i];
                LiveBuffers.erase(LiveBuffers.begin() + i);
                return;
            }
        }
    }
};

// The pixel at (x, y) of what it "reads" is 0xFF000000 | y << 12 | x.
template <>
struct Behaviour<GraphicsSlot_ReadFramebuffer> {
    // Pixel (3, 2) reads 0xFF002003. Column and row have twelve bits each, so values stay distinct
    // while both are below 4096.
    template <typename R>
    static R Run(void* pixels, int width, int height) {
        uint32* out = (uint32*)pixels;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                out[(size_t)y * width + x] = 0xFF000000u | (uint32)y << 12 | (uint32)x;
    }
};

template <>
struct Behaviour<GraphicsSlot_SetStencilEnabled> {
    template <typename R>
    static R Run(bool enabled) {
        StencilEnabled = enabled;
    }
};

// Answers with what SetStencilEnabled last stored, so this slot's entry in Results has no effect.
template <>
struct Behaviour<GraphicsSlot_IsStencilEnabled> {
    template <typename R>
    static R Run() {
        return StencilEnabled;
    }
};

template <int Slot, typename F>
struct Recorder;

// Takes the return and argument types from the table member's own pointer type, so each Call fits
// its slot exactly.
template <int Slot, typename R, typename... A>
struct Recorder<Slot, R (*)(A...)> {
    static R Call(A... args) {
        // Recorded before the behaviour runs, while the arguments are still as the caller passed
        // them.
        RecordingBackend::Record(Slot, DescribeAll(args...));
        return Behaviour<Slot>::template Run<R>(args...);
    }
};

} // namespace

// Null means the table inside Graphics, which is also made the current one; any other table is
// filled but not selected.
void RecordingBackend::Install(GraphicsFunctions* table) {
    bool internal = !table || table == &Graphics::Internal;
    if (!table)
        table = &Graphics::Internal;
    *table = GraphicsFunctions();
#define ZAVEL_RECORDING_FILL(index, kind, result, name, params) \
    table->name = &Recorder<index, decltype(GraphicsFunctions::name)>::Call;
// Skipped slots keep the value that the fresh GraphicsFunctions above gave them.
#define ZAVEL_RECORDING_SKIP(index)
    ZAVEL_GRAPHICS_FUNCTIONS(ZAVEL_RECORDING_FILL, ZAVEL_RECORDING_SKIP)
#undef ZAVEL_RECORDING_FILL
#undef ZAVEL_RECORDING_SKIP
    if (internal)
        Graphics::GfxFunctions = &Graphics::Internal;
    // Pointers to vertex buffers from before this call are dead afterwards.
    for (VertexBuffer* buffer : LiveBuffers)
        delete buffer;
    LiveBuffers.clear();
    memset(Results, 0, sizeof Results);
    StencilEnabled = false;
    NextTextureID = 1;
    Forget();
}

// Drops the recorded calls only; Results, texture IDs and live buffers stay.
void RecordingBackend::Forget() {
    Calls.clear();
}

void RecordingBackend::Record(int slot, const std::string& arguments) {
    Calls.push_back(std::string(GraphicsFunctions::SlotNames[slot]) + "(" + arguments + ")");
}

std::vector<std::string> RecordingBackend::CallsOf(const char* name) {
    std::vector<std::string> found;
    // With the bracket in the prefix, a name that merely begins a longer one does not match it.
    std::string prefix = std::string(name) + "(";
    for (const std::string& call : Calls)
        if (call.compare(0, prefix.size(), prefix) == 0)
            found.push_back(call);
    return found;
}

// Each call ends in a newline, the last one too, so an expected text needs it as well.
std::string RecordingBackend::Text() {
    std::string text;
    for (const std::string& call : Calls)
        text += call + "\n";
    return text;
}
