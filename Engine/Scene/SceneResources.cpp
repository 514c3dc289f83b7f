// The scene's resource lists: sprites, images, fonts, models, music and
// sounds that scripts load by path and then name by index, with the
// scopes that decide when each is freed.
#include <Engine/Application.h>
#include <Engine/Audio/AudioManager.h>
#include <Engine/Bytecode/StandardLibrary.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/FontFace.h>
#include <Engine/Hashing/CRC32.h>
#include <Engine/IO/ResourceStream.h>
#include <Engine/Rendering/GameTexture.h>
#include <Engine/ResourceTypes/Animator.h>
#include <Engine/ResourceTypes/IModel.h>
#include <Engine/ResourceTypes/ISound.h>
#include <Engine/ResourceTypes/ISprite.h>
#include <Engine/ResourceTypes/Image.h>
#include <Engine/Scene.h>
#include <Engine/Utilities/StringUtils.h>

std::vector<ResourceType*> Scene::SpriteList;
std::vector<ResourceType*> Scene::ImageList;
std::vector<ResourceType*> Scene::SoundList;
std::vector<ResourceType*> Scene::MusicList;
std::vector<ResourceType*> Scene::ModelList;
std::vector<ResourceType*> Scene::MediaList;
std::vector<GameTexture*> Scene::TextureList;
std::vector<Animator*> Scene::AnimatorList;

typedef std::vector<ResourceType*> ResourceList;

// Scripts pass any integer; everything up to 0 is the scene scope and
// everything above it the game scope, so that the final DisposeInScope at
// exit reaches every resource.
static uint32 ScopeOf(int scope) {
    return scope > 0 ? SCOPE_GAME : SCOPE_SCENE;
}

// The same path written two ways ("Sprites/./a.bin", "Sprites\\a.bin") is
// one resource.
static bool HashPath(const char* path, uint32* hash) {
    char* normal = StringUtils::NormalizePath(path);
    if (!normal)
        return false;
    *hash = CRC32::EncryptString(normal);
    Memory::Free(normal);
    return true;
}

bool Scene::GetResourceListSpace(ResourceList* list, ResourceType* resource, size_t& index, bool& foundEmpty) {
    foundEmpty = false;
    index = list->size();
    for (size_t i = 0; i < list->size(); i++) {
        ResourceType* slot = (*list)[i];
        if (!slot) {
            if (!foundEmpty) {
                foundEmpty = true;
                index = i;
            }
        }
        else if (slot->FilenameHash == resource->FilenameHash) {
            index = i;
            delete resource;
            return true;
        }
    }
    return false;
}

bool Scene::GetResource(ResourceList* list, ResourceType* resource, size_t& index) {
    bool foundEmpty = false;
    if (GetResourceListSpace(list, resource, index, foundEmpty))
        return true;
    if (foundEmpty)
        (*list)[index] = resource;
    else
        list->push_back(resource);
    return false;
}

// The steps every load shares: the entry for the path's hash is found or
// stored, and a new entry is handed to load, which sets its Object or
// frees what it made and fails; a failed entry leaves its slot free.
template <typename Load>
static int LoadResource(ResourceList& list, uint32 hash, int scope, Load load) {
    ResourceType* entry = new ResourceType;
    entry->FilenameHash = hash;
    entry->UnloadPolicy = ScopeOf(scope);
    size_t index = 0;
    if (Scene::GetResource(&list, entry, index))
        return (int)index;
    if (!load(entry, index)) {
        delete entry;
        list[index] = NULL;
        return -1;
    }
    return (int)index;
}

template <typename Load>
static int LoadPath(ResourceList& list, const char* path, int scope, Load load) {
    uint32 hash;
    if (!HashPath(path, &hash))
        return -1;
    return LoadResource(list, hash, scope, load);
}

// Models and music must open as a resource; that they cannot is reported.
static ResourceStream* OpenReported(const char* path) {
    ResourceStream* stream = ResourceStream::New(path);
    if (!stream)
        Log::Print(Log::LOG_ERROR, "Could not read resource \"%s\"!", path);
    return stream;
}

