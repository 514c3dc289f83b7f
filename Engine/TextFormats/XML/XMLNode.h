#ifndef ENGINE_TEXTFORMATS_XML_XMLNODE_H
#define ENGINE_TEXTFORMATS_XML_XMLNODE_H

#include <Engine/Includes/Token.h>
#include <Engine/Utilities/HashMap.h>

#include <vector>

class MemoryStream;

// Token kinds of the XML scanner (Token::Type). Nodes carry the last two:
// an element's name is XML_TOKEN_ELEMENT, a text node's XML_TOKEN_TEXT.
enum {
    XML_TOKEN_LESS = 0,       // <
    XML_TOKEN_GREATER = 1,    // >
    XML_TOKEN_EXCLAMATION = 2, // !
    XML_TOKEN_QUESTION = 3,   // ?
    XML_TOKEN_MINUS = 4,      // -
    XML_TOKEN_SLASH = 5,      // /
    XML_TOKEN_EQUALS = 6,     // =
    XML_TOKEN_IDENTIFIER = 7,
    XML_TOKEN_STRING = 8,     // Start and Length exclude the quotes
    XML_TOKEN_NUMBER = 9,
    XML_TOKEN_ERROR = 10,     // Start points at a fixed message
    XML_TOKEN_EOF = 11,
    XML_TOKEN_ELEMENT = 12,
    XML_TOKEN_TEXT = 15,
};

// The attributes of one element, in parse order. Values are the string
// tokens of the document (quotes excluded, text as written: no entity or
// escape is translated).
struct XMLAttributes {
    // Owned terminated copies of the names; a repeated name is kept twice.
    std::vector<char*> KeyVector;
    // Value tokens keyed by the Murmur hash of the name; a repeated name
    // keeps its last value. Made on the first Put, so elements without
    // attributes and text nodes cost nothing here.
    HashMap<Token>* ValueMap = NULL;

    // Takes ownership of name (an engine allocator block). False, with name
    // freed, when the map cannot be made.
    bool Put(char* name, Token value);
    // The value token, or an all-zero token (Length 0) when there is none.
    Token Get(const char* name);
    bool Exists(const char* name);
    // Frees every name and the map.
    void Dispose();
};

// One node of a parsed document: the document node (empty name, no
// parent), an element, or a text node. Tokens point into the document's
// text, which the document node owns through BaseStream, so they die with
// the tree (XMLParser::Free).
struct XMLNode {
    // XML_TOKEN_ELEMENT with the tag name, or XML_TOKEN_TEXT with the text;
    // all zero for the document node.
    Token Name = {};
    XMLAttributes Attributes;
    // Document order, elements and text nodes mixed.
    std::vector<XMLNode*> Children;
    XMLNode* Parent = NULL;
    // Set on the document node only.
    MemoryStream* BaseStream = NULL;
};

#endif /* ENGINE_TEXTFORMATS_XML_XMLNODE_H */
