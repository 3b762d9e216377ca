// Proxies for the installer download and the website requests (web/desktop_proxy.h), through a real CONNECT
// proxy on loopback: named by the environment, or by the desktop's settings as libproxy reads them (GNOME's,
// from a GSettings key file under a private configuration folder: a proxy, or a PAC address); the environment
// wins; a proxy that refuses or asks for a sign-in says so.
#include "web/installer_download.h"

#include "tests/support/connect_proxy.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/time_bounds.h"
#include "tests/web/web_test_support.h"
#include "web/website_requests.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace quorvel_bootstrap {
namespace {

using quorvel_test::ConnectProxy;
using quorvel_test::EnvironmentVariable;
using quorvel_test::HttpConnection;
using quorvel_test::HttpRequest;
using quorvel_test::message_of;
using quorvel_test::TlsTestServer;

using quorvel_test::no_failure;

class ProxyTest : public ::testing::Test {
protected:
    ProxyTest() {
        for (const char* name :
             {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY", "http_proxy",
              "HTTP_PROXY", "KDE_FULL_SESSION", "XDG_CURRENT_DESKTOP"})
            set(name, std::nullopt);
        seam.use_official_host(server);
    }

    ~ProxyTest() override { restore_to(0); }

    void set(const std::string& name, const std::optional<std::string>& value) {
        variables.push_back(std::make_unique<EnvironmentVariable>(name, value));
    }

    // Undoes the later settings, the last first, so that each variable gets back what it had before.
    void restore_to(std::size_t count) {
        while (variables.size() > count)
            variables.pop_back();
    }

    // A GNOME session whose proxy settings are `settings` (key file lines of [system/proxy]), for every host.
    void desktop_says(const std::string& settings) {
        const auto config = folder.path() / "config";
        quorvel_test::write_file(config / "glib-2.0" / "settings" / "keyfile",
                                 "[system/proxy]\nignore-hosts=@as []\n" + settings);
        set("GSETTINGS_BACKEND", "keyfile");
        set("XDG_CONFIG_HOME", config.string());
        set("DESKTOP_SESSION", "gnome");
    }

    void desktop_names(const ConnectProxy& proxy) {
        desktop_says("mode='manual'\n\n[system/proxy/https]\nhost='127.0.0.1'\nport=" +
                     std::to_string(proxy.port()) + "\n");
    }

    std::string fetch_installer() {
        return message_of([&] {
            download(server.url("/pkg"), quorvel_test::sha256_hex(body), body.size(), destination, nullptr);
        });
    }

