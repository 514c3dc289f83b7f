#include <Engine/Bytecode/Compiler.h>

Compiler::ParserState Compiler::parser;

Compiler::Compiler() {
}

Compiler::~Compiler() {
}
