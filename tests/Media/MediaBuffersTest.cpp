// The media layer's containers, the pointer queue and the byte ring, at
// their wraps; and the media source and HTTP entry points that answer
// with fixed results.

#include <gtest/gtest.h>

#include <Engine/IO/MemoryStream.h>
#include <Engine/Media/MediaSource.h>
#include <Engine/Media/Utils/PtrBuffer.h>
#include <Engine/Media/Utils/RingBuffer.h>
#include <Engine/Network/HTTP.h>

#include <string>
#include <vector>

namespace {

// The queue holds addresses, so tests compare &Items[i] for identity and read the letter to spell
// out an order.
char Items[8] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};

// Spells the held items from oldest to newest without removing them. The callback captures nothing
// and reaches the string through userdata.
std::string Visited(const PtrBuffer& buffer) {
    std::string order;
    buffer.ForEachItemInBuffer([](void* item, void* userdata) { *(std::string*)userdata += *(char*)item; }, &order);
    return order;
}

TEST(PtrBuffer, QueuesFirstInFirstOutAcrossTheWrap) {
    PtrBuffer buffer(4, NULL);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(buffer.Write(&Items[i]), 0);
    EXPECT_TRUE(buffer.IsFull());
    // Write answers 1 when the queue is full and takes nothing; the reads below still begin with
    // the two oldest items.
    EXPECT_EQ(buffer.Write(&Items[4]), 1);
    EXPECT_EQ(buffer.Read(), &Items[0]);
    EXPECT_EQ(buffer.Read(), &Items[1]);
    EXPECT_EQ(buffer.Write(&Items[4]), 0);
    EXPECT_EQ(buffer.Write(&Items[5]), 0);
    EXPECT_EQ(Visited(buffer), "CDEF");
    std::string again;
    // This callback captures a local, so it could not be passed as a plain function pointer.
    buffer.WithEachItemInBuffer([&](void* item, void*) { again += *(char*)item; }, NULL);
    EXPECT_EQ(again, "CDEF");

    // Round and round: the count survives every reduction of the positions.
    for (int round = 0; round < 10; round++) {
        // One read and one write per round keep the count at 4 while the read position passes the
        // end several times.
        EXPECT_EQ(buffer.GetLength(), 4u);
        void* oldest = buffer.Peek();
        EXPECT_EQ(buffer.Read(), oldest);
        EXPECT_EQ(buffer.Write(&Items[round % 8]), 0);
        EXPECT_LT(buffer.ReadPos, 4u);
    }
    buffer.Advance();
    buffer.Advance();
    buffer.Advance();
    buffer.Advance();
    EXPECT_EQ(buffer.GetLength(), 0u);
    // Null is the answer of an empty queue, so a stored null could not be told apart from it.
    EXPECT_EQ(buffer.Read(), nullptr);
    EXPECT_EQ(buffer.Peek(), nullptr);
    EXPECT_EQ(Visited(buffer), "");
}

// The free function receives just the item, so it records into a global, which the test clears
// first.
std::vector<void*> Freed;

TEST(PtrBuffer, ClearHandsEveryItemToItsFreeFunction) {
    Freed.clear();
    {
        // The fourth write wraps into the slot that the read of item 0 released. Item 0 was taken
        // by the reader, so it must not be freed; items 1 to 3 are freed oldest first.
        PtrBuffer buffer(3, [](void* item) { Freed.push_back(item); });
        buffer.Write(&Items[0]);
        buffer.Write(&Items[1]);
        buffer.Read();
        buffer.Write(&Items[2]);
        buffer.Write(&Items[3]);
        // The destructor clears what is left.
    }
    EXPECT_EQ(Freed, (std::vector<void*>{&Items[1], &Items[2], &Items[3]}));
    PtrBuffer keeper(2, NULL);
    keeper.Write(&Items[0]);
    keeper.Clear();
    EXPECT_EQ(keeper.GetLength(), 1u) << "without a free function, nothing is taken";
}