int Scene::LoadSpriteResource(const char* path, int scope) {
    return LoadPath(SpriteList, path, scope, [path](ResourceType* entry, size_t) {
        ISprite* sprite = new ISprite(path);
        if (sprite->LoadFailed) {
            delete sprite;
            return false;
        }
        entry->Object = sprite;
        return true;
    });
}

int Scene::LoadImageResource(const char* path, int scope) {
    return LoadPath(ImageList, path, scope, [path](ResourceType* entry, size_t index) {
        Image* image = new Image(path);
        if (!image->ImageTexture) {
            delete image;
            return false;
        }
        image->ID = (int32)index;
        entry->Object = image;
        return true;
    });
}

int Scene::LoadFontResource(const char* path, int size, int scope) {
    uint32 hash;
    if (!HashPath(path, &hash))
        return -1;
    // Each size of a font is a sprite of its own.
    hash = CRC32::EncryptData(&size, sizeof size, hash);
    return LoadResource(SpriteList, hash, scope, [path, size](ResourceType* entry, size_t) {
        ResourceStream* stream = ResourceStream::New(path);
        if (!stream)
            return false;
        ISprite* sprite = FontFace::SpriteFromFont(stream, size, path);
        stream->Close();
        if (!sprite || sprite->LoadFailed) {
            delete sprite;
            return false;
        }
        entry->Object = sprite;
        return true;
    });
}

int Scene::LoadModelResource(const char* path, int scope) {
    return LoadPath(ModelList, path, scope, [path](ResourceType* entry, size_t) {
        ResourceStream* stream = OpenReported(path);
        if (!stream)
            return false;
        IModel* model = new IModel();
        bool loaded = model->Load(stream, path, Material::LoadImage, Application::DevConvertModels);
        stream->Close();
        if (!loaded) {
            delete model;
            return false;
        }
        entry->Object = model;
        return true;
    });
}

static bool LoadSound(ResourceType* entry, const char* path) {
    ISound* sound = new ISound(path);
    if (sound->LoadFailed) {
        sound->Dispose();
        delete sound;
        return false;
    }
    entry->Object = sound;
    return true;
}

int Scene::LoadMusicResource(const char* path, int scope) {
    return LoadPath(MusicList, path, scope, [path](ResourceType* entry, size_t) {
        ResourceStream* probe = OpenReported(path);
        if (!probe)
            return false;
        probe->Close();
        return LoadSound(entry, path);
    });
}

int Scene::LoadSoundResource(const char* path, int scope) {
    return LoadPath(SoundList, path, scope, [path](ResourceType* entry, size_t) { return LoadSound(entry, path); });
}

int Scene::LoadVideoResource(const char* path, int scope) {
    return -1;
}

static ResourceType* EntryAt(const ResourceList& list, int index) {
    if (index < 0 || (size_t)index >= list.size())
        return NULL;
    return list[index];
}

ResourceType* Scene::GetSpriteResource(int index) {
    return EntryAt(SpriteList, index);
}

ResourceType* Scene::GetImageResource(int index) {
    return EntryAt(ImageList, index);
}

// A handle inside the list names its slot, whose object is null once the
// resource was freed; only a handle outside the list is refused.
template <typename T>
static bool SlotOf(const ResourceList& list, int index, T** object) {
    if (index < 0 || (size_t)index >= list.size())
        return false;
    *object = list[index] ? (T*)list[index]->Object : NULL;
    return true;
}

// The texture and animator lists hold their objects themselves.
template <typename T>
static bool EntryOf(const std::vector<T*>& list, int index, T** entry) {
    if (index < 0 || (size_t)index >= list.size())
        return false;
    *entry = list[index];
    return true;
}

