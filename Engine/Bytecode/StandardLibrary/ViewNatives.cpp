// The natives of the View class: the scene's eight cameras placed, sized,
// projected, ordered, switched on and off, given draw targets and the
// software renderer, their draw targets handed out as texture handles, and
// on-screen tests of rectangles and entities.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Bytecode/ScriptEntity.h>
#include <Engine/Graphics.h>
#include <Engine/Rendering/ViewTexture.h>
#include <Engine/Scene.h>

// The view of the argument, or null after the view range report.
static View* ViewArg(VMValue* args, int index, uint32 threadID) {
    int32 view = LOCAL::GetInteger(args, index, threadID);
    if (!LOCAL::CheckRange(RANGE_VIEW_INDEX, view, 0, Scene::MAX_SCENE_VIEWS - 1, threadID))
        return NULL;
    return &Scene::Views[view];
}

static int32 IndexOf(const View* view) {
    return (int32)(view - Scene::Views);
}

// view, value: one decimal field set; view: it read back.
static VMValue SetDecimal(int argCount, VMValue* args, uint32 threadID, float View::*field) {
    CHECK_ARGCOUNT(2);
    View* view = ViewArg(args, 0, threadID);
    float value = LOCAL::GetDecimal(args, 1, threadID);
    if (view)
        view->*field = value;
    return NULL_VAL;
}

static VMValue GetDecimal(int argCount, VMValue* args, uint32 threadID, float View::*field) {
    CHECK_ARGCOUNT(1);
    View* view = ViewArg(args, 0, threadID);
    return view ? DECIMAL_VAL(view->*field) : NULL_VAL;
}

// view, flag: one flag set, true when not 0; view: it as 1 or 0.
static VMValue SetFlag(int argCount, VMValue* args, uint32 threadID, bool View::*field) {
    CHECK_ARGCOUNT(2);
    View* view = ViewArg(args, 0, threadID);
    bool value = LOCAL::GetInteger(args, 1, threadID) != 0;
    if (view)
        view->*field = value;
    return NULL_VAL;
}

static VMValue GetFlag(int argCount, VMValue* args, uint32 threadID, bool View::*field) {
    CHECK_ARGCOUNT(1);
    View* view = ViewArg(args, 0, threadID);
    return view ? INTEGER_VAL(view->*field ? 1 : 0) : NULL_VAL;
}

#define VIEW_DECIMAL_SETTER(name, field)                                   \
    VMValue View_##name(int argCount, VMValue* args, uint32 threadID) {   \
        return SetDecimal(argCount, args, threadID, &View::field);         \
    }
#define VIEW_DECIMAL_GETTER(name, field)                                   \
    VMValue View_##name(int argCount, VMValue* args, uint32 threadID) {   \
        return GetDecimal(argCount, args, threadID, &View::field);         \
    }
#define VIEW_FLAG_SETTER(name, field)                                      \
    VMValue View_##name(int argCount, VMValue* args, uint32 threadID) {   \
        return SetFlag(argCount, args, threadID, &View::field);            \
    }
#define VIEW_FLAG_GETTER(name, field)                                      \
    VMValue View_##name(int argCount, VMValue* args, uint32 threadID) {   \
        return GetFlag(argCount, args, threadID, &View::field);            \
    }

VIEW_DECIMAL_SETTER(SetX, X)
VIEW_DECIMAL_SETTER(SetY, Y)
VIEW_DECIMAL_SETTER(SetZ, Z)
VIEW_DECIMAL_SETTER(SetOutputX, OutputX)
VIEW_DECIMAL_SETTER(SetOutputY, OutputY)
VIEW_DECIMAL_SETTER(SetFieldOfView, FOV)
VIEW_DECIMAL_GETTER(GetX, X)
VIEW_DECIMAL_GETTER(GetY, Y)
VIEW_DECIMAL_GETTER(GetZ, Z)
VIEW_DECIMAL_GETTER(GetWidth, Width)
VIEW_DECIMAL_GETTER(GetHeight, Height)
VIEW_FLAG_SETTER(SetUseDrawTarget, UseDrawTarget)
VIEW_FLAG_SETTER(SetUseSoftwareRenderer, Software)
VIEW_FLAG_SETTER(SetVisible, Visible)
VIEW_FLAG_GETTER(IsUsingDrawTarget, UseDrawTarget)
VIEW_FLAG_GETTER(IsUsingSoftwareRenderer, Software)
VIEW_FLAG_GETTER(IsVisible, Visible)
VIEW_FLAG_GETTER(IsEnabled, Active)

