// Hands web addresses to the user's browser away from the main thread. Pairs with browser_hand_off.cpp; the
// website buttons and the article links of the launcher window use it.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace quorvel_ui {

// Opening an address can take a while (the opener is a shell script, and one that runs the browser itself
// is waited for up to two seconds), and the window must not stop drawing or answering meanwhile. Addresses
// are opened one at a time, in the order given, on a thread started with the first.
class BrowserHandOff {
public:
    BrowserHandOff() = default;
    BrowserHandOff(const BrowserHandOff&) = delete;
    BrowserHandOff& operator=(const BrowserHandOff&) = delete;
    // Waits for the address being opened; those still waiting are dropped.
    ~BrowserHandOff();

    // Returns at once; whether the browser took the address is not reported, as nobody acts on it.
    void open(std::string address);

private:
    void run();

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::string> waiting;
    bool stopping = false;
    std::thread worker;
};

} // namespace quorvel_ui
