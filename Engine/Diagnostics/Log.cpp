// The log: leveled messages to standard output and the log file, and the fatal
// exit that logs its message once.

#include <Engine/Diagnostics/Log.h>
#include <Engine/Filesystem/Directory.h>
#include <Engine/Platforms/Platform.h>

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

int Log::LogLevel = -1;
const char* Log::LogFilename = "Orvanta.log";
FILE* Log::File = NULL;
bool Log::WriteToFile = false;
bool Log::Initialized = false;
char* Log::Buffer = NULL;
int Log::BufferSize = 0;

// Script threads, the audio thread and HTTP threads may log while the main
// thread does: the shared buffer and both outputs are used under this lock.
static std::recursive_mutex LogMutex;

static const char* LevelPrefix(int level) {
    switch (level) {
    case Log::LOG_VERBOSE:
        return "  VERBOSE: ";
    case Log::LOG_INFO:
        return "     INFO: ";
    case Log::LOG_WARN:
        return "  WARNING: ";
    case Log::LOG_ERROR:
        return "    ERROR: ";
    case Log::LOG_IMPORTANT:
        return "IMPORTANT: ";
    default:
        return "";
    }
}

void Log::Init() {
    std::lock_guard<std::recursive_mutex> lock(LogMutex);
    if (Initialized)
        return;

    char folder[512];
    if (MacOS_GetApplicationSupportDirectory(folder, sizeof folder)) {
        size_t length = strlen(folder);
        snprintf(folder + length, sizeof folder - length, "/Orvanta");
        if (!Directory::Exists(folder))
            Directory::Create(folder);
        if (chdir(folder) != 0)
            printf("Couldn't change into folder '%s'!\n", folder);
    }

    WriteToFile = true;
    File = fopen(LogFilename, "w");
    if (!File) {
        printf("Couldn't open log file '%s' for writing!\n", LogFilename);
        WriteToFile = false;
    }

    Initialized = true;
}

void Log::SetLogLevel(int level) {
    LogLevel = level;
}

bool Log::ResizeBuffer(int length) {
    if (length <= BufferSize)
        return true;
    char* grown = (char*)realloc(Buffer, (size_t)length);
    if (!grown)
        return false;
    Buffer = grown;
    BufferSize = length;
    return true;
}

// Formats into the shared buffer; returns the length written, or 0 when
// there is nothing to write (an empty message or a formatting error).
static int FormatMessage(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int length = vsnprintf(Log::Buffer, Log::Buffer ? (size_t)Log::BufferSize : 0, format, copy);
    va_end(copy);
    if (length <= 0)
        return 0;
    if (length < Log::BufferSize)
        return length;

    if (length > INT32_MAX - 1024 || !Log::ResizeBuffer(length + 1024)) {
        // Cut the message to a fresh small buffer when the large one can't be had.
        char* small = (char*)realloc(Log::Buffer, 1024);
        if (!small)
            return 0;
        Log::Buffer = small;
        Log::BufferSize = 1024;
    }

    va_copy(copy, args);
    length = vsnprintf(Log::Buffer, (size_t)Log::BufferSize, format, copy);
    va_end(copy);
    if (length <= 0)
        return 0;
    if (length >= Log::BufferSize)
        length = Log::BufferSize - 1;
    return length;
}

// The formatted message in Buffer, as one line of both outputs. Caller
// holds LogMutex.
static void WriteLine(int level, int length) {
    const char* prefix = LevelPrefix(level);
    fputs(prefix, stdout);
    fwrite(Log::Buffer, 1, (size_t)length, stdout);
    fputc('\n', stdout);
    fflush(stdout);
    if (Log::File) {
        fputs(prefix, Log::File);
        fwrite(Log::Buffer, 1, (size_t)length, Log::File);
        fputc('\n', Log::File);
    }
}

// A message at a level, unless the log is closed to it.
static void PrintLine(int level, const char* format, va_list args) {
    if (!Log::Initialized || level < Log::LogLevel)
        return;
    std::lock_guard<std::recursive_mutex> lock(LogMutex);
    int length = FormatMessage(format, args);
    if (length > 0)
        WriteLine(level, length);
}

void Log::Print(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    PrintLine(level, format, args);
    va_end(args);
}

void Log::PrintSimple(const char* format, ...) {
    std::lock_guard<std::recursive_mutex> lock(LogMutex);
    va_list args;
    va_start(args, format);
    int length = FormatMessage(format, args);
    va_end(args);
    if (length <= 0)
        return;

    fwrite(Buffer, 1, (size_t)length, stdout);
    fflush(stdout);
    if (File)
        fwrite(Buffer, 1, (size_t)length, File);
}

void Log::Fatal(const char* format, ...) {
    static std::atomic<bool> Ending(false);
    static thread_local bool EndingOnThisThread = false;
    // exit runs destructors and atexit handlers on this thread; one that
    // fails again must not call exit a second time.
    if (EndingOnThisThread)
        _Exit(-1);
    EndingOnThisThread = true;
    // Another thread is ending the program: its exit ends this one too.
    if (Ending.exchange(true)) {
        for (;;)
            pause();
    }

    va_list args;
    va_start(args, format);
    PrintLine(LOG_ERROR, format, args);
    va_end(args);
    // Flushed now: exit flushes files only after its handlers, and a
    // handler that fails again ends the program without that.
    {
        std::lock_guard<std::recursive_mutex> lock(LogMutex);
        if (File)
            fflush(File);
    }
    exit(-1);
}

void Log::Close() {
    std::lock_guard<std::recursive_mutex> lock(LogMutex);
    if (File) {
        fclose(File);
        File = NULL;
    }
}
