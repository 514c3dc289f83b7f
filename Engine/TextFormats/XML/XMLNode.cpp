// The attribute lists of XML nodes.

#include <Engine/TextFormats/XML/XMLNode.h>

#include <Engine/Diagnostics/Memory.h>

#include <new>

// Keeps an element's attributes in two structures filled together by Put: a list that holds the
// names in order and through which Dispose frees them, and a hash map that answers Get and Exists.
bool XMLAttributes::Put(char* name, Token value) {
    if (!ValueMap) {
        ValueMap = new (std::nothrow) HashMap<Token>(NULL, 16);
        if (!ValueMap) {
            Memory::Free(name);
            return false;
        }
    }
    ValueMap->Put(name, value);
    KeyVector.push_back(name);
    return true;
}

Token XMLAttributes::Get(const char* name) {
    if (!ValueMap || !name) {
        Token none = {};
        return none;
    }
    return ValueMap->Get(name);
}

// Tells a missing attribute from an empty one: for a="" Get also returns Length 0.
bool XMLAttributes::Exists(const char* name) {
    return ValueMap && name && ValueMap->Exists(name);
}

void XMLAttributes::Dispose() {
    for (char* name : KeyVector)
        Memory::Free(name);
    // Clearing the list and nulling the map lets Dispose run twice, or Put start afresh.
    KeyVector.clear();
    delete ValueMap;
    ValueMap = NULL;
}
