// What the tests of the window session share: running code on the main thread from a handler or a helper
// thread through the main thread's task queue, which the frame loop serves every pass, and reading the
// launcher document there. Pairs with the session, event and worker tests of tests/ui/.
#pragma once

#include "rml/core/Element.h"
#include "tests/rml/engine_fixture.h"
#include "tests/support/time_bounds.h"
#include "ui/main_thread_tasks.h"
#include "ui/window.h"
#include "ui/window_impl.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <semaphore>
#include <string>
#include <type_traits>
#include <utility>

namespace session_test {

// Every pass of the frame loop serves the queue within moments. A task unserved this long means the
// session is not running (it ended, or never started because SDL could not reach the X server), and the
// test would otherwise wait forever: it ends here, saying so, rather than at CI's time limit.
inline void wait_until_served(std::binary_semaphore& done) {
    constexpr auto limit = quorvel_test::scaled(std::chrono::seconds(60));
    if (done.try_acquire_for(limit))
        return;
    std::fprintf(stderr,
                 "session_test: no pass of the frame loop served a task for %lld s: the window's session is "
                 "not running\n",
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(limit).count()));
    std::abort();
}

// Runs `function` on the main thread during one pass of the frame loop and returns its result. Any thread
// but the main one.
template <typename Function> auto on_main(Function function) {
    using Result = std::invoke_result_t<Function&>;
    std::binary_semaphore done{0};
    if constexpr (std::is_void_v<Result>) {
        quorvel_ui::main_thread_tasks().post([&] {
            function();
            done.release();
        });
        wait_until_served(done);
    } else {
        std::optional<Result> result;
        quorvel_ui::main_thread_tasks().post([&] {
            result.emplace(function());
            done.release();
        });
        wait_until_served(done);
        return std::move(*result);
    }
}

// Returns once `condition` holds on the main thread, testing it once a pass.
inline void wait_until(const std::function<bool()>& condition) {
    while (!on_main(condition)) {
    }
}

// The text an element of the launcher document shows. Main thread.
inline std::string shown(quorvel_ui::Window::Impl& impl, const std::string& id) {
    return engine_test::visible_text(*impl.element(id));
}

// Returns once the window shows a status of that kind.
inline void wait_for_kind(quorvel_ui::Window::Impl& impl, quorvel_ui::StatusKind kind) {
    wait_until([&] { return impl.current_kind == kind; });
}

} // namespace session_test
