#ifndef ENGINE_SCENE_OBJECTLIST_H
#define ENGINE_SCENE_OBJECTLIST_H

#include <Engine/Diagnostics/PerformanceTypes.h>
#include <Engine/Includes/Standard.h>

class Entity;

// The entities of one script class, with the class's timing statistics.
class ObjectList {
public:
    int32 EntityCount = 0;
    int32 Activity = 2;
    Entity* EntityFirst = NULL;
    Entity* EntityLast = NULL;
    char* ObjectName = NULL;               // owned
    char* LoadFunctionName = NULL;         // owned: class name + "_Load"
    char* GlobalUpdateFunctionName = NULL; // owned: class name + "_GlobalUpdate"
    ObjectListPerformance Performance;

    explicit ObjectList(const char* name);
    ~ObjectList();
    ObjectList(const ObjectList&) = delete;
    ObjectList& operator=(const ObjectList&) = delete;

    int Count() const { return EntityCount; }
    void ResetPerf() { Performance.Clear(); }
};

#endif /* ENGINE_SCENE_OBJECTLIST_H */
