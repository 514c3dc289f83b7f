// The natives of the XML class: an XML document turned into nested script
// maps of strings.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/MemoryStream.h>
#include <Engine/TextFormats/XML/XMLParser.h>

#include <string>

static VMValue TokenString(Token token) {
    return OBJECT_VAL(CopyString(token.Start ? token.Start : "", token.Length > 0 ? (size_t)token.Length : 0));
}

// Each attribute as the entry "#name" holding its value as written.
static void AddAttributes(ObjMap* map, XMLNode* node) {
    std::string key;
    for (char* name : node->Attributes.KeyVector) {
        key = "#";
        key += name;
        LOCAL::AddToMap(map, key.c_str(), TokenString(node->Attributes.Get(name)));
    }
}

// The script value of a node. An element whose only child has no children
// of its own reads as that child's text (an empty element's name, for an
// empty only child), inside a map with "#text" when it has attributes.
// Otherwise a map keyed by the children's names (a text node's name is its
// text), where a name met again gathers its values in an array. The
// parser bounds the tree's depth, so this recursion is bounded too.
static VMValue XML_FillMap(XMLNode* node) {
    if (node->Children.size() == 1 && node->Children[0]->Children.empty()) {
        VMValue text = TokenString(node->Children[0]->Name);
        if (node->Attributes.KeyVector.empty())
            return text;
        ObjMap* map = NewMap();
        LOCAL::AddToMap(map, "#text", text);
        AddAttributes(map, node);
        return OBJECT_VAL(map);
    }

    ObjMap* map = NewMap();
    std::string name;
    for (XMLNode* child : node->Children) {
        name = XMLParser::TokenToStdString(child->Name);
        VMValue value = XML_FillMap(child);
        VMValue existing;
        if (!map->Values->GetIfExists(map->Keys->HashText(name.c_str()), &existing)) {
            LOCAL::AddToMap(map, name.c_str(), value);
        }
        else if (IS_ARRAY(existing)) {
            AS_ARRAY(existing)->Values->push_back(value);
        }
        else {
            ObjArray* array = NewArray();
            array->Values->push_back(existing);
            array->Values->push_back(value);
            LOCAL::AddToMap(map, name.c_str(), OBJECT_VAL(array));
        }
    }
    AddAttributes(map, node);
    return OBJECT_VAL(map);
}

// A document the parser cannot read raises its error (the parser's own
// text, with the line, column and excerpt) and gives null; the script goes
// on.
VMValue XML_Parse(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    ObjString* text = LOCAL::GetVMString(args, 0, threadID);
    if (!text || !ScriptManager::Lock())
        return NULL_VAL;
    VMValue value = NULL_VAL;
    MemoryStream* stream = MemoryStream::New(text->Length);
    XMLParseError error;
    XMLNode* root = NULL;
    if (stream) {
        if (text->Length)
            memcpy(stream->PointerStart, text->Chars, text->Length);
        root = XMLParser::ParseFromStream(stream, &error);
    }
    if (root) {
        value = XML_FillMap(root);
        XMLParser::Free(root); // closes the stream
    }
    else {
        if (stream)
            stream->Close();
        THROW_ERROR("%s", error.Text.empty() ? "Could not parse XML document!" : error.Text.c_str());
    }
    ScriptManager::Unlock();
    return value;
}
