#include <Engine/Bytecode/TypeImpl/StringImpl.h>

ObjClass* StringImpl::Class = NULL;
