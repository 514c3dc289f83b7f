/*
 * Feeds small documents to the XML parser and checks the trees, tokens and errors that come back.
 * Text goes through ParseText into a MemoryStream and then the parser, and Dump flattens the
 * resulting tree into one line that a table of cases can compare. LogCapture collects what the
 * parser logs, so a good document can be required to log nothing and a bad one to log one error. A
 * returned tree belongs to the test, which frees it, while a stream whose parse failed is still
 * the caller's to close. The last tests read real Tiled maps and skip themselves when that data is
 * absent.
 */
#include "LogCapture.h"
#include "TestUtils.h"

#include <Engine/IO/MemoryStream.h>
#include <Engine/TextFormats/XML/XMLParser.h>

#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

std::string Text(Token token) {
    return XMLParser::TokenToStdString(token);
}

// The tree as one line: an element as its name, then its attributes as
// {name=value,...} and its children as (child child ...); a text node as
// 'text'. The document node has an empty name.
std::string Dump(XMLNode* node) {
    // A text node keeps its characters in Name, the same field that holds an element's name, so
    // the token type has to be checked before anything else is printed.
    if (node->Name.Type == XML_TOKEN_TEXT)
        return "'" + Text(node->Name) + "'";
    std::string out = Text(node->Name);
    if (!node->Attributes.KeyVector.empty()) {
        out += "{";
        // KeyVector gains an entry for each attribute written, while Get looks the value up by
        // name. A repeated attribute is therefore listed twice with its last value: x="1" x="2"
        // prints as {x=2,x=2}.
        for (size_t i = 0; i < node->Attributes.KeyVector.size(); i++) {
            const char* name = node->Attributes.KeyVector[i];
            out += (i ? "," : "") + std::string(name) + "=" + Text(node->Attributes.Get(name));
        }
        out += "}";
    }
    if (!node->Children.empty()) {
        out += "(";
        for (size_t i = 0; i < node->Children.size(); i++)
            out += (i ? " " : "") + Dump(node->Children[i]);
        out += ")";
    }
    return out;
}

// Parses a string through a stream that it allocates itself. The bytes are copied into the stream,
// so the string may go away while the tree lives on.
XMLNode* ParseText(const std::string& text) {
    MemoryStream* stream = MemoryStream::New(text.size());
    if (!text.empty())
        memcpy(stream->PointerStart, text.data(), text.size());
    XMLNode* root = XMLParser::ParseFromStream(stream);
    // After a failed parse nobody else closes the stream. After a successful one it belongs to the
    // tree, and closing it here would pull the text out from under the tokens.
    if (!root)
        stream->Close();
    return root;
}

