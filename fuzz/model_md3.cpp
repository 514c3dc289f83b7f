// Reads outside bytes as an MD3 model. Whatever loads must be a model the
// renderer can walk; whatever does not must leave the model empty of
// meshes.

#include "ModelCheck.h"

#include <Engine/ResourceTypes/ModelFormats/MD3Model.h>

static bool Read(IModel* model, Stream* stream) {
    return MD3Model::Convert(model, stream, "Models/fuzz.md3", NULL);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    CheckReader(data, size, Read);
    return 0;
}
