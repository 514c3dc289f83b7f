#ifndef ENGINE_NETWORK_WEBSOCKETCLIENT_H
#define ENGINE_NETWORK_WEBSOCKETCLIENT_H

#include <Engine/Includes/Standard.h>

#include <string>
#include <vector>

// A client of the WebSocket protocol (RFC 6455) over plain TCP to "ws://"
// URLs. New connects and handshakes in one call bounded in time; after
// that nothing blocks longer than the timeout the owner gives Poll, which
// moves bytes between the socket and the two byte buffers. BytesToRead
// parses received frames into MessageBuffer, from which the Read calls
// take values; the Send calls queue frames for the next Poll.
//
// The frames the server sends are outside data: every length is checked
// against what is held and against MaxMessageSize before it is used, and
// a frame that breaks the rules stops the parsing for good (ReceiveBroken)
// and closes the connection.
//
// Diagnostics go to standard output and standard error, not to the log.
// One owner, one thread.
class WebSocketClient {
public:
    enum {
        CLOSING = 0,
        CLOSED = 1,
        OPEN = 3,
    };
    enum {
        OPCODE_CONTINUATION = 0,
        OPCODE_TEXT = 1,
        OPCODE_BINARY = 2,
        OPCODE_CLOSE = 8,
        OPCODE_PING = 9,
        OPCODE_PONG = 10,
    };

    // Received bytes, from ReceiveStart on not yet parsed into frames, and
    // payloads of whole messages, from MessageStart on not yet read. What
    // was parsed or read goes once it is at least as much as what is left,
    // so each byte is moved a bounded number of times however small the
    // frames and the reads.
    std::vector<uint8> ReceiveBuffer;
    size_t ReceiveStart = 0;
    std::vector<uint8> SendBuffer; // encoded frames not yet sent
    std::vector<uint8> MessageBuffer;
    size_t MessageStart = 0;
    // The fragments of a message still to be completed; they join
    // MessageBuffer with its last frame, so no Read sees half a message.
    std::vector<uint8> PartialMessage;
    int Socket = -1;
    int readyState = CLOSED;
    bool ReceiveBroken = false;
    // A close frame was sent (or answered): nothing received after it
    // counts. A connection that ends without one still has the frames it
    // delivered parsed.
    bool CloseQueued = false;

    // Limits, in milliseconds: for the TCP connect (each address gets what
    // is left), and for sending the upgrade request and reading the whole
    // answer. Name resolution takes as long as the system resolver takes.
    static int ConnectTimeout;
    static int HandshakeTimeout;
    // The largest payload of one received frame, and of MessageBuffer with
    // the data not yet read; also the largest frame that may be sent.
    static uint64 MaxMessageSize;

    // An OPEN client connected to the URL, or null after a message on
    // standard error.
    static WebSocketClient* New(const char* url);
    // A client over no socket, OPEN; for the frame reader's tests.
    WebSocketClient() : readyState(OPEN) {}
    ~WebSocketClient(); // closes the socket when it is still open

    // Waits up to timeout milliseconds (none for 0, without limit below 0)
    // for the socket, then receives and sends what it can. A closed client
    // only sleeps.
    void Poll(int timeout);
    // Parses the frames received so far, answering pings; BytesHeld when a
    // message has just been completed, else 0.
    size_t BytesToRead();
    // Bytes of MessageBuffer not yet read.
    size_t BytesHeld() const { return MessageBuffer.size() - MessageStart; }
    // Bytes of ReceiveBuffer not yet parsed.
    size_t BytesReceived() const { return ReceiveBuffer.size() - ReceiveStart; }
    // Copies and removes the first count bytes, or as many as are held
    // (the rest of destination is zeroed); the number copied.
    size_t ReadBytes(uint8* destination, size_t count);
    // Four bytes in host order (little-endian here); 0, and nothing
    // removed, when fewer than four are held.
    int32 ReadSint32();
    float ReadFloat();
    // The bytes up to the first zero byte (removed too), or all that are
    // held; a new engine allocation the caller frees, null when out of
    // memory.
    char* ReadString();

    // Queue one whole message as a single frame, masked with a fresh key.
    // Nothing unless OPEN; a payload over MaxMessageSize is refused.
    void SendData(int opcode, const uint8* data, uint64 length);
    void SendBinary(const void* data, uint64 length);
    void SendText(const char* text);
    // Queues the close frame and enters CLOSING; the first Poll that has
    // sent everything closes the socket. Nothing unless OPEN.
    void Close();
    // Close, then Polls until the socket is closed or the time is up.
    void CloseAndWait(int milliseconds);

    // ws://host[:port][/path]: the host runs to the first ':' or '/'; the
    // port is decimal from 1 to 65535 (80 when not given); the path leaves
    // out the slash after the host and ends at white space. Host and path
    // each hold at most 511 characters (the buffers 512 bytes); false for
    // anything else, "wss://" among it.
    static bool ParseURL(const char* url, char* host, int* port, char* path);
    // The upgrade request for a Base64 key; the Host line names the port
    // unless it is 80.
    static std::string UpgradeRequest(const char* host, int port, const char* path, const char* key);
    // What the server's Sec-WebSocket-Accept must say to a key.
    static std::string AcceptFor(const char* key);

private:
    bool QueueFrame(int opcode, const uint8* data, uint64 length);
    void CloseSocket(const char* why, const char* error);
    void Break(const char* message);
    // Drops buffer's bytes before start when that costs no more than what
    // was dropped (all of them, or at least as many as remain).
    static void Forget(std::vector<uint8>& buffer, size_t& start);
};

// A connected socket to host:port (non-blocking, close-on-exec), or -1.
// Every address of the name is tried in turn within timeout milliseconds.
int socket_connect(const char* host, int port, int timeout);
// Standard Base64 (RFC 4648) of the bytes, "=" padded, NUL-terminated;
// false, with nothing written, when outSize - 1 is less than the
// 4 x ceil(length / 3) characters it needs.
bool base64_encode(const uint8* data, size_t length, char* out, size_t outSize);

#endif /* ENGINE_NETWORK_WEBSOCKETCLIENT_H */