TEST(XMLParse, DocumentsBecomeTrees) {
    struct Case {
        std::string Text;
        // The expected Dump. The outer parentheses hold the children of the unnamed document node,
        // so "<a/>" gives "(a)". Attributes of an instruction ahead of the top element land on
        // that node, in front of the parentheses. Blanks before a text are dropped and those after
        // it are kept, so "  hi  " becomes 'hi  '; blanks alone make no node.
        const char* Tree;
    } cases[] = {
        {"<a x=\"1\" y=\"two\"/>", "(a{x=1,y=two})"},
        {"<a>hello world</a>", "(a('hello world'))"},
        {"<a>  hi  </a>", "(a('hi  '))"},
        {"<?xml version=\"1.0\"?><a/>", "{version=1.0}(a)"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a/>", "{version=1.0,encoding=UTF-8}(a)"},
        {"<a><!-- note --><b/></a>", "(a(b))"},
        {"<a>x<b/>y</a>", "(a('x' b 'y'))"},
        {"<a><b>1</b><b>2</b></a>", "(a(b('1') b('2')))"},
        {"<a>line1\nline2\n</a>", "(a('line1\nline2\n'))"},
        {"  \n <a/> \n ", "(a)"},
        {"<a\n  x=\"1\"\n/>", "(a{x=1})"},
        {"<a x = \"1\" / >", "(a{x=1})"},
        {"<a x=\"multi\nline\"/>", "(a{x=multi\nline})"},
        {"<a b:c=\"1\" d-e.f_g=\"2\"/>", "(a{b:c=1,d-e.f_g=2})"},
        {"<a x='single'/>", "(a{x=single})"},
        {"<a x=\"it's\" y='say \"hi\"'/>", "(a{x=it's,y=say \"hi\"})"},
        // Values are kept as written: no escapes or entities translated.
        {"<a x=\"p\\\"q\" y=\"&amp;\"/>", "(a{x=p\\\"q,y=&amp;})"},
        {"<a x=\"1\" x=\"2\"/>", "(a{x=2,x=2})"},
        {"<a x=\"\"/>", "(a{x=})"},
        // A comment leading the document is a comment, and comments may
        // hold any text, lone hyphens and quotes included.
        {"<!-- lead --><a/>", "(a)"},
        {"<a><!-- a - b --></a>", "(a)"},
        {"<a><!-- 1-2 --><!----><!-- x -- y --></a>", "(a)"},
        {"<a><!-- \"quoted <b/> --></a>", "(a)"},
        // Texts keep every character, quotes and parentheses included.
        {"<a>(hello)</a>", "(a('(hello)'))"},
        {"<a>\"quoted\" text</a>", "(a('\"quoted\" text'))"},
        {"<a>#1 &amp; co. > 2</a>", "(a('#1 &amp; co. > 2'))"},
        // UTF-8 in names, attribute values and texts stays whole.
        {"<a>\xC3\xA9t\xC3\xA9</a>", "(a('\xC3\xA9t\xC3\xA9'))"},
        {"<caf\xC3\xA9 n\xC3\xB6m=\"\xE2\x82\xAC\"/>", "(caf\xC3\xA9{n\xC3\xB6m=\xE2\x82\xAC})"},
        {"\xEF\xBB\xBF<a/>", "(a)"},
        // End tags are not compared; one with nothing open is ignored;
        // elements left open close at the end.
        {"<a></b>", "(a)"},
        {"<a></b><c/>", "(a c)"},
        {"</a><b/>", "(b)"},
        {"<a></a></a><b/>", "(a b)"},
        {"<a><b>", "(a(b))"},
        {"<a>hello", "(a('hello'))"},
        {"<a></>", "(a)"},
        // Texts outside the top element are kept like any other.
        {"<a>text</a>trailing", "(a('text') 'trailing')"},
        {"<a/>trailing words", "(a 'trailing words')"},
        // Declarations make no node; CDATA content is text as it stands.
        {"<!DOCTYPE a [ <!ENTITY x \"y>\"> ]><a/>", "(a)"},
        {"<!DOCTYPE html><a/>", "(a)"},
        {"<a><![CDATA[x<y> & \"z\"]]></a>", "(a('x<y> & \"z\"'))"},
        {"<a><![CDATA[]]></a>", "(a)"},
        // Instructions inside an element put their attributes on it.
        {"<a><?pi k=\"v\"?></a>", "(a{k=v})"},
        {"<a><?pi?></a>", "(a)"},
        // Characters that fit no token inside a tag are dropped.
        {"<a # x=\"1\"/>", "(a{x=1})"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        XMLNode* root = ParseText(c.Text);
        // Checked ahead of the null test, because a failed ASSERT leaves the function at once and
        // the parser's own message would then go unreported.
        EXPECT_EQ(log.Text(), "") << c.Text;
        ASSERT_NE(root, nullptr) << c.Text;
        EXPECT_EQ(Dump(root), c.Tree) << c.Text;
        // Parent links are checked at the top level: the document node has none, and its direct
        // children point back to it.
        EXPECT_EQ(root->Parent, nullptr);
        for (XMLNode* child : root->Children)
            EXPECT_EQ(child->Parent, root);
        XMLParser::Free(root);
    }
}

TEST(XMLParse, MarkupErrorsGiveNullWithOneShortError) {
    struct Case {
        std::string Text;
        const char* Message;
        int Line;
    } cases[] = {
        {"", "SXML_ERROR_XMLINVALID", 1},
        {"  \n ", "SXML_ERROR_XMLINVALID", 2},
        {"text<a/>", "SXML_ERROR_XMLINVALID", 1},
        {"<a x>", "Missing '=' after attribute name.", 1},
        {"<a x=1>", "Invalid token for attribute value.", 1},
        {"<a x=\"1>", "Invalid token for attribute value.", 1},
        {"<a x=\"1\"", "Missing '>' after start.", 1},
        {"<a / b>", "Missing '>' after start.", 1},
        {"<a <b/>", "Missing '>' after start.", 1},
        {"<>", "Missing element name.", 1},
        {"<1/>", "Missing element name.", 1},
        {"<a>x < y</a>", "Missing '>' after start.", 1},
        {"<a></a", "Missing '>' after end.", 1},
        {"<a></a b>", "Missing '>' after end.", 1},
        {"<!-x-->", "Missing '-' at start of comment.", 1},
        {"<a>\n<!-- never closed\n", "Missing second '-' at end of comment.", 2},
        {"<?xml version=\"1.0\">", "Missing '?' after instruction tokens.", 1},
        {"<?xml version=\"1.0\"?<a/>", "Missing '>' after instruction.", 1},
        {"<?", "Missing '?' after instruction tokens.", 1},
        {"<!DOCTYPE a", "Missing '>' after declaration.", 1},
        {"<a><![CDATA[x</a>", "Missing ']]>' at end of CDATA section.", 1},
        {"<a>\n  <b>\n    <c x>\n", "Missing '=' after attribute name.", 3},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(ParseText(c.Text), nullptr) << c.Text;
        // One mistake must not set off a chain of follow-up errors, so the count is exact and the
        // whole log is shown if it differs.
        EXPECT_EQ(log.Errors(), 1) << c.Text << "\n" << log.Text();
        EXPECT_TRUE(log.Contains(c.Message)) << c.Text << "\n" << log.Text();
        EXPECT_TRUE(log.Contains("line " + std::to_string(c.Line) + ",")) << c.Text << "\n" << log.Text();
    }
}

// A caller that takes the error gets the very text the log would have
// shown, and its parts; nothing is logged, and no error ends the program.
TEST(XMLParse, ACallerCanTakeTheErrorInsteadOfTheLog) {
    struct Case {
        std::string Text;
        const char* Message;
        // Both count from 1. In "<a x>" the parser misses the '=' when it meets '>', the fifth
        // character, so the column is 5.
        int Line, Column;
        // The excerpt starts at the offending token and stops at the end of its line, so the
        // second case gives ">" without the "</config>" below it.
        const char* Excerpt;
    } cases[] = {
        {"<a x>", "Missing '=' after attribute name.", 1, 5, ">"},
        {"<config>\n<engine x>\n</config>", "Missing '=' after attribute name.", 2, 10, ">"},
        {"<a>\n<!-- never closed\n", "Missing second '-' at end of comment.", 2, 1, "<!-- never closed"},
        {"", "SXML_ERROR_XMLINVALID", 1, 1, ""},
    };
    for (const Case& c : cases) {
        std::string logged;
        {
            // The inner block ends this capture before the second one starts further down, so the
            // two do not overlap. The text is copied out first because the capture dies with the
            // block.
            LogCapture log;
            EXPECT_EQ(ParseText(c.Text), nullptr);
            logged = log.Text();
        }
        // A search from the back that may only match at position 0 is a "starts with" test. The
        // prefix is 11 characters long, which is what substr(11) cuts off below; asserting it
        // first also keeps that call within the string.
        ASSERT_EQ(logged.rfind("    ERROR: ", 0), 0u) << logged;
        MemoryStream* stream = MemoryStream::New(c.Text.size());
        memcpy(stream->PointerStart, c.Text.data(), c.Text.size());
        XMLParseError error;
        LogCapture quiet;
        EXPECT_EQ(XMLParser::ParseFromStream(stream, &error), nullptr) << c.Text;
        EXPECT_EQ(quiet.Text(), "") << c.Text;
        // The error is examined after the stream has closed, so its text and excerpt must not
        // point into the stream's memory.
        stream->Close();
        EXPECT_EQ(error.Text + "\n", logged.substr(11)) << c.Text;
        EXPECT_EQ(error.Message, c.Message) << c.Text;
        EXPECT_EQ(error.Line, c.Line) << c.Text;
        EXPECT_EQ(error.Column, c.Column) << c.Text;
        EXPECT_EQ(error.Excerpt, c.Excerpt) << c.Text;
    }
}

TEST(XMLParse, AnErrorQuotesOnlyAShortExcerpt) {
    // Everything sits on one line to make the column large: 3 characters of "<a>", 20000 of 'x'
    // and 4 of "<b y" put the offending '>' at column 20008.
    std::string text = "<a>" + std::string(20000, 'x') + "<b y>" + std::string(20000, 'z') + "</a>";
    LogCapture log;
    EXPECT_EQ(ParseText(text), nullptr);
    // The line holds over 40000 characters, so the limit fails if the rest of the line is quoted
    // after the error.
    EXPECT_LT(log.Text().size(), 200u) << log.Text();
    EXPECT_TRUE(log.Contains("Could not parse XML document: Missing '=' after attribute name. "
                             "(line 1, column 20008, near \">zzzzz"))
        << log.Text();
}

TEST(XMLParse, NestingIsBoundedWithoutRecursion) {
    // Opening tags are enough, since elements left open close at the end of the input. A depth of
    // 3 gives "<a><a><a>".
    auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; i++)
            text += "<a>";
        return text;
    };
    // The limit itself is still allowed; one level more is refused below. The tree is not dumped,
    // because Dump calls itself once per level.
    XMLNode* deepest = ParseText(nested(XMLParser::MaxDepth));
    ASSERT_NE(deepest, nullptr);
    XMLParser::Free(deepest);

    LogCapture log;
    EXPECT_EQ(ParseText(nested(XMLParser::MaxDepth + 1)), nullptr);
    // A depth of a million would be likely to exhaust the call stack of a parser or clean-up that
    // recursed per element.
    EXPECT_EQ(ParseText(nested(1000000)), nullptr);
    EXPECT_EQ(log.Errors(), 2);
    EXPECT_TRUE(log.Contains("Elements nested too deeply."));

    // Siblings are not nesting: a long flat document is fine.
    std::string flat = "<r>";
    for (int i = 0; i < 100000; i++)
        flat += "<a/>";
    XMLNode* root = ParseText(flat);
    ASSERT_NE(root, nullptr);
    // The document node has the single child <r>, left open on purpose, and the 100000 siblings
    // hang below that.
    EXPECT_EQ(root->Children[0]->Children.size(), 100000u);
    XMLParser::Free(root);
}

