// Every registered native called with argument lists a script could make
// at its worst: none, too many, and for each count the native admits every
// kind of value in every place. Each call must report or return; under the
// sanitizers, none may read past its arguments or through a value that is
// no pointer. Natives made real later keep passing it.

#include "Bytecode/ScriptApiNotes.h"
#include "Bytecode/ScriptRuntimeTestUtils.h"
#include "LogCapture.h"

#include <fuzz/HostileArguments.h>

#include <Engine/Bytecode/EntityNatives.h>

namespace {

class HostileNativeCallsTest : public ScriptRuntimeTest {
protected:
    void SetUp() override {
        ScriptRuntimeTest::SetUp();
        StandardLibrary::Link();
        Hostile::InstallEmptyResourceLists();
        Hostile::InstallDevices();
        Hostile::InstallScene();
        Values = Hostile::MakeValues();
    }
    void TearDown() override {
        Hostile::RemoveScene();
        Hostile::Reset3D();
        Hostile::RemoveDevices();
        StandardLibrary::ClearResourceLists();
        ScriptRuntimeTest::TearDown();
    }

    // The registered native of an index entry, as a script would reach it.
    static NativeFn Registered(int32 id) {
        const NativeClassInfo& info = NativeIndex::Classes[NativeIndex::Natives[id].Class];
        HashMap<VMValue>* table = ScriptManager::Constants;
        if (info.Namespace)
            table = AS_NAMESPACE(ScriptManager::Constants->Get(info.Namespace))->Fields;
        VMValue klass = table->Get(info.Name);
        VMValue native = AS_CLASS(klass)->Methods->Get(NativeIndex::Natives[id].Name);
        return IS_NATIVE(native) ? AS_NATIVE(native) : NULL;
    }

    // The lists for one native: none; for each admitted count, each kind
    // in every place and every kind in turn through the places; and past
    // the most it takes.
    std::vector<std::vector<VMValue>> Lists(const Hostile::Counts& counts) const {
        std::vector<std::vector<VMValue>> lists;
        size_t kinds = Values.size();
        std::vector<int> lengths = counts.Admitted;
        if (counts.Variadic)
            lengths.push_back(counts.Max + 3);
        lists.push_back({});
        for (int length : lengths) {
            if (length <= 0)
                continue;
            for (size_t k = 0; k < kinds; k++) {
                lists.push_back(std::vector<VMValue>((size_t)length, Values[k].Value));
                std::vector<VMValue> mixed;
                for (int i = 0; i < length; i++)
                    mixed.push_back(Values[(k + (size_t)i * 5) % kinds].Value);
                lists.push_back(mixed);
            }
        }
        for (int extra : {1, 3}) {
            for (const char* kind : {"null", "0", "empty string", "empty array"})
                lists.push_back(std::vector<VMValue>((size_t)(counts.Max + extra), Named(kind)));
        }
        return lists;
    }

    VMValue Named(const char* name) const {
        for (const Hostile::Value& value : Values) {
            if (strcmp(value.Name, name) == 0)
                return value.Value;
        }
        ADD_FAILURE() << "no hostile value " << name;
        return NULL_VAL;
    }

