#include <Engine/Bytecode/TypeImpl/MapImpl.h>

ObjClass* MapImpl::Class = NULL;
