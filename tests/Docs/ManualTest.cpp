// The manual (README.md and docs/) holds what the engine does:
//
// - every ```zsl block of a chapter runs in build/zavel as a game's init
//   script (Bytecode/ExampleGame.h) and prints what the block fenced with
//   ``` after a line "prints:" shows, in order; "ERROR: message" there
//   stands for a runtime error the example shows on purpose;
// - a block fenced with "```zsl from PATH" (or xml, text ... from PATH)
//   quotes a file of the repository (the getting-started game's files,
//   which its own test plays): its lines stand in that file as they are,
//   one after another;
// - every link between the documents leads to a file that exists, and to a
//   heading of it when it names one;
// - the chapter on entities names every field, event and method the
//   engine gives them;
// - a native a document names in code (`Class.Native`) is one the engine has.
#include "Bytecode/ExampleGame.h"

#include <Engine/Bytecode/EntityNatives.h>
#include <Engine/Bytecode/ScriptEntity.h>
#include <Engine/Bytecode/StandardLibrary/NativeIndex.h>

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

std::string Source(const std::string& path) {
    return std::string(ZAVEL_SOURCE_DIR) + "/" + path;
}

struct Block {
    std::string Info; // what follows the opening ```
    std::string Code;
    std::vector<std::string> Prints;
    int Line = 0;
};

struct Document {
    std::vector<Block> Blocks;
    std::vector<std::string> Problems;
    std::vector<std::string> Text; // the lines outside fences
};

Document ReadDocument(const std::string& path) {
    Document doc;
    std::istringstream lines(ReadTextFile(Source(path)));
    std::string line, lastText;
    bool inFence = false, isPrints = false;
    int number = 0;
    for (Block block; std::getline(lines, line);) {
        number++;
        if (line.rfind("```", 0) == 0) {
            if (!inFence) {
                block = Block();
                block.Info = line.substr(3);
                block.Line = number;
                isPrints = lastText == "prints:";
                if (isPrints && block.Info != "")
                    doc.Problems.push_back(path + ":" + std::to_string(number) + ": a prints block fenced with ```" +
                                           block.Info);
                if (isPrints && (doc.Blocks.empty() || doc.Blocks.back().Info != "zsl"))
                    doc.Problems.push_back(path + ":" + std::to_string(number) + ": prints: after no ```zsl block");
            }
            else if (isPrints && !doc.Blocks.empty()) {
                std::istringstream printed(block.Code);
                for (std::string l; std::getline(printed, l);)
                    doc.Blocks.back().Prints.push_back(l);
            }
            else
                doc.Blocks.push_back(block);
            inFence = !inFence;
            lastText.clear();
            continue;
        }
        if (inFence) {
            block.Code += line + "\n";
            continue;
        }
        doc.Text.push_back(line);
        if (!line.empty())
            lastText = line;
    }
    if (inFence)
        doc.Problems.push_back(path + ": a fence that never closes");
    return doc;
}

// The chapters: README.md and docs/*.md but the generated reference.
std::vector<std::string> Chapters() {
    std::vector<std::string> chapters = {"README"};
    for (const std::string& name : FileNamesEndingIn(Source("docs"), ".md")) {
        if (name != "script-api")
            chapters.push_back("docs/" + name);
    }
    return chapters;
}

std::string PathOf(const std::string& chapter) {
    return chapter + ".md";
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name;
    for (char c : info.param)
        name += isalnum((unsigned char)c) ? c : '_';
    return name;
}

class ManualChapter : public ::testing::TestWithParam<std::string> {};

TEST_P(ManualChapter, ItsExamplesPrintWhatItSays) {
    Document doc = ReadDocument(PathOf(GetParam()));
    for (const std::string& problem : doc.Problems)
        ADD_FAILURE() << problem;
    for (const Block& block : doc.Blocks) {
        if (block.Info != "zsl")
            continue;
        SCOPED_TRACE(PathOf(GetParam()) + ":" + std::to_string(block.Line) + ":\n" + block.Code);
        ExampleGame::RunAndCheck(block.Code, block.Prints);
    }
}

