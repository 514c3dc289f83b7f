#ifndef ENGINE_BYTECODE_GARBAGECOLLECTOR_H
#define ENGINE_BYTECODE_GARBAGECOLLECTOR_H

// Stop-the-world mark and sweep over the list of all script objects.
//
// The allocator (Types.cpp) prepends every new object to the list and adds
// its record size to GarbageSize; every release subtracts it. A collection
// never starts by itself: ScriptManager::ForceGarbageCollection and
// RequestGarbageCollection run Collect under the script lock, only while a
// single VM thread is in use, and the scene asks for them between frames.
//
// Roots: every value on the stacks of the VM threads in use with their call
// frames, Globals and Constants, the scene (GraySceneRoots), the loaded
// modules, the built-in classes, and the handles of engine-owned
// materials. Marking walks GrayList by index (no recursion) and marks an
// object when it is first grayed, so each is blackened once and cycles end.
//
// The sweep frees the unmarked objects of the kinds scripts make at run
// time (bound methods, instances, strings, arrays, maps, streams,
// materials). Classes, functions, natives, namespaces, enumerations,
// modules, closures and upvalues are owned by the script manager's tables;
// an unmarked one is only moved from the list to Orphans, never freed
// here: engine code may still hold its address (a cached lookup, a class
// record of an object list), and a freed class whose address came back
// for a new one would answer for it. Orphans are freed by ReleaseOrphans
// when the script manager shuts down, so that nothing outlives it.

#include <Engine/Bytecode/Types.h>
#include <Engine/Includes/Standard.h>

#include <set>
#include <vector>

class Entity;

class GarbageCollector {
public:
    static Obj* RootObject;    // newest object; linked through Obj::Next
    static size_t GarbageSize; // record bytes of every live object
    static size_t NextGC;      // collection threshold
    static std::vector<Obj*> GrayList; // the mark phase's work list; stale outside Collect
    // Unreachable objects of the table-owned kinds, taken off the list by
    // a collection and still counted in GarbageSize (see above).
    static std::vector<Obj*> Orphans;

    // The scene's share of the roots, installed by the scene: for the
    // static then the dynamic entity list, each entity's instance and its
    // Properties map; Scene::Properties; each layer's properties map. It
    // grays with GrayObject and GrayHashMap. Unset, the scene adds none.
    static void (*GraySceneRoots)();
    // Called, when installed, for the entity bound to an instance that the
    // sweep is about to free, before the instance goes; the scene deletes
    // the entity there when it is marked removed (Scene::DeleteRemoved).
    static void (*DeleteRemovedEntity)(Entity* entity);

    // Forgets every object (orphans too) without releasing it; sets the
    // first threshold of 1 MiB.
    static void Init();
    // One full collection; afterwards NextGC is what survived plus 1 MiB.
    static void Collect();

    // Marking.
    static void GrayValue(VMValue value); // objects only; linked values are engine memory
    static void GrayObject(void* object);
    static void GrayHashMap(void* map); // a HashMap<VMValue>*; null is fine
    // The handles of the materials the engine owns (script-owned materials
    // live only as long as scripts hold their handles).
    static void CollectResources();
    static void BlackenObject(Obj* object);

    // Releases one unreachable object with what its kind owns; other values
    // are ignored.
    static void FreeValue(VMValue value);
    // The release by kind behind FreeValue and the sweep. The object must
    // already be off the list of all objects. Objects of the table-owned
    // kinds are left alone (IsTableOwned).
    static void ReleaseObject(Obj* object);
    // Classes, functions, natives, namespaces, enumerations, modules,
    // closures and upvalues.
    static bool IsTableOwned(uint32 type);
    // Frees every orphan not in `keep` (objects released elsewhere), with
    // what its kind owns but never the objects it names (those were swept
    // or are orphans themselves), and empties Orphans. Only at shutdown:
    // after it no address of a script function or class may be used.
    static void ReleaseOrphans(const std::set<Obj*>& keep);
    // Takes every object off the list: those of the kinds scripts make are
    // released (with the removed entities still bound to instances, as a
    // sweep releases them), the rest become orphans. The script manager's
    // last step, once no table holds anything.
    static void ReleaseAll();
};

#endif /* ENGINE_BYTECODE_GARBAGECOLLECTOR_H */
