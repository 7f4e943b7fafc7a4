/*
 * Runs one easy transfer at a time on a multi handle owned by the object, on the caller's thread.
 * libcurl is globally initialised once, when the first multi handle is made. Perform adds the
 * handle, loops over perform, poll and pump, then reads the finished message and removes the
 * handle. The mutex serialises add, remove and Wake's wakeup.
 */
#include "transport/CurlRun.h"

#include "platform/base/Error.h"

#include <mutex>

namespace qs::transport {

void ApplyLowSpeed(CURL* easy, const TLowSpeed& limit)
{
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, limit.bytesPerSecond);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, limit.seconds);
}

namespace {

CURLM* NewMulti()
{
    static std::once_flag curlInit;
    std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return curl_multi_init();
}

}  // namespace

TCurlRun::TCurlRun() : m_multi(NewMulti())
{
    if (!m_multi) throw Exception("libcurl");
}

TCurlRun::~TCurlRun() { curl_multi_cleanup(m_multi); }

void TCurlRun::Wake()
{
    std::lock_guard<std::mutex> guard(m_lock);
    curl_multi_wakeup(m_multi);
}

CURLcode TCurlRun::Perform(CURL* easy, const std::function<void()>& pump, const std::atomic<bool>& cancelled)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        curl_multi_add_handle(m_multi, easy);
    }
    int running = 1;
    // After a cancel the transfer gets a few rounds to end itself through its callbacks: a handle taken
    // away in the middle makes libcurl close the connection the slow way.
    int roundsAfterCancel = 0;
    // Ends when nothing is running, or after kRoundsAfterCancel perform calls following a cancel;
    // those rounds neither poll nor pump.
    while (running > 0 && roundsAfterCancel < kRoundsAfterCancel) {
        curl_multi_perform(m_multi, &running);
        if (running == 0) break;
        if (cancelled) {
            ++roundsAfterCancel;
            continue;
        }
        // Waits up to kPollMs, or less when Wake interrupts the poll.
        curl_multi_poll(m_multi, nullptr, 0, kPollMs, nullptr);
        if (pump) pump();
    }
    // Stays aborted when no finished message for this handle arrives, as when the cancel rounds
    // run out.
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    int left = 0;
    // Drains every queued message; only the one for this handle sets the result.
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left))
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy) result = message->data.result;
    // A cancel overrides even a transfer that finished.
    if (cancelled) result = CURLE_ABORTED_BY_CALLBACK;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        curl_multi_remove_handle(m_multi, easy);
    }
    return result;
}

}  // namespace qs::transport
