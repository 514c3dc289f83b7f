// Hands outside bytes to the model import path under one of the formats a
// game ships (the first byte picks the file name's extension). The import
// library runs in its child process, so a crash or hang of the library is
// a failed load here, never a crash of this process; whatever loads must be
// a model the renderer can walk.

#include "ModelCheck.h"

#include <Engine/ResourceTypes/ModelFormats/ModelImporter.h>

static const char* Path = "";

static bool Read(IModel* model, Stream* stream) {
    return ModelImporter::Convert(model, stream, Path, NULL);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* paths[] = {"Models/fuzz.obj", "Models/fuzz.gltf", "Models/fuzz.glb", "Models/fuzz.fbx",
        "Models/fuzz.dae", "Models/fuzz.3ds", "Models/fuzz.ply", "Models/fuzz.stl", "Models/fuzz.md5mesh",
        "Models/fuzz.md2", "Models/fuzz"};
    if (size < 1)
        return 0;
    QuietLog();
    Path = paths[data[0] % (sizeof paths / sizeof paths[0])];
    CheckReader(data + 1, size - 1, Read);
    return 0;
}
