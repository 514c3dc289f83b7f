#ifndef TESTS_NETWORK_WEBSOCKETTESTUTILS_H
#define TESTS_NETWORK_WEBSOCKETTESTUTILS_H

// Peers for the WebSocket client on loopback, each on a port the system
// picks: a raw TCP server that answers the upgrade as the test says and
// then hands the test its socket, for frames checked byte by byte; and a
// real WebSocket server (tests/Network/websocket_server.py, on Python's
// `websockets`, Debian python3-websockets). Every wait is bounded.

#include "TestUtils.h"

#include <Engine/Network/WebSocketClient.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace Peer {

// Every wait of a peer gives up after this long (milliseconds).
static const int Patience = 5000;

static inline bool WaitFor(int fd, short events, int milliseconds = Patience) {
    struct pollfd entry = {fd, events, 0};
    return poll(&entry, 1, milliseconds) > 0;
}

// Exactly n bytes, or false when the connection ends or the wait is over.
static inline bool ReadExactly(int fd, void* out, size_t n, int milliseconds = Patience) {
    uint8* at = (uint8*)out;
    while (n) {
        if (!WaitFor(fd, POLLIN, milliseconds))
            return false;
        ssize_t got = recv(fd, at, n, 0);
        if (got <= 0)
            return false;
        at += got;
        n -= (size_t)got;
    }
    return true;
}

static inline std::string ReadBytes(int fd, size_t n, int milliseconds = Patience) {
    std::string bytes(n, '\0');
    return ReadExactly(fd, &bytes[0], n, milliseconds) ? bytes : std::string();
}

static inline bool WriteAll(int fd, const std::string& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        if (!WaitFor(fd, POLLOUT))
            return false;
        ssize_t sent = send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        at += (size_t)sent;
    }
    return true;
}

// One frame as a server writes it (or, with a key, as a client would).
static inline std::string Frame(int opcode, const std::string& payload, bool fin = true, const uint8* key = NULL) {
    std::string frame;
    frame += (char)((fin ? 0x80 : 0) | opcode);
    uint8 mask = key ? 0x80 : 0;
    uint64 length = payload.size();
    if (length <= 125)
        frame += (char)(mask | length);
    else if (length <= 0xFFFF) {
        frame += (char)(mask | 126);
        frame += (char)(length >> 8);
        frame += (char)length;
    }
    else {
        frame += (char)(mask | 127);
        for (int i = 7; i >= 0; i--)
            frame += (char)(length >> (8 * i));
    }
    std::string body = payload;
    if (key) {
        frame.append((const char*)key, 4);
        for (size_t i = 0; i < body.size(); i++)
            body[i] = (char)(body[i] ^ key[i % 4]);
    }
    return frame + body;
}

// One frame read from the client: its header bytes as sent, and the
// payload unmasked.
struct ClientFrame {
    bool Read = false;
    std::string Header; // first two bytes and the extended length, no key
    bool Fin = false, Masked = false;
    int Opcode = -1;
    uint8 Key[4] = {0, 0, 0, 0};
    std::string Payload;
};

static inline ClientFrame ReadFrame(int fd) {
    ClientFrame frame;
    uint8 head[2];
    if (!ReadExactly(fd, head, 2))
        return frame;
    frame.Header.assign((const char*)head, 2);
    frame.Fin = head[0] & 0x80;
    frame.Opcode = head[0] & 0x0F;
    frame.Masked = head[1] & 0x80;
    uint64 length = head[1] & 0x7F;
    size_t extended = length == 126 ? 2 : length == 127 ? 8 : 0;
    if (extended) {
        std::string bytes = ReadBytes(fd, extended);
        if (bytes.size() != extended)
            return frame;
        frame.Header += bytes;
        length = 0;
        for (char c : bytes)
            length = length << 8 | (uint8)c;
    }
    if (frame.Masked && !ReadExactly(fd, frame.Key, 4))
        return frame;
    frame.Payload = ReadBytes(fd, (size_t)length);
    if (frame.Payload.size() != length)
        return frame;
    for (size_t i = 0; i < frame.Payload.size(); i++)
        frame.Payload[i] = (char)(frame.Payload[i] ^ (frame.Masked ? frame.Key[i % 4] : 0));
    frame.Read = true;
    return frame;
}

// The answer a WebSocket server gives to the upgrade request's key.
static inline std::string SwitchingProtocols(const std::string& key) {
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Accept: " +
           WebSocketClient::AcceptFor(key.c_str()) + "\r\n\r\n";
}

// The Sec-WebSocket-Key of a request, empty when it has none.
static inline std::string KeyOf(const std::string& request) {
    const std::string name = "Sec-WebSocket-Key: ";
    size_t at = request.find(name);
    if (at == std::string::npos)
        return "";
    at += name.size();
    return request.substr(at, request.find("\r\n", at) - at);
}

} // namespace Peer

// A TCP server on 127.0.0.1 that takes one connection on a thread of its
// own, reads the upgrade request and writes what Answer makes of it
// (nothing, for an empty answer), then leaves the socket to the test.
class RawServer {
public:
    typedef std::function<std::string(const std::string& request)> Answer;

