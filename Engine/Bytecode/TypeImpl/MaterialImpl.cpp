#include <Engine/Bytecode/TypeImpl/MaterialImpl.h>

ObjClass* MaterialImpl::Class = NULL;
