#ifndef ENGINE_NETWORK_HTTP_H
#define ENGINE_NETWORK_HTTP_H

#include <Engine/Includes/Standard.h>

struct ObjBoundMethod;

// The HTTP request entry point of the script API. The engine makes no HTTP
// requests: GET always fails and leaves its outputs alone. A version that
// fetches must hand back the body in a new engine allocation with its
// size; the callers take both over.
class HTTP {
public:
    static bool GET(const char* url, uint8** data, size_t* length, ObjBoundMethod* callback);
};

#endif /* ENGINE_NETWORK_HTTP_H */
