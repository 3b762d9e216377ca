// One launcher window per user: a lock that the kernel releases when its holder ends, however it ends, and
// a way for a later start to bring the holder's window to the front; implemented per operating system
// (platform/linux/single_instance.cpp).
#pragma once

#include <functional>
#include <memory>

namespace quorvel_ui {

class SingleInstance {
public:
    // Takes the user's lock when it is free. Without a place for one (no runtime folder, or one that is not
    // the user's alone), every start counts as the first.
    SingleInstance();
    // Releases the lock and stops serving.
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process holds the lock (or none could be kept).
    bool first() const;
    // Not first: asks the holder to come to the front. False when the holder could not be reached (it may
    // be starting or ending).
    bool ask_first_to_come_forward() const;
    // First: calls `come_forward` on a thread of its own for every later start that asks, until destroyed.
    void serve(std::function<void()> come_forward);

private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace quorvel_ui