// Z only with exactly four arguments: a fifth leaves it as it is.
VMValue View_SetPosition(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(3);
    View* view = ViewArg(args, 0, threadID);
    float x = LOCAL::GetDecimal(args, 1, threadID);
    float y = LOCAL::GetDecimal(args, 2, threadID);
    float z = argCount == 4 ? LOCAL::GetDecimal(args, 3, threadID) : 0.0f;
    if (!view)
        return NULL_VAL;
    view->X = x;
    view->Y = y;
    if (argCount == 4)
        view->Z = z;
    return NULL_VAL;
}

VMValue View_SetAngle(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(4);
    View* view = ViewArg(args, 0, threadID);
    float x = LOCAL::GetDecimal(args, 1, threadID);
    float y = LOCAL::GetDecimal(args, 2, threadID);
    float z = LOCAL::GetDecimal(args, 3, threadID);
    if (view) {
        view->RotateX = x;
        view->RotateY = y;
        view->RotateZ = z;
    }
    return NULL_VAL;
}

// The view's draw target is made at this size when it next renders, so a
// size the renderer cannot make a texture of (or one below a pixel) is
// refused here, where the script can be told.
VMValue View_SetSize(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(3);
    View* view = ViewArg(args, 0, threadID);
    float width = LOCAL::GetDecimal(args, 1, threadID);
    float height = LOCAL::GetDecimal(args, 2, threadID);
    if (!view)
        return NULL_VAL;
    float maxWidth = (float)Graphics::MaxTextureWidth, maxHeight = (float)Graphics::MaxTextureHeight;
    if (!(width >= 1.0f && height >= 1.0f && width <= maxWidth && height <= maxHeight)) {
        THROW_ERROR("View size %g x %g out of range. (1 x 1 - %u x %u)", width, height, Graphics::MaxTextureWidth,
            Graphics::MaxTextureHeight);
        return NULL_VAL;
    }
    view->SetSize(width, height);
    return NULL_VAL;
}

// view, a, b: two decimal fields set together. The output position takes
// further arguments and ignores them.
static VMValue SetPair(int argCount, VMValue* args, uint32 threadID, bool further, float View::*a, float View::*b) {
    if (further)
        CHECK_AT_LEAST_ARGCOUNT(3);
    else
        CHECK_ARGCOUNT(3);
    View* view = ViewArg(args, 0, threadID);
    float first = LOCAL::GetDecimal(args, 1, threadID);
    float second = LOCAL::GetDecimal(args, 2, threadID);
    if (view) {
        view->*a = first;
        view->*b = second;
    }
    return NULL_VAL;
}

VMValue View_SetOutputPosition(int argCount, VMValue* args, uint32 threadID) {
    return SetPair(argCount, args, threadID, true, &View::OutputX, &View::OutputY);
}

VMValue View_SetOutputSize(int argCount, VMValue* args, uint32 threadID) {
    return SetPair(argCount, args, threadID, false, &View::OutputWidth, &View::OutputHeight);
}

// Half the size, not offset by the position.
VMValue View_GetCenterX(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    View* view = ViewArg(args, 0, threadID);
    return view ? DECIMAL_VAL(view->Width / 2.0f) : NULL_VAL;
}

VMValue View_GetCenterY(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    View* view = ViewArg(args, 0, threadID);
    return view ? DECIMAL_VAL(view->Height / 2.0f) : NULL_VAL;
}

