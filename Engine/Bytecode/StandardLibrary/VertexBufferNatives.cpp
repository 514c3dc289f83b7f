// The natives of the VertexBuffer class: vertex buffers made, resized,
// emptied and freed by number. A number that names no buffer is ignored
// without a word, as games probe freed numbers; a capacity outside 0 to
// VertexBuffer::MAX_CAPACITY is reported (0 is the default 192).

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Graphics.h>
#include <Engine/Rendering/VertexBuffer.h>

namespace {

bool CapacityInRange(int32 capacity, uint32 threadID) {
    return LOCAL::CheckRange("Vertex buffer capacity", capacity, 0, VertexBuffer::MAX_CAPACITY, threadID);
}

// The buffer a number names, or null for any number that names none.
VertexBuffer* BufferOf(int32 number) {
    if (number < 0 || (size_t)number >= Graphics::VertexBuffers.size())
        return NULL;
    return Graphics::VertexBuffers[number];
}

} // namespace

VMValue VertexBuffer_Create(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    int32 capacity = LOCAL::GetInteger(args, 0, threadID);
    int32 unloadPolicy = LOCAL::GetInteger(args, 1, threadID);
    if (!CapacityInRange(capacity, threadID))
        return NULL_VAL;
    int32 index = Graphics::CreateVertexBuffer((uint32)capacity, unloadPolicy);
    if (index < 0) {
        THROW_ERROR("No more vertex buffers available.");
        return NULL_VAL;
    }
    return INTEGER_VAL(index);
}

VMValue VertexBuffer_Resize(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    VertexBuffer* buffer = BufferOf(LOCAL::GetInteger(args, 0, threadID));
    int32 capacity = LOCAL::GetInteger(args, 1, threadID);
    if (buffer && CapacityInRange(capacity, threadID))
        buffer->Resize((uint32)capacity);
    return NULL_VAL;
}

VMValue VertexBuffer_Clear(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    VertexBuffer* buffer = BufferOf(LOCAL::GetInteger(args, 0, threadID));
    if (buffer)
        buffer->Clear();
    return NULL_VAL;
}

VMValue VertexBuffer_Delete(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    int32 number = LOCAL::GetInteger(args, 0, threadID);
    if (BufferOf(number))
        Graphics::DeleteVertexBuffer((uint32)number);
    return NULL_VAL;
}
