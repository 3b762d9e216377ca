// The browser hand-off's thread; pairs with browser_hand_off.h.
#include "ui/browser_hand_off.h"

#include "platform/window_services.h"

#include <utility>

namespace quorvel_ui {

// One worker thread, started by the first open, takes addresses from a queue; the mutex guards the
// queue and the stop flag. The destructor drops what is queued and joins, so it blocks while
// open_url is still running.
BrowserHandOff::~BrowserHandOff() {
    {
        const std::lock_guard lock(mutex);
        stopping = true;
        waiting.clear();
    }
    wake.notify_one();
    if (worker.joinable())
        worker.join();
}

void BrowserHandOff::open(std::string address) {
    {
        const std::lock_guard lock(mutex);
        waiting.push_back(std::move(address));
        if (!worker.joinable())
            worker = std::thread([this] { run(); });
    }
    wake.notify_one();
}

void BrowserHandOff::run() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !waiting.empty(); });
        if (stopping)
            return;
        std::string address = std::move(waiting.front());
        waiting.pop_front();
        // Released for the slow call, so open can queue more addresses meanwhile.
        lock.unlock();
        open_url(address);
        lock.lock();
    }
}

} // namespace quorvel_ui