TEST(PtrBufferDeathTest, ANullItemEndsTheProgram) {
    EXPECT_EXIT(
        {
            PtrBuffer buffer(2, NULL);
            buffer.Write(NULL);
        },
        ::testing::ExitedWithCode(255), "");
}

// Reads up to length bytes and cuts the string to the count that Read reports. The length must not
// be negative, as it also sizes the string.
std::string Take(RingBuffer& ring, int length) {
    std::string out((size_t)length, '\0');
    int got = ring.Read((uint8*)&out[0], length);
    return out.substr(0, (size_t)got);
}

TEST(RingBuffer, WritesWhatFitsAndReadsAcrossTheEnd) {
    RingBuffer ring(8);
    EXPECT_EQ(ring.Write((const uint8*)"0123456789", 10), 8) << "only the free space";
    EXPECT_EQ(ring.Write((const uint8*)"x", 1), 0);
    EXPECT_EQ(Take(ring, 4), "0123");
    EXPECT_EQ(ring.Write((const uint8*)"ab", 2), 2);
    // Six held, reading from 4: a write of four stores two, wrapping.
    EXPECT_EQ(ring.ReadPos, 4);
    EXPECT_EQ(ring.GetLength(), 6);
    EXPECT_EQ(ring.Write((const uint8*)"cdef", 4), 2);
    EXPECT_EQ(ring.GetFree(), 0);
    char peeked[8];
    EXPECT_EQ(ring.Peek((uint8*)peeked, 8), 8);
    // Slots 4 to 7 hold "4567" and slots 0 to 3 hold "abcd", so the copy is made of two pieces.
    // Peek consumes nothing, and the Take below gets the same bytes.
    EXPECT_EQ(std::string(peeked, 8), "4567abcd");
    EXPECT_EQ(Take(ring, 100), "4567abcd");
    EXPECT_EQ(Take(ring, 1), "");

    EXPECT_EQ(ring.Write((const uint8*)"wxyz", 4), 4);
    // Drops "wxy" without copying it and answers how many bytes were dropped.
    EXPECT_EQ(ring.Advance(3), 3);
    EXPECT_EQ(Take(ring, 4), "z");
    EXPECT_EQ(ring.GetSize(), 8);
    // A negative length counts as nothing to do, for writing and for reading, even with a null
    // destination.
    EXPECT_EQ(ring.Write((const uint8*)"q", -5), 0);
    EXPECT_EQ(ring.Read(NULL, -1), 0);
}

TEST(MediaSource, OpensNothing) {
    EXPECT_EQ(MediaSource::CreateSourceFromUrl("https://example.org/video.ogv"), nullptr);
    // The stream handed over is closed, as the source would have owned it
    // (under the address sanitizer, a stream left open is a leak).
    MemoryStream* stream = MemoryStream::New((size_t)16);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(MediaSource::CreateSourceFromStream(stream), nullptr);
    EXPECT_EQ(MediaSource::CreateSourceFromStream(NULL), nullptr);

    MediaSource* source = new MediaSource;
    // A marker value: the successful call below must leave it at 7, while a null destination is
    // answered with 1.
    uint32 info = 7;
    EXPECT_EQ(source->GetStreamCount(), 0);
    EXPECT_EQ(source->GetBestStream(0), -1);
    EXPECT_EQ(source->GetStreamInfo(NULL, 0), 1);
    EXPECT_EQ(source->GetStreamInfo(&info, 0), 0);
    EXPECT_EQ(info, 7u);
    source->Close();
}

TEST(HTTP, MakesNoRequestAndLeavesItsOutputsAlone) {
    for (const char* url : {"http://127.0.0.1/", "https://example.org/index.html", "", "not a url"}) {
        // The outputs start with recognisable values, so that a write to either of them would
        // show.
        uint8 marker = 0;
        uint8* data = &marker;
        size_t length = 99;
        EXPECT_FALSE(HTTP::GET(url, &data, &length, NULL)) << url;
        EXPECT_EQ(data, &marker);
        EXPECT_EQ(length, 99u);
    }
}

} // namespace