TEST(XMLParse, TokensKnowTheirLineAndColumn) {
    XMLNode* root = ParseText("<a>\n  <b x=\"1\"/>\n  text</a>");
    ASSERT_NE(root, nullptr);
    XMLNode* a = root->Children[0];
    XMLNode* b = a->Children[0];
    EXPECT_EQ(b->Name.Type, XML_TOKEN_ELEMENT);
    EXPECT_EQ(b->Name.Line, 2);
    // Pos counts from 1 and points at the name, not at the '<': two blanks, '<' in column 3, then
    // 'b' in column 4.
    EXPECT_EQ(b->Name.Pos, 4);
    // Get returns the token of the value, hence the string type, not the token of the attribute's
    // name.
    Token x = b->Attributes.Get("x");
    EXPECT_EQ(x.Type, XML_TOKEN_STRING);
    EXPECT_EQ(x.Line, 2);
    XMLNode* text = a->Children[1];
    EXPECT_EQ(text->Name.Type, XML_TOKEN_TEXT);
    EXPECT_EQ(text->Name.Line, 3);
    // The token starts at the first character that is not blank, so the line break and two spaces
    // before "text" are not part of it.
    EXPECT_EQ(text->Name.Pos, 3);
    XMLParser::Free(root);
}

TEST(XMLSearch, NamesMatchExactlyAndOnlyElements) {
    // The children of <a> are, by index: 0 the text "display", 1 <dis>, 2 and 3 the two <display>
    // elements, 4 <displayed>. The text comes first on purpose, so a search that looked at
    // characters alone would stop there.
    XMLNode* root = ParseText("<a>display<dis/><display n=\"1\"/><display n=\"2\"/><displayed/></a>");
    ASSERT_NE(root, nullptr);
    XMLNode* a = XMLParser::SearchNode(root, "a");
    ASSERT_NE(a, nullptr);
    XMLNode* display = XMLParser::SearchNode(a, "display");
    ASSERT_NE(display, nullptr);
    // Of two elements with the same name, the search returns the earlier one.
    EXPECT_EQ(Text(display->Attributes.Get("n")), "1");
    EXPECT_EQ(XMLParser::SearchNode(a, "dis"), a->Children[1]);
    EXPECT_EQ(XMLParser::SearchNode(a, "disp"), nullptr);
    EXPECT_EQ(XMLParser::SearchNode(a, "Display"), nullptr);
    EXPECT_EQ(XMLParser::SearchNode(a, ""), nullptr);
    EXPECT_EQ(XMLParser::SearchNode(a, "displayed"), a->Children[4]);
    // A null node gives null instead of a crash, which is what lets later tests nest one
    // SearchNode call inside another and check only the final result.
    EXPECT_EQ(XMLParser::SearchNode(NULL, "a"), nullptr);
    // Only direct children are searched.
    EXPECT_EQ(XMLParser::SearchNode(root, "display"), nullptr);

    // A zeroed token stands for "nothing found", and must not count as a match even for an empty
    // name.
    Token empty = {};
    EXPECT_FALSE(XMLParser::MatchToken(empty, ""));
    EXPECT_TRUE(XMLParser::MatchToken(display->Name, "display"));
    // The lengths have to agree in both directions: a name that runs past the token fails, and so
    // does one that is only its beginning.
    EXPECT_FALSE(XMLParser::MatchToken(display->Name, "displayx"));
    EXPECT_FALSE(XMLParser::MatchToken(display->Name, "disp"));
    EXPECT_FALSE(XMLParser::MatchToken(display->Name, NULL));
    // Any token's text can be matched: the text node, an attribute value.
    EXPECT_TRUE(XMLParser::MatchToken(a->Children[0]->Name, "display"));
    EXPECT_TRUE(XMLParser::MatchToken(display->Attributes.Get("n"), "1"));
    XMLParser::Free(root);
}