TEST_P(ManualChapter, ItsQuotedFilesSayWhatItQuotes) {
    Document doc = ReadDocument(PathOf(GetParam()));
    const std::string from = " from ";
    for (const Block& block : doc.Blocks) {
        size_t at = block.Info.find(from);
        if (at == std::string::npos)
            continue;
        std::string file = block.Info.substr(at + from.size());
        SCOPED_TRACE(PathOf(GetParam()) + ":" + std::to_string(block.Line) + " quotes " + file);
        std::string text = ReadTextFile(Source(file));
        ASSERT_FALSE(text.empty()) << "no such file";
        bool atLineStart = false;
        for (size_t at = text.find(block.Code); at != std::string::npos; at = text.find(block.Code, at + 1))
            atLineStart |= at == 0 || text[at - 1] == '\n';
        EXPECT_TRUE(atLineStart) << "the quote is not in the file as it stands";
    }
}

// The fences a chapter uses: examples, quotes, what they print, commands
// and file texts.
TEST_P(ManualChapter, ItsFencesAreKnown) {
    Document doc = ReadDocument(PathOf(GetParam()));
    const std::set<std::string> known = {"", "zsl", "sh", "xml", "ini", "text"};
    for (const Block& block : doc.Blocks) {
        size_t from = block.Info.find(" from ");
        std::string language = block.Info.substr(0, from);
        EXPECT_TRUE(known.count(language) && (from == std::string::npos || language != ""))
            << PathOf(GetParam()) << ":" << block.Line << ": ```" << block.Info;
    }
}

INSTANTIATE_TEST_SUITE_P(Docs, ManualChapter, ::testing::ValuesIn(Chapters()), TestName);

