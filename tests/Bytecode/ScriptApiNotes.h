#ifndef TESTS_BYTECODE_SCRIPTAPINOTES_H
#define TESTS_BYTECODE_SCRIPTAPINOTES_H

// What docs/script-api-notes/ says of the script API, read for the tests
// that make the reference from it (ScriptApiReferenceTest), check its types
// against the natives (HostileNativeCallsTest) and run its examples
// (ScriptApiExamplesTest).
//
// A notes file is a paragraph (any Markdown: the examples are in it), then
// one entry per native or method:
//
//     - Name(path: String, scope: Integer) -> Integer: the text, which may
//       go on over lines indented by two blanks.
//
// The signature holds the index's parameter text with a type after each
// name, "|" between forms as there; the type after "->" is what the native
// gives. Types are the words of TypeWords, joined by " or ". An example is
// a block fenced with ```zsl, and what it prints a block fenced with ```
// right after a line "prints:".

#include "TestUtils.h"

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace ScriptApiNotes {

inline std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

struct Entry {
    std::string Name;
    std::string Signature; // typed; empty for an entry without parentheses
    std::string Returns;
    std::string Text;
    bool Typed = false; // it had the "Name(...) -> Type" form
};

struct Example {
    std::string Code;
    std::vector<std::string> Prints;
};

struct File {
    std::string Paragraph;
    std::vector<Entry> Entries;
    std::vector<Example> Examples;
    std::vector<std::string> Problems;

    const Entry* Find(const std::string& name) const {
        for (const Entry& entry : Entries) {
            if (entry.Name == name)
                return &entry;
        }
        return nullptr;
    }
};

// The words a type is made of.
inline const std::set<std::string>& TypeWords() {
    static const std::set<std::string> words = {"Integer", "Decimal", "Number", "String", "Array", "Map",
        "Instance", "Function", "Stream", "Class", "any", "null"};
    return words;
}

// A type is words of TypeWords joined by " or ".
inline bool IsType(const std::string& type) {
    std::string rest = type;
    while (true) {
        size_t or_ = rest.find(" or ");
        std::string word = Trim(rest.substr(0, or_));
        if (!TypeWords().count(word))
            return false;
        if (or_ == std::string::npos)
            return true;
        rest = rest.substr(or_ + 4);
    }
}

// One parameter of a form: its name (with "..." for the rest of the
// arguments) and its type.
struct Parameter {
    std::string Name, Type;
    bool Optional = false;
};

// The parameter text of the index that a typed signature stands for: every
// ": Type" taken out. Types end at ",", "[", "]", "|" or the end.
inline std::string Untyped(const std::string& signature) {
    std::string out;
    for (size_t i = 0; i < signature.size(); i++) {
        if (signature.compare(i, 2, ": ") == 0) {
            size_t end = signature.find_first_of(",[]|", i);
            i = (end == std::string::npos ? signature.size() : end) - 1;
            // A blank before "|" and "[" belongs to the text around it.
            if (end != std::string::npos && (signature[end] == '|' || signature[end] == '['))
                out += ' ';
            continue;
        }
        out += signature[i];
    }
    // Blanks as the index writes them: one, and none before ",", "]".
    std::string tidy;
    for (char c : out) {
        if (c == ' ' && (tidy.empty() || tidy.back() == ' '))
            continue;
        if ((c == ',' || c == ']') && !tidy.empty() && tidy.back() == ' ')
            tidy.pop_back();
        tidy += c;
    }
    return Trim(tidy);
}

// The forms of a typed signature, each its parameters in order.
inline std::vector<std::vector<Parameter>> Forms(const std::string& signature) {
    std::vector<std::vector<Parameter>> forms(1);
    int depth = 0;
    std::string token;
    auto flush = [&]() {
        std::string item = Trim(token);
        token.clear();
        if (item.empty())
            return;
        size_t colon = item.find(": ");
        Parameter p;
        p.Name = Trim(item.substr(0, colon));
        p.Type = colon == std::string::npos ? "" : Trim(item.substr(colon + 2));
        p.Optional = depth > 0;
        forms.back().push_back(p);
    };
    for (char c : signature) {
        if (c == '[' || c == ']' || c == ',' || c == '|') {
            flush();
            if (c == '[')
                depth++;
            else if (c == ']')
                depth--;
            else if (c == '|')
                forms.emplace_back();
            continue;
        }
        token += c;
    }
    flush();
    return forms;
}

// "- Name(signature) -> Returns: text" or "- Name: text".
inline bool ReadEntryLine(const std::string& line, Entry* entry) {
    if (line.rfind("- ", 0) != 0)
        return false;
    size_t open = line.find('(');
    size_t colon = line.find(": ");
    if (open != std::string::npos && (colon == std::string::npos || open < colon)) {
        size_t arrow = line.find(") -> ", open);
        size_t textAt = arrow == std::string::npos ? arrow : line.find(": ", arrow + 5);
        if (textAt != std::string::npos) {
            entry->Name = line.substr(2, open - 2);
            entry->Signature = line.substr(open + 1, arrow - open - 1);
            entry->Returns = line.substr(arrow + 5, textAt - arrow - 5);
            entry->Text = line.substr(textAt + 2);
            entry->Typed = true;
            return true;
        }
        // "- Name (a remark): text", as the field notes are.
        colon = line.find("): ", open);
        if (colon != std::string::npos)
            colon++;
    }
    if (colon == std::string::npos)
        return false;
    entry->Name = line.substr(2, colon - 2);
    entry->Text = line.substr(colon + 2);
    return true;
}

inline File Read(const std::string& path) {
    File file;
    std::istringstream lines(ReadTextFile(path));
    std::string line;
    bool inFence = false, fenceIsCode = false, afterPrints = false;
    while (std::getline(lines, line)) {
        if (file.Entries.empty() && (inFence || line.rfind("```", 0) == 0 || line.empty() || line.rfind("- ", 0))) {
            file.Paragraph += (file.Paragraph.empty() ? "" : "\n") + line;
            if (line.rfind("```", 0) == 0) {
                if (!inFence) {
                    fenceIsCode = line == "```zsl";
                    if (fenceIsCode)
                        file.Examples.emplace_back();
                    else if (!afterPrints || file.Examples.empty())
                        file.Problems.push_back("a fenced block that is neither ```zsl nor what one prints");
                }
                inFence = !inFence;
                if (!inFence)
                    afterPrints = false;
                continue;
            }
            if (inFence && fenceIsCode)
                file.Examples.back().Code += line + "\n";
            else if (inFence)
                file.Examples.back().Prints.push_back(line);
            else if (!line.empty())
                afterPrints = line == "prints:";
            continue;
        }
        Entry entry;
        if (ReadEntryLine(line, &entry))
            file.Entries.push_back(entry);
        else if (line.rfind("  ", 0) == 0 && !file.Entries.empty())
            file.Entries.back().Text += " " + Trim(line);
        else if (!line.empty())
            file.Problems.push_back("a line outside any entry: " + line);
    }
    // Trailing blank lines of the paragraph.
    while (!file.Paragraph.empty() && file.Paragraph.back() == '\n')
        file.Paragraph.pop_back();
    return file;
}

// What is wrong with an entry's types; empty when nothing is.
inline std::string TypeProblem(const Entry& entry) {
    if (!entry.Typed)
        return "no typed signature (Name(arg: Type, ...) -> Type: text)";
    if (!IsType(entry.Returns))
        return "the return type \"" + entry.Returns + "\" is not made of the type words";
    for (const std::vector<Parameter>& form : Forms(entry.Signature)) {
        for (const Parameter& p : form) {
            if (p.Type.empty())
                return "parameter " + p.Name + " has no type";
            if (!IsType(p.Type))
                return "parameter " + p.Name + " has the type \"" + p.Type + "\", not made of the type words";
        }
    }
    return "";
}

} // namespace ScriptApiNotes

#endif /* TESTS_BYTECODE_SCRIPTAPINOTES_H */
