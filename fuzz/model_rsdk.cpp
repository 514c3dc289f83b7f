// Reads outside bytes as an RSDK model. Whatever loads must be a model the
// renderer can walk; whatever does not must leave the model empty of
// meshes.

#include "ModelCheck.h"

#include <Engine/ResourceTypes/ModelFormats/RSDKModel.h>

static bool Read(IModel* model, Stream* stream) {
    return RSDKModel::Convert(model, stream);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    CheckReader(data, size, Read);
    return 0;
}
