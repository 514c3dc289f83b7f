// Message boxes in a helper process: the request and answer over a socket
// pair, the helper started as this executable again (POSIX, /proc).

#include <Engine/Platforms/MessageBoxProcess.h>

#include <Engine/Platforms/ChildProcess.h>

#include <SDL2/SDL_error.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <string>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const char* const SocketVariable = "ZAVEL_MESSAGE_BOX_SOCKET";
// The helper finds its end of the socket here.
const int HelperSocket = 3;
// The helper's exit status when it could not be started.
const int NotStarted = 127;
// Bounds a helper puts on what it is told: a report with a long call trace
// is a few KiB.
const uint32 MaxText = 1 << 24;
const uint32 MaxButtons = 64;

bool Enabled = false;

void PutWord(std::string& out, uint32 word) {
    out.append((const char*)&word, sizeof word);
}

void PutText(std::string& out, const char* text) {
    uint32 length = text ? (uint32)strlen(text) : 0;
    PutWord(out, length);
    out.append(text ? text : "", length);
}

bool GetWord(int socket, uint32* word) {
    return ChildProcess::ReadFrom(socket, word, sizeof *word);
}

bool GetText(int socket, std::string* text) {
    uint32 length;
    if (!GetWord(socket, &length) || length > MaxText)
        return false;
    text->resize(length);
    return length == 0 || ChildProcess::ReadFrom(socket, &(*text)[0], length);
}

// The request: flags, title, message, the button count, then for each
// button its flags, id and text.
std::string EncodeRequest(const SDL_MessageBoxData& data) {
    std::string out;
    PutWord(out, data.flags);
    PutText(out, data.title);
    PutText(out, data.message);
    PutWord(out, (uint32)data.numbuttons);
    for (int i = 0; i < data.numbuttons; i++) {
        PutWord(out, data.buttons[i].flags);
        PutWord(out, (uint32)data.buttons[i].buttonid);
        PutText(out, data.buttons[i].text);
    }
    return out;
}

struct Request {
    uint32 Flags = 0;
    std::string Title, Message;
    std::vector<uint32> ButtonFlags, ButtonIDs;
    std::vector<std::string> ButtonTexts;
};

bool DecodeRequest(int socket, Request* request) {
    uint32 count;
    if (!GetWord(socket, &request->Flags) || !GetText(socket, &request->Title) ||
        !GetText(socket, &request->Message) || !GetWord(socket, &count) || count > MaxButtons)
        return false;
    request->ButtonFlags.resize(count);
    request->ButtonIDs.resize(count);
    request->ButtonTexts.resize(count);
    for (uint32 i = 0; i < count; i++) {
        if (!GetWord(socket, &request->ButtonFlags[i]) || !GetWord(socket, &request->ButtonIDs[i]) ||
            !GetText(socket, &request->ButtonTexts[i]))
            return false;
    }
    return true;
}

// The answer: 1 when shown, the button id, SDL's error text otherwise.
void Answer(int socket, bool shown, int buttonID, const char* error) {
    std::string out;
    PutWord(out, shown ? 1 : 0);
    PutWord(out, (uint32)buttonID);
    PutText(out, error);
    ChildProcess::WriteTo(socket, out.data(), out.size());
}

// What the forked child needs to become the helper, made before the fork:
// the child only moves its socket and calls execve.
struct Launch {
    std::vector<std::string> Environment;
    std::vector<char*> Envp;
    char* Argv[2] = {const_cast<char*>("zavel"), NULL};
};

// The helper's end on a signal: with its group, which holds the process
// that SDL forks to show the box.
void EndHelperGroup(int) {
    kill(0, SIGKILL);
}

int StartHelper(int socket, void* data) {
    Launch* launch = (Launch*)data;
    if (socket != HelperSocket) {
        if (dup2(socket, HelperSocket) < 0)
            return NotStarted;
    }
    else if (fcntl(socket, F_SETFD, 0) != 0)
        return NotStarted;
    execve("/proc/self/exe", launch->Argv, launch->Envp.data());
    return NotStarted;
}

} // namespace

void MessageBoxProcess::ServeIfHelper() {
    const char* value = getenv(SocketVariable);
    if (!value)
        return;
    int socket = atoi(value);
    // A program that ends without ending its helper (killed, or by a second
    // stop signal) takes the helper and its box with it.
    signal(SIGINT, EndHelperGroup);
    signal(SIGTERM, EndHelperGroup);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    Request request;
    if (!DecodeRequest(socket, &request))
        _exit(2);
    std::vector<SDL_MessageBoxButtonData> buttons(request.ButtonTexts.size());
    for (size_t i = 0; i < buttons.size(); i++) {
        buttons[i].flags = request.ButtonFlags[i];
        buttons[i].buttonid = (int)request.ButtonIDs[i];
        buttons[i].text = request.ButtonTexts[i].c_str();
    }
    SDL_MessageBoxData data;
    SDL_zero(data);
    data.flags = request.Flags;
    data.title = request.Title.c_str();
    data.message = request.Message.c_str();
    data.numbuttons = (int)buttons.size();
    data.buttons = buttons.data();
    // SDL shows a box without being started; nothing else of it is used.
    int chosen = -1;
    bool shown = SDL_ShowMessageBox(&data, &chosen) == 0;
    Answer(socket, shown, chosen, shown ? "" : SDL_GetError());
    // No exit handlers: nothing of the program ran, and a leak check of a
    // process that only showed a box would speak of SDL's blocks.
    _exit(0);
}

void MessageBoxProcess::Enable() {
    Enabled = true;
}

MessageBoxProcess::Outcome MessageBoxProcess::Show(const SDL_MessageBoxData& data, int* buttonID) {
    if (!Enabled)
        return NO_HELPER;
    Launch launch;
    size_t nameLength = strlen(SocketVariable);
    for (char** entry = environ; entry && *entry; entry++) {
        if (strncmp(*entry, SocketVariable, nameLength) != 0 || (*entry)[nameLength] != '=')
            launch.Environment.push_back(*entry);
    }
    launch.Environment.push_back(std::string(SocketVariable) + "=" + std::to_string(HelperSocket));
    for (std::string& entry : launch.Environment)
        launch.Envp.push_back(&entry[0]);
    launch.Envp.push_back(NULL);

    ChildProcess* helper = ChildProcess::Start(StartHelper, &launch);
    if (!helper)
        return NO_HELPER;
    std::string request = EncodeRequest(data);
    uint32 shown = 0, chosen = 0, errorLength = 0;
    // A box waits for its user as long as it takes.
    const double never = 1e300;
    bool answered = helper->Write(request.data(), request.size()) && helper->Read(&shown, 4, never) &&
        helper->Read(&chosen, 4, never) && helper->Read(&errorLength, 4, never) && errorLength <= MaxText;
    std::string error(answered ? errorLength : 0, '\0');
    if (answered && errorLength)
        answered = helper->Read(&error[0], errorLength, never);
    bool stopped = helper->Stopped;
    int status = helper->Finish(!answered);
    delete helper;

    if (stopped)
        return STOPPED;
    if (!answered && status == NotStarted)
        return NO_HELPER;
    if (!answered) {
        SDL_SetError("the message box process ended without an answer (status %d)", status);
        return FAILED;
    }
    if (!shown) {
        SDL_SetError("%s", error.c_str());
        return FAILED;
    }
    if (buttonID)
        *buttonID = (int)chosen;
    return SHOWN;
}
