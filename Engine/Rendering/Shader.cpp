// The placeholder shader object.

#include <Engine/Rendering/Shader.h>

#include <Engine/Diagnostics/Memory.h>

Shader* Shader::New() {
    return (Shader*)Memory::TrackedCalloc("Shader::Shader", 1, 1);
}
