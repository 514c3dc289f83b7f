// Parses outside bytes as an XML document. A document that parses must be a
// sound tree: every token lies inside the document's text, every child
// points back at its parent, element names are not empty, and no element
// lies deeper than the parser's bound. Conversions run on every token.

#include "FuzzCheck.h"

#include <Engine/Diagnostics/Log.h>
#include <Engine/IO/MemoryStream.h>
#include <Engine/TextFormats/XML/XMLParser.h>

#include <utility>
#include <vector>

static void CheckToken(const Token& token, const char* text, size_t size) {
    FUZZ_CHECK(token.Length >= 0);
    if (token.Length == 0)
        return;
    FUZZ_CHECK(token.Start >= text && token.Start + token.Length <= text + size);
    FUZZ_CHECK(token.Line >= 1 && token.Pos >= 1);
    char buffer[8];
    XMLParser::CopyTokenToString(token, buffer, sizeof buffer);
    XMLParser::TokenToNumber(token);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryStream* stream = MemoryStream::New(size);
    if (!stream)
        return 0;
    if (size)
        memcpy(stream->PointerStart, data, size);
    XMLNode* root = XMLParser::ParseFromStream(stream);
    if (!root) {
        stream->Close();
        return 0;
    }
    FUZZ_CHECK(root->BaseStream == stream);
    const char* text = (const char*)stream->PointerStart;
    FUZZ_CHECK(text[size] == '\0');

    std::vector<std::pair<XMLNode*, int>> pending;
    pending.push_back({root, 0});
    while (!pending.empty()) {
        XMLNode* node = pending.back().first;
        int depth = pending.back().second;
        pending.pop_back();
        // The bound counts open elements; the text inside the deepest
        // one lies a level below it.
        FUZZ_CHECK(depth <= XMLParser::MaxDepth + (node->Name.Type == XML_TOKEN_TEXT ? 1 : 0));
        if (node != root) {
            FUZZ_CHECK(node->Name.Type == XML_TOKEN_ELEMENT || node->Name.Type == XML_TOKEN_TEXT);
            FUZZ_CHECK(node->Name.Length > 0);
            FUZZ_CHECK(node->BaseStream == NULL);
            if (node->Name.Type == XML_TOKEN_TEXT)
                FUZZ_CHECK(node->Children.empty() && node->Attributes.KeyVector.empty());
        }
        CheckToken(node->Name, text, size);
        for (char* name : node->Attributes.KeyVector) {
            FUZZ_CHECK(node->Attributes.Exists(name));
            Token value = node->Attributes.Get(name);
            FUZZ_CHECK(value.Type == XML_TOKEN_STRING);
            CheckToken(value, text, size);
        }
        for (XMLNode* child : node->Children) {
            FUZZ_CHECK(child->Parent == node);
            if (child->Name.Type == XML_TOKEN_ELEMENT) {
                std::string name = XMLParser::TokenToStdString(child->Name);
                XMLNode* found = XMLParser::SearchNode(node, name.c_str());
                FUZZ_CHECK(found && XMLParser::MatchToken(found->Name, name.c_str()));
            }
            pending.push_back({child, depth + 1});
        }
    }
    XMLParser::Free(root);
    return 0;
}
