// The WebSocket client: the URL, the TCP connect and the upgrade handshake
// with their time limits, the non-blocking pump between the socket and the
// buffers, and the frame reader and writer.

#include <Engine/Network/WebSocketClient.h>

#include <Engine/Diagnostics/Memory.h>
#include <Engine/Hashing/SHA1.h>
#include <Engine/IO/ByteCursor.h>
#include <Engine/Platforms/StopSignals.h>

#include <chrono>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <random>
#include <string>
#include <strings.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

int WebSocketClient::ConnectTimeout = 5000;
int WebSocketClient::HandshakeTimeout = 5000;
// Limits each outgoing frame, and for incoming data the sum of unread bytes, collected fragments
// and the new frame. The value is 16777216 bytes.
uint64 WebSocketClient::MaxMessageSize = 16u << 20;

// The longest frame header: 2 bytes, 8 of extended length, 4 of key.
static const size_t MaxHeaderSize = 14;
static const size_t TextLimit = 511; // of the host and of the path
static const char* const AcceptSuffix = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// ---------------------------------------------------------------- keys

// The handshake key and every masking key come from a generator of the
// client's own, seeded once per thread from the system's entropy. rand()
// would need srand(), which would restart the sequence that scripts get
// from Math::Random, and the script-seeded Random would make the keys
// predictable, which masking exists to prevent.
static uint32 RandomWord() {
    static thread_local std::mt19937 generator([] {
        uint32 seed[8];
        if (getrandom(seed, sizeof seed, 0) != (ssize_t)sizeof seed) {
            // When the entropy does not arrive in full, the seed is mixed from the clock, a stack
            // address and the word's index. Even words take the low half of the time and odd words
            // the high half.
            uint64 now = (uint64)std::chrono::steady_clock::now().time_since_epoch().count();
            for (int i = 0; i < 8; i++)
                seed[i] = (uint32)(now >> (i % 2 * 32)) ^ (uint32)(uintptr_t)&seed ^ (uint32)i * 0x9E3779B9u;
        }
        std::seed_seq sequence(seed, seed + 8);
        return std::mt19937(sequence);
    }());
    return generator();
}

static void RandomBytes(uint8* out, size_t count) {
    // Each word supplies four bytes, lowest first; the inner bound drops the surplus when count is
    // not a multiple of 4.
    for (size_t i = 0; i < count; i += 4) {
        uint32 word = RandomWord();
        for (size_t b = 0; b < 4 && i + b < count; b++)
            out[i + b] = (uint8)(word >> (8 * b));
    }
}

bool base64_encode(const uint8* data, size_t length, char* out, size_t outSize) {
    static const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Every started group of 3 bytes gives 4 characters: 16 bytes need 18 / 3 * 4 = 24, plus the
    // terminator. Testing outSize for 0 first keeps outSize - 1 from wrapping.
    size_t needed = (length + 2) / 3 * 4;
    if (outSize == 0 || outSize - 1 < needed)
        return false;
    size_t at = 0;
    for (size_t i = 0; i < length; i += 3) {
        uint32 group = (uint32)data[i] << 16;
        if (i + 1 < length)
            group |= (uint32)data[i + 1] << 8;
        if (i + 2 < length)
            group |= data[i + 2];
        out[at++] = Alphabet[(group >> 18) & 63];
        out[at++] = Alphabet[(group >> 12) & 63];
        // One byte left over in the last group ends the text in two '=' signs, two bytes in one.
        out[at++] = i + 1 < length ? Alphabet[(group >> 6) & 63] : '=';
        out[at++] = i + 2 < length ? Alphabet[group & 63] : '=';
    }
    out[at] = '\0';
    return true;
}

// ---------------------------------------------------------------- time

typedef std::chrono::steady_clock::time_point Deadline;

static Deadline DeadlineIn(int milliseconds) {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0);
}

// Rounds down to whole milliseconds, so a deadline less than one millisecond away already counts
// as passed.
static int MillisecondsLeft(Deadline deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? (int)left.count() : 0;
}

