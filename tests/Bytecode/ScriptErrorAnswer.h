#ifndef TESTS_BYTECODE_SCRIPTERRORANSWER_H
#define TESTS_BYTECODE_SCRIPTERRORANSWER_H

#include <Engine/Bytecode/VMThread.h>

#include <cstdio>
#include <string>

// Stands in for the script error box: prints "!error: " and the message's
// first line to standard output, the stream the log goes to, so the order
// of output and errors is kept, and lets the script go on.
static inline int AnswerScriptErrorBox(const char* title, const char* message, bool fatal) {
    (void)title;
    (void)fatal;
    // The message stands after the location line and a blank line.
    std::string report = message;
    size_t at = report.find("\n\n    ");
    std::string text = at == std::string::npos ? report : report.substr(at + 6);
    text = text.substr(0, text.find('\n'));
    fputs(("!error: " + text + "\n").c_str(), stdout);
    fflush(stdout);
    return ERROR_RES_CONTINUE;
}

#endif
