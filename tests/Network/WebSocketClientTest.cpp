// The WebSocket client against a raw TCP server on loopback, byte by byte:
// the URL and the upgrade request, the handshake and its refusals, client
// frames (masked, every length form), server frames (every length form,
// fragments, control frames, a close handshake) and the failures of the
// connection. The frame reader's refusals and the message reads are
// checked on a client without a socket.

#include "Network/WebSocketTestUtils.h"

#include <Engine/Diagnostics/Memory.h>
#include <Engine/Platforms/StopSignals.h>

#include <csignal>
#include <set>
#include <sys/resource.h>

namespace {

// Puts the client's limits back as they were, whatever a test sets.
class WebSocketLimits : public ::testing::Test {
protected:
    // The limits are static and thus shared by every client in the process. A derived fixture has
    // to call this before it sets its own values, or it would save those as the old ones.
    void SetUp() override {
        SavedHandshake = WebSocketClient::HandshakeTimeout;
        SavedMax = WebSocketClient::MaxMessageSize;
    }
    void TearDown() override {
        WebSocketClient::HandshakeTimeout = SavedHandshake;
        WebSocketClient::MaxMessageSize = SavedMax;
    }
    int SavedHandshake = 0;
    uint64 SavedMax = 0;
};

// The text has no zero byte, as SendText gets only a pointer and could not see past one.
// Neighbouring bytes differ, so a payload shifted by a byte does not compare equal.
std::string Text(size_t length) {
    std::string text(length, ' ');
    for (size_t i = 0; i < length; i++)
        text[i] = (char)('a' + i % 26);
    return text;
}

// Frames hold zero bytes, at which a string made from a plain literal would end; a list of numbers
// keeps them all.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values)
        bytes += (char)v;
    return bytes;
}

// ---------------------------------------------------------------- URL and request

TEST(WebSocketURL, SplitsHostPortAndPath) {
    struct Case {
        std::string URL;
        bool Parsed;
        const char* Host;
        int Port;
        const char* Path;
    };
    // Declared ahead of the cases because one of them keeps a pointer into host511. With its NUL,
    // a host of 511 characters just fills the 512 bytes of the buffer, and one of 512 does not
    // fit.
    const std::string host511(511, 'h'), host512(512, 'h');
    // The port must be a whole number from 1 to 65535 with nothing after it, and the scheme must
    // be "ws" in lower case. A path ends at its first space, so the line break and the header text
    // behind it never get into the request. A null Path stands for 511 times 'p'.
    const Case cases[] = {
        {"ws://example.org:9000/chat", true, "example.org", 9000, "chat"},
        {"ws://example.org", true, "example.org", 80, ""},
        {"ws://example.org/", true, "example.org", 80, ""},
        {"ws://example.org/a/b?c=d", true, "example.org", 80, "a/b?c=d"},
        {"ws://example.org/a b\r\nX: y", true, "example.org", 80, "a"},
        {"ws://127.0.0.1:65535", true, "127.0.0.1", 65535, ""},
        {"ws://" + host511, true, host511.c_str(), 80, ""},
        {"ws://h/" + std::string(511, 'p'), true, "h", 80, nullptr},
        {"ws://" + host512, false},
        {"ws://h/" + std::string(512, 'p'), false},
        {"wss://example.org", false},
        {"WS://example.org", false},
        {"http://example.org", false},
        {"ws://", false},
        {"ws://:80/x", false},
        {"ws://example.org:", false},
        {"ws://example.org:http", false},
        {"ws://example.org:0", false},
        {"ws://example.org:65536", false},
        {"ws://example.org:-1", false},
        {"ws://example.org:80x", false},
    };
    for (const Case& c : cases) {
        // ParseURL is told no sizes, so both buffers need the 512 bytes that it reckons with.
        char host[512] = "", path[512] = "";
        int port = 0;
        bool parsed = WebSocketClient::ParseURL(c.URL.c_str(), host, &port, path);
        EXPECT_EQ(parsed, c.Parsed) << c.URL;
        // Refused URLs have no host, port or path to compare; their cases leave those members
        // empty.
        if (!parsed || !c.Parsed)
            continue;
        EXPECT_STREQ(host, c.Host) << c.URL;
        EXPECT_EQ(port, c.Port) << c.URL;
        EXPECT_STREQ(path, c.Path ? c.Path : std::string(511, 'p').c_str()) << c.URL;
    }
}

