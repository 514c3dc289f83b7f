/*
 * Checks the string helpers of StringUtils by exact result, including what they return for null,
 * empty, oversized and unterminated input. Most tests walk a table of cases and stream the input
 * into the failure message, so a broken row names itself. Path normalising and wildcard matching
 * are also run on random input against a second implementation, which covers combinations the
 * tables miss. Helpers that return a new block have their result passed through Own, which copies
 * the text and frees the block, so an expectation can compare plain strings without leaking.
 */
#include "TestUtils.h"

#include <Engine/Diagnostics/Memory.h>
#include <Engine/Utilities/StringUtils.h>

#include <cmath>
#include <filesystem>
#include <random>

namespace {

// Takes a new block and returns its text (or "<null>").
static std::string Own(char* block) {
    // A std::string must not be built from a null pointer; the marker also keeps a null result
    // distinct from an empty one.
    if (!block)
        return "<null>";
    // The copy has to be made before the block is freed.
    std::string text = block;
    Memory::Free(block);
    return text;
}

TEST(StringUtilsNormalizePath, LexicalNormalForm) {
    struct Case {
        const char* Path;
        const char* Normal;
    };
    // A ".." removes the name before it, or stays when a relative path has none left: in
    // "a/../../b" the first cancels "a" and the second remains, giving "../b". At the root it is
    // dropped. Only '/' separates names while this happens: "a\..\b" merely has its backslashes
    // turned, and in "a\b/../c" the ".." removes "a\b" as one name. A path that cancels out
    // entirely becomes ".", but an empty one stays empty.
    const Case cases[] = {
        {"./Objects/./a.zsl", "Objects/a.zsl"},
        {"a/../b", "b"},
        {"a/../../b", "../b"},
        {"/../a", "/a"},
        {"a/b/..", "a/"},
        {"a/..", "."},
        {"a\\..\\b", "a/../b"},
        {"", ""},
        {".", "."},
        {"./", "."},
        {"..", ".."},
        {"../", ".."},
        {"../a/..", ".."},
        {"a/b/../..", "."},
        {"/", "/"},
        {"//", "/"},
        {"/..", "/"},
        {"/a/..", "/"},
        {"//a//b/", "/a/b/"},
        {"a/./", "a/"},
        {"a/.", "a/"},
        {"a/b/./../c", "a/c"},
        {"../../a/b/../c", "../../a/c"},
        {"...", "..."},
        {"..a/.b/c..", "..a/.b/c.."},
        {"Objects/../GameConfig.xml", "GameConfig.xml"},
        {"Sprites/Player.bin", "Sprites/Player.bin"},
        {"CaSe/KePt", "CaSe/KePt"},
        {"a\\b/../c", "c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Own(StringUtils::NormalizePath(c.Path)), c.Normal) << c.Path;
    EXPECT_EQ(StringUtils::NormalizePath(NULL), nullptr);
}

// Without backslashes the normal form is the standard library's lexical
// one, and normalising twice changes nothing.
TEST(StringUtilsNormalizePath, AgreesWithTheStandardLexicalForm) {
    // The fixed seed gives the same paths on each run, so a failure can be repeated.
    std::mt19937 random(11);
    for (int i = 0; i < 20000; i++) {
        std::string path;
        // Lengths run from 0 to 12; three characters are enough to form names, empty parts, "."
        // and "..", as well as mixtures such as "a..".
        for (int n = random() % 13; n > 0; n--)
            path += "a/."[random() % 3];
        std::string normal = Own(StringUtils::NormalizePath(path.c_str()));
        ASSERT_EQ(normal, std::filesystem::path(path).lexically_normal().generic_string()) << path;
        ASSERT_EQ(Own(StringUtils::NormalizePath(normal.c_str())), normal) << path;
    }
}

TEST(StringUtilsWildcardMatch, Patterns) {
    struct Case {
        const char* Text;
        const char* Pattern;
        bool Matches;
    };
    // The pattern has to cover the whole text, and case counts. A star may stand for nothing, but
    // once the text is used up only a single final star still matches: "abc*" accepts "abc", while
    // "ab**" rejects "ab".
    const Case cases[] = {
        {"abc", "*", true},
        {"abc", "a?c", true},
        {"abc", "*c", true},
        {"", "*", true},
        {"", "", true},
        {"ab", "ab**", false},
        {"a", "", false},
        {"", "?", false},
        {"", "**", false},
        {"abc", "abc*", true},
        {"abc", "a*b*c", true},
        {"abc", "*b", false},
        {"abc", "ABC", false},
        {"main.zsl", "*.zsl", true},
        {"main.zsl.bak", "*.zsl", false},
        {"a.zsl", "?.zsl", true},
        {"ab.zsl", "?.zsl", false},
        {"aaaa", "*a*a", true},
        {"x", "*?", true},
        {"x", "?*", true},
        // A star in the text is an ordinary character to a "*".
        {"*x", "*", true},
        {"a*b", "a*b", true},
        {"a*b", "*b", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringUtils::WildcardMatch(c.Text, c.Pattern), c.Matches) << c.Text << " ~ " << c.Pattern;
    EXPECT_FALSE(StringUtils::WildcardMatch(NULL, "*"));
    EXPECT_FALSE(StringUtils::WildcardMatch("a", NULL));
}

// The matcher's rules, written the plain recursive way.
static bool ReferenceMatch(const char* t, const char* p) {
    if (!*t && !*p)
        return true;
    // Besides setting the rule for stars after the end of the text, this keeps the star branch
    // below in bounds. With the text used up, only a final star gets there, and its first call
    // compares two empty strings and succeeds, so t + 1 is never tried past the terminator.
    if (!*t && *p == '*' && p[1])
        return false;
    // The star either ends here or takes one more character and stays in force.
    if (*p == '*')
        return ReferenceMatch(t, p + 1) || ReferenceMatch(t + 1, p);
    // A '?' needs a real character, so it fails at the end of the text.
    if ((*p == '?' && *t) || (*p && *p == *t))
        return ReferenceMatch(t + 1, p + 1);
    return false;
}

TEST(StringUtilsWildcardMatch, AgreesWithTheRecursiveRules) {
    std::mt19937 random(7);
    const char alphabet[] = "ab*?";
    for (int i = 0; i < 20000; i++) {
        std::string text, pattern;
        // At most six characters each, because the recursive reference branches at every star.
        for (int n = random() % 7; n > 0; n--)
            text += alphabet[random() % 3]; // a, b and literal stars
        for (int n = random() % 7; n > 0; n--)
            pattern += alphabet[random() % 4];
        ASSERT_EQ(StringUtils::WildcardMatch(text.c_str(), pattern.c_str()),
            ReferenceMatch(text.c_str(), pattern.c_str()))
            << text << " ~ " << pattern;
    }
}

// The text has no 'b', so the match must fail, but only after the stars have been considered. A
// matcher that retried every split of 3000 characters among 300 stars would practically never
// finish.
TEST(StringUtilsWildcardMatch, ManyStarsStayFast) {
    std::string text(3000, 'a');
    std::string pattern;
    for (int i = 0; i < 300; i++)
        pattern += "*a";
    pattern += "b";
    EXPECT_FALSE(StringUtils::WildcardMatch(text.c_str(), pattern.c_str()));
}

TEST(StringUtilsStrCaseStr, FindsIgnoringCase) {
    const char* hello = "HelloWorld";
    // EXPECT_EQ on char pointers compares addresses, so this checks the position of the match and
    // not just its text.
    EXPECT_EQ(StringUtils::StrCaseStr(hello, "WORLD"), hello + 5);
    EXPECT_EQ(StringUtils::StrCaseStr(hello, "hello"), hello);
    EXPECT_EQ(StringUtils::StrCaseStr(hello, ""), hello);
    EXPECT_EQ(StringUtils::StrCaseStr("abc", "abcd"), nullptr);
    EXPECT_EQ(StringUtils::StrCaseStr("abc", "x"), nullptr);
    EXPECT_EQ(StringUtils::StrCaseStr("aab", "ab"), (const char*)"aab" + 1);
}

TEST(StringUtilsBoundedCopies, CopyAndConcat) {
    char buffer[8];
    // The return value is the full source length, not the number of characters written: 10 here,
    // although only four and the terminator fit. A result not below the size therefore means the
    // text was cut.
    EXPECT_EQ(StringUtils::Copy(buffer, "0123456789", 5), 10u);
    EXPECT_STREQ(buffer, "0123");
    EXPECT_EQ(StringUtils::Copy(buffer, "ab", 8), 2u);
    EXPECT_STREQ(buffer, "ab");
    // A marker to show that size 0 writes nothing, not even a terminator.
    buffer[0] = 'q';
    EXPECT_EQ(StringUtils::Copy(buffer, "ab", 0), 2u);
    EXPECT_EQ(buffer[0], 'q');

    struct Case {
        size_t Size;
        const char* Result;
        size_t Returned;
    };
    // The size is that of the whole buffer, including the text already there and the terminator.
    // Size 4 leaves room for one more character, size 3 for none, and the return value is the
    // untruncated length, 2 + 2.
    const Case cases[] = {
        {4, "abc", 4},
        {5, "abcd", 4},
        {8, "abcd", 4},
        {3, "ab", 4},
    };
    for (const Case& c : cases) {
        char dest[8] = "ab";
        EXPECT_EQ(StringUtils::Concat(dest, "cd", c.Size), c.Returned) << c.Size;
        EXPECT_STREQ(dest, c.Result) << c.Size;
    }
    // With no terminator within the size, the old length counts as the size itself, so the result
    // is 4 + 2 and the buffer is left alone.
    char unterminated[4] = {'w', 'x', 'y', 'z'};
    EXPECT_EQ(StringUtils::Concat(unterminated, "cd", 4), 6u);
    EXPECT_EQ(std::string(unterminated, 4), "wxyz");
}

TEST(StringUtilsNumbers, ToNumber) {
    struct Case {
        const char* Text;
        bool Ok;
        int Value;
    };
    // The ends of the int range are accepted and one step beyond fails. Leading space is allowed,
    // trailing space is not, and empty text counts as 0.
    const Case cases[] = {
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"12 ", false, 0},
        {" 12", true, 12},
        {"+7", true, 7},
        {"", true, 0},
        {"0x10", false, 0},
        {"1.5", false, 0},
        {"-", false, 0},
        {"abc", false, 0},
    };
    for (const Case& c : cases) {
        // The value -99 shows that a failed conversion leaves the output untouched.
        int value = -99;
        EXPECT_EQ(StringUtils::ToNumber(&value, c.Text), c.Ok) << c.Text;
        EXPECT_EQ(value, c.Ok ? c.Value : -99) << c.Text;
        value = -99;
        EXPECT_EQ(StringUtils::ToNumber(&value, std::string(c.Text)), c.Ok) << c.Text;
    }
}

TEST(StringUtilsNumbers, ToDecimal) {
    struct Case {
        const char* Text;
        bool Ok;
        double Value;
    };
    // Overflow in either direction fails, but underflow succeeds as 0. Hexadecimal is accepted
    // here, unlike in ToNumber.
    const Case cases[] = {
        {"1.5", true, 1.5},
        {"-2e3", true, -2000.0},
        {"0x10", true, 16.0},
        {"1e400", false, 0},
        {"-1e400", false, 0},
        {"1e-400", true, 0.0},
        {"inf", true, INFINITY},
        {"", true, 0.0},
        {"1.5x", false, 0},
        {"1.5 ", false, 0},
    };
    for (const Case& c : cases) {
        double value = -99;
        EXPECT_EQ(StringUtils::ToDecimal(&value, c.Text), c.Ok) << c.Text;
        if (c.Ok)
            EXPECT_EQ(value, c.Value) << c.Text;
        else
            EXPECT_EQ(value, -99) << c.Text;
    }
    // NaN is unequal even to itself, so it cannot be a row of the table.
    double value = 0;
    EXPECT_TRUE(StringUtils::ToDecimal(&value, std::string("nan")));
    EXPECT_TRUE(std::isnan(value));
}

TEST(StringUtilsPaths, PartsOfAPath) {
    // No separator gives null, while a separator at the very start gives an empty string.
    EXPECT_EQ(Own(StringUtils::GetPath("file.txt")), "<null>");
    EXPECT_EQ(Own(StringUtils::GetPath("/file.txt")), "");
    EXPECT_EQ(Own(StringUtils::GetPath("a/b/c.txt")), "a/b");
    EXPECT_EQ(Own(StringUtils::GetPath("a\\b\\c.txt")), "a\\b");
    EXPECT_EQ(Own(StringUtils::GetPath("a\\b/c.txt")), "a\\b");
    EXPECT_EQ(StringUtils::GetPath(NULL), nullptr);

    const char* path = "dir/sub\\name.ext";
    // The result points into the argument, so nothing is freed. A '/' takes precedence over a
    // later backslash: the name here is "sub\name.ext".
    EXPECT_EQ(StringUtils::GetFilename(path), path + 4);
    EXPECT_STREQ(StringUtils::GetFilename("a\\b"), "b");
    EXPECT_STREQ(StringUtils::GetFilename("plain"), "plain");
    EXPECT_EQ(StringUtils::GetFilename((const char*)NULL), nullptr);

    // The text after the last dot is taken, even when that dot belongs to a directory.
    EXPECT_STREQ(StringUtils::GetExtension("dir.old/file"), "old/file");
    EXPECT_STREQ(StringUtils::GetExtension("a.tar.gz"), "gz");
    EXPECT_EQ(StringUtils::GetExtension("noext"), nullptr);
    EXPECT_EQ(StringUtils::GetExtension((const char*)NULL), nullptr);
}

TEST(StringUtilsPaths, ConcatAndSeparators) {
    // A '/' is added unless the first part already ends in either kind of separator; an empty
    // first part gets one too.
    EXPECT_EQ(Own(StringUtils::ConcatPaths("dir/", "a")), "dir/a");
    EXPECT_EQ(Own(StringUtils::ConcatPaths("dir", "a")), "dir/a");
    EXPECT_EQ(Own(StringUtils::ConcatPaths("dir\\", "a")), "dir\\a");
    EXPECT_EQ(Own(StringUtils::ConcatPaths("", "a")), "/a");
    EXPECT_EQ(StringUtils::ConcatPaths(NULL, "a"), nullptr);
    EXPECT_EQ(StringUtils::ConcatPaths("a", NULL), nullptr);

    EXPECT_EQ(Own(StringUtils::ReplacePathSeparators("a\\b\\c")), "a/b/c");
    EXPECT_EQ(StringUtils::ReplacePathSeparators(NULL), nullptr);
    // A writable array, since the replacement changes the text itself.
    char text[] = "x\\y";
    EXPECT_EQ(StringUtils::ReplacePathSeparatorsInPlace(text), text);
    EXPECT_STREQ(text, "x/y");
}

TEST(StringUtilsBlocks, CreateDuplicateResize) {
    EXPECT_EQ(Own(StringUtils::Create((void*)"abcdef", 3)), "abc");
    EXPECT_EQ(Own(StringUtils::Create(std::string("text"))), "text");
    char source[] = "token text";
    // The token starts at "text", six characters into the source, and its length decides how much
    // is copied; a negative length gives an empty string.
    Token token = {0, source + 6, 4, 1, 7};
    EXPECT_EQ(Own(StringUtils::Create(token)), "text");
    token.Length = -3;
    EXPECT_EQ(Own(StringUtils::Create(token)), "");

    EXPECT_EQ(Own(StringUtils::Duplicate("dup")), "dup");
    EXPECT_EQ(StringUtils::Duplicate(NULL), nullptr);
    EXPECT_EQ(Own(StringUtils::Duplicate("abcdef", 2)), "ab");
    EXPECT_EQ(Own(StringUtils::Duplicate("ab", 10)), "ab");
    // The limit must also bound the search for the end, as no terminator follows the three
    // characters.
    char unterminated[3] = {'x', 'y', 'z'};
    EXPECT_EQ(Own(StringUtils::Duplicate(unterminated, 3)), "xyz");

    // Resize takes over the block it is given, so only the last pointer is freed. Growing to 6
    // must zero the new characters and the terminator, hence the comparison of seven bytes with an
    // explicit length.
    char* grown = StringUtils::Resize(StringUtils::Duplicate("ab"), 6);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(std::string(grown, 7), std::string("ab\0\0\0\0\0", 7));
    char* cut = StringUtils::Resize(grown, 1);
    EXPECT_EQ(Own(cut), "a");

    EXPECT_TRUE(StringUtils::StartsWith("prefix.txt", "prefix"));
    EXPECT_TRUE(StringUtils::StartsWith("abc", ""));
    EXPECT_FALSE(StringUtils::StartsWith("ab", "abc"));
    EXPECT_FALSE(StringUtils::StartsWith(NULL, "a"));
}

} // namespace
