// GLib's default main context served on the main thread without a GLib main loop: the main thread owns the
// context and dispatches it, while a thread of its own only waits (poll) on the descriptors and time-out the
// context asked for and calls `wake` when one is ready, so that the frame loop, asleep in SDL, comes round
// and serves it. Nothing runs while nothing is due: an idle window costs no CPU. Pairs with
// glib_context_watch.cpp.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

typedef struct _GMainContext GMainContext;
typedef struct _GPollFD GPollFD;

namespace quorvel_ui {

class GlibContextWatch {
public:
    // Main thread: acquires the default context (throws std::runtime_error when another thread owns it) and
    // starts the watching thread. `wake` is called from that thread.
    explicit GlibContextWatch(std::function<void()> wake);
    // Stops and joins the watching thread and releases the context.
    ~GlibContextWatch();
    GlibContextWatch(const GlibContextWatch&) = delete;
    GlibContextWatch& operator=(const GlibContextWatch&) = delete;

    // Main thread. When the watch found something ready, or always when `changed` (the main thread added
    // sources or queued work since: the watch would not see it), dispatches what is due and hands the
    // context's next wait to the watching thread. True when anything was dispatched.
    bool serve(bool changed);

private:
    enum class Phase : std::uint8_t { Idle, Waiting, Ready };
    void watch();
    // Takes the wait back from the watching thread, ready or not.
    void take_back();
    bool dispatch();
    void hand_over();

    std::function<void()> wake;
    GMainContext* context;
    int max_priority = 0;
    bool prepared = false;
    std::vector<GPollFD> descriptors;

    std::mutex mutex;
    std::condition_variable phase_changed;
    Phase phase = Phase::Idle;
    bool interrupted = false;
    bool quit = false;
    // What the watching thread waits on, and the readiness it found.
    std::vector<GPollFD> waited;
    int waited_timeout_ms = -1;
    std::thread watcher;
};

} // namespace quorvel_ui
