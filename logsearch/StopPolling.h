#pragma once
// Waiting that a stop request ends, without a stop callback. A stop callback (what
// std::condition_variable_any's wait on a stop token registers too) must, when its owner
// ends it while the stop request is still running it on another thread, wait for that run
// to end; MinGW's C++ library does that wait on an atomic wait that can miss its wake-up (it
// has no system wait to build on), and the thread then never ends. So the token is read
// every kStopCheckEvery instead: a stop is seen that late at most, which costs nothing a
// user could notice.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

namespace varn {

inline constexpr std::chrono::milliseconds kStopCheckEvery{20};

// Waits on `changed` until `ready()` holds or a stop is requested; true when ready.
template <class TReady>
bool WaitUnlessStopped(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                       const std::stop_token& stop, TReady ready) {
    if (!stop.stop_possible()) {
        changed.wait(lock, ready);
        return true;
    }
    while (!ready()) {
        if (stop.stop_requested()) return false;
        changed.wait_for(lock, kStopCheckEvery);
    }
    return true;
}

// Sleeps for `interval`, or less once a stop is requested.
inline void SleepUnlessStopped(const std::stop_token& stop, std::chrono::milliseconds interval) {
    for (auto left = interval; left.count() > 0 && !stop.stop_requested(); left -= kStopCheckEvery)
        std::this_thread::sleep_for(std::min(left, kStopCheckEvery));
}

}  // namespace varn
