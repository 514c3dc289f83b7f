// The HTTP request entry point: no request is made.

#include <Engine/Network/HTTP.h>

bool HTTP::GET(const char* url, uint8** data, size_t* length, ObjBoundMethod* callback) {
    return false;
}
