#include <Engine/Scene/ObjectList.h>

#include <Engine/Diagnostics/Memory.h>
#include <Engine/Utilities/StringUtils.h>

#include <string>

ObjectList::ObjectList(const char* name) {
    std::string className = name ? name : "";
    ObjectName = StringUtils::Duplicate(className.c_str());
    LoadFunctionName = StringUtils::Duplicate((className + "_Load").c_str());
    GlobalUpdateFunctionName = StringUtils::Duplicate((className + "_GlobalUpdate").c_str());
}

ObjectList::~ObjectList() {
    Memory::Free(ObjectName);
    Memory::Free(LoadFunctionName);
    Memory::Free(GlobalUpdateFunctionName);
}
