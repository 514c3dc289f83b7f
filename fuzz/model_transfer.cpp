// Reads outside bytes as the model an import process hands over, which this
// process must treat as untrusted: whatever it accepts, finished (bones
// linked, posed, skinned), must be a model the renderer can walk and that
// poses and copies safely.

#include "ModelCheck.h"

#include <Engine/ResourceTypes/ModelFormats/ModelImporter.h>
#include <Engine/ResourceTypes/ModelFormats/ModelTransfer.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    IModel* model = new IModel();
    if (ModelTransfer::Read(data, size, model, "fuzz")) {
        ModelImporter::Finish(model, NULL, NULL);
        CheckModel(model);
    }
    else
        FUZZ_CHECK(model->Meshes.empty() && model->Materials.empty() && !model->BaseArmature);
    delete model;
    ReleaseHandles();
    return 0;
}
