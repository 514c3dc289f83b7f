#include "ScriptRunner.h"

#include <Engine/Bytecode/GarbageCollector.h>

// A long run of script code collects at its safe points, so that what it
// drops goes while it runs: memory stays within a small multiple of what
// is live, where without those collections it would hold everything the
// run ever made.

namespace {

class CollectionInRunTest : public ScriptRunTest {
protected:
    // Bytes the collector counts when the run ends: what survived the last
    // collection and what was made since.
    size_t HeldAtEnd = 0;
    void SetUp() override {
        ScriptRunTest::SetUp();
        AfterRun = [this]() { HeldAtEnd = GarbageCollector::GarbageSize + GarbageCollector::BlockSize; };
    }
};

const size_t MiB = 1024 * 1024;

// A 10 MB text built from a hundred pieces: half a gigabyte of
// intermediate texts, one of them live at a time.
TEST_F(CollectionInRunTest, BuildingALongTextKeepsOnlyAFewCopies) {
    const char* source =
        "var piece = \"0123456789\";\n"
        "for (var i = 0; i < 14; i++) { piece = piece + piece; }\n" // 160 KiB
        "var text = \"\";\n"
        "for (var i = 0; i < 64; i++) { text = text + piece; }\n"
        "print String.Length(text);\n";
    EXPECT_EQ(Run(source, false), "10485760\n");
    EXPECT_LT(HeldAtEnd, 4 * 10 * MiB);
}

// Short-lived instances by the hundred thousand, each with two fields,
// and one long-lived list beside them.
TEST_F(CollectionInRunTest, ShortLivedInstancesGoWhileTheRunGoesOn) {
    const char* source =
        "class Point { Point(x, y) { this.x = x; this.y = y; } }\n"
        "var kept = [];\n"
        "var sum = 0;\n"
        "for (var i = 0; i < 300000; i++) {\n"
        "    var p = new Point(i, i + 1);\n"
        "    if (i % 1000 == 0) Array.Push(kept, p);\n"
        "    sum = (sum + p.y - p.x) % 1000003;\n"
        "}\n"
        "var check = 0;\n"
        "for (var i = 0; i < Array.Length(kept); i++) { check = check + kept[i].x; }\n"
        "print sum;\nprint check;\n";
    EXPECT_EQ(Run(source, false), "300000\n44850000\n");
    EXPECT_LT(HeldAtEnd, 8 * MiB);
}

// What a native holds in its own variables is safe from a collection that
// a script it calls back would start: none starts while a native runs.
TEST_F(CollectionInRunTest, NoCollectionWhileANativeRuns) {
    const char* source =
        "event byLength(a, b) {\n"
        "    var junk = \"\";\n"
        "    for (var i = 0; i < 200; i++) { junk = junk + \"0123456789abcdef\"; }\n"
        "    return String.Length(a) < String.Length(b);\n"
        "}\n"
        "var words = [];\n"
        "for (var i = 0; i < 300; i++) { Array.Push(words, String.Format(\"%d\", (i * 7919) % 100003)); }\n"
        "Array.Sort(words, byLength);\n"
        "print words[0];\nprint String.Length(words[299]);\n";
    EXPECT_EQ(Run(source, false), "\"0\"\n5\n");
}

} // namespace
