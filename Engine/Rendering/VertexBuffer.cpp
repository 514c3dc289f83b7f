// The vertex buffer record: its two arrays and their growth.

#include <Engine/Rendering/VertexBuffer.h>

#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>

// A new block of `count` entries keeping the old contents. Null when the
// byte size would overflow or memory runs out; the old block is then kept.
static void* GrowArray(void* block, size_t count, size_t entrySize, const char* label) {
    if (count == 0 || count > SIZE_MAX / entrySize)
        return NULL;
    if (!block)
        return Memory::TrackedCalloc(label, count, entrySize);
    return Memory::Realloc(block, count * entrySize);
}

VertexBuffer::VertexBuffer(uint32 maxVertices) {
    Init(maxVertices);
    Clear();
}

VertexBuffer::~VertexBuffer() {
    Memory::Free(Vertices);
    Memory::Free(Faces);
}

void VertexBuffer::Init(uint32 n) {
    if (n == 0)
        n = DEFAULT_CAPACITY;
    if (n != Capacity)
        Resize(n);
}

bool VertexBuffer::Resize(uint32 n) {
    if (n == 0)
        n = DEFAULT_CAPACITY;
    VertexAttribute* vertices = (VertexAttribute*)GrowArray(Vertices, n, sizeof(VertexAttribute),
        "VertexBuffer::Vertices");
    if (!vertices) {
        Log::Print(Log::LOG_ERROR, "Could not resize a vertex buffer to %u vertices!", n);
        return false;
    }
    Vertices = vertices;
    Capacity = n;
    if (VertexCount > Capacity) {
        VertexCount = Capacity;
        DropFacesPastVertices();
    }
    // The faces follow the vertices down as well as up, but never below
    // what ReserveFaces asked for while those faces are in use.
    uint32 faces = n / 3 + 1;
    if (faces < FaceCount)
        faces = FaceCount;
    FaceInfo* grown = (FaceInfo*)GrowArray(Faces, faces, sizeof(FaceInfo), "VertexBuffer::Faces");
    if (!grown) {
        Log::Print(Log::LOG_ERROR, "Could not resize a vertex buffer to %u faces!", faces);
        return false;
    }
    Faces = grown;
    FaceCapacity = faces;
    return true;
}

// The faces' vertex runs follow each other from the first vertex on, in
// face order: the first face whose run ends past the vertices in use goes,
// and every face after it, so that no face reads vertices that are gone.
void VertexBuffer::DropFacesPastVertices() {
    uint64 end = 0;
    uint32 kept = 0;
    while (kept < FaceCount && kept < FaceCapacity) {
        end += Faces[kept].NumVertices;
        if (end > VertexCount)
            break;
        kept++;
    }
    FaceCount = kept;
}

bool VertexBuffer::ReserveFaces(uint32 count) {
    if (count <= FaceCapacity)
        return true;
    uint64 wanted = (uint64)FaceCapacity * 2;
    if (wanted < count)
        wanted = count;
    if (wanted > UINT32_MAX)
        wanted = UINT32_MAX;
    FaceInfo* grown = (FaceInfo*)GrowArray(Faces, (size_t)wanted, sizeof(FaceInfo), "VertexBuffer::Faces");
    if (!grown) {
        Log::Print(Log::LOG_ERROR, "Could not grow a vertex buffer to %u faces!", count);
        return false;
    }
    Faces = grown;
    FaceCapacity = (uint32)wanted;
    return true;
}

void VertexBuffer::Clear() {
    VertexCount = 0;
    FaceCount = 0;
    if (Vertices)
        memset(Vertices, 0, (size_t)Capacity * sizeof(VertexAttribute));
}