    explicit RawServer(Answer answer = [](const std::string& request) {
        return Peer::SwitchingProtocols(Peer::KeyOf(request));
    }) {
        Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        struct sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t size = sizeof address;
        if (Listener < 0 || bind(Listener, (struct sockaddr*)&address, sizeof address) != 0 ||
            listen(Listener, 4) != 0 || getsockname(Listener, (struct sockaddr*)&address, &size) != 0)
            return;
        Port = ntohs(address.sin_port);
        Thread = std::thread([this, answer] {
            if (!Peer::WaitFor(Listener, POLLIN))
                return;
            Connection = accept(Listener, NULL, NULL);
            if (Connection < 0)
                return;
            while (Request.find("\r\n\r\n") == std::string::npos && Request.size() < 8192) {
                char c;
                if (!Peer::ReadExactly(Connection, &c, 1))
                    return;
                Request += c;
            }
            std::string reply = answer(Request);
            if (!reply.empty())
                Peer::WriteAll(Connection, reply);
        });
    }
    ~RawServer() {
        Join();
        if (Connection >= 0)
            close(Connection);
        if (Listener >= 0)
            close(Listener);
    }

    std::string Url(const std::string& path = "") const {
        return "ws://127.0.0.1:" + std::to_string(Port) + path;
    }
    // The connection, once the answer is written.
    int Socket() {
        Join();
        return Connection;
    }
    // What the client sent before its first frame.
    const std::string& UpgradeRequest() {
        Join();
        return Request;
    }
    // Drops the connection at once, with a reset rather than a close.
    void Reset() {
        Join();
        struct linger hard = {1, 0};
        setsockopt(Connection, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        close(Connection);
        Connection = -1;
    }

    int Port = 0;

private:
    void Join() {
        if (Thread.joinable())
            Thread.join();
    }
    int Listener = -1;
    int Connection = -1;
    std::string Request;
    std::thread Thread;
};

// Polls the client until `done` holds or the patience runs out; whether
// it held. `done` runs after every poll.
static inline bool PollUntil(WebSocketClient* client, const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Peer::Patience);
    while (std::chrono::steady_clock::now() < end) {
        client->Poll(10);
        if (done())
            return true;
    }
    return false;
}

// The next whole message of the client, parsed as it arrives; empty when
// none arrives in time.
static inline std::string NextMessage(WebSocketClient* client) {
    size_t size = 0;
    if (!PollUntil(client, [&] { return (size = client->BytesToRead()) > 0; }))
        return "";
    std::string message(size, '\0');
    client->ReadBytes((uint8*)&message[0], size);
    return message;
}

// The WebSocket server of tests/Network/websocket_server.py in a process
// of its own, which ends when this ends (or when this process dies, as
// its standard input closes). It echoes every message; a binary message
// is first described in text ("binary 01 00 00 00"). Texts it acts on:
// "bye" (says "bye" and closes), "ping" (pings, and says "pinged" once the
// pong is in), "path" (the path of the request), "ended" (the close codes
// of the connections that have ended, once only this one is open).
class WebSocketServerProcess {
public:
    WebSocketServerProcess() {
        std::string python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : FindOnPath("python3");
        if (python.empty()) {
            Why = "no python3";
            return;
        }
        std::string script = std::string(ZAVEL_SOURCE_DIR) + "/tests/Network/websocket_server.py";
        int input[2], output[2];
        if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0)
            return;
        const char* argv[] = {python.c_str(), script.c_str(), NULL};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        if (posix_spawn(&Pid, python.c_str(), &actions, NULL, (char**)argv, environ) != 0)
            Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        close(output[1]);
        Input = input[1];
        // The first line says the port, or that the module is missing.
        std::string line;
        char c;
        while (Pid > 0 && line.size() < 200 && Peer::WaitFor(output[0], POLLIN, 20000) && read(output[0], &c, 1) == 1 &&
               c != '\n')
            line += c;
        close(output[0]);
        if (line.rfind("PORT ", 0) == 0)
            Port = atoi(line.c_str() + 5);
        else
            Why = line.empty() ? "the WebSocket server did not start" : line;
    }
    ~WebSocketServerProcess() {
        if (Input >= 0)
            close(Input);
        if (Pid > 0) {
            kill(Pid, SIGTERM);
            waitpid(Pid, NULL, 0);
        }
    }
    WebSocketServerProcess(const WebSocketServerProcess&) = delete;
    WebSocketServerProcess& operator=(const WebSocketServerProcess&) = delete;

    bool Started() const { return Port > 0; }
    std::string Url(const std::string& path = "") const {
        return "ws://127.0.0.1:" + std::to_string(Port) + path;
    }

    int Port = 0;
    std::string Why; // why it did not start

private:
    pid_t Pid = -1;
    int Input = -1;
};

#define SKIP_WITHOUT_WEBSOCKET_SERVER(server)                                                              \
    do {                                                                                                   \
        if (!(server).Started())                                                                           \
            GTEST_SKIP() << "no WebSocket server for this test (install python3-websockets): " << (server).Why; \
    } while (0)

#endif /* TESTS_NETWORK_WEBSOCKETTESTUTILS_H */
