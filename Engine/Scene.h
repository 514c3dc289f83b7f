#ifndef ENGINE_SCENE_H
#define ENGINE_SCENE_H

#include <Engine/Includes/Standard.h>
#include <Engine/Scene/ObjectList.h>
#include <Engine/Scene/SceneLayer.h>
#include <Engine/Scene/View.h>
#include <Engine/Utilities/HashMap.h>

#include <vector>

class Entity;

// The running scene: its views, layers, entity lists and the scene-list
// position, driven by the frame loop through Init, AfterScene, Update,
// Render and Dispose.
class Scene {
public:
    enum { MAX_SCENE_VIEWS = 8 };

    static int ActiveCategory;     // scene-list category of the current scene
    static int CurrentSceneInList; // entry in that category
    static char CurrentScene[256]; // resource path of the loaded scene, empty for none
    static char CurrentID[256];
    static char CurrentCategory[256];
    static char CurrentFolder[256];
    static char CurrentResourceFolder[256];
    static char NextScene[256]; // a requested scene change; empty when none is pending
    static bool DoRestart;      // a requested restart

    static int ShowTileCollisionFlag; // 0 off, 1 plane A, 2 plane B
    static bool DEV_NoTiles;        // tile layers are not drawn
    static bool DEV_NoObjectRender; // entities are not drawn

    static HashMap<ObjectList*>* ObjectLists;       // by CombinedHash of the class name; null before a scene exists
    static HashMap<ObjectList*>* StaticObjectLists; // the same for static classes
    static View Views[MAX_SCENE_VIEWS];
    static ViewRenderPerformance PERF_ViewRender[MAX_SCENE_VIEWS];
    static std::vector<SceneLayer> Layers;

    static int Frame;    // update steps since the last restart
    static bool Paused;  // the frame counter and timer stand still
    static double Timer; // update steps counted while not paused

    // Values scripts read and write as linked globals (CurrentView,
    // Scene_TimeEnabled ...); the scene keeps them for them.
    static int ViewCurrent; // the view being drawn
    static int TimeEnabled; // the scene timer runs while not 0
    static int TimeCounter;
    static int Minutes;
    static int Seconds;
    static int Milliseconds;
    static int Filter;
    static int DebugMode;

    static void Init();
    static void LoadScene(const char* path);
    static void Restart();
    // Applies a scene change or restart requested during the last frame.
    static void AfterScene();
    static void Update();
    static void Render();
    static void ResetPerf();
    static void OnEvent(uint32 type);
    static void SetInfoFromCurrentID();
    // Disposes of and deletes an entity that is marked removed (the
    // collector calls it for the entity of an instance it frees).
    static void DeleteRemoved(Entity* entity);
    static void Dispose();
};

#endif /* ENGINE_SCENE_H */
