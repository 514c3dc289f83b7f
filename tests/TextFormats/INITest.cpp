/*
 * Tests the INI document class by what it reads, writes, looks up and reports. Most cases turn
 * text into a document through ReadText, then compare the one-line form from Dump, or the text
 * from WriteText, with a literal. Two small streams stand in for failing input and output:
 * CutStream ends before its claimed length, and ShortStream runs out of room. LogCapture objects
 * are made just before the calls whose messages matter. Documents are released with Dispose rather
 * than delete, as the last step on them.
 */
#include "LogCapture.h"
#include "TestUtils.h"

#include <Engine/IO/MemoryStream.h>
#include <Engine/TextFormats/INI/INI.h>

#include <string>

namespace {

// The document as one line: each section as "[name]" ("<top>" for the top
// section) followed by its properties as "key=value;".
std::string Dump(INI* ini) {
    std::string out;
    // Sections and properties are visited in stored order and duplicates are printed too, so a
    // comparison of two dumps also checks order and repeats.
    for (INISection* section : ini->Sections) {
        // A null name marks the top section, while an empty one is a real section: "[]\nk=v\n"
        // dumps as "<top>[]k=v;".
        out += section->Name ? "[" + std::string(section->Name) + "]" : std::string("<top>");
        for (INIProperty* property : section->Properties)
            out += std::string(property->Key) + "=" + property->Value + ";";
    }
    return out;
}

// Parses text into a new document that the caller must dispose. A failed read is only recorded
// with EXPECT_TRUE, because gtest's ASSERT macros cannot be used in a function that returns a
// value.
INI* ReadText(const std::string& text) {
    INI* ini = INI::New("test.ini");
    // The stream reads from this local copy, which is gone once the function returns, so the
    // document must not point into it.
    std::string copy = text;
    // Empty text is passed as a pointer to a literal with size 0, so the stream still gets a
    // non-null pointer.
    MemoryStream* stream = MemoryStream::New(copy.empty() ? (void*)"" : (void*)copy.data(), copy.size());
    EXPECT_TRUE(ini->Read(stream));
    stream->Close();
    return ini;
}

std::string WriteText(INI* ini) {
    MemoryStream* stream = MemoryStream::New((size_t)0);
    EXPECT_TRUE(ini->Write(stream));
    // The bytes are copied out with their explicit length before Close, since the stream's memory
    // is not to be used after that.
    std::string text((char*)stream->PointerStart, (size_t)stream->Size);
    stream->Close();
    return text;
}

// Pins the line rules. Spaces around "=" and at the end of a line go, but "k = v = w" keeps its
// second "=". A space inside a key starts it anew ("a b = c" gives b), while a tab stays part of
// it. A line without a key or without "=" adds nothing, and neither does an unclosed "[open". Text
// may follow the "]" on the same line, and repeated sections and keys are all kept.
TEST(INIRead, LinesBecomeSectionsAndProperties) {
    struct Case {
        std::string Text;
        const char* Expected;
    } cases[] = {
        {"a = 1\n[s]\nb=2\n", "<top>a=1;[s]b=2;"},
        {"", "<top>"},
        {"name =   \n", "<top>name=;"},
        {"k=", "<top>k=;"},
        {"a = 1\nlast", "<top>a=1;"},
        {"a = 1\nlast words", "<top>a=1;"},
        {"k = h\xC3\xA9llo w\xC3\xB6rld\r\n", "<top>k=h\xC3\xA9llo w\xC3\xB6rld;"},
        {"\xC3\xA9t\xC3\xA9 = 1\n", "<top>\xC3\xA9t\xC3\xA9=1;"},
        {"a=1\r\nb = 2\r\n", "<top>a=1;b=2;"},
        {"k = 1 \t \r\n", "<top>k=1;"},
        {"k = v = w\n", "<top>k=v = w;"},
        {"k = a ; b\n", "<top>k=a ; b;"},
        {"; a comment\nk = 1\n  ;another = 2\n", "<top>k=1;"},
        // "#" starts no comment: it is a key without "=", and the line goes
        // on from the next word.
        {"# c = 3\n", "<top>c=3;"},
        {"a b = c\n", "<top>b=c;"},
        {"k\tx = 1\n", "<top>k\tx=1;"},
        {"=v\nk=v\n", "<top>k=v;"},
        {"novalue\nk=v\n", "<top>k=v;"},
        {"[s] x = 1\n", "<top>[s]x=1;"},
        {"[ spaced ]\n", "<top>[ spaced ]"},
        {"[]\nk=v\n", "<top>[]k=v;"},
        {"[open\nk = v\n", "<top>k=v;"},
        {"[open", "<top>"},
        {"[s]\na=1\n[s]\na=2\n", "<top>[s]a=1;[s]a=2;"},
        {"a=1\na=2\n", "<top>a=1;a=2;"},
        {"\n\n   \t\n", "<top>"},
        {"k =\tv\n", "<top>k=v;"},
        {"k = \n= x\n", "<top>k=;"},
    };
    for (const Case& c : cases) {
        INI* ini = ReadText(c.Text);
        EXPECT_EQ(Dump(ini), c.Expected) << "text: " << c.Text;
        ini->Dispose();
    }
}

TEST(INIRead, AZeroByteEndsTheTextWithAWarning) {
    LogCapture log;
    // The length is given because a string built from the bare literal would stop at the zero
    // byte. "a=1\n" fills offsets 0 to 3, so the zero sits at offset 4, and b=2 after it must not
    // appear.
    INI* ini = ReadText(std::string("a=1\n\0b=2\n", 9));
    EXPECT_EQ(Dump(ini), "<top>a=1;");
    EXPECT_TRUE(log.Contains("WARNING: INI text holds a zero byte at offset 4"));
    ini->Dispose();
}

TEST(INIRead, AFilesWarningNamesTheFile) {
    TempDir dir;
    std::string path = dir.File("settings.ini");
    WriteTextFile(path, std::string("a=1\n\0b=2\n", 9));
    LogCapture log;
    INI* ini = INI::Load(path.c_str());
    ASSERT_NE(ini, nullptr);
    EXPECT_TRUE(log.Contains("the rest of it is ignored. (" + path + ")")) << log.Text();
    ini->Dispose();
}

TEST(INIRead, ReadReplacesTheContentAndKeepsTheFileName) {
    INI* ini = ReadText("a=1\n[s]\nb=2\n");
    std::string text = "[t]\nc = 3\n";
    MemoryStream* stream = MemoryStream::New((void*)text.data(), text.size());
    ASSERT_TRUE(ini->Read(stream));
    stream->Close();
    // The old a and [s] are gone, but the top section remains, now empty, although the new text
    // begins with a section header.
    EXPECT_EQ(Dump(ini), "<top>[t]c=3;");
    EXPECT_STREQ(ini->Filename, "test.ini");
    ini->Dispose();
}

TEST(INIRead, ReadStartsAtTheStreamPosition) {
    std::string text = "x=0\nk=v\n";
    MemoryStream* stream = MemoryStream::New((void*)text.data(), text.size());
    // Skips the four bytes of "x=0\n", so that only k=v is left to read.
    stream->Seek(4);
    INI* ini = INI::New(NULL);
    ASSERT_TRUE(ini->Read(stream));
    EXPECT_EQ(Dump(ini), "<top>k=v;");
    stream->Close();
    ini->Dispose();
}

// A stream whose reads stop short of the length it claims, as when a read
// fails or the file shrinks while it is read.
class CutStream : public Stream {
public:
    CutStream(const std::string& text, uint64 claimed) : Text(text), Claimed(claimed) {}
    uint64 Length() override { return Claimed; }
    uint64 Position() override { return At; }
    size_t ReadBytes(void* data, size_t n) override {
        // Takes the smaller of the request and what is left. At therefore never passes
        // Text.size(), the subtraction cannot wrap around, and a read at the end returns 0.
        size_t taken = n < Text.size() - At ? n : Text.size() - At;
        memcpy(data, Text.data() + At, taken);
        At += taken;
        return taken;
    }
    std::string Text;
    uint64 Claimed;
    size_t At = 0;
};

TEST(INIRead, AReadCutShortIsAFailureAndKeepsTheContent) {
    INI* ini = ReadText("a=1\n");
    LogCapture log;
    // The text has 12 bytes but the stream claims 40, so the reader runs out 28 bytes early.
    // Although those 12 bytes would parse, none of them may replace a=1, and just one error is
    // logged.
    CutStream cut("b=2\n[s]\nc=3\n", 40);
    EXPECT_FALSE(ini->Read(&cut));
    EXPECT_EQ(Dump(ini), "<top>a=1;");
    EXPECT_EQ(log.Errors(), 1);

    // Here the claimed length matches the 4 bytes of text, which shows that the document is still
    // usable after the failed read.
    CutStream whole("b=2\n", 4);
    EXPECT_TRUE(ini->Read(&whole));
    EXPECT_EQ(Dump(ini), "<top>b=2;");
    ini->Dispose();
}

// The blank line goes between sections, not before the first one written: an empty top section
// writes nothing, so "[s]" then opens the output. An empty value still gets its "=" with a space
// on both sides.
TEST(INIWrite, SectionsAreSeparatedByOneBlankLine) {
    struct Case {
        std::string Text;
        const char* Written;
    } cases[] = {
        {"a = 1\n[s]\nb=2\n", "a = 1\n\n[s]\nb = 2\n"},
        {"", ""},
        {"[s]\nb=2\n", "[s]\nb = 2\n"},
        {"[empty]\n[s]\nb=2\n", "[empty]\n\n[s]\nb = 2\n"},
        {"a=1\n", "a = 1\n"},
        {"[]\nk=\n", "[]\nk = \n"},
    };
    for (const Case& c : cases) {
        INI* ini = ReadText(c.Text);
        EXPECT_EQ(WriteText(ini), c.Written) << "text: " << c.Text;
        ini->Dispose();
    }
}

TEST(INIWrite, WrittenDocumentsReadBackTheSame) {
    INI* ini = INI::New("x.ini");
    ini->SetString(NULL, "top", "first");
    ini->SetString("display", "width", "1280");
    ini->SetBool("display", "fullscreen", true);
    ini->SetInteger("audio", "volume", -5);
    ini->SetDecimal("audio", "pan", 0.25);
    ini->SetString("game", "modpacks", "Mods/M\xC3\xBCsic.zavel");
    ini->SetString("game", "empty", "");
    ini->AddSection("keys");
    ini->AddSection("game"); // a duplicate section name survives too
    // Goes through the section object, because a setter given the name "game" would change the
    // first section of that name.
    ini->Sections.back()->AddProperty("second", "2");

    INI* copy = ReadText(WriteText(ini));
    EXPECT_EQ(Dump(copy), Dump(ini));
    // Comparing the two dumps alone would miss a mistake made in both documents, so the literal
    // fixes the content as well. It also shows the stored number format: 0.25 becomes 0.250000.
    EXPECT_EQ(Dump(copy), "<top>top=first;[display]width=1280;fullscreen=true;"
                          "[audio]volume=-5;pan=0.250000;[game]modpacks=Mods/M\xC3\xBCsic.zavel;empty=;"
                          "[keys][game]second=2;");
    copy->Dispose();
    ini->Dispose();
}

// A stream that takes at most Room bytes in all.
class ShortStream : public Stream {
public:
    explicit ShortStream(size_t room) : Room(room) {}
    size_t WriteBytes(void* data, size_t n) override {
        // Room shrinks with each write, so the limit holds for the whole output and not for a
        // single call.
        size_t taken = n < Room ? n : Room;
        Room -= taken;
        Text.append((char*)data, taken);
        return taken;
    }
    size_t Room;
    std::string Text;
};

TEST(INIWrite, AShortWriteIsAFailure) {
    INI* ini = ReadText("a = 1\n[s]\nb = 2\n");
    // The full output is 17 bytes: the first stream has room for all of it, the second stops
    // within the first line, and the third takes nothing.
    ShortStream roomy(1000), cramped(5), none(0);
    EXPECT_TRUE(ini->Write(&roomy));
    EXPECT_EQ(roomy.Text, "a = 1\n\n[s]\nb = 2\n");
    EXPECT_FALSE(ini->Write(&cramped));
    EXPECT_FALSE(ini->Write(&none));
    EXPECT_FALSE(ini->Write(NULL));
    ini->Dispose();

    // Nothing to write is no failure, even where nothing fits.
    INI* empty = INI::New(NULL);
    EXPECT_TRUE(empty->Write(&none));
    empty->Dispose();
}

TEST(INIFiles, SaveLoadAndReload) {
    TempDir dir;
    std::string path = dir.File("config.ini");
    INI* ini = INI::New(path.c_str());
    ini->SetString("display", "vsync", "false");
    // Save without an argument writes to the name the document was made with.
    ASSERT_TRUE(ini->Save());
    EXPECT_EQ(ReadTextFile(path), "[display]\nvsync = false\n");

    INI* loaded = INI::Load(path.c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->Filename, path.c_str());
    EXPECT_EQ(Dump(loaded), "<top>[display]vsync=false;");

    WriteTextFile(path, "[audio]\nvolume = 50\n");
    ASSERT_TRUE(loaded->Reload());
    EXPECT_EQ(Dump(loaded), "<top>[audio]volume=50;");

    std::string other = dir.File("other.ini");
    ASSERT_TRUE(loaded->Save(other.c_str()));
    EXPECT_EQ(ReadTextFile(other), "[audio]\nvolume = 50\n");
    // Saving under another name leaves Filename alone, so the Reload below still goes to the first
    // path.
    EXPECT_STREQ(loaded->Filename, path.c_str());

    remove(path.c_str());
    EXPECT_FALSE(loaded->Reload());
    // A failed reload keeps the content that was loaded before.
    EXPECT_EQ(Dump(loaded), "<top>[audio]volume=50;");
    loaded->Dispose();
    ini->Dispose();
}

// A missing file and a null name both give null with nothing logged, so the null result is the
// caller's only sign.
TEST(INIFiles, LoadingAMissingFileGivesNullSilently) {
    LogCapture log;
    EXPECT_EQ(INI::Load("no-such-file.ini"), nullptr);
    EXPECT_EQ(INI::Load(NULL), nullptr);
    EXPECT_EQ(log.Text(), "");
}

TEST(INIFiles, SaveReportsAFileThatDoesNotOpen) {
    INI* ini = INI::New("no-such-folder/config.ini");
    ini->SetString(NULL, "a", "1");
    LogCapture log;
    EXPECT_FALSE(ini->Save());
    EXPECT_TRUE(log.Contains("ERROR: Couldn't open file 'no-such-folder/config.ini'!"));
    ini->Dispose();
}

TEST(INIFiles, SaveReportsAWriteThatDoesNotReachTheFile) {
    // On Linux, /dev/full opens normally but fails each write as if the disk were full. This
    // reaches the write error rather than the open error of the test before. Other systems may
    // lack the device, hence the skip.
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "/dev/full is absent";
    INI* ini = INI::New("/dev/full");
    ini->SetString("s", "k", "v");
    LogCapture log;
    EXPECT_FALSE(ini->Save());
    EXPECT_TRUE(log.Contains("ERROR: Couldn't write to file '/dev/full'!"));
    ini->Dispose();
}

TEST(INIValues, TypedGetters) {
    INI* ini = ReadText("[v]\n"
                        "t = true\nT = TRUE\nyes = yes\none = 1\nzero = 0\n"
                        "n = 42\nneg = -7\nbad = 12abc\nbig = 2147483648\nempty =\n"
                        "d = 2.5\nhex = 0x10\nhuge = 1e999\n");
    // Found is about the key, not the text: "TRUE" and "yes" are found yet read as false, while
    // "true" and "1" read as true. The keys t and T are distinct.
    struct BoolCase {
        const char* Key;
        bool Found, Value;
    } bools[] = {
        {"t", true, true}, {"T", true, false}, {"yes", true, false}, {"one", true, true},
        {"zero", true, false}, {"missing", false, false},
    };
    for (const BoolCase& c : bools) {
        // Starting from the opposite of the expected value exposes a getter that returns true
        // without storing. For the missing key, the start value must survive.
        bool value = !c.Value;
        bool untouched = value;
        EXPECT_EQ(ini->GetBool("v", c.Key, &value), c.Found) << c.Key;
        EXPECT_EQ(value, c.Found ? c.Value : untouched) << c.Key;
    }

    // The whole text must be an integer that fits: "12abc" and "2.5" are refused, and 2147483648
    // is one above the largest 32-bit int. An empty value does convert, to 0.
    struct IntCase {
        const char* Key;
        bool Converts;
        int Value;
    } ints[] = {
        {"n", true, 42}, {"neg", true, -7}, {"bad", false, 0}, {"big", false, 0},
        {"d", false, 0}, {"missing", false, 0}, {"empty", true, 0},
    };
    for (const IntCase& c : ints) {
        int value = 99;
        EXPECT_EQ(ini->GetInteger("v", c.Key, &value), c.Converts) << c.Key;
        EXPECT_EQ(value, c.Converts ? c.Value : 99) << c.Key;
    }

    double decimal = -1;
    EXPECT_TRUE(ini->GetDecimal("v", "d", &decimal));
    EXPECT_EQ(decimal, 2.5);
    EXPECT_TRUE(ini->GetDecimal("v", "hex", &decimal));
    EXPECT_EQ(decimal, 16.0);
    // Reset after the successful reads, so the check below proves that neither the overflowing
    // 1e999 nor "12abc" stored anything.
    decimal = -1;
    EXPECT_FALSE(ini->GetDecimal("v", "huge", &decimal));
    EXPECT_FALSE(ini->GetDecimal("v", "bad", &decimal));
    EXPECT_EQ(decimal, -1);

    EXPECT_FALSE(ini->GetBool("v", "t", NULL));
    EXPECT_FALSE(ini->GetInteger("v", "n", NULL));
    EXPECT_FALSE(ini->GetDecimal("v", "d", NULL));
    EXPECT_FALSE(ini->GetInteger("nosection", "n", &ints[0].Value));
    ini->Dispose();
}

TEST(INIValues, GetStringCutsToTheBuffer) {
    INI* ini = ReadText("k = abcdef\n");
    char buffer[4] = "xyz";
    // A cut value still counts as success: four bytes hold "abc" and the terminating zero.
    EXPECT_TRUE(ini->GetString(NULL, "k", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "abc");
    char big[32];
    EXPECT_TRUE(ini->GetString(NULL, "k", big, sizeof big));
    EXPECT_STREQ(big, "abcdef");
    // Refilled so that the last check can show that the failing calls, including the one with size
    // 0, wrote nothing.
    strcpy(buffer, "xyz");
    EXPECT_FALSE(ini->GetString(NULL, "k", NULL, 4));
    EXPECT_FALSE(ini->GetString(NULL, "k", buffer, 0));
    EXPECT_FALSE(ini->GetString(NULL, "missing", buffer, sizeof buffer));
    EXPECT_FALSE(ini->GetString("s", "k", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "xyz");
    ini->Dispose();
}

// A setter changes the first match and leaves later duplicates, so k becomes -12 and the second k
// stays 2. New keys go to the end of their section, a missing section is created, a null section
// means the top one, and a null key is refused.
TEST(INIValues, SettersFormatAndReplaceTheFirstOfAKey) {
    INI* ini = ReadText("[s]\nk=1\nk=2\n");
    EXPECT_TRUE(ini->SetInteger("s", "k", -12));
    EXPECT_TRUE(ini->SetDecimal("s", "d", 1.5));
    EXPECT_TRUE(ini->SetBool("s", "b", false));
    EXPECT_TRUE(ini->SetString("new", "x", "y"));
    EXPECT_TRUE(ini->SetString(NULL, "top", "t"));
    EXPECT_FALSE(ini->SetString("s", NULL, "v"));
    EXPECT_EQ(Dump(ini), "<top>top=t;[s]k=-12;k=2;d=1.500000;b=false;[new]x=y;");
    EXPECT_STREQ(ini->GetProperty("s", "k"), "-12");
    ini->Dispose();
}

TEST(INISections, CountFindAndRemove) {
    INI* ini = INI::New(NULL);
    // The top section is not counted, though it exists from the start and is found under a null
    // name.
    EXPECT_EQ(ini->GetSectionCount(), 0);
    EXPECT_TRUE(ini->SectionExists(NULL));
    EXPECT_FALSE(ini->SectionExists("x"));
    ASSERT_NE(ini->AddSection("x"), nullptr);
    EXPECT_EQ(ini->GetSectionCount(), 1);
    EXPECT_TRUE(ini->SectionExists("x"));
    EXPECT_FALSE(ini->SectionExists("X"));
    EXPECT_EQ(ini->AddSection(NULL), nullptr);
    ini->Dispose();

    ini = ReadText("a=0\n[s]\na=1\n[t]\n[s]\na=2\n");
    EXPECT_EQ(ini->GetSectionCount(), 3);
    EXPECT_STREQ(ini->GetProperty("s", "a"), "1");
    // Index 0 holds the top section, so the first "s" is at index 1. Lookups by name stop there
    // and do not see the second "s".
    EXPECT_EQ(ini->FindSection("s"), ini->Sections[1]);
    EXPECT_EQ(ini->GetPropertyCount("s"), 1);
    EXPECT_EQ(ini->GetPropertyCount(NULL), 1);
    EXPECT_EQ(ini->GetPropertyCount("missing"), 0);
    EXPECT_TRUE(ini->PropertyExists("s", "a"));
    EXPECT_FALSE(ini->PropertyExists("t", "a"));

    // Removes only the first "s". The later one then answers to the name, so the same lookup gives
    // 2.
    EXPECT_TRUE(ini->RemoveSection("s"));
    EXPECT_EQ(Dump(ini), "<top>a=0;[t][s]a=2;");
    EXPECT_STREQ(ini->GetProperty("s", "a"), "2");
    EXPECT_FALSE(ini->RemoveSection("missing"));

    // Removing the top section only empties it: it stays in the list, and the count of the others
    // remains 2.
    EXPECT_TRUE(ini->RemoveSection(NULL));
    EXPECT_EQ(Dump(ini), "<top>[t][s]a=2;");
    EXPECT_EQ(ini->GetSectionCount(), 2);

    EXPECT_TRUE(ini->RemoveProperty("s", "a"));
    EXPECT_FALSE(ini->RemoveProperty("s", "a"));
    EXPECT_FALSE(ini->RemoveProperty("missing", "a"));
    // A section that has lost its last property stays in the document.
    EXPECT_EQ(Dump(ini), "<top>[t][s]");
    ini->Dispose();
}

TEST(INISections, SectionAndPropertyOperations) {
    // This section belongs to no document, so the test disposes of it itself.
    INISection* section = INISection::New("s");
    ASSERT_NE(section, nullptr);
    section->AddProperty("k", "1");
    section->AddProperty("k", "2");
    INIProperty* first = section->FindProperty("k");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->Value, "1");
    // SetValue changes the property in place, so a new lookup sees "one".
    EXPECT_TRUE(first->SetValue("one"));
    EXPECT_STREQ(section->FindProperty("k")->Value, "one");
    EXPECT_TRUE(section->RemoveProperty("k"));
    // Looked up anew, because first pointed to the property that was just removed.
    EXPECT_STREQ(section->FindProperty("k")->Value, "2");
    EXPECT_FALSE(section->RemoveProperty("other"));
    EXPECT_EQ(section->FindProperty(NULL), nullptr);
    section->Dispose();
}

} // namespace
