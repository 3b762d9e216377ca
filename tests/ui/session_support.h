// What the tests of the window session share: running code on the main thread from a handler or a helper
// thread through the main thread's task queue, which the frame loop serves every pass, and reading the
// launcher document there. Pairs with the session, event and worker tests of tests/ui/.
#pragma once

#include "rml/core/Element.h"
#include "tests/rml/engine_fixture.h"
#include "ui/main_thread_tasks.h"
#include "ui/window.h"
#include "ui/window_impl.h"

#include <functional>
#include <optional>
#include <semaphore>
#include <string>
#include <type_traits>
#include <utility>

namespace session_test {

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
        done.acquire();
    } else {
        std::optional<Result> result;
        quorvel_ui::main_thread_tasks().post([&] {
            result.emplace(function());
            done.release();
        });
        done.acquire();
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
