/*
 * Checks how resource names are looked up and loaded from ZAVEL packs, from an optional mod pack
 * and from the plain "Resources" folder. A typical test fills a PackWriter, bends single fields
 * where a broken pack is wanted, writes the result to the working directory and then calls
 * ResourceManager::Init, which finds it there. The fixture gives each test its own directory, and
 * its loader turns a resource into a string so that contents and misses compare alike. The
 * manager's state is global, so it has to be disposed between tests, and a LogCapture must exist
 * before the call whose messages it checks.
 */
#include "LogCapture.h"
#include "PackWriter.h"
#include "TestUtils.h"

#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/MemoryStream.h>
#include <Engine/IO/ResourceStream.h>
#include <Engine/ResourceTypes/ResourceManager.h>

#include <sys/stat.h>
#include <atomic>
#include <thread>
#include <zlib.h>

namespace {

typedef std::vector<uint8> Bytes;

Bytes BytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes Noise(size_t n, uint32 seed) {
    return BytesOf(NoiseBytes(n, seed));
}

// Runs in a fresh working directory with a "Resources" folder; the
// resource manager is disposed afterwards, so names go to the folder again.
class Packs : public ::testing::Test {
protected:
    // Pack and folder names are relative, so the directory is changed before any test calls Init.
    // "secret.txt" lies beside "Resources", not in it, so that a name climbing out with ".." would
    // have a real file to hit.
    void SetUp() override {
        ASSERT_NE(getcwd(Saved, sizeof Saved), nullptr);
        ASSERT_EQ(chdir(Dir.Path.c_str()), 0);
        mkdir("Resources", 0777);
        mkdir("Resources/Objects", 0777);
        WriteTextFile("Resources/GameConfig.xml", "<folder/>");
        WriteTextFile("Resources/OnlyInFolder.txt", "folder");
        WriteTextFile("secret.txt", "secret");
    }
    // The old directory is restored here because Dir is destroyed only after TearDown has run.
    void TearDown() override {
        ResourceManager::Dispose();
        ASSERT_EQ(chdir(Saved), 0);
    }

    // The resource's bytes, or "<none>" when it does not load; checks the
    // terminating zero.
    static std::string Load(const char* name) {
        uint8* data = NULL;
        size_t size = 0;
        if (!ResourceManager::LoadResource(name, &data, &size))
            return "<none>";
        // Reads one byte past the reported size, so a loaded buffer must hold at least size + 1
        // bytes.
        EXPECT_EQ(data[size], 0) << name;
        // The explicit size keeps zero bytes inside binary resources, which a plain C string would
        // stop at.
        std::string text((char*)data, size);
        // The caller owns the buffer after a successful load; after a failed one there is nothing
        // to free.
        Memory::Free(data);
        return text;
    }

