// Reading a million 15-byte records (a flag byte, a u16, two i32 and a
// float, little-endian) through ByteCursor, value by value and as one taken
// block decoded with its helpers, beside the peer a hand-written reader
// is: raw pointer loads after one check of the whole size. Each sums what
// it read, and the sums must agree.

#include <Engine/IO/ByteCursor.h>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr size_t Records = 1000000;
constexpr size_t RecordSize = 15;

const std::vector<uint8>& RecordBytes() {
    static std::vector<uint8> bytes = [] {
        std::mt19937 random(38);
        std::vector<uint8> out(Records * RecordSize);
        for (uint8& b : out)
            b = (uint8)random();
        return out;
    }();
    return bytes;
}

struct Sum {
    uint64 Integers = 0;
    double Decimals = 0;
};

void Add(Sum& sum, uint8 flags, uint16 id, int32 x, int32 y, float speed) {
    sum.Integers += flags + id + (uint64)(uint32)x + (uint64)(uint32)y;
    sum.Decimals += speed == speed ? speed * 1e-30 : 0;
}

Sum ReadRaw(const uint8* p, size_t size) {
    Sum sum;
    if (size < Records * RecordSize)
        return sum;
    for (size_t i = 0; i < Records; i++, p += RecordSize) {
        uint16 id;
        int32 x, y;
        float speed;
        memcpy(&id, p + 1, 2);
        memcpy(&x, p + 3, 4);
        memcpy(&y, p + 7, 4);
        memcpy(&speed, p + 11, 4);
        Add(sum, p[0], id, x, y, speed);
    }
    return sum;
}

Sum ReadValues(const uint8* p, size_t size) {
    Sum sum;
    ByteCursor in(p, size, "records.bin");
    for (size_t i = 0; i < Records; i++) {
        uint8 flags = in.U8();
        uint16 id = in.U16();
        int32 x = in.I32();
        int32 y = in.I32();
        float speed = in.F32();
        Add(sum, flags, id, x, y, speed);
    }
    return in.Failed() ? Sum() : sum;
}

Sum ReadTaken(const uint8* p, size_t size) {
    Sum sum;
    ByteCursor in(p, size, "records.bin");
    const uint8* record = in.Need(Records, RecordSize) ? in.Take(Records * RecordSize) : NULL;
    if (!record)
        return sum;
    for (size_t i = 0; i < Records; i++, record += RecordSize) {
        uint32 bits = ByteCursor::LE32(record + 11);
        float speed;
        memcpy(&speed, &bits, 4);
        Add(sum, record[0], ByteCursor::LE16(record + 1), (int32)ByteCursor::LE32(record + 3),
            (int32)ByteCursor::LE32(record + 7), speed);
    }
    return sum;
}

void Run(benchmark::State& state, Sum (*read)(const uint8*, size_t)) {
    const std::vector<uint8>& bytes = RecordBytes();
    Sum peer = ReadRaw(bytes.data(), bytes.size());
    for (auto _ : state) {
        Sum sum = read(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(sum);
        if (sum.Integers != peer.Integers || sum.Decimals != peer.Decimals) {
            state.SkipWithError("the sums differ from the raw reader's");
            break;
        }
    }
    state.SetItemsProcessed((int64_t)(state.iterations() * Records));
    state.SetBytesProcessed((int64_t)(state.iterations() * bytes.size()));
}

void BM_RecordsRawPointer(benchmark::State& state) {
    Run(state, ReadRaw);
}
void BM_RecordsByteCursorValues(benchmark::State& state) {
    Run(state, ReadValues);
}
void BM_RecordsByteCursorTaken(benchmark::State& state) {
    Run(state, ReadTaken);
}

} // namespace

BENCHMARK(BM_RecordsRawPointer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordsByteCursorValues)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordsByteCursorTaken)->Unit(benchmark::kMillisecond);