    quorvel_test::TemporaryFolder folder;
    quorvel_test::SeamSettings seam;
    std::vector<std::unique_ptr<EnvironmentVariable>> variables;
    std::filesystem::path destination = folder.path() / "Tessaryn.pkg";
    std::string body = quorvel_test::patterned_bytes(100 * 1024);
    TlsTestServer server{[this](const HttpRequest& request, HttpConnection& connection) {
        connection.write(request.target == "/launcher/server_status.asp"
                             ? quorvel_test::http_response(200, "online")
                             : quorvel_test::http_response(200, body));
    }};
};

// libproxy reads the desktop's settings once per process, so each case runs in a process of its own (the
// test executable again, as a death test runs), with servers of its own.
TEST_F(ProxyTest, TheDownloadAndTheWebsiteGoThroughTheProxyTheEnvironmentOrTheDesktopNames) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ConnectProxy named, other;
    const struct Case {
        const char* name;
        std::function<void()> configure;
    } cases[] = {
        {"the environment", [&] { set("https_proxy", named.url()); }},
        {"GNOME's manual settings", [&] { desktop_names(named); }},
        {"GNOME's PAC address",
         [&] { desktop_says("mode='auto'\nautoconfig-url='" + named.pac_url() + "'\n"); }},
        {"the environment over the desktop",
         [&] {
             desktop_names(other);
             set("HTTPS_PROXY", named.url());
         }},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const auto variables_before = variables.size();
        item.configure();
        EXPECT_EXIT(
            {
                const std::string outcome = fetch_installer();
                const bool whole = outcome == no_failure && quorvel_test::read_file(destination) == body;
                const bool online = quorvel_ui::fetch_server_status() == quorvel_ui::ServerState::Online;
                const auto targets = named.targets();
                const bool through = targets.size() == 2 &&
                                     targets.front() == "localhost:" + std::to_string(server.port()) &&
                                     other.targets().empty();
                std::fprintf(stderr, "download: %s; website online: %d; tunnels: %zu\n", outcome.c_str(),
                             online, targets.size());
                std::_Exit(whole && online && through ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
        restore_to(variables_before);
    }
}

// A PAC host that takes the connection and never answers holds libproxy without end; the download waits
// for it no longer than for a byte, and a stop ends the wait at once.
TEST_F(ProxyTest, AnAutoConfigurationScriptThatNeverComesHoldsTheDownloadNoLongerThanTheIdleLimit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::uint16_t port = 0;
    const int silent = quorvel_test::listen_on_loopback(port);
    desktop_says("mode='auto'\nautoconfig-url='http://127.0.0.1:" + std::to_string(port) + "/proxy.pac'\n");
    // A minute without a byte scaled to 1.2 s.
    quorvel_ui::test_seam::settings().time_scale = 0.02;
    const struct Case {
        const char* name;
        std::chrono::milliseconds stop_after;
        const char* outcome;
        std::chrono::milliseconds at_least;
    } cases[] = {
        {"the idle limit passes, and the connection goes direct", std::chrono::hours(1), no_failure,
         std::chrono::milliseconds(1200)},
        {"a stop while the script is awaited", std::chrono::milliseconds(200),
         "The download was interrupted. Select Retry to try again.", std::chrono::milliseconds(200)},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EXIT(
            {
                const auto start = std::chrono::steady_clock::now();
                DownloadHooks hooks;
                hooks.stop = [&] { return std::chrono::steady_clock::now() - start > item.stop_after; };
                const std::string outcome = message_of([&] {
                    download(server.url("/pkg"), quorvel_test::sha256_hex(body), body.size(), destination,
                             nullptr, hooks);
                });
                const auto took = std::chrono::steady_clock::now() - start;
                std::fprintf(stderr, "download: %s after %lld ms\n", outcome.c_str(),
                             static_cast<long long>(
                                 std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
                std::_Exit(outcome == item.outcome && took >= item.at_least &&
                                   took < item.at_least + quorvel_test::scaled(std::chrono::seconds(2))
                               ? 0
                               : 1);
            },
            testing::ExitedWithCode(0), "");
    }
    ::close(silent);
}

// The threads of this process.
std::size_t thread_count() {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                                  std::filesystem::directory_iterator()));
}

// Once a request has waited its whole idle limit for a PAC host that never answers, libproxy is known
// stuck: the requests after it, the download's and the website's, go direct at once and leave no thread of
// their own blocked in libproxy. Once the host answers at last, libproxy is asked again and its script is
// followed.
TEST_F(ProxyTest, OnceTheScriptIsOverdueTheRequestsGoDirectAtOnceUntilItComes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ConnectProxy named;
    std::uint16_t port = 0;
    const int silent = quorvel_test::listen_on_loopback(port);
    desktop_says("mode='auto'\nautoconfig-url='http://127.0.0.1:" + std::to_string(port) + "/proxy.pac'\n");
    // A minute without a byte scaled to 1.2 s, at this build's pace.
    quorvel_ui::test_seam::settings().time_scale = 0.02 * quorvel_test::time_scale;
    const auto idle_limit = quorvel_test::scaled(std::chrono::milliseconds(1200));
    EXPECT_EXIT(
        {
            const auto took = [](const std::function<void()>& request) {
                const auto start = std::chrono::steady_clock::now();
                request();
                return std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - start);
            };
            bool sound = true;
            std::string outcome;
            // Each download from the start, so that each makes its request.
            const auto fresh_download = [&] {
                std::filesystem::remove(destination);
                outcome = fetch_installer();
            };
            const auto first = took(fresh_download);
            std::fprintf(stderr, "first download: %s after %lld ms\n", outcome.c_str(),
                         static_cast<long long>(first.count()));
            sound = sound && outcome == no_failure && first >= idle_limit;
            // The transfer's own threads are gone; the question it gave up on goes on.
            const std::size_t threads = thread_count();
            for (int round = 0; round < 3; ++round) {
                auto state = quorvel_ui::ServerState::Offline;
                std::string website_outcome;
                const auto website = took([&] {
                    website_outcome = message_of([&] { state = quorvel_ui::fetch_server_status(); });
                });
                const auto download = took(fresh_download);
                std::fprintf(stderr,
                             "then website: %s, online %d, after %lld ms; download: %s after %lld ms\n",
                             website_outcome.c_str(), state == quorvel_ui::ServerState::Online,
                             static_cast<long long>(website.count()), outcome.c_str(),
                             static_cast<long long>(download.count()));
                // Going direct at once is told from waiting the whole idle limit with room for a loaded
                // machine's handshakes.
                sound = sound && state == quorvel_ui::ServerState::Online && outcome == no_failure &&
                        website < idle_limit * 3 / 4 && download < idle_limit * 3 / 4;
            }
            const auto settle_by =
                std::chrono::steady_clock::now() + quorvel_test::scaled(std::chrono::seconds(2));
            while (thread_count() > threads && std::chrono::steady_clock::now() < settle_by)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::fprintf(stderr, "threads: %zu after the first download, %zu after six requests more\n",
                         threads, thread_count());
            sound = sound && thread_count() <= threads;
            // The host answers every connection, the one libproxy has waited on since the first download
            // among them, with a script that names the proxy.
            std::thread host([silent, &named] {
                const std::string script = "function FindProxyForURL(url, host) { return \"PROXY 127.0.0.1:" +
                                           std::to_string(named.port()) + "\"; }\n";
                const std::string response = quorvel_test::http_response(200, script);
                for (int client; (client = ::accept(silent, nullptr, nullptr)) >= 0; ::close(client)) {
                    std::string head;
                    char buffer[4096];
                    for (ssize_t received = 1; received > 0 && head.find("\r\n\r\n") == std::string::npos;)
                        if ((received = ::recv(client, buffer, sizeof buffer, 0)) > 0)
                            head.append(buffer, static_cast<std::size_t>(received));
                    ::send(client, response.data(), response.size(), MSG_NOSIGNAL);
                    ::shutdown(client, SHUT_WR);
                }
            });
            const auto answered_by =
                std::chrono::steady_clock::now() + quorvel_test::scaled(std::chrono::seconds(5));
            while (named.targets().empty() && std::chrono::steady_clock::now() < answered_by)
                fresh_download();
            std::fprintf(stderr, "once the script came: download %s; tunnels: %zu\n", outcome.c_str(),
                         named.targets().size());
            sound = sound && outcome == no_failure && !named.targets().empty();
            ::shutdown(silent, SHUT_RDWR);
            host.join();
            std::_Exit(sound ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    ::close(silent);
}

TEST_F(ProxyTest, AProxyThatRefusesOrAsksForASignInSaysSo) {
    const struct Case {
        ConnectProxy::Answer answer;
        const char* message;
    } cases[] = {
        {ConnectProxy::Answer::AskForSignIn,
         "The network's proxy server asks for a sign-in. Sign in to the proxy, then select Retry."},
        {ConnectProxy::Answer::Refuse,
         "The network's proxy server refused the download. Check your proxy settings, then select Retry."},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.message);
        ConnectProxy proxy(item.answer);
        const auto variables_before = variables.size();
        set("https_proxy", proxy.url());
        EXPECT_EQ(fetch_installer(), item.message);
        EXPECT_EQ(proxy.targets().size(), 1u) << "no retry";
        EXPECT_TRUE(quorvel_test::folder_entries(folder.path()).empty());
        EXPECT_TRUE(server.requests().empty());
        restore_to(variables_before);
    }
}

} // namespace
} // namespace quorvel_bootstrap