    std::vector<Hostile::Value> Values;
};

TEST_F(HostileNativeCallsTest, EveryNativeReportsOrReturns) {
    ASSERT_GE(Values.size(), 40u);
    VMThread& thread = ScriptManager::Threads[0];
    int calls = 0;
    for (int32 c = 0; c < NATIVE_CLASS_COUNT; c++) {
        const NativeClassInfo& info = NativeIndex::Classes[c];
        LogCapture quiet; // the reports of tens of thousands of calls
        for (int32 id = info.FirstNative; id < info.FirstNative + info.NativeCount; id++) {
            NativeFn native = Registered(id);
            ASSERT_NE(native, nullptr) << NativeIndex::QualifiedName(id);
            for (const std::vector<VMValue>& list : Lists(Hostile::ParameterCounts(NativeIndex::Natives[id].Parameters))) {
                VMValue* top = thread.StackTop;
                VMValue result;
                bool sound = Hostile::Call(native, list.data(), (int)list.size(), &result);
                calls++;
                if (!sound || thread.StackTop != top) {
                    ADD_FAILURE() << NativeIndex::QualifiedName(id) << " with " << list.size()
                                  << " arguments left the script lock or the stack unbalanced";
                    thread.StackTop = top;
                }
            }
            Reports.clear();
        }
    }
    EXPECT_GT(calls, 794 * 10);
}

// The words of a type "A or B or C".
std::vector<std::string> TypeAlternatives(const std::string& type) {
    std::vector<std::string> words;
    for (size_t at = 0; at != std::string::npos;) {
        size_t or_ = type.find(" or ", at);
        words.push_back(type.substr(at, or_ == std::string::npos ? std::string::npos : or_ - at));
        at = or_ == std::string::npos ? or_ : or_ + 4;
    }
    return words;
}

// A value of a type word, as a script would pass it.
VMValue ValueOfType(const std::string& word, const std::vector<Hostile::Value>& values) {
    const char* name = word == "Integer" ? "1"
        : word == "Decimal" || word == "Number" ? "0.5"
        : word == "String" ? "empty string"
        : word == "Array" ? "empty array"
        : word == "Map" ? "empty map"
        : word == "Instance" ? "instance of a scene entity"
        : word == "Function" ? "function"
        : word == "Stream" ? "closed stream"
        : word == "Class" ? "class"
        : "null";
    for (const Hostile::Value& value : values) {
        if (strcmp(value.Name, name) == 0)
            return value.Value;
    }
    return NULL_VAL;
}

// The type reports a native made: "Expected argument N to be of type ...".
std::string TypeReports(const std::vector<std::string>& reports) {
    std::string found;
    for (const std::string& report : reports) {
        if (report.find("Expected argument") != std::string::npos)
            found += report + "\n";
    }
    return found;
}

// Every argument list the reference's types describe is one the native
// takes without a type report: a native that reads an argument with
// another getter than its documented type shows here.
TEST_F(HostileNativeCallsTest, TheReferencesArgumentTypesAreTheOnesTheNativesRead) {
    auto check = [&](NativeFn native, const std::string& name, const ScriptApiNotes::Entry* entry, bool receiver) {
        ASSERT_NE(entry, nullptr) << name;
        auto call = [&](const std::vector<VMValue>& list, const std::string& which) {
            Reports.clear();
            VMValue result;
            VMThread& thread = ScriptManager::Threads[0];
            VMValue* top = thread.StackTop;
            {
                LogCapture quiet;
                Hostile::Call(native, list.data(), (int)list.size(), &result);
            }
            thread.StackTop = top;
            EXPECT_EQ(TypeReports(Reports), "") << name << "(" << entry->Signature << ")" << which;
        };
        for (const std::vector<ScriptApiNotes::Parameter>& form : ScriptApiNotes::Forms(entry->Signature)) {
            // Each argument's first type, then, one argument at a time, its others.
            std::vector<VMValue> list;
            std::vector<std::vector<std::string>> alternatives;
            if (receiver)
                list.push_back(Named("instance of a scene entity"));
            for (const ScriptApiNotes::Parameter& parameter : form) {
                if (parameter.Name.rfind("...", 0) == 0)
                    continue;
                alternatives.push_back(TypeAlternatives(parameter.Type));
                list.push_back(ValueOfType(alternatives.back()[0], Values));
            }
            call(list, "");
            size_t first = receiver ? 1 : 0;
            for (size_t i = 0; i < alternatives.size(); i++) {
                for (size_t a = 1; a < alternatives[i].size(); a++) {
                    std::vector<VMValue> varied = list;
                    varied[first + i] = ValueOfType(alternatives[i][a], Values);
                    call(varied, " with argument " + std::to_string(i + 1) + " a " + alternatives[i][a]);
                }
            }
        }
    };
    for (int32 c = 0; c < NATIVE_CLASS_COUNT; c++) {
        const NativeClassInfo& info = NativeIndex::Classes[c];
        std::string anchor = info.Namespace ? std::string(info.Namespace) + info.Name : info.Name;
        for (char& ch : anchor)
            ch = (char)tolower((unsigned char)ch);
        ScriptApiNotes::File notes =
            ScriptApiNotes::Read(std::string(ZAVEL_SOURCE_DIR) + "/docs/script-api-notes/" + anchor + ".md");
        for (int32 id = info.FirstNative; id < info.FirstNative + info.NativeCount; id++)
            check(Registered(id), NativeIndex::QualifiedName(id), notes.Find(NativeIndex::Natives[id].Name), false);
    }
    ScriptApiNotes::File methods =
        ScriptApiNotes::Read(std::string(ZAVEL_SOURCE_DIR) + "/docs/script-api-notes/entity-methods.md");
    for (int m = 0; m < EntityNatives::Count; m++)
        check(EntityNatives::Table[m].Function, EntityNatives::Table[m].Name,
            methods.Find(EntityNatives::Table[m].Name), true);
}

// The counts the parameter texts of the index admit: what the lists above
// are built from.
TEST(HostileArgumentCounts, FollowTheParameterTexts) {
    struct Case {
        const char* Parameters;
        std::vector<int> Admitted;
        int Max;
        bool Variadic;
    };
    const Case cases[] = {
        {"", {0}, 0, false},
        {"animator, delta", {2}, 2, false},
        {"text [, radix]", {1, 2}, 2, false},
        {"[sprite [, animation [, frame [, unloadPolicy]]]]", {0, 1, 2, 3, 4}, 4, false},
        {"format, ...values", {1}, 1, true},
        {"...any", {0}, 0, true},
        {"entry | category, entry", {1, 2}, 2, false},
        {" | noPersistency | path [, noPersistency]", {0, 1, 1, 2}, 2, false},
    };
    for (const Case& c : cases) {
        Hostile::Counts counts = Hostile::ParameterCounts(c.Parameters);
        EXPECT_EQ(counts.Admitted, c.Admitted) << c.Parameters;
        EXPECT_EQ(counts.Max, c.Max) << c.Parameters;
        EXPECT_EQ(counts.Variadic, c.Variadic) << c.Parameters;
    }
}

} // namespace