TEST(XMLAttributesTest, GetAndExists) {
    XMLNode* root = ParseText("<a x=\"1\" empty=\"\"/>");
    ASSERT_NE(root, nullptr);
    // A reference into the tree, usable only until the root is freed.
    XMLAttributes& attributes = root->Children[0]->Attributes;
    EXPECT_TRUE(attributes.Exists("x"));
    EXPECT_TRUE(attributes.Exists("empty"));
    EXPECT_FALSE(attributes.Exists("X"));
    EXPECT_FALSE(attributes.Exists(NULL));
    EXPECT_EQ(attributes.Get("empty").Length, 0);
    // An absent attribute and one written as "" both have length 0, so the length cannot tell them
    // apart; Exists can.
    Token missing = attributes.Get("missing");
    EXPECT_EQ(missing.Length, 0);
    EXPECT_EQ(missing.Start, nullptr);

    XMLAttributes none;
    EXPECT_FALSE(none.Exists("x"));
    EXPECT_EQ(none.Get("x").Length, 0);
    // Attributes that belong to no node are disposed of by hand, and this must also work when
    // nothing was ever put in.
    none.Dispose();
    XMLParser::Free(root);
}

TEST(XMLTokens, Conversions) {
    XMLNode* root = ParseText("<a n=\"12.5\" i=\"-3\" w=\"abc\" h=\"0x10\" e=\"\">long text here</a>");
    ASSERT_NE(root, nullptr);
    XMLNode* a = root->Children[0];
    EXPECT_FLOAT_EQ(XMLParser::TokenToNumber(a->Attributes.Get("n")), 12.5f);
    EXPECT_FLOAT_EQ(XMLParser::TokenToNumber(a->Attributes.Get("i")), -3.0f);
    EXPECT_FLOAT_EQ(XMLParser::TokenToNumber(a->Attributes.Get("w")), 0.0f);
    // Hexadecimal is accepted, so "0x10" is 16. Text that is no number, an empty value and a
    // missing attribute all come out as 0, so a caller that must distinguish them has to check the
    // token first.
    EXPECT_FLOAT_EQ(XMLParser::TokenToNumber(a->Attributes.Get("h")), 16.0f);
    EXPECT_FLOAT_EQ(XMLParser::TokenToNumber(a->Attributes.Get("e")), 0.0f);
    EXPECT_FLOAT_EQ(XMLParser::TokenToNumber(a->Attributes.Get("missing")), 0.0f);

    char* text = XMLParser::TokenToString(a->Children[0]->Name);
    EXPECT_STREQ(text, "long text here");
    // TokenToString hands over a new block that the caller releases through Memory, not through
    // the tree.
    Memory::Free(text);
    EXPECT_EQ(XMLParser::TokenToStdString(a->Name), "a");

    // The size passed counts the terminating zero. Five bytes leave room for "long", one byte only
    // for the terminator, and a size of 0 must leave the buffer untouched, which is why it is
    // refilled before that call.
    char buffer[5] = "zzzz";
    XMLParser::CopyTokenToString(a->Children[0]->Name, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "long");
    XMLParser::CopyTokenToString(a->Name, buffer, 1);
    EXPECT_STREQ(buffer, "");
    strcpy(buffer, "zzzz");
    XMLParser::CopyTokenToString(a->Name, buffer, 0);
    EXPECT_STREQ(buffer, "zzzz");
    XMLParser::Free(root);

    // A long number is read whole.
    std::string digits = "<a n=\"" + std::string(100, '0') + "7\"/>";
    root = ParseText(digits);
    ASSERT_NE(root, nullptr);
    // The value is 101 characters long and only the last is not '0', so a conversion through a
    // shorter buffer would return 0.
    EXPECT_FLOAT_EQ(XMLParser::TokenToNumber(root->Children[0]->Attributes.Get("n")), 7.0f);
    XMLParser::Free(root);
}

