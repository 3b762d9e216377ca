// libproxy asked for the desktop's proxy; pairs with desktop_proxy.h. One factory serves the whole process,
// as libproxy intends: it follows changes of the settings itself, answers several threads at once, and its
// PAC runner (JavaScriptCore) cannot be set up a second time in one process once a factory was freed.
#include "web/desktop_proxy.h"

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

// Shared by the asking thread and the one that waits, which may give up on it first.
struct Question {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<std::string> answer;
};

// How often the wait asks `keep_going`.
constexpr auto stop_check = std::chrono::milliseconds(20);

} // namespace

std::optional<std::string> desktop_proxy(const std::string& url, std::chrono::steady_clock::duration patience,
                                         const std::function<bool()>& keep_going) {
    if (any_set(proxy_variables))
        return std::nullopt;
    if (!any_set(session_variables))
        return std::string();
    const auto question = std::make_shared<Question>();
    std::thread([question, url] {
        std::string chosen = ask_libproxy(url);
        const std::lock_guard lock(question->mutex);
        question->answer = std::move(chosen);
        question->answered.notify_all();
    }).detach();
    const auto deadline = std::chrono::steady_clock::now() + patience;
    std::unique_lock lock(question->mutex);
    while (!question->answer) {
        if (std::chrono::steady_clock::now() >= deadline || !keep_going())
            return std::string();
        question->answered.wait_for(lock, stop_check);
    }
    return *question->answer;
}

} // namespace quorvel_ui
