#include <Engine/Bytecode/TypeImpl/FunctionImpl.h>

ObjClass* FunctionImpl::Class = NULL;
