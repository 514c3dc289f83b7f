// Reads outside bytes as the frames a WebSocket server sends. The first
// byte sets how the rest arrives (the size of each piece the socket
// hands over); the rest is what the server sent. Whatever arrives, the
// messages held stay within the limit, nothing is parsed after a close
// or a refused frame, what the client answers is well-formed masked
// frames, and the messages and answers do not depend on how the bytes
// were cut into pieces.

#include "FuzzCheck.h"

#include <Engine/Network/WebSocketClient.h>

#include <string>
#include <vector>

struct Outcome {
    std::string Messages;             // every message, read in order
    std::vector<std::string> Answers; // opcode and unmasked payload of each frame sent
    bool Broken = false;
    int State = 0;
};

// The client's own frames: FIN set, masked, the shortest length form.
static std::vector<std::string> ReadAnswers(const std::vector<uint8>& sent) {
    std::vector<std::string> answers;
    size_t at = 0;
    while (at < sent.size()) {
        FUZZ_CHECK(sent.size() - at >= 6);
        uint8 head = sent[at], code = sent[at + 1];
        FUZZ_CHECK((head & 0xF0) == 0x80);
        FUZZ_CHECK(code & 0x80);
        uint64 length = code & 0x7F;
        size_t header = 2;
        if (length == 126) {
            length = (uint64)sent[at + 2] << 8 | sent[at + 3];
            FUZZ_CHECK(length > 125);
            header = 4;
        }
        else if (length == 127) {
            FUZZ_CHECK(sent.size() - at >= 14);
            length = 0;
            for (int i = 0; i < 8; i++)
                length = length << 8 | sent[at + 2 + i];
            FUZZ_CHECK(length > 0xFFFF);
            header = 10;
        }
        const uint8* key = &sent[at + header];
        header += 4;
        FUZZ_CHECK(sent.size() - at - header >= length);
        std::string answer(1, (char)(head & 0x0F));
        for (uint64 i = 0; i < length; i++)
            answer += (char)(sent[at + header + i] ^ key[i % 4]);
        answers.push_back(answer);
        at += header + (size_t)length;
    }
    // Only pongs, then at most one close frame, last.
    for (size_t i = 0; i < answers.size(); i++) {
        int opcode = answers[i][0];
        FUZZ_CHECK(opcode == WebSocketClient::OPCODE_PONG || (opcode == WebSocketClient::OPCODE_CLOSE && i + 1 == answers.size()));
    }
    return answers;
}

static Outcome Receive(const uint8_t* data, size_t size, size_t piece) {
    Outcome outcome;
    WebSocketClient client;
    for (size_t at = 0; at < size; at += piece) {
        size_t n = size - at < piece ? size - at : piece;
        client.ReceiveBuffer.insert(client.ReceiveBuffer.end(), data + at, data + at + n);
        for (int messages = 0; messages < 1000; messages++) {
            bool stopped = client.ReceiveBroken || client.CloseQueued;
            size_t completed = client.BytesToRead();
            FUZZ_CHECK(client.BytesHeld() + client.PartialMessage.size() <= WebSocketClient::MaxMessageSize);
            if (stopped)
                FUZZ_CHECK(completed == 0);
            if (!completed)
                break;
            FUZZ_CHECK(completed == client.BytesHeld());
            std::string message(completed, '\0');
            FUZZ_CHECK(client.ReadBytes((uint8*)&message[0], completed) == completed);
            outcome.Messages += message + '\xff';
        }
        // What is left unparsed is at most one frame that has not all come.
        if (!client.ReceiveBroken && !client.CloseQueued)
            FUZZ_CHECK(client.BytesReceived() < WebSocketClient::MaxMessageSize + 14);
    }
    outcome.Answers = ReadAnswers(client.SendBuffer);
    outcome.Broken = client.ReceiveBroken;
    outcome.State = client.readyState;
    return outcome;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = freopen("/dev/null", "w", stdout) != NULL;
    (void)quiet;
    // Small enough that inputs reach the limit.
    WebSocketClient::MaxMessageSize = 4096;
    if (size < 1)
        return 0;
    size_t piece = 1 + data[0] % 64;
    Outcome whole = Receive(data + 1, size - 1, size);
    Outcome cut = Receive(data + 1, size - 1, piece);
    FUZZ_CHECK(whole.Messages == cut.Messages);
    FUZZ_CHECK(whole.Answers == cut.Answers);
    FUZZ_CHECK(whole.Broken == cut.Broken);
    FUZZ_CHECK(whole.State == cut.State);
    return 0;
}
