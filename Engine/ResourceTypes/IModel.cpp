// 3D models (least form: no model reader exists yet).
#include <Engine/Diagnostics/Log.h>
#include <Engine/ResourceTypes/IModel.h>

IModel::IModel() {}

IModel::~IModel() {}

bool IModel::Load(Stream* stream, const char* path) {
    Log::Print(Log::LOG_ERROR, "Could not load model \"%s\"!", path ? path : "");
    return false;
}