TEST(XMLStreams, TheDocumentOwnsItsStreamOnlyOnSuccess) {
    std::string good = "<a/>";
    MemoryStream* stream = MemoryStream::New((void*)good.data(), good.size());
    XMLNode* root = XMLParser::ParseFromStream(stream);
    ASSERT_NE(root, nullptr);
    // The tree holds the very stream it was given. The test therefore frees the root and does not
    // close the stream as well.
    EXPECT_EQ(root->BaseStream, stream);
    EXPECT_EQ(good, "<a/>"); // a borrowed block is copied, not written
    XMLParser::Free(root);

    std::string bad = "<a x>";
    stream = MemoryStream::New((void*)bad.data(), bad.size());
    {
        LogCapture log;
        EXPECT_EQ(XMLParser::ParseFromStream(stream), nullptr);
    }
    // The failed parse left ownership here, so this Close is neither a leak fix-up nor a second
    // release.
    stream->Close();
}

TEST(XMLStreams, ParsingAStreamCopiesFromItsPosition) {
    std::string text = "junk<a/>";
    MemoryStream* source = MemoryStream::New((void*)text.data(), text.size());
    // Moves past "junk", leaving the 4 bytes "<a/>" to be parsed.
    source->Seek(4);
    // The cast selects the overload for a general Stream, which reads the rest into a stream of
    // its own. The source then stays with the caller even on success, hence the Close at the end.
    XMLNode* root = XMLParser::ParseFromStream((Stream*)source);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Dump(root), "(a)");
    EXPECT_NE(root->BaseStream, source);
    XMLParser::Free(root);
    source->Close();
}

