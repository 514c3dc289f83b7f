// The WebSocket client against a real WebSocket server on loopback (see
// WebSocketServerProcess), which drops a connection whose frames break
// the protocol (an unmasked client frame among them): messages of every
// length form both ways, the server's ping, the path, and both ends of
// the close handshake.

#include "Network/WebSocketTestUtils.h"

namespace {

class WebSocketServerTest : public ::testing::Test {
protected:
    void SetUp() override { SKIP_WITHOUT_WEBSOCKET_SERVER(Server); }
    void TearDown() override {
        for (WebSocketClient* client : Clients)
            delete client;
    }
    WebSocketClient* Connect(const std::string& path = "") {
        WebSocketClient* client = WebSocketClient::New(Server.Url(path).c_str());
        if (client)
            Clients.push_back(client);
        return client;
    }
    // The server's answer to one text.
    std::string Ask(WebSocketClient* client, const std::string& text) {
        client->SendText(text.c_str());
        return NextMessage(client);
    }

    WebSocketServerProcess Server;
    std::vector<WebSocketClient*> Clients;
};

TEST_F(WebSocketServerTest, EchoesTextsOfEveryLengthForm) {
    WebSocketClient* client = Connect();
    ASSERT_NE(client, nullptr);
    for (size_t length : {1u, 125u, 126u, 65535u, 65536u, 300000u}) {
        std::string text(length, 'a');
        for (size_t i = 0; i < length; i++)
            text[i] = (char)('a' + i * 7 % 26);
        EXPECT_EQ(Ask(client, text), text) << length;
    }
    EXPECT_EQ(client->readyState, WebSocketClient::OPEN);
}

TEST_F(WebSocketServerTest, CarriesBinaryMessagesByteForByte) {
    WebSocketClient* client = Connect();
    ASSERT_NE(client, nullptr);
    const uint8 bytes[] = {0x01, 0x00, 0x00, 0x00, 0xFF, 0x80};
    client->SendBinary(bytes, sizeof bytes);
    EXPECT_EQ(NextMessage(client), "binary 01 00 00 00 ff 80");
    EXPECT_EQ(NextMessage(client), std::string((const char*)bytes, sizeof bytes));
}

TEST_F(WebSocketServerTest, AnswersTheServersPingAndRequestsItsPath) {
    WebSocketClient* client = Connect("/chat/room?id=3");
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(Ask(client, "ping"), "pinged");
    EXPECT_EQ(Ask(client, "path"), "/chat/room?id=3");
}

TEST_F(WebSocketServerTest, TakesTheServersLastMessageAndItsClose) {
    WebSocketClient* client = Connect();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(Ask(client, "bye"), "bye");
    EXPECT_TRUE(PollUntil(client, [&] {
        client->BytesToRead();
        return client->readyState == WebSocketClient::CLOSED;
    }));
}

// The server learns of the close frame: a connection dropped without one
// would end with 1006 (abnormal closure), one closed with an empty close
// frame ends with 1005 (no status given).
TEST_F(WebSocketServerTest, ClosesWithACloseFrame) {
    WebSocketClient* first = Connect();
    ASSERT_NE(first, nullptr);
    first->CloseAndWait(1000);
    EXPECT_EQ(first->readyState, WebSocketClient::CLOSED);
    WebSocketClient* second = Connect();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Ask(second, "ended"), "ended 1005");
}

} // namespace