void Scene::LinkResourceLists() {
    StandardLibrary::SpriteAt = [](int index, ISprite** sprite) { return SlotOf(SpriteList, index, sprite); };
    StandardLibrary::ImageAt = [](int index, Image** image) { return SlotOf(ImageList, index, image); };
    StandardLibrary::SoundAt = [](int index, ISound** sound) { return SlotOf(SoundList, index, sound); };
    StandardLibrary::MusicAt = [](int index, ISound** music) { return SlotOf(MusicList, index, music); };
    StandardLibrary::ModelAt = [](int index, IModel** model) { return SlotOf(ModelList, index, model); };
    StandardLibrary::VideoAt = [](int index, void** media) { return SlotOf(MediaList, index, media); };
    StandardLibrary::TextureAt = [](int index, GameTexture** texture) { return EntryOf(TextureList, index, texture); };
    StandardLibrary::AnimatorAt = [](int index, Animator** animator) { return EntryOf(AnimatorList, index, animator); };
}

bool Scene::GetTextureListSpace(size_t* index) {
    for (size_t i = 0; i < TextureList.size(); i++) {
        if (!TextureList[i]) {
            *index = i;
            return true;
        }
    }
    return false;
}

size_t Scene::AddGameTexture(GameTexture* texture) {
    size_t index;
    if (GetTextureListSpace(&index)) {
        TextureList[index] = texture;
        return index;
    }
    TextureList.push_back(texture);
    return TextureList.size() - 1;
}

bool Scene::FindGameTextureByID(int id, size_t& index) {
    for (size_t i = 0; i < TextureList.size(); i++) {
        if (TextureList[i] && TextureList[i]->GetID() == (uint32)id) {
            index = i;
            return true;
        }
    }
    return false;
}

// Frees the entries of a list that the scope reaches: free(object) ends
// the object, and returns false to keep the entry where it is.
template <typename Free>
static void DisposeList(ResourceList& list, uint32 scope, Free free) {
    for (ResourceType*& entry : list) {
        if (!entry || ScopeOf((int)entry->UnloadPolicy) > scope)
            continue;
        if (!free(entry->Object))
            continue;
        delete entry;
        entry = NULL;
    }
}

void Scene::DisposeInScope(uint32 scope) {
    DisposeList(ModelList, scope, [](void* object) {
        delete (IModel*)object;
        return true;
    });
    // An image that a material still shows stays, with the list's reference.
    DisposeList(ImageList, scope, [](void* object) {
        Image* image = (Image*)object;
        if (image && image->References > 1)
            return false;
        delete image;
        return true;
    });
    DisposeList(SpriteList, scope, [](void* object) {
        delete (ISprite*)object;
        return true;
    });
    DisposeList(SoundList, scope, [](void* object) {
        ISound* sound = (ISound*)object;
        if (sound) {
            AudioManager::AudioRemove(sound);
            sound->Dispose();
        }
        delete sound;
        return true;
    });
    DisposeList(MusicList, scope, [](void* object) {
        ISound* sound = (ISound*)object;
        if (sound) {
            AudioManager::RemoveMusic(sound);
            sound->Dispose();
        }
        delete sound;
        return true;
    });
    // No video type exists, so a media entry never holds an object.
    AudioManager::Lock();
    DisposeList(MediaList, scope, [](void*) { return true; });
    AudioManager::Unlock();

    for (GameTexture*& texture : TextureList) {
        if (texture && ScopeOf(texture->UnloadPolicy) <= scope) {
            delete texture;
            texture = NULL;
        }
    }
    for (Animator*& animator : AnimatorList) {
        if (animator && ScopeOf(animator->UnloadPolicy) <= scope) {
            delete animator;
            animator = NULL;
        }
    }
}

void Scene::DisposeResourceLists() {
    DisposeInScope(SCOPE_GAME);
    // Images still shown by materials: the list gives up its reference, and
    // the last material to let go frees the image.
    for (ResourceType*& entry : ImageList) {
        if (!entry)
            continue;
        Image* image = (Image*)entry->Object;
        if (image && image->TakeRef())
            delete image;
        delete entry;
        entry = NULL;
    }
    SpriteList.clear();
    ImageList.clear();
    SoundList.clear();
    MusicList.clear();
    ModelList.clear();
    MediaList.clear();
    TextureList.clear();
    AnimatorList.clear();
}
