#ifndef TESTS_LOGCAPTURE_H
#define TESTS_LOGCAPTURE_H

#include <gtest/gtest.h>

#include <Engine/Diagnostics/Log.h>

#include <string>

// Collects what the engine logs (at every level) while it lives; the
// logger's state is restored afterwards. Only one may live at a time.
class LogCapture {
public:
    LogCapture() {
        SavedInitialized = Log::Initialized;
        SavedLevel = Log::LogLevel;
        SavedFile = Log::File;
        Log::Initialized = true;
        Log::LogLevel = Log::LOG_VERBOSE;
        Log::File = NULL;
        testing::internal::CaptureStdout();
        Capturing = true;
    }
    ~LogCapture() { Stop(); }
    // Everything logged so far; ends the capture and restores the logger.
    const std::string& Text() {
        Stop();
        return Captured;
    }
    // Number of lines logged at error level.
    int Errors() {
        const std::string& text = Text();
        int count = 0;
        for (size_t at = text.find("    ERROR: "); at != std::string::npos; at = text.find("    ERROR: ", at + 1))
            count++;
        return count;
    }
    bool Contains(const std::string& part) { return Text().find(part) != std::string::npos; }

private:
    void Stop() {
        if (Capturing) {
            Captured = testing::internal::GetCapturedStdout();
            Capturing = false;
            Log::Initialized = SavedInitialized;
            Log::LogLevel = SavedLevel;
            Log::File = SavedFile;
        }
    }
    bool SavedInitialized;
    int SavedLevel;
    FILE* SavedFile;
    bool Capturing = false;
    std::string Captured;
};

#endif /* TESTS_LOGCAPTURE_H */
