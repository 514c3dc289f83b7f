#ifndef ENGINE_DIAGNOSTICS_LOG_H
#define ENGINE_DIAGNOSTICS_LOG_H

#include <Engine/Includes/Standard.h>

// The engine's one diagnostic channel: leveled printf-style messages to
// standard output and to the log file.
class Log {
public:
    enum {
        LOG_VERBOSE = -1,
        LOG_INFO = 0,
        LOG_WARN = 1,
        LOG_ERROR = 2,
        LOG_IMPORTANT = 3,
    };

    static int LogLevel;
    static const char* LogFilename;
    static FILE* File;
    static bool WriteToFile;
    static bool Initialized;
    static char* Buffer;
    static int BufferSize;

    static void Init();
    static void SetLogLevel(int level);
    static void Print(int level, const char* format, ...)
        __attribute__((format(printf, 2, 3)));
    static void PrintSimple(const char* format, ...)
        __attribute__((format(printf, 1, 2)));
    // How the engine ends itself on an error it cannot go on from, where
    // the application's clean-up cannot run (Application::Terminate is the
    // way with it): the message at error level, then exit code -1.
    // Memory::OutOfMemory is its form for allocations. Logged once: a fatal
    // error met while the first ends the program (in a destructor that exit
    // runs, or on another thread) only hastens, or waits for, that end.
    [[noreturn]] static void Fatal(const char* format, ...)
        __attribute__((format(printf, 1, 2)));
    static bool ResizeBuffer(int length);
    static void Close();
};

#endif /* ENGINE_DIAGNOSTICS_LOG_H */