TEST(WebSocketURL, TheHostLineNamesThePortUnlessItIs80) {
    EXPECT_EQ(WebSocketClient::UpgradeRequest("example.org", 80, "", "KEY"),
        "GET / HTTP/1.1\r\nHost: example.org\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: KEY\r\nSec-WebSocket-Version: 13\r\n\r\n");
    // The first 44 characters are the request line with its line end (20) and the host line with
    // its own (24). The path is passed without its leading slash.
    EXPECT_EQ(WebSocketClient::UpgradeRequest("example.org", 9000, "chat", "KEY").substr(0, 44),
        "GET /chat HTTP/1.1\r\nHost: example.org:9000\r\n");
}

TEST(WebSocketKeys, Base64AsRFC4648Writes) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"}, {"\xff\xfe\xfd", "//79"},
    };
    // Lengths from 0 to 6 go through every remainder of 3 and so every padding. The last case has
    // bytes above 0x7F, which must not be widened as negative numbers, and gives the character
    // '/'.
    for (const auto& c : cases) {
        char out[16];
        ASSERT_TRUE(base64_encode((const uint8*)c.first, strlen(c.first), out, sizeof out)) << c.first;
        EXPECT_STREQ(out, c.second);
    }
    // "foobar" needs 8 characters and the NUL.
    char small[8] = "unset";
    EXPECT_FALSE(base64_encode((const uint8*)"foobar", 6, small, sizeof small));
    // A refusal leaves the buffer as it was. Even an empty result needs room for its NUL, so a
    // size of 0 is refused too.
    EXPECT_STREQ(small, "unset");
    EXPECT_FALSE(base64_encode((const uint8*)"", 0, small, 0));
}

