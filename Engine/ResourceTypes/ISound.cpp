// Sound resources (least form: no decoder exists yet, so no sound loads).
#include <Engine/Diagnostics/Memory.h>
#include <Engine/ResourceTypes/ISound.h>
#include <Engine/Utilities/StringUtils.h>

ISound::ISound(const char* path) {
    Filename = StringUtils::NormalizePath(path);
}

void ISound::Dispose() {
    Memory::Free(Filename);
    Filename = NULL;
}