// One handle per view, kept for the whole game: it names whatever target
// the view has at the time, so it survives the target being re-made.
VMValue View_GetDrawTarget(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    View* view = ViewArg(args, 0, threadID);
    if (!view)
        return NULL_VAL;
    int32 index = IndexOf(view);
    if (!view->UseDrawTarget) {
        THROW_ERROR("View %d lacks a draw target!", index);
        return NULL_VAL;
    }
    size_t handle;
    if (!Scene::FindGameTextureByID(~index, handle))
        handle = Scene::AddGameTexture(new ViewTexture(index));
    return INTEGER_VAL((int32)handle);
}

// The planes bound the depth of a perspective projection: a far plane not
// beyond the near one divides by zero or turns the scene inside out.
VMValue View_SetUsePerspective(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(4);
    View* view = ViewArg(args, 0, threadID);
    bool perspective = LOCAL::GetInteger(args, 1, threadID) != 0;
    float nearPlane = LOCAL::GetDecimal(args, 2, threadID);
    float farPlane = LOCAL::GetDecimal(args, 3, threadID);
    if (!view)
        return NULL_VAL;
    if (perspective && !(nearPlane < farPlane)) {
        THROW_ERROR("View near plane %g must be nearer than its far plane %g.", nearPlane, farPlane);
        return NULL_VAL;
    }
    view->UsePerspective = perspective;
    view->NearPlane = nearPlane;
    view->FarPlane = farPlane;
    return NULL_VAL;
}

VMValue View_SetEnabled(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    View* view = ViewArg(args, 0, threadID);
    bool enabled = LOCAL::GetInteger(args, 1, threadID) != 0;
    if (view)
        Scene::SetViewActive(IndexOf(view), enabled);
    return NULL_VAL;
}

VMValue View_SetPriority(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    View* view = ViewArg(args, 0, threadID);
    int32 priority = LOCAL::GetInteger(args, 1, threadID);
    if (view)
        Scene::SetViewPriority(IndexOf(view), priority);
    return NULL_VAL;
}

VMValue View_GetPriority(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    View* view = ViewArg(args, 0, threadID);
    return view ? INTEGER_VAL(view->Priority) : NULL_VAL;
}

VMValue View_GetCurrent(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return INTEGER_VAL(Scene::ViewCurrent);
}

VMValue View_GetCount(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return INTEGER_VAL(Scene::MAX_SCENE_VIEWS);
}

VMValue View_GetActiveCount(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return INTEGER_VAL(Scene::ViewsActive);
}

// The rectangle centred on the entity; a size of 0 (or null, or not
// given) is the entity's update region on that axis.
VMValue View_CheckOnScreen(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(1);
    ScriptEntity* entity = GetScriptEntity(args, 0, threadID);
    float width = 0.0f, height = 0.0f;
    if (argCount > 1 && !IS_NULL(args[1]))
        width = LOCAL::GetDecimal(args, 1, threadID);
    if (argCount > 2 && !IS_NULL(args[2]))
        height = LOCAL::GetDecimal(args, 2, threadID);
    if (!entity)
        return INTEGER_VAL(0);
    if (width == 0.0f)
        width = entity->UpdateRegionW;
    if (height == 0.0f)
        height = entity->UpdateRegionH;
    bool seen = Scene::CheckPosOnScreen(entity->X - width / 2.0f, entity->Y - height / 2.0f, width, height);
    return INTEGER_VAL(seen ? 1 : 0);
}

VMValue View_CheckPosOnScreen(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(4);
    float x = LOCAL::GetDecimal(args, 0, threadID);
    float y = LOCAL::GetDecimal(args, 1, threadID);
    float width = LOCAL::GetDecimal(args, 2, threadID);
    float height = LOCAL::GetDecimal(args, 3, threadID);
    return INTEGER_VAL(Scene::CheckPosOnScreen(x, y, width, height) ? 1 : 0);
}
