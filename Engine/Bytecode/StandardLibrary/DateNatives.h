#ifndef ENGINE_BYTECODE_STANDARDLIBRARY_DATENATIVES_H
#define ENGINE_BYTECODE_STANDARDLIBRARY_DATENATIVES_H

// The wall clock the Date natives read: whole seconds since 1970-01-01
// 00:00 UTC (the C library's time). Tests set it to fixed instants.

#include <Engine/Includes/Standard.h>

extern int64 (*Date_WallClock)();

#endif /* ENGINE_BYTECODE_STANDARDLIBRARY_DATENATIVES_H */
