#ifndef FUZZ_SCRIPTOBJECTS_H
#define FUZZ_SCRIPTOBJECTS_H

// Script objects made by one input, released before the next: no
// collector runs in the fuzz targets, so without this memory would grow
// with every input.

#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/Bytecode/Types.h>

// The newest object and the collector's count at one moment.
struct ObjectMark {
    Obj* Newest = GarbageCollector::RootObject;
    size_t Size = GarbageCollector::GarbageSize;
};

// Frees every object made since the mark. New objects go to the front of
// the list, so they are the ones before the marked one. Only for objects
// nothing else holds: strings, arrays and maps made by a reader.
static inline void FreeObjectsSince(const ObjectMark& mark) {
    Obj* object = GarbageCollector::RootObject;
    while (object && object != mark.Newest) {
        Obj* next = object->Next;
        FreeObjectParts(object);
        FreeObjectBlock(object);
        object = next;
    }
    GarbageCollector::RootObject = object;
    GarbageCollector::GarbageSize = mark.Size;
}

#endif /* FUZZ_SCRIPTOBJECTS_H */
