#ifndef ENGINE_INCLUDES_TOKEN_H
#define ENGINE_INCLUDES_TOKEN_H

#include <Engine/Includes/Standard.h>

// A scanner token, shared by the XML parser and the script compiler.
// Start points into the source text, which the token does not own.
struct Token {
    int Type;
    char* Start;
    int Length;
    int Line;
    int Pos; // 1-based column
};

#endif /* ENGINE_INCLUDES_TOKEN_H */
