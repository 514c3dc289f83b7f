// Model animations and their skeletal channels.

#include <Engine/Diagnostics/Memory.h>
#include <Engine/Rendering/ModelAnim.h>

NodeAnim::~NodeAnim() {
    Memory::Free(NodeName);
}

SkeletalAnim::SkeletalAnim() {
    NodeLookup = new HashMap<NodeAnim*>(NULL, 256);
}

SkeletalAnim::~SkeletalAnim() {
    for (NodeAnim* channel : Channels)
        delete channel;
    delete NodeLookup;
}

void SkeletalAnim::AddChannel(NodeAnim* channel) {
    Channels.push_back(channel);
    // The first channel of a name wins, as a walk of Channels would find it.
    if (channel->NodeName && !FindChannel(channel->NodeName))
        NodeLookup->Put(channel->NodeName, channel);
}

NodeAnim* SkeletalAnim::FindChannel(const char* nodeName) {
    if (!nodeName)
        return NULL;
    NodeAnim* channel = NodeLookup->Get(nodeName);
    if (channel && channel->NodeName && strcmp(channel->NodeName, nodeName) == 0)
        return channel;
    if (!channel)
        return NULL;
    // A different name of the same hash holds the key.
    for (NodeAnim* other : Channels) {
        if (other->NodeName && strcmp(other->NodeName, nodeName) == 0)
            return other;
    }
    return NULL;
}

ModelAnim::~ModelAnim() {
    Memory::Free(Name);
    delete Skeletal;
}
