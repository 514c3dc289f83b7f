#ifndef ENGINE_RENDERING_SHADER_H
#define ENGINE_RENDERING_SHADER_H

// A placeholder shader object: the back ends' shaders are their own, and
// scripts select filters by handing arrays to Graphics::UseShader.

class Shader {
public:
    // A one-byte zero-filled block, freed with Memory::Free.
    static Shader* New();
};

#endif /* ENGINE_RENDERING_SHADER_H */