// The anchor a heading gets: lower case, punctuation left out, blanks as
// hyphens; a repeated one gets -1, -2 ...
std::set<std::string> Anchors(const std::string& path) {
    std::set<std::string> anchors;
    std::map<std::string, int> seen;
    for (const std::string& line : ReadDocument(path).Text) {
        size_t hashes = line.find_first_not_of('#');
        if (hashes == 0 || hashes == std::string::npos || line[hashes] != ' ')
            continue;
        std::string slug;
        for (char c : line.substr(hashes + 1)) {
            if (isalnum((unsigned char)c) || c == '_' || c == '-')
                slug += (char)tolower((unsigned char)c);
            else if (c == ' ')
                slug += '-';
        }
        int n = seen[slug]++;
        anchors.insert(n == 0 ? slug : slug + "-" + std::to_string(n));
    }
    return anchors;
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Every Markdown link of a document outside code, as written.
std::vector<std::string> Links(const std::string& path) {
    std::vector<std::string> links;
    for (const std::string& line : ReadDocument(path).Text) {
        bool inCode = false;
        for (size_t i = 0; i < line.size(); i++) {
            if (line[i] == '`')
                inCode = !inCode;
            if (inCode || line.compare(i, 2, "](") != 0)
                continue;
            size_t end = line.find(')', i + 2);
            if (end != std::string::npos)
                links.push_back(line.substr(i + 2, end - i - 2));
        }
    }
    return links;
}

std::vector<std::string> Documents() {
    std::vector<std::string> documents = {"README.md", "Demo/README.md"};
    for (const std::string& name : FileNamesEndingIn(Source("docs"), ".md"))
        documents.push_back("docs/" + name + ".md");
    for (const std::string& name : FileNamesEndingIn(Source("docs/script-api-notes"), ".md"))
        documents.push_back("docs/script-api-notes/" + name + ".md");
    return documents;
}

TEST(Manual, EveryLinkLeadsToAFileAndHeadingThatExist) {
    int checked = 0;
    for (const std::string& document : Documents()) {
        for (const std::string& link : Links(document)) {
            if (link.rfind("http://", 0) == 0 || link.rfind("https://", 0) == 0)
                continue;
            size_t hash = link.find('#');
            std::string file = link.substr(0, hash);
            std::string anchor = hash == std::string::npos ? "" : link.substr(hash + 1);
            // A note's links are the links of the reference made of it.
            std::string from =
                document.rfind("docs/script-api-notes/", 0) == 0 ? std::string("docs/script-api.md") : document;
            std::string target = file.empty() ? from : FolderOf(from) + file;
            struct stat info;
            EXPECT_EQ(stat(Source(target).c_str(), &info), 0) << document << " links to " << link;
            if (!anchor.empty() && target.size() > 3 && target.compare(target.size() - 3, 3, ".md") == 0)
                EXPECT_TRUE(Anchors(target).count(anchor)) << document << " links to " << link << ", no such heading";
            checked++;
        }
    }
    EXPECT_GT(checked, 0);
}

// Prose names natives that examples never call; a renamed or removed one
// would stay named there. A name is the class's as scripts write it
// (`RSDK.Math.Sin1024` as well as `Math.Sin1024`, where a file uses the
// namespace), then the native's.
TEST(Manual, EveryNativeNamedInCodeIsOneTheEngineHas) {
    std::map<std::string, std::vector<int32>> classes; // "Math" is two
    for (int32 c = 0; c < NATIVE_CLASS_COUNT; c++) {
        const NativeClassInfo& klass = NativeIndex::Classes[c];
        classes[klass.Name].push_back(c);
        if (klass.Namespace)
            classes[std::string(klass.Namespace) + "." + klass.Name].push_back(c);
    }
    auto word = [](char c) { return isalnum((unsigned char)c) || c == '_'; };
    int checked = 0;
    for (const std::string& document : Documents()) {
        for (const std::string& line : ReadDocument(document).Text) {
            for (size_t open = line.find('`'); open != std::string::npos; open = line.find('`', open + 1)) {
                size_t close = line.find('`', open + 1);
                if (close == std::string::npos)
                    break;
                std::string span = line.substr(open + 1, close - open - 1);
                open = close;
                // Each dotted run of words in the span: its last word the
                // native, the words before it the class.
                for (size_t at = 0; at < span.size();) {
                    if (!word(span[at]) || (at > 0 && (word(span[at - 1]) || span[at - 1] == '.'))) {
                        at++;
                        continue;
                    }
                    size_t end = at;
                    while (end < span.size() && (word(span[end]) || (span[end] == '.' && end + 1 < span.size() &&
                                                                      word(span[end + 1]))))
                        end++;
                    std::string run = span.substr(at, end - at);
                    at = end;
                    size_t dot = run.rfind('.');
                    if (dot == std::string::npos || !isupper((unsigned char)run[dot + 1]))
                        continue;
                    auto klass = classes.find(run.substr(0, dot));
                    if (klass == classes.end())
                        continue;
                    std::string native = run.substr(dot + 1);
                    bool found = false;
                    for (int32 c : klass->second)
                        found = found || NativeIndex::Find(c, native.c_str()) >= 0;
                    EXPECT_TRUE(found) << document << " names " << run << ", which is no native";
                    checked++;
                }
            }
        }
    }
    EXPECT_GT(checked, 100);
}

TEST(Manual, TheEntitiesChapterNamesEveryFieldEventAndMethod) {
    std::string chapter = ReadTextFile(Source("docs/entities.md"));
    std::vector<std::string> names = {"Create"};
    for (int i = 0; i < ScriptEntity::LinkedNameCount(); i++)
        names.push_back(ScriptEntity::LinkedName(i));
    for (const char* edge : ScriptEntity::HitboxEdgeNames)
        names.push_back(edge);
    for (int e = 0; e < ScriptEntity::EVENT_COUNT; e++)
        names.push_back(ScriptEntity::EventName((ScriptEntity::Event)e));
    for (int m = 0; m < EntityNatives::Count; m++)
        names.push_back(EntityNatives::Table[m].Name);
    for (const std::string& name : names) {
        bool named = chapter.find("`" + name + "`") != std::string::npos ||
                     chapter.find("`this." + name + "(") != std::string::npos;
        EXPECT_TRUE(named) << "docs/entities.md does not name " << name;
    }
}

} // namespace
