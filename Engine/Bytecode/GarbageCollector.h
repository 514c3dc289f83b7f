#ifndef ENGINE_BYTECODE_GARBAGECOLLECTOR_H
#define ENGINE_BYTECODE_GARBAGECOLLECTOR_H

// Stop-the-world mark and sweep over the list of all script objects.
//
// The allocator (Types.cpp) prepends every new object to the list and adds
// its record size to GarbageSize; every release subtracts it. The blocks
// objects own beyond their records (texts, element arrays, tables) count
// apart, in BlockSize, so that a few large strings reach a threshold as
// surely as many small records.
//
// When collections run, always on the main thread with a single VM thread
// in use:
// - between frames and at scene changes, when the scene asks
//   (ScriptManager::RequestGarbageCollection collects when GarbageSize is
//   above NextGC or BlockSize above NextBlockGC; ForceGarbageCollection
//   always);
// - within a long run of script code, at the safe points of VM thread 0
//   (calls, returns and backward jumps of its executor), once an
//   allocation has passed a run threshold (Pending). There every live
//   value is reachable from the roots: the executor has written its stack
//   top back, and no native is running (natives hold objects in C++
//   variables the collector cannot see; VMThread::NativeDepth). Engine code
//   that calls into the VM keeps what it still needs on the VM stack or in
//   a root, as the entity events do (the instance is pushed; its entity's
//   Properties are reached through the instance).
// The run thresholds let the heap grow to twice what survived (at least
// by 1 MiB of records and 4 MiB of owned blocks), so that collecting often
// costs little next to allocating, and memory stays within a small
// multiple of the live data.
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

#include <Engine/Bytecode/SafePoint.h>
#include <Engine/Bytecode/Types.h>
#include <Engine/Includes/Standard.h>

#include <set>
#include <vector>

class Entity;

class GarbageCollector {
public:
    static Obj* RootObject;    // newest object; linked through Obj::Next
    static size_t GarbageSize; // record bytes of every live object
    static size_t NextGC;      // threshold of GarbageSize between frames: survivors + 1 MiB
    // Bytes of the blocks objects own beyond their records: exact (as
    // ObjectBlockSize estimates them) after a collection, plus what
    // allocations added since; growth that natives make in place (a pushed
    // array) shows at the next collection.
    static size_t BlockSize;
    static size_t NextBlockGC; // threshold of BlockSize: survivors twice over, at least + 4 MiB
    static size_t NextRunGC;   // threshold of GarbageSize within a run: survivors twice over, at least + 1 MiB
    // An allocation passed a run threshold: the next safe point of VM
    // thread 0 collects (the reason COLLECT of SafePoint.h, which the
    // executor tests). Stress mode keeps it raised.
    static bool Pending() { return SafePoint::Has(SafePoint::COLLECT); }
    static void SetPending(bool pending) {
        if (pending)
            SafePoint::Raise(SafePoint::COLLECT);
        else
            SafePoint::Lower(SafePoint::COLLECT);
    }
    // Collect at every safe point (the environment
    // variable ZAVEL_GC_STRESS set to anything but 0, read by Init): shows
    // a value the roots miss at once, under the sanitizers.
    static bool StressMode;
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
    // first thresholds (4 MiB of blocks, 1 MiB of records).
    static void Init();
    // One full collection; afterwards NextGC is what survived plus 1 MiB.
    static void Collect();
    // The same, without the log lines: a collection at a safe point, of
    // which a long run may make thousands.
    static void CollectInRun();

    // The allocator's counting of a new object: its record, and the bytes
    // of its block beyond the record.
    static void CountRecord(size_t record, size_t block) {
        GarbageSize += record;
        BlockSize += block;
        // Raised once: the byte is shared with signal handlers, so each
        // raise is an atomic read-modify-write.
        if ((GarbageSize > NextRunGC || BlockSize > NextBlockGC) && !Pending())
            SetPending(true);
    }
    // A block an object took beyond its record (a text, added elements).
    static void CountBlock(size_t bytes) {
        BlockSize += bytes;
        if (BlockSize > NextBlockGC && !Pending())
            SetPending(true);
    }
    // Whether a request between frames collects.
    static bool OverThreshold() { return GarbageSize > NextGC || BlockSize > NextBlockGC; }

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

private:
    static void Run(bool report);
};

#endif /* ENGINE_BYTECODE_GARBAGECOLLECTOR_H */
