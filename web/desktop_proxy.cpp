// libproxy asked for the desktop's proxy; pairs with desktop_proxy.h. One factory serves the whole process,
// as libproxy intends: it follows changes of the settings itself, answers several threads at once, and its
// PAC runner (JavaScriptCore) cannot be set up a second time in one process once a factory was freed.
#include "web/desktop_proxy.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <proxy.h>
#include <string_view>
#include <thread>

namespace quorvel_ui {

namespace {

// Every variable through which libcurl takes a proxy, or an exception to one, for an https address; the
// plain-http ones too, since whoever set one manages proxies through the environment.
constexpr std::array<const char*, 8> proxy_variables = {"https_proxy", "HTTPS_PROXY", "all_proxy",
                                                        "ALL_PROXY",   "no_proxy",    "NO_PROXY",
                                                        "http_proxy",  "HTTP_PROXY"};

// The variables by which a desktop session makes itself known, libproxy's own tests among them. Without a
// session there are no desktop settings to read: libproxy would load its plugins (JavaScriptCore among them,
// some 5 MiB) only to answer "direct".
constexpr std::array<const char*, 4> session_variables = {"DESKTOP_SESSION", "XDG_CURRENT_DESKTOP",
                                                          "GNOME_DESKTOP_SESSION_ID", "KDE_FULL_SESSION"};

template <std::size_t count> bool any_set(const std::array<const char*, count>& names) {
    for (const char* name : names)
        if (const char* value = std::getenv(name); value && *value)
            return true;
    return false;
}

// libproxy's answer in libcurl's words; none for a kind libcurl cannot use.
std::optional<std::string> curl_proxy(std::string_view answer) {
    if (answer == "direct://")
        return std::string();
    for (std::string_view scheme : {"http://", "https://", "socks4://", "socks4a://", "socks5://"})
        if (answer.starts_with(scheme))
            return std::string(answer);
    // libproxy's "socks" is SOCKS version 5.
    if (answer.starts_with("socks://"))
        return "socks5://" + std::string(answer.substr(8));
    return std::nullopt;
}

// Made on the first question, on a transfer's thread; kept until the process ends.
pxProxyFactory* factory() {
    static pxProxyFactory* const made = px_proxy_factory_new();
    return made;
}

// One question put to libproxy, on a thread of its own; its fields are guarded by Asking::mutex.
struct Question {
    std::string url;
    // When its asker's patience runs out: still unanswered then, libproxy is stuck (a PAC or WPAD host that
    // took the connection and never answers), and may stay so until the process ends.
    std::chrono::steady_clock::time_point overdue_at;
    std::optional<std::string> answer;
};

// The question libproxy is answering, if any. There is never more than one for the whole process: a stuck
// libproxy would otherwise hold one more thread for every request (the download retries, the website
// requests), each request waiting its whole patience for nothing. Kept, like the factory, until the process
// ends, since the thread of a stuck question may outlive everything else.
struct Asking {
    std::mutex mutex;
    std::condition_variable changed;
    std::shared_ptr<Question> in_flight;
};

Asking& asking() {
    static Asking* const made = new Asking;
    return *made;
}

// libproxy's answer for `url`; blocks as long as libproxy does.
std::string ask_libproxy(const std::string& url) {
    if (!factory())
        return std::string();
    char** proxies = px_proxy_factory_get_proxies(factory(), url.c_str());
    std::string chosen;
    // The first that libcurl can use; libproxy lists them in the order the settings prefer.
    for (char** entry = proxies; entry && *entry; ++entry)
        if (const auto usable = curl_proxy(*entry)) {
            chosen = *usable;
            break;
        }
    px_proxy_factory_free_proxies(proxies);
    return chosen;
}

// Puts `question` to libproxy; the caller holds state.mutex.
void ask(Asking& state, const std::shared_ptr<Question>& question) {
    std::thread asker([&state, question] {
        std::string chosen = ask_libproxy(question->url);
        const std::lock_guard lock(state.mutex);
        question->answer = std::move(chosen);
        state.in_flight.reset();
        state.changed.notify_all();
    });
    state.in_flight = question;
    asker.detach();
}

// How often the wait asks `keep_going`.
constexpr auto stop_check = std::chrono::milliseconds(20);

} // namespace

std::optional<std::string> desktop_proxy(const std::string& url, std::chrono::steady_clock::duration patience,
                                         const std::function<bool()>& keep_going) {
    if (any_set(proxy_variables))
        return std::nullopt;
    if (!any_set(session_variables))
        return std::string();
    const auto deadline = std::chrono::steady_clock::now() + patience;
    Asking& state = asking();
    std::unique_lock lock(state.mutex);
    for (;;) {
        if (!state.in_flight)
            ask(state, std::make_shared<Question>(Question{url, deadline, std::nullopt}));
        const std::shared_ptr<Question> question = state.in_flight;
        // An overdue question goes on by itself; until it ends, the connection goes direct, as browsers go
        // when a script cannot be had.
        const auto until = std::min(deadline, question->overdue_at);
        while (state.in_flight == question) {
            if (std::chrono::steady_clock::now() >= until || !keep_going())
                return std::string();
            state.changed.wait_for(lock, stop_check);
        }
        // Another request's answer serves this one when it was for the same address; otherwise this one
        // asks in turn.
        if (question->url == url)
            return *question->answer;
    }
}

} // namespace quorvel_ui