// Waits for the events on the socket until the deadline; false on time.
static bool WaitFor(int socket, short events, Deadline deadline) {
    for (;;) {
        // The time left is worked out again on each turn, so a wait interrupted by signals still
        // ends at the same deadline.
        int ready = StopSignals::Poll(socket, events, MillisecondsLeft(deadline));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

// ---------------------------------------------------------------- connecting

static int ConnectOne(const struct addrinfo* address, Deadline deadline) {
    // The socket is non-blocking from the start, which lets the deadline bound the connect. It
    // stays so, and the send and receive loops rely on EAGAIN to know when to wait.
    int fd = socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol);
    if (fd < 0)
        return -1;
    if (connect(fd, address->ai_addr, address->ai_addrlen) == 0)
        return fd;
    if (errno == EINPROGRESS && WaitFor(fd, POLLOUT, deadline)) {
        // The wait ending only shows that the attempt is over; a refused connection ends it too.
        // SO_ERROR tells success from failure.
        int error = 0;
        socklen_t size = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
            return fd;
    }
    close(fd);
    return -1;
}

int socket_connect(const char* host, int port, int timeout) {
    struct addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    char service[16];
    snprintf(service, sizeof service, "%d", port);
    struct addrinfo* list = NULL;
    int status = getaddrinfo(host, service, &hints, &list);
    if (status != 0) {
        fprintf(stderr, "getaddrinfo: %s\n", gai_strerror(status));
        return -1;
    }
    // The limit starts after the name lookup, which it does not cover, and all addresses share it:
    // a slow first address leaves less time for the next. A timeout of 0 or less tries none.
    Deadline deadline = DeadlineIn(timeout);
    int fd = -1;
    for (struct addrinfo* address = list; address && fd < 0; address = address->ai_next) {
        if (MillisecondsLeft(deadline) == 0)
            break;
        fd = ConnectOne(address, deadline);
    }
    freeaddrinfo(list);
    return fd;
}

// Sends every byte, waiting while the socket is full; never SIGPIPE.
static bool SendAll(int socket, const char* data, size_t size, Deadline deadline) {
    while (size) {
        ssize_t sent = send(socket, data, size, MSG_NOSIGNAL);
        if (sent > 0) {
            data += sent;
            size -= (size_t)sent;
        }
        else if (sent < 0 && errno == EINTR)
            continue;
        else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitFor(socket, POLLOUT, deadline))
                return false;
        }
        else
            return false;
    }
    return true;
}

// One line of the server's answer, a byte at a time so that no byte of a
// frame that follows the answer is taken: until the line ends in CR LF or
// 1023 bytes are read. Its length, or -1 when the connection ends, fails
// or the deadline passes first.
static int ReadLine(int socket, char line[1024], Deadline deadline) {
    int length = 0;
    // A longer line is cut at 1023 bytes, and its remainder comes back from the next call as if it
    // were a line of its own.
    while (length < 1023 && !(length >= 2 && line[length - 2] == '\r' && line[length - 1] == '\n')) {
        ssize_t got = recv(socket, line + length, 1, 0);
        if (got == 1)
            length++;
        else if (got < 0 && errno == EINTR)
            continue;
        else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitFor(socket, POLLIN, deadline))
                return -1;
        }
        else
            return -1;
    }
    line[length] = '\0';
    return length;
}

