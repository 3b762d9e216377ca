// The proxy that the desktop's settings name for an address: GNOME's and KDE's proxy settings, with a PAC
// address or WPAD, as libproxy reads them. Asked only when no proxy environment variable is set: those keep
// the meaning libcurl gives them. Pairs with desktop_proxy.cpp; used by every HTTPS transfer.
#pragma once

#include <optional>
#include <string>

namespace quorvel_ui {

// Nothing when the environment names the proxies (libcurl reads it then); otherwise the proxy to use for
// `url`, "" meaning a direct connection (always so outside a desktop session). Blocks while libproxy reads
// the settings (milliseconds; a PAC file or WPAD is fetched first), so it is asked on a transfer's own
// thread.
std::optional<std::string> desktop_proxy(const std::string& url);

} // namespace quorvel_ui