// A fresh working directory with a "Resources" folder.
class XMLResources : public ::testing::Test {
protected:
    void SetUp() override {
        // The working directory belongs to the whole process, so it is saved here and restored in
        // TearDown; otherwise later tests would run in this folder.
        ASSERT_NE(getcwd(Saved, sizeof Saved), nullptr);
        ASSERT_EQ(chdir(Dir.Path.c_str()), 0);
        mkdir("Resources", 0777);
        WriteTextFile("Resources/GameConfig.xml", "<config><engine><framerate>30</framerate></engine></config>");
        WriteTextFile("Resources/Broken.xml", "<config>\n<engine x>\n</config>");
    }
    // Runs before the fixture's members are destroyed, so the process has already left the
    // temporary folder when Dir goes.
    void TearDown() override { ASSERT_EQ(chdir(Saved), 0); }
    TempDir Dir;
    char Saved[4096];
};

TEST_F(XMLResources, ResourcesParseByNormalisedName) {
    // There is no "Objects" folder under "Resources", so the file is found only if the name is
    // reduced to "GameConfig.xml" before it is opened.
    XMLNode* root = XMLParser::ParseFromResource("Objects/../GameConfig.xml");
    ASSERT_NE(root, nullptr);
    XMLNode* engine = XMLParser::SearchNode(XMLParser::SearchNode(root, "config"), "engine");
    ASSERT_NE(engine, nullptr);
    XMLNode* framerate = XMLParser::SearchNode(engine, "framerate");
    ASSERT_NE(framerate, nullptr);
    // The number is not on the element but in its text child, whose Name holds the "30".
    EXPECT_FLOAT_EQ(XMLParser::TokenToNumber(framerate->Children[0]->Name), 30.0f);
    XMLParser::Free(root);
}

