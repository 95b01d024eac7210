// varn-stoplatency: how long a search takes to end after a stop request (the window being
// closed), wherever in the files the request falls. Runs the search of DIR once whole to
// time it, then again with a stop requested from another thread at fractions of that time,
// and prints the time from each request until the search had ended and freed its memory.
//
//   varn-stoplatency DIR [THREADS]
//
// THREADS as the window's setting: 0 (the default) one per core and one more.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "SearchRun.h"
#include "TextReport.h"

namespace {

using TClock = std::chrono::steady_clock;

class TDiscard : public varn::TTextLineOutput {
public:
    void AddFileName(std::string_view, std::string_view) override {}
    void AddLine(std::string_view, const varn::TLineOrigin&) override {}
};

double Milliseconds(TClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Searches dir with every option on; with a delay, asks for a stop after it. Returns the
// time from the start, or from the request, until the parser is gone; none when the
// search ended before the request came.
std::optional<TClock::duration> Search(const std::string& dir, unsigned threads,
                                       std::optional<TClock::duration> delay) {
    std::stop_source stop;
    TClock::time_point asked = TClock::now();
    std::jthread requester;
    if (delay)
        requester = std::jthread([&, delay = *delay](std::stop_token searchEnded) {
            std::mutex m;
            std::condition_variable_any wake;
            std::unique_lock lock(m);
            if (wake.wait_for(lock, searchEnded, delay, [] { return false; }) ||
                searchEnded.stop_requested())
                return;
            asked = TClock::now();
            stop.request_stop();
        });
    {
        varn::TLogParser parser(varn::TSearchOptions{});
        parser.SetDecodeThreads(threads);
        TDiscard out;
        parser.Run(dir, out, nullptr, stop.get_token());
    }
    const TClock::time_point ended = TClock::now();
    if (requester.joinable()) {
        requester.request_stop();
        requester.join();
    }
    if (delay && !stop.stop_requested()) return std::nullopt;
    return ended - asked;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: varn-stoplatency DIR [THREADS]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const unsigned threads = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 0;
    try {
        const TClock::duration whole = *Search(dir, threads, std::nullopt);
        std::printf("whole search: %.0f ms\n", Milliseconds(whole));
        for (const double share : {0.1, 0.25, 0.5, 0.75, 0.9}) {
            const auto delay = std::chrono::duration_cast<TClock::duration>(whole * share);
            const auto latency = Search(dir, threads, delay);
            if (latency)
                std::printf("stop at %3.0f %%: ended %.1f ms after the request\n", share * 100,
                            Milliseconds(*latency));
            else
                std::printf("stop at %3.0f %%: the search ended first\n", share * 100);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}