TEST(WebSocketKeys, TheAcceptAnswersTheKeyAsTheProtocolsExampleDoes) {
    // The answer is the Base64 form of a SHA-1 digest over the key and a fixed text. 20 bytes of
    // digest always give 28 characters ending in one '='.
    EXPECT_EQ(WebSocketClient::AcceptFor("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

// ---------------------------------------------------------------- handshake

TEST(WebSocketHandshake, SendsTheUpgradeRequestForTheURLWithAFreshKey) {
    std::set<std::string> keys;
    for (int i = 0; i < 2; i++) {
        RawServer server;
        WebSocketClient* client = WebSocketClient::New(server.Url("/chat").c_str());
        ASSERT_NE(client, nullptr);
        EXPECT_EQ(client->readyState, WebSocketClient::OPEN);
        const std::string& request = server.UpgradeRequest();
        // The key is random, so it is taken from the request received and put into the expected
        // request, which is then compared as a whole.
        std::string key = Peer::KeyOf(request);
        EXPECT_EQ(request, WebSocketClient::UpgradeRequest("127.0.0.1", server.Port, "chat", key.c_str()));
        // A key is 16 bytes: five groups of three and one byte left over, which makes 6 * 4 = 24
        // characters with "==" at the end.
        ASSERT_EQ(key.size(), 24u);
        EXPECT_EQ(key.substr(22), "==");
        keys.insert(key);
        delete client;
    }
    EXPECT_EQ(keys.size(), 2u);
}

// A server that does not answer in time is refused like one that answers
// wrongly; the limit is short so that those cases end soon.
class WebSocketHandshakeAnswers : public WebSocketLimits {
protected:
    // The base fixture goes first so that it saves the normal limit and not the 300 set here.
    void SetUp() override {
        WebSocketLimits::SetUp();
        WebSocketClient::HandshakeTimeout = 300;
    }
};

TEST_F(WebSocketHandshakeAnswers, RefusesEveryAnswerThatIsNoUpgradeToThisKey) {
    struct Case {
        const char* What;
        std::function<std::string(const std::string& key)> Answer;
    };
    // Everything but the accept value is right, so a refusal can only be due to that value.
    auto upgrade = [](const std::string& accept) {
        return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Accept: " +
               accept + "\r\n\r\n";
    };
    const Case cases[] = {
        {"status 200", [](const std::string&) { return std::string("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"); }},
        {"another protocol version",
            [](const std::string& key) {
                std::string answer = Peer::SwitchingProtocols(key);
                // Replaces the eight characters of "HTTP/1.1" and leaves the accept valid, so only
                // the version is wrong.
                return answer.replace(0, 8, "HTTP/1.0");
            }},
        {"no accept",
            [](const std::string&) {
                return std::string("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n\r\n");
            }},
        {"the accept of another key",
            [&](const std::string&) { return upgrade(WebSocketClient::AcceptFor("dGhlIHNhbXBsZSBub25jZQ==")); }},
        {"the key itself", [&](const std::string& key) { return upgrade(key); }},
        {"headers cut off", [&](const std::string& key) { return upgrade(WebSocketClient::AcceptFor(key.c_str())).substr(0, 60); }},
        {"no answer", [](const std::string&) { return std::string(); }},
        {"a status line without its end", [](const std::string&) { return std::string(1500, 'A'); }},
    };
    // An answer that never completes, such as headers cut after 60 characters in the middle of the
    // Connection line, has to end in a null client as well.
    for (const Case& c : cases) {
        RawServer server([&](const std::string& request) { return c.Answer(Peer::KeyOf(request)); });
        WebSocketClient* client = WebSocketClient::New(server.Url().c_str());
        EXPECT_EQ(client, nullptr) << c.What;
        // Does nothing when the client was refused as expected; it frees the client when the check
        // above has failed.
        delete client;
    }
}

TEST_F(WebSocketHandshakeAnswers, RefusesWhatItCannotReach) {
    for (const char* url : {"wss://127.0.0.1:9000", "not a url"})
        EXPECT_EQ(WebSocketClient::New(url), nullptr) << url;
    EXPECT_EQ(WebSocketClient::New(NULL), nullptr);
    // A port where nothing listens: the listener's, once it is gone.
    int port = 0;
    {
        RawServer gone;
        port = gone.Port;
        WebSocketClient* client = WebSocketClient::New(gone.Url().c_str()); // taken and answered
        delete client;
    }
    EXPECT_EQ(WebSocketClient::New(("ws://127.0.0.1:" + std::to_string(port)).c_str()), nullptr);
}

TEST(WebSocketHandshake, TakesTheAcceptInAnyCaseAndKeepsAFrameSentWithTheAnswer) {
    // The header name has mixed case, and its value has spaces on both sides. The frame comes
    // straight after the blank line, so bytes received past the end of the headers must be kept as
    // the start of the message stream.
    RawServer server([](const std::string& request) {
        return "HTTP/1.1 101 Switching Protocols\r\nX-Other: 1\r\nsec-websocket-ACCEPT:   " +
               WebSocketClient::AcceptFor(Peer::KeyOf(request).c_str()) + " \r\n\r\n" + Peer::Frame(1, "first");
    });
    WebSocketClient* client = WebSocketClient::New(server.Url().c_str());
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(NextMessage(client), "first");
    delete client;
}

// ---------------------------------------------------------------- on the wire

class WebSocketWire : public WebSocketLimits {
protected:
    void SetUp() override {
        WebSocketLimits::SetUp();
        // If an ASSERT fails here, the test body does not run but TearDown still does; deleting
        // the null Client is then harmless.
        Client = WebSocketClient::New(Server.Url().c_str());
        ASSERT_NE(Client, nullptr);
        PeerSocket = Server.Socket();
        ASSERT_GE(PeerSocket, 0);
    }
    void TearDown() override {
        delete Client;
        WebSocketLimits::TearDown();
    }
    // SendText and SendBinary only queue their frame in SendBuffer; polling writes it out. Call
    // this before reading from the peer's end, or the frame may never arrive.
    void Flush() {
        EXPECT_TRUE(PollUntil(Client, [&] { return Client->SendBuffer.empty(); }));
    }
    bool PeerSeesEnd() {
        char c;
        // recv gives 0 only at an orderly end of the stream. A byte still waiting gives 1 and a
        // reset gives -1, so both count as no end.
        return Peer::WaitFor(PeerSocket, POLLIN) && recv(PeerSocket, &c, 1, 0) == 0;
    }

    RawServer Server;
    WebSocketClient* Client = nullptr;
    int PeerSocket = -1;
};

TEST_F(WebSocketWire, ClientFramesAreMaskedWithFreshKeysAndTheShortestLength) {
    struct Case {
        size_t Length;
        std::string Header;
    };
    // The first byte is 0x80 for a final frame plus opcode 1 for text. The second is the mask bit
    // 0x80 plus the length: 125 gives 0xFD, 126 announces a 16-bit length (0xFE) and 127 a 64-bit
    // one (0xFF). The lengths lie on both sides of each change of form.
    const Case cases[] = {
        {0, Bytes({0x81, 0x80})},
        {125, Bytes({0x81, 0xFD})},
        {126, Bytes({0x81, 0xFE, 0x00, 0x7E})},
        {65535, Bytes({0x81, 0xFE, 0xFF, 0xFF})},
        {65536, Bytes({0x81, 0xFF, 0, 0, 0, 0, 0, 0x01, 0, 0})},
    };
    std::set<std::string> keys;
    for (const Case& c : cases) {
        std::string text = Text(c.Length);
        Client->SendText(text.c_str());
        Flush();
        Peer::ClientFrame frame = Peer::ReadFrame(PeerSocket);
        ASSERT_TRUE(frame.Read) << c.Length;
        EXPECT_EQ(frame.Header, c.Header) << c.Length;
        EXPECT_TRUE(frame.Masked);
        EXPECT_EQ(frame.Payload, text) << c.Length;
        keys.insert(std::string((const char*)frame.Key, 4));
    }
    // Five frames were sent. One repeated key is let pass, since random 32-bit keys may be equal
    // by chance.
    EXPECT_GE(keys.size(), 4u) << "each frame gets its own key";

    const uint8 word[4] = {1, 0, 0, 0};
    Client->SendBinary(word, 4);
    Flush();
    Peer::ClientFrame frame = Peer::ReadFrame(PeerSocket);
    // 0x82 is a final binary frame and 0x84 the mask bit plus a length of 4. The zero bytes in the
    // word show that the payload is sent by its length.
    EXPECT_EQ(frame.Header, Bytes({0x82, 0x84}));
    EXPECT_EQ(frame.Payload, Bytes({1, 0, 0, 0}));
}

TEST_F(WebSocketWire, ReceivesFramesOfEveryLengthForm) {
    for (size_t length : {1u, 125u, 126u, 65535u, 65536u, 200000u}) {
        std::string text = Text(length);
        ASSERT_TRUE(Peer::WriteAll(PeerSocket, Peer::Frame(2, text)));
        EXPECT_EQ(NextMessage(Client), text) << length;
    }
    // Servers normally send unmasked frames, but a masked one is accepted and unmasked.
    const uint8 key[4] = {0x37, 0xFA, 0x21, 0x3D};
    ASSERT_TRUE(Peer::WriteAll(PeerSocket, Peer::Frame(1, "masked by the server", true, key)));
    EXPECT_EQ(NextMessage(Client), "masked by the server");
}

TEST_F(WebSocketWire, AFrameCutAnywhereWaitsForItsLastByte) {
    std::string frame = Peer::Frame(1, Text(300));
    // With 300 bytes of payload the header takes four bytes. The cuts fall after the first byte,
    // inside the 16-bit length, right after the header, inside the payload and before the last
    // byte.
    for (size_t cut : {(size_t)1, (size_t)3, (size_t)4, (size_t)100, frame.size() - 1}) {
        ASSERT_TRUE(Peer::WriteAll(PeerSocket, frame.substr(0, cut)));
        Client->Poll(50);
        EXPECT_EQ(Client->BytesToRead(), 0u) << cut;
        ASSERT_TRUE(Peer::WriteAll(PeerSocket, frame.substr(cut)));
        EXPECT_EQ(NextMessage(Client), Text(300)) << cut;
    }
}

TEST_F(WebSocketWire, JoinsFragmentsAndAnswersAPingBetweenThem) {
    ASSERT_TRUE(Peer::WriteAll(PeerSocket, Peer::Frame(1, "Hel", false)));
    Client->Poll(50);
    EXPECT_EQ(Client->BytesToRead(), 0u);
    // The ping (9) and the pong nobody asked for (10) stand between fragments of one message and
    // must not end it or get into its text. The fragments go on with opcode 0, and the last of
    // them is marked final.
    ASSERT_TRUE(Peer::WriteAll(PeerSocket, Peer::Frame(9, "hi") + Peer::Frame(0, "lo, ", false) +
                                               Peer::Frame(10, "unasked") + Peer::Frame(0, "world")));
    EXPECT_EQ(NextMessage(Client), "Hello, world");
    Flush();
    Peer::ClientFrame pong = Peer::ReadFrame(PeerSocket);
    ASSERT_TRUE(pong.Read);
    // 0x8A is a final pong and 0x82 the mask bit plus 2, the length of "hi", which the pong sends
    // back.
    EXPECT_EQ(pong.Header, Bytes({0x8A, 0x82}));
    EXPECT_EQ(pong.Payload, "hi");
}

TEST_F(WebSocketWire, CloseSendsOneCloseFrameThenClosesTheSocket) {
    Client->Close();
    // The second call must not queue another close frame, and the text sent after it must be
    // dropped; the peer's view below checks both.
    Client->Close();
    EXPECT_EQ(Client->readyState, WebSocketClient::CLOSING);
    Client->SendText("too late");
    // The test writes no close frame of its own, so the client may not wait for an answer before
    // it closes the socket.
    EXPECT_TRUE(PollUntil(Client, [&] { return Client->readyState == WebSocketClient::CLOSED; }));
    Peer::ClientFrame frame = Peer::ReadFrame(PeerSocket);
    ASSERT_TRUE(frame.Read);
    EXPECT_EQ(frame.Header, Bytes({0x88, 0x80}));
    EXPECT_TRUE(PeerSeesEnd()) << "nothing more than the one close frame, then the end";
    EXPECT_EQ(Client->Socket, -1);
}

TEST_F(WebSocketWire, AnswersTheServersCloseFrameAndEnds) {
    // The payload 0x03E8 is 1000, the code of a normal close. The text frame arrives behind the
    // close frame and must be thrown away.
    ASSERT_TRUE(Peer::WriteAll(PeerSocket, Peer::Frame(8, Bytes({0x03, 0xE8})) + Peer::Frame(1, "after the end")));
    EXPECT_TRUE(PollUntil(Client, [&] {
        // Received bytes are taken apart into frames when BytesToRead is called, so the close
        // frame is noticed only if the loop keeps asking.
        Client->BytesToRead();
        return Client->readyState == WebSocketClient::CLOSED;
    }));
    EXPECT_EQ(Client->BytesHeld(), 0u);
    Peer::ClientFrame frame = Peer::ReadFrame(PeerSocket);
    EXPECT_EQ(frame.Opcode, WebSocketClient::OPCODE_CLOSE);
    EXPECT_TRUE(PeerSeesEnd());
}

TEST_F(WebSocketWire, KeepsTheMessageThatCameJustBeforeThePeerClosed) {
    ASSERT_TRUE(Peer::WriteAll(PeerSocket, Peer::Frame(1, "last words")));
    // Ends only the peer's sending side: the client receives the message and then the end of the
    // stream. A message that has arrived stays readable although the client is already CLOSED.
    shutdown(PeerSocket, SHUT_WR);
    EXPECT_TRUE(PollUntil(Client, [&] { return Client->readyState == WebSocketClient::CLOSED; }));
    EXPECT_EQ(Client->BytesToRead(), 10u);
    char* text = Client->ReadString();
    EXPECT_STREQ(text, "last words");
    // ReadString hands over a string that the caller has to free.
    Memory::Free(text);
    // Polling a client whose socket is gone must simply return.
    Client->Poll(1);
}

// A send into a connection that can no longer carry it fails with EPIPE;
// left to raise SIGPIPE, it would end the program.
TEST_F(WebSocketWire, SendingIntoABrokenConnectionEndsItWithoutASignal) {
    // With the default action a SIGPIPE would end the test program. A handler or an ignored signal
    // set elsewhere could hide that, so the default is put in place here and the old setting
    // restored at the end.
    void (*saved)(int) = signal(SIGPIPE, SIG_DFL);
    // The client's own sending side is shut, so its next send fails with EPIPE.
    shutdown(Client->Socket, SHUT_WR);
    Client->SendText("nowhere to go");
    Client->Poll(0);
    EXPECT_EQ(Client->readyState, WebSocketClient::CLOSED);
    EXPECT_EQ(Client->Socket, -1);

    // The peer's reset, seen first by the receive.
    RawServer other;
    WebSocketClient* client = WebSocketClient::New(other.Url().c_str());
    ASSERT_NE(client, nullptr);
    other.Reset();
    std::string block(65536, 'x');
    EXPECT_TRUE(PollUntil(client, [&] {
        // Sends on every round, so that the client is still writing while it finds out about the
        // reset, until it reports CLOSED.
        client->SendText(block.c_str());
        return client->readyState == WebSocketClient::CLOSED;
    }));
    delete client;
    signal(SIGPIPE, saved);
}

TEST_F(WebSocketWire, PollsASocketNumberedPastWhatSelectTakes) {
    // select can only watch descriptors below FD_SETSIZE. The test moves the connection to a
    // higher number, for which the limit on open files may have to be raised first; where the hard
    // limit forbids that, the test is skipped.
    struct rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    rlim_t saved = limit.rlim_cur;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < FD_SETSIZE + 64)
        GTEST_SKIP() << "this process may not open " << FD_SETSIZE + 64 << " files";
    limit.rlim_cur = FD_SETSIZE + 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    // Gives the lowest free descriptor from FD_SETSIZE + 10 on. Both numbers refer to the same
    // connection, so closing the old one leaves the connection open.
    int high = fcntl(Client->Socket, F_DUPFD_CLOEXEC, FD_SETSIZE + 10);
    ASSERT_GE(high, FD_SETSIZE);
    close(Client->Socket);
    Client->Socket = high;
    ASSERT_TRUE(Peer::WriteAll(PeerSocket, Peer::Frame(1, "far up")));
    EXPECT_EQ(NextMessage(Client), "far up");
    Client->SendText("and back");
    Flush();
    EXPECT_EQ(Peer::ReadFrame(PeerSocket).Payload, "and back");
    delete Client;
    // Keeps TearDown from deleting the client a second time.
    Client = nullptr;
    limit.rlim_cur = saved;
    setrlimit(RLIMIT_NOFILE, &limit);
}

// A wait with no end, on a connection that stays silent, ends once the
// program is told to stop.
TEST_F(WebSocketWire, AWaitWithoutEndEndsWhenTheProgramIsToldToStop) {
    // Must come before raise, as SIGTERM would otherwise end the test program. The signal is
    // already in when the wait begins, so Poll has to notice a stop that came earlier and not only
    // one that interrupts it.
    StopSignals::Install(NULL);
    raise(SIGTERM);
    Client->Poll(-1);
    EXPECT_EQ(Client->BytesToRead(), 0u);
    EXPECT_EQ(StopSignals::Received(), SIGTERM);
    StopSignals::Uninstall();
}

TEST_F(WebSocketWire, KeysLeaveTheCLibraryGeneratorAlone) {
    srand(77);
    // The two numbers that follow the seed 77. After the same seed is set again, a handshake and
    // two masked frames need random keys; had any of them drawn from rand() or reseeded it, the
    // numbers at the end would differ.
    int first = rand(), second = rand();
    srand(77);
    RawServer other;
    WebSocketClient* client = WebSocketClient::New(other.Url().c_str());
    ASSERT_NE(client, nullptr);
    Client->SendText("one");
    client->SendText("two");
    Flush();
    EXPECT_EQ(rand(), first);
    EXPECT_EQ(rand(), second);
    delete client;
}

// ---------------------------------------------------------------- the frame reader alone

class WebSocketFrameReader : public WebSocketLimits {};

TEST_F(WebSocketFrameReader, StopsForGoodAtAFrameItMustNotTake) {
    struct Case {
        const char* What;
        std::string Received;
        bool Broken;
    };
    WebSocketClient::MaxMessageSize = 1024;
    // 0x0401 is 1025, one past the limit, and only the header is there, so the length alone must
    // lead to the refusal. The 64-bit length is 2^32, which would be 0 if cut to 32 bits. The two
    // fragments of 600 are each within 1024 but make 1200 together.
    const Case cases[] = {
        {"a 64-bit length with its top bit set", Bytes({0x81, 0x7F, 0x80, 0, 0, 0, 0, 0, 0, 0}), true},
        {"a length past the limit, before its payload came", Bytes({0x82, 0x7E, 0x04, 0x01}), true},
        {"a 64-bit length past the limit", Bytes({0x82, 0x7F, 0, 0, 0, 0x01, 0, 0, 0, 0}), true},
        {"fragments that pass the limit together", Peer::Frame(1, Text(600), false) + Peer::Frame(0, Text(600)),
            true},
        {"an opcode of no frame", Peer::Frame(3, "x"), false},
    };
    for (const Case& c : cases) {
        WebSocketClient client;
        // Bytes are put straight into the buffer that a socket would fill, which lets the frame
        // reader run without a connection.
        client.ReceiveBuffer.assign(c.Received.begin(), c.Received.end());
        EXPECT_EQ(client.BytesToRead(), 0u) << c.What;
        EXPECT_EQ(client.ReceiveBroken, c.Broken) << c.What;
        EXPECT_EQ(client.readyState, WebSocketClient::CLOSING) << c.What;
        // An empty close frame: two bytes of header and four of key.
        ASSERT_EQ(client.SendBuffer.size(), 6u) << c.What;
        EXPECT_EQ(std::string(client.SendBuffer.begin(), client.SendBuffer.begin() + 2), Bytes({0x88, 0x80}));
        // A sound frame that follows must not be read either; after a refusal the stream is not
        // taken up again.
        std::string more = Peer::Frame(1, "more");
        client.ReceiveBuffer.insert(client.ReceiveBuffer.end(), more.begin(), more.end());
        EXPECT_EQ(client.BytesToRead(), 0u) << c.What;
        EXPECT_EQ(client.BytesHeld(), 0u) << c.What;
    }
    // The limit itself is allowed, in one frame or in fragments.
    WebSocketClient client;
    // 1000 + 24 is exactly the limit of 1024.
    std::string frames = Peer::Frame(1, Text(1000), false) + Peer::Frame(0, Text(24));
    client.ReceiveBuffer.assign(frames.begin(), frames.end());
    EXPECT_EQ(client.BytesToRead(), 1024u);
    EXPECT_FALSE(client.ReceiveBroken);
}

// An empty message has nothing to read; the message after it is not held
// back until the next call.
TEST(WebSocketFrameReaderAlone, AnEmptyMessageDoesNotHoldBackTheNext) {
    WebSocketClient client;
    std::string frames = Peer::Frame(1, "") + Peer::Frame(2, "", false) + Peer::Frame(0, "") + Peer::Frame(1, "next");
    client.ReceiveBuffer.assign(frames.begin(), frames.end());
    EXPECT_EQ(client.BytesToRead(), 4u);
    // Nothing was read since the first call, and still the second gives 0. A caller therefore has
    // to keep the first answer and not ask again to learn what is left.
    EXPECT_EQ(client.BytesToRead(), 0u);
    EXPECT_TRUE(client.ReceiveBuffer.empty());
}

// A burst of many small messages, read a byte at a time: each byte is moved
// a bounded number of times, so the burst is read through at once (a
// buffer shifted on every frame and every read moves some 60 GB here).
TEST(WebSocketMessageReads, ABurstOfSmallMessagesReadsThroughInOrder) {
    WebSocketClient client;
    std::string frames;
    const int count = 200000;
    for (int i = 0; i < count; i++)
        frames += Peer::Frame(2, std::string(1, (char)(i % 251)));
    client.ReceiveBuffer.assign(frames.begin(), frames.end());
    int wrong = 0;
    for (int i = 0; i < count; i++) {
        ASSERT_EQ(client.BytesToRead(), 1u) << i;
        uint8 byte = 0;
        client.ReadBytes(&byte, 1);
        // The comparison binds tighter than the +=, so this adds 1 for each wrong byte. One count
        // checked at the end replaces up to 200000 separate failure messages.
        wrong += byte != i % 251;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(client.BytesReceived(), 0u);
    EXPECT_TRUE(client.ReceiveBuffer.empty());
}

TEST(WebSocketMessageReads, TakeValuesInOrderAndNeverPastTheEnd) {
    WebSocketClient client;
    // Two strings with their NULs, the integer 1, the float 1.0 (0x3F800000, low byte first) and
    // two bytes left over, 16 in all. The explicit length of 6 keeps the NULs within the literal.
    std::string held = std::string("ab\0cd\0", 6) + Bytes({1, 0, 0, 0}) + Bytes({0, 0, 0x80, 0x3F}) + Bytes({0xFE, 0xFF});
    client.MessageBuffer.assign(held.begin(), held.end());
    char* text = client.ReadString();
    EXPECT_STREQ(text, "ab");
    Memory::Free(text);
    text = client.ReadString();
    EXPECT_STREQ(text, "cd");
    Memory::Free(text);
    EXPECT_EQ(client.ReadSint32(), 1);
    EXPECT_EQ(client.ReadFloat(), 1.0f);
    // Two bytes are no number: nothing is taken.
    EXPECT_EQ(client.ReadSint32(), 0);
    EXPECT_EQ(client.ReadFloat(), 0.0f);
    EXPECT_EQ(client.BytesHeld(), 2u);
    uint8 out[6];
    // Filled with 0xAA so that the zeros found behind the two bytes read are known to come from
    // ReadBytes, which clears what it cannot fill.
    memset(out, 0xAA, sizeof out);
    EXPECT_EQ(client.ReadBytes(out, sizeof out), 2u);
    EXPECT_EQ(std::string((char*)out, 6), Bytes({0xFE, 0xFF, 0, 0, 0, 0}));
    text = client.ReadString();
    // With nothing held the result is an empty string and not null, and it has to be freed like
    // any other.
    EXPECT_STREQ(text, "");
    Memory::Free(text);

    // Without a NUL the string takes all that is held, and ReadString adds the end itself.
    client.MessageBuffer.assign({'n', 'o', ' ', 'e', 'n', 'd'});
    text = client.ReadString();
    EXPECT_STREQ(text, "no end");
    Memory::Free(text);
    EXPECT_EQ(client.BytesHeld(), 0u);
}

TEST_F(WebSocketFrameReader, RefusesToSendAMessagePastTheLimit) {
    WebSocketClient::MaxMessageSize = 16;
    WebSocketClient client;
    client.SendText(Text(17).c_str());
    // The message of 17 bytes is dropped as a whole; not even a header is queued. One of 16, the
    // limit itself, gives 2 bytes of header, 4 of key and 16 of payload.
    EXPECT_TRUE(client.SendBuffer.empty());
    client.SendText(Text(16).c_str());
    EXPECT_EQ(client.SendBuffer.size(), 2u + 4u + 16u);
}

} // namespace