TEST_F(XMLResources, MissingAndBrokenResourcesGiveNull) {
    LogCapture log;
    EXPECT_EQ(XMLParser::ParseFromResource("./Missing.xml"), nullptr);
    EXPECT_EQ(XMLParser::ParseFromResource("Broken.xml"), nullptr);
    EXPECT_EQ(XMLParser::ParseFromResource(NULL), nullptr);
    // Three calls but two errors: a null name returns null without logging. The messages below
    // also show the cleaned name, "Missing.xml" without its "./".
    EXPECT_EQ(log.Errors(), 2);
    EXPECT_TRUE(log.Contains("ERROR: Could not open ResourceStream from \"Missing.xml\"\n"));
    EXPECT_TRUE(log.Contains("ERROR: Could not parse XML \"Broken.xml\": Missing '=' after attribute name. "
                             "(line 2, column 10, near \">\")"))
        << log.Text();
}

// Every XML file of the Tiled test maps, by walking the folder.
void CollectTiledFiles(const std::string& folder, std::vector<std::string>* files) {
    // A folder that cannot be opened adds nothing to the list, and the walk goes on with the
    // others.
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        // Following "." or ".." would send the walk round the same folders or up out of the test
        // data.
        if (name == "." || name == "..")
            continue;
        std::string path = folder + "/" + name;
        struct stat info;
        // Folders are told apart by stat, not by name, so one whose name ends in ".tmx" is still
        // walked and not parsed.
        if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            CollectTiledFiles(path, files);
        else if (name.size() > 4 &&
                 (name.compare(name.size() - 4, 4, ".tmx") == 0 || name.compare(name.size() - 4, 4, ".tsx") == 0 ||
                  name.compare(name.size() - 3, 3, ".tx") == 0))
            files->push_back(path);
    }
    closedir(dir);
}

XMLNode* ParseFile(const std::string& path) {
    return ParseText(ReadTextFile(path));
}