    TempDir Dir;
    char Saved[4096];
};

TEST_F(Packs, WithoutPacksResourcesComeFromTheFolder) {
    LogCapture log;
    // NULL for the first argument means the default pack name, "Data.zavel", as the warning below
    // shows.
    ResourceManager::Init(NULL, NULL);
    EXPECT_TRUE(log.Contains("  WARNING: Cannot find \"Data.zavel\".\n"));
    EXPECT_TRUE(ResourceManager::UsingDataFolder);
    EXPECT_FALSE(ResourceManager::UsingModPack);
    EXPECT_EQ(Load("GameConfig.xml"), "<folder/>");
    EXPECT_TRUE(ResourceManager::ResourceExists("GameConfig.xml"));
    EXPECT_FALSE(ResourceManager::ResourceExists("Missing.xml"));
}

TEST_F(Packs, PlainCompressedAndEncipheredEntriesLoad) {
    Bytes noise = Noise(5000, 7);
    std::string text;
    for (int i = 0; i < 200; i++)
        text += "<entry index=\"" + std::to_string(i) + "\"/>\n";
    PackWriter pack;
    pack.Add("GameConfig.xml", "<pack/>");
    pack.Add("Objects/Objects.zcm", text, PackWriter::Compressed);
    // This reference is read again after more entries are added, so the references Add returns
    // must stay valid while the pack grows.
    PackWriter::Entry& incompressible = pack.Add("Noise.bin", noise, PackWriter::Compressed);
    pack.Add("Secret/Plain.bin", text, PackWriter::Enciphered);
    pack.Add("Secret/Packed.bin", noise, PackWriter::Enciphered | PackWriter::Compressed);
    pack.Add("Empty.bin", "");
    PackWriter::Entry& emptyZlib = pack.Add("EmptyZlib.bin", "", PackWriter::Compressed);
    // Noise does not shrink, and zlib adds its own header and checksum, so the stored form is
    // larger than the data. The loader must therefore tell compressed entries by differing sizes,
    // not by a smaller stored size.
    EXPECT_GT(incompressible.CompressedSize, incompressible.Size);
    // Even an empty zlib stream has a header and a checksum, so this entry has stored bytes but a
    // size of 0, unlike "Empty.bin", which has neither.
    EXPECT_GT(emptyZlib.CompressedSize, 0u);
    ASSERT_TRUE(pack.Write("Data.zavel"));

    LogCapture log;
    ResourceManager::Init(NULL);
    EXPECT_TRUE(log.Contains("     INFO: Using \"Data.zavel\"\n"));
    EXPECT_TRUE(log.Contains("  VERBOSE: Loading resource table from \"Data.zavel\"...\n"));
    EXPECT_EQ(log.Errors(), 0);
    EXPECT_FALSE(ResourceManager::UsingDataFolder);

    EXPECT_EQ(Load("GameConfig.xml"), "<pack/>");
    EXPECT_EQ(Load("Objects/Objects.zcm"), text);
    EXPECT_EQ(BytesOf(Load("Noise.bin")), noise);
    EXPECT_EQ(Load("Secret/Plain.bin"), text);
    EXPECT_EQ(BytesOf(Load("Secret/Packed.bin")), noise);
    EXPECT_EQ(Load("Empty.bin"), "");
    EXPECT_EQ(Load("EmptyZlib.bin"), "");

    ResourceStream* stream = ResourceStream::New("Objects/Objects.zcm");
    ASSERT_NE(stream, nullptr);
    // The stream's length is that of the inflated text, not of the bytes stored in the pack.
    EXPECT_EQ(stream->Length(), text.size());
    stream->Close();
}

TEST_F(Packs, NamesAreNormalisedAndCaseSensitive) {
    PackWriter pack;
    pack.Add("GameConfig.xml", "<pack/>");
    pack.Add("Objects/Thing.bin", "thing");
    ASSERT_TRUE(pack.Write("Data.zavel"));
    ResourceManager::Init(NULL);

    // Names are first reduced ("." and ".." resolved, doubled slashes merged, backslashes turned)
    // and then matched by exact case. The "gameconfig.xml" case also needs a case-sensitive file
    // system: a miss in the pack goes on to the folder, which holds "GameConfig.xml".
    struct Case {
        const char* Name;
        const char* Bytes;
    } cases[] = {
        {"GameConfig.xml", "<pack/>"},
        {"Objects/../GameConfig.xml", "<pack/>"},
        {"./Objects//Thing.bin", "thing"},
        {"Objects\\Thing.bin", "thing"},
        {"gameconfig.xml", "<none>"},
        {"objects/thing.bin", "<none>"},
        // Names the pack lacks still come from the folder.
        {"OnlyInFolder.txt", "folder"},
        {"Missing.txt", "<none>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Load(c.Name), c.Bytes) << c.Name;
        // ResourceExists must give the same answer as an actual load, for pack and folder names
        // alike.
        EXPECT_EQ(ResourceManager::ResourceExists(c.Name), strcmp(c.Bytes, "<none>") != 0) << c.Name;
    }
}

TEST_F(Packs, NamesOutsideTheDataAreRefusedEvenWhenAPackHoldsThem) {
    PackWriter pack;
    pack.Add("../secret.txt", "from pack");
    pack.Add("/etc/hostname", "from pack");
    pack.Add("Objects/../../secret.txt", "from pack");
    ASSERT_TRUE(pack.Write("Data.zavel"));
    ResourceManager::Init(NULL);

    // "Objects/../../secret.txt" goes down one level and up two, so it ends above the root. If a
    // refusal failed, the text would tell which way the name got through: "from pack" or, for
    // secret.txt, "secret". The empty name is refused with the same message.
    const char* names[] = {"../secret.txt", "/etc/hostname", "Objects/../../secret.txt", "..\\secret.txt",
        "Objects\\..\\..\\secret.txt", ""};
    for (const char* name : names) {
        LogCapture log;
        EXPECT_EQ(Load(name), "<none>") << name;
        EXPECT_FALSE(ResourceManager::ResourceExists(name)) << name;
        EXPECT_TRUE(log.Contains("leads outside the resource folder!")) << name;
    }
    EXPECT_EQ(Load(NULL), "<none>");
}

TEST_F(Packs, AModPackOverlaysTheDataPackEntryByEntry) {
    PackWriter data;
    data.Add("a.txt", "data a");
    data.Add("b.txt", "data b");
    ASSERT_TRUE(data.Write("Data.zavel"));
    mkdir("Mods", 0777);
    PackWriter mod;
    mod.Add("a.txt", "mod a", PackWriter::Compressed);
    mod.Add("c.txt", "mod c");
    ASSERT_TRUE(mod.Write("Mods/My Mod.zavel"));

    LogCapture log;
    // Three layers are searched in order: mod pack, data pack, folder. Only "a.txt" is in both
    // packs, so it alone shows that the mod pack goes first.
    ResourceManager::Init(NULL, "Mods/My Mod.zavel");
    EXPECT_TRUE(log.Contains("IMPORTANT: Using \"Mods/My Mod.zavel\"\n"));
    EXPECT_TRUE(ResourceManager::UsingModPack);
    EXPECT_EQ(Load("a.txt"), "mod a");
    EXPECT_EQ(Load("b.txt"), "data b");
    EXPECT_EQ(Load("c.txt"), "mod c");
    EXPECT_EQ(Load("OnlyInFolder.txt"), "folder");
}

TEST_F(Packs, AModPackAloneStillOverlaysTheFolder) {
    PackWriter mod;
    mod.Add("GameConfig.xml", "<mod/>");
    ASSERT_TRUE(mod.Write("Mod.zavel"));
    ResourceManager::Init(NULL, "Mod.zavel");
    // The two flags are independent: UsingDataFolder says that no data pack was found, even while
    // a mod pack is in use.
    EXPECT_TRUE(ResourceManager::UsingDataFolder);
    EXPECT_TRUE(ResourceManager::UsingModPack);
    EXPECT_EQ(Load("GameConfig.xml"), "<mod/>");
    EXPECT_EQ(Load("OnlyInFolder.txt"), "folder");
}

TEST_F(Packs, AMissingModPackIsReportedAndSkipped) {
    PackWriter data;
    data.Add("a.txt", "data a");
    ASSERT_TRUE(data.Write("Data.zavel"));
    LogCapture log;
    ResourceManager::Init(NULL, "NoSuchMod.zavel");
    EXPECT_TRUE(log.Contains("  WARNING: Cannot find \"NoSuchMod.zavel\".\n"));
    EXPECT_FALSE(ResourceManager::UsingModPack);
    EXPECT_EQ(Load("a.txt"), "data a");

    // An empty mod name counts as no mod at all.
    ResourceManager::Init(NULL, "");
    EXPECT_FALSE(ResourceManager::UsingModPack);
}

TEST_F(Packs, ALaterEntryOfAKeyWins) {
    PackWriter pack;
    pack.Add("a.txt", "first");
    pack.Add("a.txt", "second");
    ASSERT_TRUE(pack.Write("Data.zavel"));
    ResourceManager::Init(NULL);
    EXPECT_EQ(Load("a.txt"), "second");
}

TEST_F(Packs, BrokenPackFilesAddNothing) {
    PackWriter good;
    good.Add("GameConfig.xml", "<pack/>");
    good.Add("b.txt", "b");

    struct Case {
        const char* What;
        Bytes File;
        const char* Error;
    };
    std::vector<Case> cases;
    {
        // Works on a copy, so the changed magic does not carry over into the later cases built
        // from the same pack.
        PackWriter wrongMagic = good;
        wrongMagic.Magic = "ABCDE";
        cases.push_back({"wrong magic", wrongMagic.Build(), "Invalid ZAVEL data file \"Data.zavel\"! (41 42 43 44 45)"});
    }
    // The message prints five bytes whatever the file's length; those the file lacks show as 00.
    cases.push_back({"three bytes", BytesOf("ZAV"), "Invalid ZAVEL data file \"Data.zavel\"! (5A 41 56 00 00)"});
    cases.push_back({"empty", Bytes(), "Invalid ZAVEL data file \"Data.zavel\"! (00 00 00 00 00)"});
    // The length is given because the text holds zero bytes. The table starts at byte 10, so a
    // file of 7 bytes is too short even for 0 entries.
    cases.push_back({"magic only", BytesOf(std::string("ZAVEL\0\0", 7)), "Resource table of \"Data.zavel\" (0 entries) runs past"});
    {
        PackWriter lying = good;
        // With 32 bytes an entry, 65535 entries would need 10 + 65535 * 32 = 2097130 bytes, far
        // more than the file has.
        lying.CountOverride = 65535;
        cases.push_back({"count past the end", lying.Build(), "Resource table of \"Data.zavel\" (65535 entries) runs past"});
    }
    {
        Bytes cut = good.Build();
        // That leaves 58 bytes where two entries need 10 + 2 * 32 = 74. The first entry is whole,
        // yet it must not be used either: a bad table drops the entire pack.
        cut.resize(10 + 32 + 16); // the second entry is cut in half
        cases.push_back({"table cut short", cut, "(2 entries) runs past the end of the file (58 bytes)!"});
    }
    for (const Case& c : cases) {
        FILE* file = fopen("Data.zavel", "wb");
        ASSERT_NE(file, nullptr);
        // Opening with "wb" already leaves an empty file, and the data pointer of an empty vector
        // may be null.
        if (!c.File.empty())
            fwrite(c.File.data(), 1, c.File.size(), file);
        fclose(file);
        LogCapture log;
        ResourceManager::Init(NULL);
        EXPECT_EQ(log.Errors(), 1) << c.What << "\n" << log.Text();
        EXPECT_TRUE(log.Contains(c.Error)) << c.What << "\n" << log.Text();
        // Nothing of the pack is seen; the folder still serves.
        EXPECT_EQ(Load("GameConfig.xml"), "<folder/>") << c.What;
        EXPECT_EQ(Load("b.txt"), "<none>") << c.What;
        ResourceManager::Dispose();
    }
}

TEST_F(Packs, AnUnopenablePackIsReported) {
    mkdir("Data.zavel", 0777); // exists, but is no file
    LogCapture log;
    ResourceManager::Init(NULL);
    EXPECT_TRUE(log.Contains("    ERROR: Could not open MemoryStream!\n"));
    EXPECT_EQ(Load("GameConfig.xml"), "<folder/>");
}

TEST_F(Packs, BrokenEntriesFailWithAnErrorAndOthersStillLoad) {
    Bytes text = BytesOf(std::string(3000, 'x') + "end");
    // compressBound gives the largest size the output can need; compress2 then sets zlibSize to
    // the length really written, and the vector is trimmed to it.
    uLongf zlibSize = compressBound(text.size());
    Bytes zlib(zlibSize);
    ASSERT_EQ(compress2(zlib.data(), &zlibSize, text.data(), text.size(), 9), Z_OK);
    zlib.resize(zlibSize);

    PackWriter pack;
    pack.Add("good.txt", "good");
    struct Broken {
        const char* Name;
        const char* Error;
    };
    std::vector<Broken> broken;
    {
        PackWriter::Entry& e = pack.Add("offset-past-end.txt", "abc");
        e.FixedOffset = true;
        e.Offset = 1 << 20;
        broken.push_back({"offset-past-end.txt", "lies outside its pack"});
    }
    {
        PackWriter::Entry& e = pack.Add("size-past-end.txt", "abc");
        // Both sizes are raised together, because sizes that differ would mark the entry as
        // compressed and lead to another error.
        e.Size = e.CompressedSize = 1 << 20;
        broken.push_back({"size-past-end.txt", "lies outside its pack"});
    }
    {
        PackWriter::Entry& e = pack.Add("offset-wraps.txt", "abc");
        e.FixedOffset = true;
        // This is 2^64 - 2, so adding the entry's 3 bytes wraps round to 1. A check that compares
        // offset + size with the pack's length would let it through.
        e.Offset = ~(uint64)0 - 1;
        broken.push_back({"offset-wraps.txt", "lies outside its pack"});
    }
    {
        PackWriter::Entry& e = pack.Add("not-zlib.txt", "this is not a zlib stream at all");
        // The entry is added as plain bytes; a Size of 100 against 32 stored bytes is what makes
        // the loader try to inflate it.
        e.Size = 100;
        broken.push_back({"not-zlib.txt", "Could not inflate resource \"not-zlib.txt\" to its 100 bytes"});
    }
    {
        PackWriter::Entry& e = pack.Add("inflates-short.txt", zlib);
        // The stream inflates to 3003 bytes, one fewer than the 3004 claimed here.
        e.Size = text.size() + 1;
        broken.push_back({"inflates-short.txt", "Could not inflate resource"});
    }
    {
        PackWriter::Entry& e = pack.Add("inflates-long.txt", zlib);
        // One byte too few: the stream still has output left when 3002 bytes are filled.
        e.Size = text.size() - 1;
        broken.push_back({"inflates-long.txt", "Could not inflate resource"});
    }
    {
        Bytes cut(zlib.begin(), zlib.begin() + zlib.size() / 2);
        PackWriter::Entry& e = pack.Add("zlib-cut.txt", cut);
        e.Size = text.size();
        broken.push_back({"zlib-cut.txt", "Could not inflate resource"});
    }
    {
        PackWriter::Entry& e = pack.Add("absurd-size.txt", zlib);
        // Deflate expands by roughly 1032 to 1 at most, so these few stored bytes can never yield
        // 2^50 bytes. The error differs from that of a failed inflate.
        e.Size = (uint64)1 << 50;
        broken.push_back({"absurd-size.txt", "cannot inflate to 1125899906842624 bytes"});
    }
    {
        PackWriter::Entry& e = pack.Add("size-max.txt", "abc");
        // The largest 64-bit value: adding 1 for the terminating zero would wrap to 0.
        e.Size = ~(uint64)0;
        broken.push_back({"size-max.txt", "cannot inflate to"});
    }
    // The same zlib bytes with the right size must load, which shows that the failures above come
    // from the altered fields alone.
    PackWriter::Entry& sound = pack.Add("sound-zlib.txt", zlib);
    sound.Size = text.size();
    ASSERT_TRUE(pack.Write("Data.zavel"));
    // A folder file of a broken entry's name is not used in its place.
    WriteTextFile("Resources/not-zlib.txt", "folder");

    ResourceManager::Init(NULL);
    for (const Broken& b : broken) {
        LogCapture log;
        // Recognisable values go in, so that the checks below can prove a failed load leaves both
        // outputs as they were.
        uint8* data = (uint8*)"untouched";
        size_t size = 77;
        EXPECT_FALSE(ResourceManager::LoadResource(b.Name, &data, &size)) << b.Name;
        EXPECT_STREQ((char*)data, "untouched") << b.Name;
        EXPECT_EQ(size, 77u) << b.Name;
        EXPECT_EQ(log.Errors(), 1) << b.Name << "\n" << log.Text();
        EXPECT_TRUE(log.Contains(b.Error)) << b.Name << "\n" << log.Text();
        // It is listed, so it exists; it just does not load.
        EXPECT_TRUE(ResourceManager::ResourceExists(b.Name)) << b.Name;
    }
    EXPECT_EQ(Load("good.txt"), "good");
    EXPECT_EQ(BytesOf(Load("sound-zlib.txt")), text);
}

// Pins the cipher of flag-2 entries: packs made by the outside tool depend
// on it, so the engine must read these stored bytes as this text forever.
TEST_F(Packs, TheCipherScheduleIsFixed) {
    const std::string plain = "Hello, enciphered pack entry! 0123456789";
    const uint8 stored[] = {
        0x50, 0x1C, 0x1E, 0xCA, 0x76, 0x54, 0x53, 0xC2, 0x77, 0x1B, 0x1A, 0xD7, 0x71, 0x1D, 0x01, 0xC2,
        0x4D, 0xF1, 0x22, 0x6F, 0x3D, 0x45, 0x27, 0x2F, 0xED, 0xB4, 0x02, 0xEE, 0x18, 0xF0, 0x27, 0x6B,
        0x29, 0x49, 0x45, 0x90, 0x2D, 0x4D, 0x49, 0x9C,
    };
    Bytes enciphered = BytesOf(plain);
    // The key comes from the entry's name, so the stored bytes fit "a.txt" only. Writer and engine
    // are each held to the fixed bytes, since a change made to both alike would still pass a plain
    // round trip.
    PackWriter::Encipher(enciphered, PackWriter::Key("a.txt"));
    EXPECT_EQ(enciphered, Bytes(stored, stored + sizeof stored));

    PackWriter pack;
    PackWriter::Entry& entry = pack.Add("a.txt", Bytes(stored, stored + sizeof stored));
    // The bytes are enciphered already, so they are added as plain and only the flag is set by
    // hand; passing Enciphered to Add would cipher them twice.
    entry.DataFlag = 2;
    ASSERT_TRUE(pack.Write("Data.zavel"));
    ResourceManager::Init(NULL);
    EXPECT_EQ(Load("a.txt"), plain);
}

TEST_F(Packs, TablesLoadFromAnyStream) {
    PackWriter pack;
    pack.Add("m.txt", "from memory", PackWriter::Compressed | PackWriter::Enciphered);
    Bytes bytes = pack.Build();
    ResourceManager::Init("NoData.zavel");
    EXPECT_TRUE(ResourceManager::UsingDataFolder);
    MemoryStream* stream = MemoryStream::New(bytes.size());
    memcpy(stream->PointerStart, bytes.data(), bytes.size());
    // The manager takes over the stream, so the test does not close it and makes a new one for
    // each call.
    ASSERT_TRUE(ResourceManager::Load(stream, "memory"));
    // Packs count only once Init found one.
    EXPECT_EQ(Load("m.txt"), "<none>");

    pack.Write("Data.zavel");
    ResourceManager::Init(NULL);
    stream = MemoryStream::New(bytes.size());
    memcpy(stream->PointerStart, bytes.data(), bytes.size());
    ASSERT_TRUE(ResourceManager::Load(stream, "memory"));
    EXPECT_EQ(Load("m.txt"), "from memory");

    // Without Init there is no registry: the stream is closed at once.
    ResourceManager::Dispose();
    stream = MemoryStream::New(bytes.size());
    // The stream's contents are left unset, as Load refuses it before reading.
    EXPECT_FALSE(ResourceManager::Load(stream, "memory"));
    EXPECT_FALSE(ResourceManager::Load("Data.zavel"));
}

TEST_F(Packs, DisposeForgetsEveryPack) {
    PackWriter pack;
    pack.Add("GameConfig.xml", "<pack/>");
    ASSERT_TRUE(pack.Write("Data.zavel"));
    ResourceManager::Init(NULL);
    ResourceManager::Init(NULL); // a second start replaces the first
    EXPECT_EQ(Load("GameConfig.xml"), "<pack/>");
    ResourceManager::Dispose();
    EXPECT_TRUE(ResourceManager::UsingDataFolder);
    EXPECT_EQ(Load("GameConfig.xml"), "<folder/>");
    // Disposing again must do no harm; TearDown does it once more.
    ResourceManager::Dispose();
}

// Entries of one pack share its stream position; loads from many threads
// must each get their own bytes.
TEST_F(Packs, LoadsFromManyThreadsGetTheirOwnBytes) {
    const int Entries = 64;
    std::vector<Bytes> contents;
    PackWriter pack;
    for (int i = 0; i < Entries; i++) {
        // Sizes run from 1000 to 3331 bytes and each entry has its own seed, so bytes or a length
        // taken from another entry show up as a mismatch.
        contents.push_back(Noise(1000 + 37 * i, (uint32)i));
        pack.Add("e" + std::to_string(i), contents.back(), i % 2 ? PackWriter::Compressed : PackWriter::Plain);
    }
    ASSERT_TRUE(pack.Write("Data.zavel"));
    ResourceManager::Init(NULL);

    std::atomic<int> wrong(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; t++) {
        // t is captured by value because the loop changes it while threads run; the rest is
        // captured by reference and must outlive the joins below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 100; round++) {
                // 7 shares no factor with 64, so each thread visits all entries within 64 rounds,
                // and the 13 starts the threads at different ones. Thread 1 in round 2 loads (13 +
                // 14) % 64 = 27, a compressed entry.
                int i = (t * 13 + round * 7) % Entries;
                std::string name = "e" + std::to_string(i);
                uint8* data = NULL;
                size_t size = 0;
                if (!ResourceManager::LoadResource(name.c_str(), &data, &size)) {
                    wrong++;
                    continue;
                }
                if (Bytes(data, data + size) != contents[i])
                    wrong++;
                Memory::Free(data);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
