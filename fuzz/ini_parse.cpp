// Reads outside bytes as an INI document, writes it out and reads that
// back: the second document must equal the first, section by section and
// property by property, and the typed getters must be safe on every value.

#include "FuzzCheck.h"

#include <Engine/IO/MemoryStream.h>
#include <Engine/TextFormats/INI/INI.h>

#include <string>

static std::string Dump(INI* ini) {
    std::string out;
    for (INISection* section : ini->Sections) {
        out += section->Name ? "[" + std::string(section->Name) + "]\x01" : std::string("\x02");
        for (INIProperty* property : section->Properties)
            out += std::string(property->Key) + "\x03" + property->Value + "\x04";
    }
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static uint8 empty;
    INI* ini = INI::New("fuzz.ini");
    MemoryStream* input = MemoryStream::New(size ? (void*)data : (void*)&empty, size);
    FUZZ_CHECK(ini->Read(input));
    input->Close();

    for (INISection* section : ini->Sections) {
        // Lookups by name reach only the first section of a name.
        if (ini->FindSection(section->Name) != section)
            continue;
        for (INIProperty* property : section->Properties) {
            int integer;
            double decimal;
            bool flag;
            char buffer[8];
            FUZZ_CHECK(ini->GetBool(section->Name, property->Key, &flag));
            FUZZ_CHECK(ini->GetString(section->Name, property->Key, buffer, sizeof buffer));
            FUZZ_CHECK(strlen(buffer) < sizeof buffer);
            ini->GetInteger(section->Name, property->Key, &integer);
            ini->GetDecimal(section->Name, property->Key, &decimal);
        }
    }

    MemoryStream* output = MemoryStream::New((size_t)0);
    FUZZ_CHECK(ini->Write(output));
    output->Seek(0);
    INI* again = INI::New(NULL);
    FUZZ_CHECK(again->Read(output));
    output->Close();
    FUZZ_CHECK(Dump(again) == Dump(ini));

    again->Dispose();
    ini->Dispose();
    return 0;
}
