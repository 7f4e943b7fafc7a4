// One libcurl transfer run on the calling (GUI) thread through a multi handle: the caller's pump runs every
// 20 ms while it waits, so windows stay alive and the cancel button of a progress window is pressed; a
// cancel (from the pump or from any thread) ends the transfer at once. Also the low-speed limit that every
// transfer of the mail transports has.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <functional>
#include <mutex>

namespace qs::transport {

// A transfer slower than bytesPerSecond for `seconds` in a row fails.
struct TLowSpeed {
    long bytesPerSecond = 100;
    long seconds = 60;
};
// Sets the limit on an easy handle.
void ApplyLowSpeed(CURL* easy, const TLowSpeed& limit);

class TCurlRun {
public:
    TCurlRun();
    ~TCurlRun();
    TCurlRun(const TCurlRun&) = delete;
    TCurlRun& operator=(const TCurlRun&) = delete;

    // Performs the easy handle to its end, running pump every kPollMs while it waits. When cancelled is
    // set (before or during the run) the transfer is ended and CURLE_ABORTED_BY_CALLBACK answered.
    CURLcode Perform(CURL* easy, const std::function<void()>& pump, const std::atomic<bool>& cancelled);
    // Wakes a waiting Perform so that it sees a cancel at once (callable from any thread).
    void Wake();

    static constexpr int kPollMs = 20;
    static constexpr int kRoundsAfterCancel = 3;

private:
    CURLM* m_multi = nullptr;
    std::mutex m_lock;  // Wake may come from another thread
};

}  // namespace qs::transport
