// Reads outside bytes as the engine's own model format. Whatever loads
// must be a model the renderer can walk; whatever does not must leave the
// model empty of meshes.

#include "ModelCheck.h"

#include <Engine/ResourceTypes/ModelFormats/ZavelModel.h>

static bool Read(IModel* model, Stream* stream) {
    return ZavelModel::Convert(model, stream, "Models/fuzz.zmdl", NULL);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    CheckReader(data, size, Read);
    return 0;
}
