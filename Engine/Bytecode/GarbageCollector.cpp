#include <Engine/Bytecode/GarbageCollector.h>

Obj* GarbageCollector::RootObject = NULL;
size_t GarbageCollector::GarbageSize = 0;
size_t GarbageCollector::NextGC = 1024 * 1024;

void GarbageCollector::Init() {
    RootObject = NULL;
    NextGC = 1024 * 1024;
}
