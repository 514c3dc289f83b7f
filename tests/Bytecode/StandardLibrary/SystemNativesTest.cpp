// The natives that read the clock and act on the application shell, called
// as the virtual machine calls them: the date fields at chosen instants,
// the engine clock, settings files applied at once, and the key binds the
// engine itself compares keys with.

#include "Bytecode/ScriptRuntimeTestUtils.h"
#include "LogCapture.h"
#include "TestUtils.h"

#include <Engine/Application.h>
#include <Engine/Bytecode/StandardLibrary/DateNatives.h>
#include <Engine/Bytecode/StandardLibrary/Natives.h>
#include <Engine/Diagnostics/Clock.h>
#include <Engine/Input/KeyTable.h>
#include <Engine/TextFormats/INI/INI.h>

namespace {

int64 Instant = 0;
int64 FixedClock() {
    return Instant;
}

class SystemNatives : public ScriptRuntimeTest {
protected:
    void TearDown() override {
        Date_WallClock = Saved;
        if (Application::Settings) {
            Application::Settings->Dispose();
            Application::Settings = NULL;
        }
        ScriptRuntimeTest::TearDown();
    }
    static int32 Call(NativeFn native) {
        VMValue result = native(0, NULL, 0);
        EXPECT_EQ(result.Type, VAL_INTEGER);
        return AS_INTEGER(result);
    }
    int64 (*Saved)() = Date_WallClock;
};

// All fields are UTC: the local time zone plays no part. Weekdays count
// from Sunday, as the Weekday_ constants do.
TEST_F(SystemNatives, DateFieldsAreUTCAndWeekdaysStartOnSunday) {
    struct Case {
        int64 Seconds;
        int32 Weekday, Hour, Minute, Second, TimeOfDay;
    };
    enum { MORNING, MIDDAY, EVENING, NIGHT };
    const int64 day = 86400;
    const Case cases[] = {
        {0, 4, 0, 0, 0, NIGHT},                             // Thursday 1970-01-01 00:00:00
        {3 * day + 4 * 3600 + 59 * 60 + 59, 0, 4, 59, 59, NIGHT}, // Sunday 04:59:59
        {3 * day + 5 * 3600, 0, 5, 0, 0, MORNING},
        {4 * day + 11 * 3600 + 59 * 60, 1, 11, 59, 0, MORNING}, // Monday
        {5 * day + 12 * 3600, 2, 12, 0, 0, MIDDAY},
        {6 * day + 16 * 3600 + 59 * 60, 3, 16, 59, 0, MIDDAY},
        {7 * day + 17 * 3600, 4, 17, 0, 0, EVENING},
        {8 * day + 20 * 3600 + 59 * 60, 5, 20, 59, 0, EVENING},
        {9 * day + 21 * 3600, 6, 21, 0, 0, NIGHT},          // Saturday
        {1700000000, 2, 22, 13, 20, NIGHT},                 // Tuesday 2023-11-14 22:13:20
        {4102444800 + 7 * 3600 + 30, 5, 7, 0, 30, MORNING}, // Friday 2100-01-01, past 32 bits
        {-1, 3, 23, 59, 59, NIGHT},                         // Wednesday 1969-12-31 23:59:59
    };
    Date_WallClock = FixedClock;
    for (const Case& c : cases) {
        Instant = c.Seconds;
        EXPECT_EQ(Call(Date_GetWeekday), c.Weekday) << c.Seconds;
        EXPECT_EQ(Call(Date_GetHour), c.Hour) << c.Seconds;
        EXPECT_EQ(Call(Date_GetMinute), c.Minute) << c.Seconds;
        EXPECT_EQ(Call(Date_GetSecond), c.Second) << c.Seconds;
        EXPECT_EQ(Call(Date_GetTimeOfDay), c.TimeOfDay) << c.Seconds;
        EXPECT_EQ(Call(Date_GetEpoch), (int32)(uint32)(uint64)c.Seconds) << c.Seconds;
    }
}

// Whole milliseconds of the engine clock, as an integer.
TEST_F(SystemNatives, TicksAreWholeMillisecondsOfTheEngineClock) {
    Clock::Init();
    double before = Clock::GetTicks();
    int32 ticks = Call(Date_GetTicks);
    double after = Clock::GetTicks();
    EXPECT_GE(ticks, (int32)before);
    EXPECT_LE(ticks, (int32)after);
}

// A settings file loaded by a script is applied at once.
TEST_F(SystemNatives, LoadedSettingsApplyAtOnce) {
    TempDir dir;
    WriteTextFile(dir.File("other.ini"), "[audio]\nmasterVolume = 50\n[game]\nlevel = 3\n");
    Application::SetMasterVolume(100);
    VMValue path[1] = {OBJECT_VAL(CopyString(dir.File("other.ini").c_str()))};
    Settings_Load(1, path, 0);
    EXPECT_EQ(Application::MasterVolume, 50);
    EXPECT_STREQ(Application::SettingsFile, dir.File("other.ini").c_str());
    VMValue key[2] = {OBJECT_VAL(CopyString("game")), OBJECT_VAL(CopyString("level"))};
    VMValue level = Settings_GetInteger(2, key, 0);
    ASSERT_EQ(level.Type, VAL_INTEGER);
    EXPECT_EQ(AS_INTEGER(level), 3);

    // A file that does not load changes nothing.
    VMValue missing[1] = {OBJECT_VAL(CopyString(dir.File("missing.ini").c_str()))};
    Settings_Load(1, missing, 0);
    EXPECT_EQ(Application::MasterVolume, 50);
    EXPECT_STREQ(Application::SettingsFile, dir.File("other.ini").c_str());
}

// A bind cleared by a script no longer triggers; a refused one is left as
// it was.
TEST_F(SystemNatives, KeyBindsSetByScriptsReachTheEngine) {
    VMValue set[2] = {INTEGER_VAL(KeyBind_Fullscreen), INTEGER_VAL(Key_F11)};
    Application_SetKeyBind(2, set, 0);
    EXPECT_EQ(Application::GetKeyBind(KeyBind_Fullscreen), Key_F11);
    set[1] = INTEGER_VAL(-1);
    Application_SetKeyBind(2, set, 0);
    EXPECT_EQ(Application::GetKeyBind(KeyBind_Fullscreen), -1);
    EXPECT_EQ(Application::GetKeyBindSDL(KeyBind_Fullscreen), 0);
    set[1] = INTEGER_VAL(NUM_KEYBOARD_KEYS);
    Application_SetKeyBind(2, set, 0);
    EXPECT_EQ(Application::GetKeyBind(KeyBind_Fullscreen), -1);
    EXPECT_EQ(Reports.size(), 1u);
}

} // namespace
