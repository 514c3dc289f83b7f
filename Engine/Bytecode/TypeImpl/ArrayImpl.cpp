#include <Engine/Bytecode/TypeImpl/ArrayImpl.h>

ObjClass* ArrayImpl::Class = NULL;
