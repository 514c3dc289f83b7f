#ifndef ENGINE_TEXTFORMATS_XML_XMLPARSER_H
#define ENGINE_TEXTFORMATS_XML_XMLPARSER_H

#include <Engine/TextFormats/XML/XMLNode.h>

#include <string>

class Stream;

// Why a parse failed, for a caller that reports it itself. Text is the
// whole line the parser would have logged (without the level prefix);
// Message, Line, Column and Excerpt are its parts. Line and Column are
// 1-based; both are 0 for failures that are not about markup (no memory,
// a document too large). Excerpt is empty at the end of the document.
struct XMLParseError {
    std::string Text;
    std::string Message;
    int Line = 0;
    int Column = 0;
    std::string Excerpt;
};

// The engine's small XML reader: turns a text document into a tree of
// XMLNode records, for the game configuration, the scene list, Tiled maps
// and the script XML native.
//
// Lenient about content: no entities, namespaces or validation; texts and
// attribute values are kept as written; end tags are not compared with the
// element they close, and elements left open at the end are closed there.
// Strict about markup: a malformed tag, comment or instruction makes the
// parse fail with one error naming the line, the column and a short
// excerpt, and the result is null, as for a missing document. The error is
// logged, or, where the caller passes an XMLParseError, handed to it
// instead, for it to report in its own way (a script error, say). No markup
// error ever ends the program.
//
// A text node holds the text from its first character that is not
// whitespace to the next "<", trailing whitespace included; text that is
// only whitespace makes no node. Comments, declarations such as a doctype
// and an empty CDATA section make no node; a CDATA section's content is a
// text node. Names and texts keep every byte (UTF-8 included); a leading
// UTF-8 byte-order mark is skipped.
//
// The parser keeps no state between calls, so parses may run on several
// threads at once.
class XMLParser {
public:
    // Elements open at once; deeper nesting is a markup error, which keeps
    // the recursive walks of the tree's readers within the stack.
    static const int MaxDepth = 256;

    // Normalises the name and parses the resource; null after the error
    // "Could not open ResourceStream from ..." when it does not exist, or
    // after the parse error.
    static XMLNode* ParseFromResource(const char* name);
    // Parses a copy of the stream's remaining bytes; the stream is not
    // closed.
    static XMLNode* ParseFromStream(Stream* stream);
    // Appends a zero byte to the stream's data and parses it. On success
    // the document node owns the stream (BaseStream) and Free closes it; on
    // failure the stream stays the caller's.
    static XMLNode* ParseFromStream(MemoryStream* stream);
    // As above, but a failure is stored in *error (when not null) instead of
    // being logged.
    static XMLNode* ParseFromStream(MemoryStream* stream, XMLParseError* error);
    // Closes the document's stream and frees every node. Every token of the
    // tree is dead afterwards.
    static void Free(XMLNode* root);

    // The first direct child element (text nodes are never matched) whose
    // name is exactly `name`; null when none.
    static XMLNode* SearchNode(XMLNode* node, const char* name);
    // The token's text equals name exactly; false for an empty token.
    static bool MatchToken(Token token, const char* name);
    // The token's text read as a decimal number (atof): 0 for text that is
    // not a number.
    static float TokenToNumber(Token token);
    // A new terminated copy; ends the program when no memory is left.
    static char* TokenToString(Token token);
    static std::string TokenToStdString(Token token);
    // min(Length, size - 1) characters and a zero; nothing for size 0.
    static void CopyTokenToString(Token token, char* buffer, size_t size);
};

#endif /* ENGINE_TEXTFORMATS_XML_XMLPARSER_H */
