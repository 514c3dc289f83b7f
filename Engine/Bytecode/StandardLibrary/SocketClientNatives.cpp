// The natives of the SocketClient class: one WebSocket connection that every
// script of the runtime shares.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Diagnostics/Memory.h>
#include <Engine/Network/WebSocketClient.h>

// Null when no connection is open. Not locked: two script threads must
// not use it at once.
static WebSocketClient* client = NULL;

// How long a closing connection may take to send what it holds, its close
// frame last, before its socket is closed anyway. Milliseconds.
static const int CloseWait = 1000;

// A dropped connection is never polled again, so it is flushed and closed
// here rather than left open and unreachable.
static void DropClient() {
    if (!client)
        return;
    client->CloseAndWait(CloseWait);
    delete client;
    client = NULL;
}

VMValue SocketClient_Open(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    char* url = LOCAL::GetString(args, 0, threadID);
    if (!url)
        return NULL_VAL;
    DropClient();
    client = WebSocketClient::New(url);
    return INTEGER_VAL(client ? 1 : 0);
}

VMValue SocketClient_Close(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    DropClient();
    return NULL_VAL;
}

VMValue SocketClient_IsOpen(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return INTEGER_VAL(client && client->readyState == WebSocketClient::OPEN ? 1 : 0);
}

VMValue SocketClient_Poll(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    int32 timeout = LOCAL::GetInteger(args, 0, threadID);
    if (!client)
        return INTEGER_VAL(0);
    client->Poll(timeout);
    return INTEGER_VAL(1);
}

VMValue SocketClient_BytesToRead(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    if (!client)
        return INTEGER_VAL(0);
    size_t bytes = client->BytesToRead();
    return INTEGER_VAL(bytes > (size_t)INT32_MAX ? INT32_MAX : (int32)bytes);
}

// A number needs four bytes held; with fewer the read gives null and the
// bytes wait for the rest of their message.
VMValue SocketClient_ReadDecimal(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    if (!client || client->BytesHeld() < 4)
        return NULL_VAL;
    return DECIMAL_VAL(client->ReadFloat());
}

VMValue SocketClient_ReadInteger(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    if (!client || client->BytesHeld() < 4)
        return NULL_VAL;
    return INTEGER_VAL(client->ReadSint32());
}

VMValue SocketClient_ReadString(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    if (!client)
        return NULL_VAL;
    char* text = client->ReadString();
    VMValue value = LOCAL::ReturnString(text);
    Memory::Free(text);
    return value;
}

// Numbers go out as binary messages of four bytes in little-endian order,
// the order in which the reads take them.
static void SendWord(uint32 bits) {
    uint8 bytes[4] = {(uint8)bits, (uint8)(bits >> 8), (uint8)(bits >> 16), (uint8)(bits >> 24)};
    client->SendBinary(bytes, sizeof bytes);
}

VMValue SocketClient_WriteDecimal(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    float value = LOCAL::GetDecimal(args, 0, threadID);
    if (client) {
        uint32 bits;
        memcpy(&bits, &value, 4);
        SendWord(bits);
    }
    return NULL_VAL;
}

VMValue SocketClient_WriteInteger(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    int32 value = LOCAL::GetInteger(args, 0, threadID);
    if (client)
        SendWord((uint32)value);
    return NULL_VAL;
}

VMValue SocketClient_WriteString(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    char* text = LOCAL::GetString(args, 0, threadID);
    if (client && text)
        client->SendText(text);
    return NULL_VAL;
}