// The value of a header line when its name is `name` (in any case),
// without the white space around it; null otherwise.
static const char* HeaderValue(char* line, const char* name) {
    size_t nameLength = strlen(name);
    // The colon check stops a longer name with the same beginning from matching. The index is in
    // range because the comparison has already matched that many characters.
    if (strncasecmp(line, name, nameLength) != 0 || line[nameLength] != ':')
        return NULL;
    char* value = line + nameLength + 1;
    while (*value == ' ' || *value == '\t')
        value++;
    char* end = value + strlen(value);
    // Trimming writes a terminator into the caller's line, so the value lasts only until that
    // buffer is filled again.
    while (end > value && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r' || end[-1] == '\n'))
        end--;
    *end = '\0';
    return value;
}

// Both host and path need room for TextLimit + 1 bytes. After the scheme, host:8080/chat gives
// host, 8080 and chat; the path loses its leading slash, which UpgradeRequest puts back. On
// failure the outputs may already be partly written.
bool WebSocketClient::ParseURL(const char* url, char* host, int* port, char* path) {
    if (strncmp(url, "ws://", 5) != 0)
        return false;
    const char* at = url + 5;
    size_t hostLength = strcspn(at, ":/");
    if (hostLength == 0 || hostLength > TextLimit)
        return false;
    memcpy(host, at, hostLength);
    host[hostLength] = '\0';
    at += hostLength;
    *port = 80;
    if (*at == ':') {
        at++;
        long value = 0;
        size_t digits = 0;
        // Six digits are enough to exceed 65535, and stopping there keeps value small. A seventh
        // digit is refused by the check for a slash or the end.
        for (; at[digits] >= '0' && at[digits] <= '9' && digits < 6; digits++)
            value = value * 10 + (at[digits] - '0');
        if (digits == 0 || value < 1 || value > 65535)
            return false;
        at += digits;
        *port = (int)value;
        if (*at != '/' && *at != '\0')
            return false;
    }
    path[0] = '\0';
    if (*at == '/') {
        at++;
        // White space separates the parts of a request line, so the path ends at the first such
        // character and stays a single word.
        size_t pathLength = strcspn(at, " \t\r\n\v\f");
        if (pathLength > TextLimit)
            return false;
        memcpy(path, at, pathLength);
        path[pathLength] = '\0';
    }
    return true;
}

std::string WebSocketClient::UpgradeRequest(const char* host, int port, const char* path, const char* key) {
    std::string request = std::string("GET /") + path + " HTTP/1.1\r\n";
    // Port 80 is the default for ws and is left out of the Host line; any other port is appended
    // after a colon.
    request += std::string("Host: ") + host + (port == 80 ? "" : ":" + std::to_string(port)) + "\r\n";
    request += "Upgrade: websocket\r\nConnection: Upgrade\r\n";
    request += std::string("Sec-WebSocket-Key: ") + key + "\r\n";
    request += "Sec-WebSocket-Version: 13\r\n\r\n";
    return request;
}

// A server shows that it understood the upgrade by returning the SHA-1 of key and suffix in
// base64. The 20 digest bytes become 28 characters, which fit in accept with the terminator.
std::string WebSocketClient::AcceptFor(const char* key) {
    std::string joined = std::string(key) + AcceptSuffix;
    uint8 digest[SHA1::DigestSize];
    SHA1::EncryptData(digest, joined.data(), joined.size());
    char accept[32];
    base64_encode(digest, sizeof digest, accept, sizeof accept);
    return accept;
}

// The request, then the status line (101) and the headers, whose
// Sec-WebSocket-Accept must answer the key; all before the deadline.
static bool Handshake(int socket, const char* url, const char* host, int port, const char* path) {
    uint8 nonce[16];
    char key[32];
    RandomBytes(nonce, sizeof nonce);
    base64_encode(nonce, sizeof nonce, key, sizeof key);
    std::string expected = WebSocketClient::AcceptFor(key);
    // This deadline is separate from the connect timeout and covers sending the request as well as
    // reading the whole answer.
    Deadline deadline = DeadlineIn(WebSocketClient::HandshakeTimeout);
    std::string request = WebSocketClient::UpgradeRequest(host, port, path, key);
    if (!SendAll(socket, request.data(), request.size(), deadline)) {
        fprintf(stderr, "ERROR: Could not send the handshake to: %s\n", url);
        return false;
    }

    char line[1024];
    int length = ReadLine(socket, line, deadline);
    if (length < 0) {
        fprintf(stderr, "ERROR: No answer to the handshake from: %s\n", url);
        return false;
    }
    // A full buffer without CR LF in its last two places means that the status line was cut, so it
    // is refused before being parsed.
    if (length == 1023 && !(line[1021] == '\r' && line[1022] == '\n')) {
        fprintf(stderr, "ERROR: Got invalid status line connecting to: %s\n", url);
        return false;
    }
    int status = 0;
    if (sscanf(line, "HTTP/1.1 %d", &status) != 1 || status != 101) {
        fprintf(stderr, "ERROR: Got bad status connecting to %s: %s\n", url, line);
        return false;
    }

    bool accepted = false;
    // Reading goes on to the empty line even after the key has matched, because the bytes after
    // that line are frames and must stay in the socket for Poll.
    for (;;) {
        length = ReadLine(socket, line, deadline);
        if (length < 0) {
            fprintf(stderr, "ERROR: No answer to the handshake from: %s\n", url);
            return false;
        }
        if (line[0] == '\r' && line[1] == '\n')
            break;
        const char* value = HeaderValue(line, "Sec-WebSocket-Accept");
        // The comparison is exact, as base64 distinguishes case. If the header comes more than
        // once, the last one decides.
        if (value)
            accepted = expected == value;
    }
    if (!accepted) {
        fprintf(stderr, "ERROR: Got no valid Sec-WebSocket-Accept connecting to: %s\n", url);
        return false;
    }
    return true;
}

WebSocketClient* WebSocketClient::New(const char* url) {
    char host[TextLimit + 1], path[TextLimit + 1];
    int port = 80;
    if (!url || !ParseURL(url, host, &port, path)) {
        fprintf(stderr, "ERROR: Could not parse WebSocketClient url: %s\n", url ? url : "(null)");
        return NULL;
    }
    int socket = socket_connect(host, port, ConnectTimeout);
    if (socket < 0)
        return NULL;
    if (!Handshake(socket, url, host, port, path)) {
        // No object owns the socket yet, so each failure from here on has to close it by hand.
        close(socket);
        return NULL;
    }
    int on = 1;
    // Turns off the delay that TCP may apply to small writes, so that a short frame does not wait
    // for earlier data to be acknowledged.
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    WebSocketClient* client = new (std::nothrow) WebSocketClient;
    if (!client) {
        close(socket);
        return NULL;
    }
    client->Socket = socket;
    client->readyState = OPEN;
    client->ReceiveBroken = false;
    return client;
}

WebSocketClient::~WebSocketClient() {
    if (Socket >= 0)
        close(Socket);
}

// ---------------------------------------------------------------- the pump

void WebSocketClient::CloseSocket(const char* why, const char* error) {
    if (Socket >= 0)
        close(Socket);
    // Clearing the number keeps the destructor from closing it a second time, when the system may
    // have given it to another file. The receive and message buffers are left as they are, for
    // later reads.
    Socket = -1;
    readyState = CLOSED;
    printf("readyState = CLOSED      %s\n", why);
    fflush(stdout);
    if (error)
        fputs(error, stderr);
}

void WebSocketClient::Poll(int timeout) {
    if (readyState == CLOSED) {
        // A closed client still waits out a positive timeout, so a loop around Poll keeps its pace
        // instead of spinning.
        if (timeout > 0)
            StopSignals::Sleep((uint32)timeout);
        return;
    }
    // POLLOUT is requested only when bytes are queued, since an idle socket is normally writable
    // and would end the wait at once. A timeout of 0 skips the wait and a negative one has no
    // limit.
    if (timeout != 0)
        StopSignals::Poll(Socket, (short)(POLLIN | (SendBuffer.empty() ? 0 : POLLOUT)), timeout < 0 ? -1 : timeout);

    // A frame of the largest allowed size always fits, and no more is
    // taken from the socket until the frames held have been parsed.
    uint8 chunk[1500];
    // The limit is tested before each read, so the last chunk may overshoot it. Otherwise the loop
    // drains the socket until it would block.
    while (BytesReceived() < MaxMessageSize + MaxHeaderSize) {
        ssize_t got = recv(Socket, chunk, sizeof chunk, 0);
        if (got > 0) {
            ReceiveBuffer.insert(ReceiveBuffer.end(), chunk, chunk + got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // A count of 0 is the peer's orderly end. Returning here skips the sending below, as the
        // socket is gone.
        CloseSocket("0", got == 0 ? "Connection closed!\n" : "Connection error!\n");
        return;
    }

    size_t sent = 0;
    while (sent < SendBuffer.size()) {
        ssize_t count = send(Socket, SendBuffer.data() + sent, SendBuffer.size() - sent, MSG_NOSIGNAL);
        if (count > 0) {
            sent += (size_t)count;
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        SendBuffer.erase(SendBuffer.begin(), SendBuffer.begin() + (ptrdiff_t)sent);
        CloseSocket("1", count == 0 ? "Connection closed!\n" : "Connection error!\n");
        return;
    }
    // Removes what the socket took; after a partial send the rest stays in front and goes out
    // first on the next Poll.
    SendBuffer.erase(SendBuffer.begin(), SendBuffer.begin() + (ptrdiff_t)sent);

    // Close only queues its frame. The socket is closed here, once that frame and all data before
    // it have been handed to the system, without waiting for the peer's own close frame.
    if (SendBuffer.empty() && readyState == CLOSING)
        CloseSocket("2", NULL);
}

// ---------------------------------------------------------------- the frame reader

void WebSocketClient::Break(const char* message) {
    // After a refused frame the next frame's start is not looked for: the flag makes BytesToRead
    // return 0 from now on, and Close tells the peer if the connection is still open.
    ReceiveBroken = true;
    PartialMessage.clear();
    fputs(message, stderr);
    Close();
}

// Parses frames until one non-empty message is complete, then returns the number of readable
// bytes, including any left unread from earlier messages. It returns 0 when no message was
// completed by this call, even if older bytes are still held.
size_t WebSocketClient::BytesToRead() {
    // A peer that closes at once after its last message leaves that
    // message held here; it is still parsed once the socket is closed.
    if (CloseQueued || ReceiveBroken)
        return 0;
    // The position is kept in a local and stored after the loop, so the exits inside the loop must
    // be breaks, not returns.
    size_t at = ReceiveStart, completed = 0;
    const size_t held = ReceiveBuffer.size();
    while (held - at >= 2) {
        // A frame that has not all come is parsed again once it has.
        ByteCursor in(ReceiveBuffer.data() + at, held - at);
        uint8 first = in.U8(), second = in.U8();
        bool fin = (first & 0x80) != 0;
        int opcode = first & 0x0F;
        bool masked = (second & 0x80) != 0;
        int code = second & 0x7F;
        // Codes up to 125 are the length itself; 126 and 127 announce 2 or 8 more bytes, highest
        // first. Code 126 followed by the bytes 1 and 0 means 256.
        uint64 length = code == 126 ? in.U16BE() : code == 127 ? in.U64BE() : (uint64)code;
        const uint8* key = masked ? in.Take(4) : NULL;
        if (in.Failed())
            break;
        // The protocol requires the top bit of the 8-byte form to be 0. Setting the position to
        // held discards everything received so far.
        if (length >> 63) {
            Break("ERROR: Frame has invalid frame length. Closing.\n");
            at = held;
            break;
        }
        size_t header = (size_t)in.Position();
        bool data = opcode == OPCODE_CONTINUATION || opcode == OPCODE_TEXT || opcode == OPCODE_BINARY;
        // This comes before the check for a complete payload: Poll stops reading at its limit, so
        // a larger frame would never be whole and the client would wait for it without end.
        // Testing length alone first also keeps the sum from wrapping.
        if (length > MaxMessageSize ||
            (data && BytesHeld() + PartialMessage.size() + length > MaxMessageSize)) {
            Break("ERROR: WebSocketClient message is too large. Closing.\n");
            at = held;
            break;
        }
        // Subtracting from what is held, rather than adding to length, cannot wrap, because the
        // header was read in full.
        if (held - at - header < length)
            break;

        uint8* payload = ReceiveBuffer.data() + at + header;
        // Unmasking happens in place and only once the frame is complete. Done earlier, the next
        // parse of the same frame would apply the key again and undo it.
        if (masked) {
            for (uint64 i = 0; i < length; i++)
                payload[i] ^= key[i % 4];
        }
        // The payload pointer stays valid after this step, since ReceiveBuffer is not changed
        // until the loop is over.
        at += header + (size_t)length;
        if (data) {
            PartialMessage.insert(PartialMessage.end(), payload, payload + length);
            // An empty message gives nothing to read, and a 0 would tell
            // the owner to stop asking: the frames after it are parsed now.
            if (fin) {
                // Only bytes already read are dropped, so unread ones stay in front of the new
                // message.
                Forget(MessageBuffer, MessageStart);
                MessageBuffer.insert(MessageBuffer.end(), PartialMessage.begin(), PartialMessage.end());
                PartialMessage.clear();
                completed = BytesHeld();
                if (completed)
                    break;
            }
        }
        else if (opcode == OPCODE_PING)
            SendData(OPCODE_PONG, payload, length);
        else if (opcode == OPCODE_PONG) {
        }
        else {
            // Nothing of the connection follows a close frame.
            if (opcode != OPCODE_CLOSE)
                fputs("ERROR: Got unexpected WebSocketClient message.\n", stderr);
            // A message still missing its last fragment is dropped. If the socket is already
            // closed, Close does nothing, and it is discarding the held bytes that ends the
            // parsing.
            PartialMessage.clear();
            Close();
            at = held;
            break;
        }
    }
    ReceiveStart = at;
    Forget(ReceiveBuffer, ReceiveStart);
    return completed;
}

// Drops the read part of a buffer only when it is at least as long as the rest, so an erase never
// moves more bytes than it removes. With 10 bytes, a start of 4 changes nothing, while 5 moves the
// last 5 to the front.
void WebSocketClient::Forget(std::vector<uint8>& buffer, size_t& start) {
    if (start == buffer.size()) {
        buffer.clear();
        start = 0;
    }
    else if (start >= buffer.size() - start) {
        buffer.erase(buffer.begin(), buffer.begin() + (ptrdiff_t)start);
        start = 0;
    }
}

// A short read fills the remainder of the destination with zeros and returns the number of real
// bytes. Reads do not stop at message boundaries.
size_t WebSocketClient::ReadBytes(uint8* destination, size_t count) {
    size_t held = BytesHeld();
    size_t copied = count < held ? count : held;
    if (copied)
        memcpy(destination, MessageBuffer.data() + MessageStart, copied);
    if (count > copied)
        memset(destination + copied, 0, count - copied);
    MessageStart += copied;
    Forget(MessageBuffer, MessageStart);
    return copied;
}

int32 WebSocketClient::ReadSint32() {
    int32 value = 0;
    // All or nothing: with fewer than 4 bytes held the result is 0 and those bytes stay. The bytes
    // are taken in the machine's own order.
    if (BytesHeld() >= 4)
        ReadBytes((uint8*)&value, 4);
    return value;
}

float WebSocketClient::ReadFloat() {
    float value = 0.0f;
    if (BytesHeld() >= 4)
        ReadBytes((uint8*)&value, 4);
    return value;
}

// Takes the text up to the first zero byte, or everything held if there is none. From the bytes a,
// b, 0, c it returns "ab" and leaves c. The caller owns the Memory::Malloc block; if that
// allocation fails, null is returned and nothing is consumed.
char* WebSocketClient::ReadString() {
    const uint8* start = MessageBuffer.data() + MessageStart;
    size_t held = BytesHeld();
    const uint8* nul = held ? (const uint8*)memchr(start, 0, held) : NULL;
    size_t length = nul ? (size_t)(nul - start) : held;
    char* text = (char*)Memory::Malloc(length + 1);
    if (!text)
        return NULL;
    ReadBytes((uint8*)text, length);
    text[length] = '\0';
    if (nul) {
        // Steps over the zero byte, which is now the first unread one. The nul pointer may be
        // stale, as ReadBytes can move or clear the buffer, so it serves only as a flag here.
        MessageStart++;
        Forget(MessageBuffer, MessageStart);
    }
    return text;
}

// ---------------------------------------------------------------- the frame writer

// Servers drop a client's frame that is not masked; each frame gets a
// fresh key, so a script cannot choose the bytes that go on the wire.
bool WebSocketClient::QueueFrame(int opcode, const uint8* data, uint64 length) {
    if (length > MaxMessageSize) {
        fputs("ERROR: WebSocketClient message is too large to send.\n", stderr);
        return false;
    }
    uint8 header[MaxHeaderSize];
    size_t size = 0;
    // The top bit marks the final fragment: each message goes out as a single frame.
    header[size++] = (uint8)(0x80 | opcode);
    // The shortest length form is chosen, and the top bit of this byte announces the key. A length
    // of 300 is written as code 126 followed by the bytes 1 and 44.
    if (length <= 125)
        header[size++] = (uint8)(0x80 | length);
    else if (length <= 0xFFFF) {
        header[size++] = 0x80 | 126;
        header[size++] = (uint8)(length >> 8);
        header[size++] = (uint8)length;
    }
    else {
        header[size++] = 0x80 | 127;
        for (int i = 7; i >= 0; i--)
            header[size++] = (uint8)(length >> (8 * i));
    }
    uint8* key = header + size;
    RandomBytes(key, 4);
    size += 4;
    SendBuffer.insert(SendBuffer.end(), header, header + size);
    size_t start = SendBuffer.size();
    // The key sits in the local header, so it survives the buffer moving when it grows. With
    // length 0 the loop does not run, which lets Close pass null data.
    SendBuffer.resize(start + (size_t)length);
    for (uint64 i = 0; i < length; i++)
        SendBuffer[start + (size_t)i] = data[i] ^ key[i % 4];
    return true;
}

void WebSocketClient::SendData(int opcode, const uint8* data, uint64 length) {
    // Once closing has begun, frames are dropped silently, pongs included, so that nothing follows
    // the close frame.
    if (readyState != OPEN)
        return;
    QueueFrame(opcode, data, length);
}

void WebSocketClient::SendBinary(const void* data, uint64 length) {
    SendData(OPCODE_BINARY, (const uint8*)data, length);
}

void WebSocketClient::SendText(const char* text) {
    // The length excludes the terminating zero, so it is not sent; text must not be null.
    SendData(OPCODE_TEXT, (const uint8*)text, strlen(text));
}

void WebSocketClient::Close() {
    if (readyState != OPEN)
        return;
    QueueFrame(OPCODE_CLOSE, NULL, 0);
    // From here on BytesToRead parses nothing more, but bytes already in the message buffer can
    // still be read.
    CloseQueued = true;
    readyState = CLOSING;
    printf("readyState = WebSocketClient::CLOSING\n");
    fflush(stdout);
}

void WebSocketClient::CloseAndWait(int milliseconds) {
    Close();
    Deadline deadline = DeadlineIn(milliseconds);
    // Each Poll gets only the time left, and the one that empties the send buffer closes the
    // socket. If time runs out first, the state stays CLOSING and the socket stays open until a
    // later Poll or the destructor; with 0 or less, Poll is not called at all.
    while (readyState != CLOSED && Socket >= 0) {
        int left = MillisecondsLeft(deadline);
        if (left == 0)
            break;
        Poll(left);
    }
}
