// The proxy that the desktop's settings name for an address: GNOME's and KDE's proxy settings, with a PAC
// address or WPAD, as libproxy reads them. Asked only when no proxy environment variable is set: those keep
// the meaning libcurl gives them. Pairs with desktop_proxy.cpp; used by every HTTPS transfer.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace quorvel_ui {

// Nothing when the environment names the proxies (libcurl reads it then); otherwise the proxy to use for
// `url`, "" meaning a direct connection (always so outside a desktop session). libproxy takes milliseconds,
// but fetches a PAC file or WPAD script first and can then block without end (a host that accepts and never
// answers), so it is asked on a thread of its own and awaited for at most `patience` while `keep_going`
// holds; a question left unanswered goes on by itself, and the connection goes direct, as browsers go when
// a script cannot be had. libproxy is asked one question at a time in the process: a request made while
// another's question is still within its asker's patience waits for it (sharing its answer when it was for
// the same address), and one made after that, while the question goes on, goes direct at once.
std::optional<std::string> desktop_proxy(const std::string& url, std::chrono::steady_clock::duration patience,
                                         const std::function<bool()>& keep_going);

} // namespace quorvel_ui
