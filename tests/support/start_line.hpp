// A start line for test threads: each party arrives and waits until all
// have arrived, so that they run at the same time. (Not std::latch: the
// MinGW run time's atomic wait can miss the wake-up and hang a test under
// wine.)
#ifndef GK_TESTS_SUPPORT_START_LINE_HPP
#define GK_TESTS_SUPPORT_START_LINE_HPP

#include <condition_variable>
#include <mutex>

namespace gktest {

class StartLine {
public:
    explicit StartLine(int parties) : left_(parties) {}
    void arrive_and_wait() {
        std::unique_lock<std::mutex> lock(m_);
        if (--left_ == 0) {
            cv_.notify_all();
            return;
        }
        cv_.wait(lock, [this] { return left_ == 0; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    int left_;
};

}  // namespace gktest

#endif  // GK_TESTS_SUPPORT_START_LINE_HPP
