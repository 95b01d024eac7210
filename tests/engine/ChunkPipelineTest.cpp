// Long lines in a row through the chunk pipeline: at most one chunk larger than a few
// blocks is held at a time, and the text still comes out whole and in order.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <string>

#include "ChunkPipeline.h"
#include "TestSupport.h"

using namespace varn;

namespace {

constexpr std::size_t kBlock = 4096;
constexpr std::size_t kLargeSize = TChunkPipeline::kLargeBlocks * kBlock;

// Four lines of 16 blocks, each after a short line.
std::string LongLines() {
    std::string text;
    for (const char c : {'a', 'b', 'c', 'd'}) text += "short\r\n" + std::string(16 * kBlock, c) + "\r\n";
    return text;
}

// Counts the large chunks read so far (the digest runs once a chunk is read whole).
class TLargeCount {
public:
    void Digested(const TChunk& chunk) {
        if (chunk.Text.Size() <= kLargeSize) return;
        std::lock_guard lock(FMutex);
        ++FCount;
        FChanged.notify_all();
    }
    int Count() {
        std::lock_guard lock(FMutex);
        return FCount;
    }
    // True when more than `count` have been read within the wait. Without a limit the
    // workers read the next long lines in microseconds; the wait only bounds the test.
    bool MoreThan(int count) {
        std::unique_lock lock(FMutex);
        return FChanged.wait_for(lock, std::chrono::milliseconds(500), [&] { return FCount > count; });
    }

private:
    std::mutex FMutex;
    std::condition_variable FChanged;
    int FCount = 0;
};

TEST(ChunkPipeline, HoldsOneLongLineAtATime) {
    const std::string text = LongLines();
    test::TTempDir dir;
    dir.Write("x_cached.log", text);
    for (const unsigned threads : {2u, 3u}) {
        TChunkSource source(dir.Str(), {"x_cached.log"}, kBlock);
        TLargeCount large;
        TChunkPipeline pipeline(source, [&](TChunk& c) { large.Digested(c); }, threads);
        std::string got;
        int held = 0;
        while (const TChunk* chunk = pipeline.Next()) {
            ASSERT_FALSE(chunk->Error);
            if (chunk->Text.Size() > kLargeSize) {
                ++held;
                // While this one is held, the next long line waits to be read past the limit.
                if (held == 1) {
                    EXPECT_FALSE(large.MoreThan(1)) << "threads " << threads;
                }
            }
            got += chunk->Text.View();
        }
        EXPECT_EQ(held, 4);
        EXPECT_EQ(got, text) << "threads " << threads;
    }
}

// A reader held back at the limit still sees a stop request: the search ends while the
// caller still holds the long line that holds the reader back.
TEST(ChunkPipeline, AStopReachesAReaderHeldBackByALongLine) {
    test::TTempDir dir;
    dir.Write("x_cached.log", LongLines());
    TChunkSource source(dir.Str(), {"x_cached.log"}, kBlock);
    std::stop_source stop;
    TLargeCount large;
    {
        TChunkPipeline pipeline(source, [&](TChunk& c) { large.Digested(c); }, 2, stop.get_token());
        const TChunk* chunk = pipeline.Next();
        while (chunk && chunk->Text.Size() <= kLargeSize) chunk = pipeline.Next();
        ASSERT_TRUE(chunk);
        EXPECT_FALSE(large.MoreThan(1));  // meanwhile the reader reaches the limit
        stop.request_stop();
    }  // joins the workers, the one held back too
    EXPECT_EQ(large.Count(), 1);
}

}  // namespace