TEST(XMLTiledMaps, EveryMapParses) {
    SKIP_WITHOUT_TESTDATA("tmx");
    std::vector<std::string> files;
    CollectTiledFiles(TestDataDir() + "/tmx", &files);
    // With no files the loop below would pass without having tested anything.
    ASSERT_FALSE(files.empty());
    for (const std::string& path : files) {
        LogCapture log;
        XMLNode* root = ParseFile(path);
        EXPECT_EQ(log.Text(), "") << path;
        ASSERT_NE(root, nullptr) << path;
        // These are the three top elements accepted for the collected files. The dump is built
        // only when the check fails, and cut to 200 characters because a whole map would flood the
        // output.
        EXPECT_TRUE(XMLParser::SearchNode(root, "map") || XMLParser::SearchNode(root, "tileset") ||
                    XMLParser::SearchNode(root, "template"))
            << path << ": " << Dump(root).substr(0, 200);
        XMLParser::Free(root);
    }
}

// A 100 by 100 layer as one <tile> element per cell, and another as CSV
// text in one text node.
TEST(XMLTiledMaps, LayersHoldOneTilePerCell) {
    SKIP_WITHOUT_TESTDATA("tmx/rs-tiled/tiled_xml.tmx");
    SKIP_WITHOUT_TESTDATA("tmx/rs-tiled/tiled_csv.tmx");
    XMLNode* xml = ParseFile(TestDataDir() + "/tmx/rs-tiled/tiled_xml.tmx");
    XMLNode* csv = ParseFile(TestDataDir() + "/tmx/rs-tiled/tiled_csv.tmx");
    ASSERT_NE(xml, nullptr);
    ASSERT_NE(csv, nullptr);
    // The encoding comes from the <?xml ...?> line, whose attributes sit on the document node
    // itself.
    EXPECT_EQ(Text(xml->Attributes.Get("encoding")), "UTF-8");

    XMLNode* map = XMLParser::SearchNode(xml, "map");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(XMLParser::TokenToNumber(map->Attributes.Get("width")), 100.0f);
    XMLNode* data = XMLParser::SearchNode(XMLParser::SearchNode(map, "layer"), "data");
    ASSERT_NE(data, nullptr);
    std::vector<int> fromElements;
    for (XMLNode* tile : data->Children) {
        ASSERT_TRUE(XMLParser::MatchToken(tile->Name, "tile"));
        // A <tile/> without gid still has to yield an entry, or the later cells would shift. Its
        // missing token converts to 0, so each element gives one number.
        fromElements.push_back(SaturateCast<int>(XMLParser::TokenToNumber(tile->Attributes.Get("gid"))));
    }

    XMLNode* csvData = XMLParser::SearchNode(XMLParser::SearchNode(XMLParser::SearchNode(csv, "map"), "layer"), "data");
    ASSERT_NE(csvData, nullptr);
    EXPECT_EQ(Text(csvData->Attributes.Get("encoding")), "csv");
    // The rows are separated by line breaks, yet all of them must arrive as one text.
    ASSERT_EQ(csvData->Children.size(), 1u);
    std::string values = Text(csvData->Children[0]->Name);
    std::vector<int> fromText;
    // For "30,0" the first round reads "30" and moves to 3, just past the comma. The second finds
    // no comma, so substr stops at the end, reads "0", and the position becomes the size, which
    // ends the loop. atoi skips the line break that precedes a new row.
    for (size_t at = 0; at < values.size();) {
        size_t comma = values.find(',', at);
        fromText.push_back(atoi(values.substr(at, comma - at).c_str()));
        at = comma == std::string::npos ? values.size() : comma + 1;
    }

    // Asserted before the elements are indexed. The two files hold different maps, so their
    // numbers are checked separately and not against each other.
    ASSERT_EQ(fromElements.size(), 10000u);
    EXPECT_EQ(fromElements[0], 30);
    EXPECT_EQ(fromElements[10], 0); // <tile/> has no gid
    ASSERT_EQ(fromText.size(), 10000u);
    EXPECT_EQ(fromText[0], 35);
    XMLParser::Free(xml);
    XMLParser::Free(csv);
}

} // namespace
