// Long lines in a row through the chunk pipeline: at most one chunk larger than a few
// blocks is held at a time, and the text still comes out whole and in order. Where the
// chunks of a file end, and a file cut while it is read.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <random>
#include <stop_token>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "ChunkPipeline.h"
#include "LogFiles.h"
#include "OrderedHandOver.h"
#include "ScanTestSupport.h"
#include "TestSupport.h"

using namespace varn;

namespace {

constexpr std::size_t kBlock = 4096;
constexpr std::size_t kLargeSize = TChunkFlow::kLargeBlocks * kBlock;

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
        // The payload of each chunk is its text, as its worker saw it.
        TChunkPipeline<std::string> pipeline(
            source,
            [&](const TChunk& c, std::string& payload) {
                payload = c.Text.View();
                large.Digested(c);
            },
            threads);
        std::string got;
        int held = 0;
        while (const auto next = pipeline.Next()) {
            const TChunk* chunk = &next->Chunk;
            ASSERT_FALSE(chunk->Error);
            EXPECT_EQ(next->Payload, chunk->Text.View());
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
        TChunkPipeline<int> pipeline(
            source, [&](const TChunk& c, int&) { large.Digested(c); }, 2, stop.get_token());
        bool holdsALongLine = false;
        while (const auto next = pipeline.Next())
            if ((holdsALongLine = next->Chunk.Text.Size() > kLargeSize)) break;
        ASSERT_TRUE(holdsALongLine);
        EXPECT_FALSE(large.MoreThan(1));  // meanwhile the reader reaches the limit
        stop.request_stop();
    }  // joins the workers, the one held back too
    EXPECT_EQ(large.Count(), 1);
}

// Producers that fill their items in any order and at any pace: the consumer still gets
// every number once, in order, and never more items are in flight than there are slots.
TEST(OrderedHandOver, InOrderAndBoundedWhateverThePace) {
    constexpr std::size_t kSlots = 3, kItems = 2000;
    TOrderedHandOver order(kSlots);
    std::mutex mutex;
    std::size_t inFlight = 0, mostInFlight = 0;
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p)
        producers.emplace_back([&, p] {
            std::minstd_rand random(p + 1);
            while (const auto number = order.Claim()) {
                if (*number == kItems) {
                    order.End(*number);
                    return;
                }
                {
                    std::lock_guard lock(mutex);
                    mostInFlight = std::max(mostInFlight, ++inFlight);
                }
                if (random() % 4 == 0) std::this_thread::sleep_for(std::chrono::microseconds(random() % 200));
                order.Ready(*number);
            }
        });
    std::size_t expected = 0;
    for (;;) {
        if (expected > 0) {
            std::lock_guard lock(mutex);
            --inFlight;  // Next lets go of the item held before
        }
        const auto number = order.Next();
        if (!number) break;
        ASSERT_EQ(*number, expected++);
    }
    for (auto& p : producers) p.join();
    EXPECT_EQ(expected, kItems);
    EXPECT_LE(mostInFlight, kSlots);
    EXPECT_GE(mostInFlight, 2u);
}

// A stop, by Stop or through its stop token, wakes the producers waiting for a slot and the
// consumer waiting for an item.
TEST(OrderedHandOver, AStopWakesEveryWait) {
    for (const bool byToken : {false, true}) {
        SCOPED_TRACE(byToken ? "stop token" : "Stop()");
        std::stop_source source;
        TOrderedHandOver order(1, source.get_token());
        ASSERT_EQ(order.Claim(), 0u);
        std::thread producer([&] { EXPECT_EQ(order.Claim(), std::nullopt); });  // the one slot is taken
        std::thread consumer([&] { EXPECT_EQ(order.Next(), std::nullopt); });  // item 0 never gets ready
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (byToken) source.request_stop();
        else order.Stop();
        producer.join();
        consumer.join();
        EXPECT_TRUE(order.Stopped());
    }
}

// Every file ends with exactly one chunk marked FileEnd, its last; a small file is read as
// that one chunk (no empty chunk after its text), whatever the block size.
TEST(ChunkSource, EachFileEndsOnItsLastChunk) {
    test::TTempDir dir;
    const std::vector<std::pair<std::string, std::string>> files = {
        {"a_cached.log", "one\r\ntwo\nthree without a line end"},
        {"b_cached.log", ""},
        {"c_cached.log", "four\r\nfive\r\n"},
        {"d_cached.log", "six\r"}};
    std::vector<std::string> names;
    for (const auto& [name, text] : files) {
        dir.Write(name, text);
        names.push_back(name);
    }
    for (const std::size_t block : {std::size_t{1}, std::size_t{3}, std::size_t{8}, std::size_t{1} << 20}) {
        SCOPED_TRACE("block size " + std::to_string(block));
        TChunkSource source(dir.Str(), names, block);
        std::vector<std::string> texts(files.size());
        std::vector<int> chunks(files.size()), ends(files.size());
        std::size_t lastFile = 0;
        TChunk chunk;
        while (source.Next(chunk)) {
            ASSERT_FALSE(chunk.Error);
            ASSERT_GE(chunk.File, lastFile);
            EXPECT_EQ(chunk.FileStart, chunks[chunk.File] == 0);
            EXPECT_EQ(ends[chunk.File], 0) << "a chunk after the end of " << names[chunk.File];
            lastFile = chunk.File;
            texts[chunk.File] += chunk.Text.View();
            ++chunks[chunk.File];
            ends[chunk.File] += chunk.FileEnd;
            if (chunk.FileEnd) {
                EXPECT_EQ(chunk.FileBytes, files[chunk.File].second.size());
            }
        }
        for (std::size_t f = 0; f < files.size(); ++f) {
            // (The LF of a CR LF that a block boundary splits is dropped, so lines are compared.)
            EXPECT_EQ(test::SplitPlainly(texts[f]), test::SplitPlainly(files[f].second)) << names[f];
            EXPECT_EQ(ends[f], 1) << names[f];
            if (block == std::size_t{1} << 20) {
                EXPECT_EQ(chunks[f], 1) << names[f];
            }
        }
    }
}

// A file cut below what was read of it, inside its unterminated last line: the piece of
// that line read before the cut is dropped, not handed out as a torn line.
TEST(ChunkReader, DropsALastLineTheFileWasCutInside) {
    test::TTempDir dir;
    const std::string text = "one\ntwo\nunterminated tail";
    dir.Write("f.log", text);
    const std::string path = (dir.Path() / "f.log").string();
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut" : "whole");
        TChunkReader reader(OpenLogFile(path), path, 10);  // first block: "one\ntwo\nun"
        TChunkText out;
        ASSERT_TRUE(reader.Next(out));
        EXPECT_EQ(out.View(), "one\ntwo\n");
        if (cut) std::filesystem::resize_file(path, 4);
        std::string rest;
        while (reader.Next(out)) rest += out.View();
        EXPECT_EQ(rest, cut ? "" : "unterminated tail");
        EXPECT_TRUE(reader.AtEnd());
        dir.Write("f.log", text);
    }
}

}  // namespace
