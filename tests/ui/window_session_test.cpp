// The window session on a real X server: set-up (also of the OpenGL context), the frame loop's end by finish
// or by an accepted close, the refused closes, the failure status, the action button, the folder button, the
// website buttons and the hit test, each driven through the running loop from the handler or a helper thread.
#include "tests/ui/fake_programs.h"
#include "tests/ui/session_support.h"
#include "tests/ui/shown_window.h"
#include "tests/web/web_test_support.h"

#include "official_website.h"
#include "rml/core/Context.h"
#include "ui/display_scale.h"
#include "ui/utf8.h"
#include "web/test_seam.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <semaphore>
#include <stdexcept>
#include <thread>
#include <vector>

namespace session_test {
namespace {

using quorvel_ui::Action;
using quorvel_ui::Status;
using quorvel_ui::StatusKind;
using quorvel_ui::Window;

// A session whose website requests are refused at once by a closed loopback port, so that no test waits
// for a name lookup.
class SessionTest : public ::testing::Test {
protected:
    SessionTest() {
        quorvel_ui::test_seam::settings().connect_to = {std::string(quorvel_ui::official_website_host) +
                                                        ":443:127.0.0.1:1"};
    }

    // Records each action; the handlers run one at a time, and run joins them before it returns.
    Window::Handler recording(std::function<void(Window&, Action)> then) {
        return [this, then](Window& owner, Action action) {
            actions.push_back(action);
            then(owner, action);
        };
    }

    void push_event(const SDL_Event& event) {
        SDL_Event copy = event;
        SDL_PushEvent(&copy);
    }

    quorvel_test::SeamSettings seam;
    Window window{L"", true, L""};
    Window::Impl& impl = window.implementation();
    std::vector<Action> actions;
};

Status status_of(StatusKind kind, const std::wstring& detail = L"Working") {
    return {kind, L"Working on it", detail, -1, L""};
}

TEST_F(SessionTest, FinishEndsTheSessionWithItsCodeAfterTheFirstCheck) {
    EXPECT_EQ(window.run(recording([](Window& owner, Action) {
        owner.publish(status_of(StatusKind::ReadyToInstall));
        owner.finish(3);
    })),
              3);
    EXPECT_EQ(actions, std::vector<Action>{Action::Check});
    EXPECT_EQ(impl.window, nullptr);
    EXPECT_EQ(impl.context, nullptr);

    // A finish that comes before run: the window still opens, runs its first check and waits for it.
    Window early(L"", true, L"");
    early.finish(5);
    int calls = 0;
    EXPECT_EQ(early.run([&calls](Window&, Action action) {
        EXPECT_EQ(action, Action::Check);
        ++calls;
    }),
              5);
    EXPECT_EQ(calls, 1);
}

// The renderer uses no depth, stencil or multisample buffer; without them the software renderer also takes
// its fast paths for opaque geometry.
TEST_F(SessionTest, TheWindowDrawsWithoutDepthStencilOrMultisampleBuffers) {
    std::vector<int> sizes;
    EXPECT_EQ(window.run([&](Window& owner, Action) {
        sizes = on_main([] {
            std::vector<int> found;
            for (const SDL_GLattr attribute :
                 {SDL_GL_DEPTH_SIZE, SDL_GL_STENCIL_SIZE, SDL_GL_MULTISAMPLESAMPLES}) {
                int size = -1;
                SDL_GL_GetAttribute(attribute, &size);
                found.push_back(size);
            }
            return found;
        });
        owner.finish(0);
    }),
              0);
    EXPECT_EQ(sizes, (std::vector<int>{0, 0, 0}));
}

TEST_F(SessionTest, AFailedActionOffersRetryWhichChecksAgain) {
    std::string title, detail, label;
    bool disabled = true;
    std::jthread driver([&] {
        wait_for_kind(impl, StatusKind::Failed);
        on_main([&] {
            title = shown(impl, "status-title");
            detail = shown(impl, "status-detail");
            label = impl.element("play")->GetAttribute("value");
            disabled = impl.element("play")->HasAttribute("disabled");
            impl.element("play")->Click();
        });
    });
    EXPECT_EQ(window.run(recording([this](Window& owner, Action) {
        if (actions.size() == 1)
            throw std::runtime_error("The cache folder \xC3\xA9t\xC3\xA9 could not be created.");
        owner.finish(0);
    })),
              0);
    driver.join();
    EXPECT_EQ(title, "Unable to continue");
    EXPECT_EQ(detail, "The cache folder \xC3\xA9t\xC3\xA9 could not be created.");
    EXPECT_EQ(label, "RETRY");
    EXPECT_FALSE(disabled);
    EXPECT_EQ(actions, (std::vector<Action>{Action::Check, Action::Check}));
}

TEST_F(SessionTest, ClosingWhileBusyIsRefusedWithTheReason) {
    struct Case {
        StatusKind kind;
        std::string refusal;
    };
    const std::vector<Case> cases{
        {StatusKind::Downloading,
         "Please wait for the current operation to finish. You can minimise this window."},
        {StatusKind::InGame, "Close the game before closing the launcher."},
    };
    // The three ways to ask: the system's quit, the window's own close request and the close button.
    const std::vector<std::function<void()>> requests{
        [this] {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            push_event(quit);
        },
        [this] {
            SDL_Event close{};
            close.type = SDL_WINDOWEVENT;
            close.window.event = SDL_WINDOWEVENT_CLOSE;
            close.window.windowID = SDL_GetWindowID(impl.window);
            push_event(close);
        },
        [this] { impl.element("close")->Click(); },
    };
    EXPECT_EQ(window.run(recording([&](Window& owner, Action) {
        for (const auto& [listed_kind, refusal] : cases) {
            // Named again: clang before 16 cannot capture a structured binding in a lambda.
            const StatusKind kind = listed_kind;
            for (std::size_t way = 0; way < requests.size(); ++way) {
                SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(kind) << ", way " << way);
                const std::wstring detail = L"Working " + std::to_wstring(way);
                owner.publish(status_of(kind, detail));
                // The refusal before stays readable for a while, over the new status's detail.
                wait_until([&] { return impl.current_kind == kind && impl.shown_detail == detail; });
                on_main(requests[way]);
                // Pushed events are taken on the next pass, before its tasks.
                on_main([] {});
                EXPECT_EQ(on_main([&] { return shown(impl, "status-detail"); }), refusal);
                EXPECT_TRUE(on_main([&] { return impl.running; }));
                EXPECT_EQ(on_main([&] { return shown(impl, "status-title"); }), "Working on it");
            }
        }
        // Not busy: the same request ends the session, and run returns 0.
        owner.publish(status_of(StatusKind::ReadyToInstall));
        wait_for_kind(impl, StatusKind::ReadyToInstall);
        on_main(requests[0]);
    })),
              0);
    EXPECT_EQ(actions, std::vector<Action>{Action::Check});
}

TEST_F(SessionTest, ARefusedCloseStaysReadableWhileProgressGoesOn) {
    const std::string refusal =
        "Please wait for the current operation to finish. You can minimise this window.";
    std::vector<std::string> during;
    std::string after_refusal, after_failure;
    std::chrono::steady_clock::duration shown_for{};
    EXPECT_EQ(window.run(recording([&](Window& owner, Action) {
        const auto progress = [&](int percent) {
            const std::wstring detail = L"Downloading " + std::to_wstring(percent);
            owner.publish({StatusKind::Downloading, L"Your adventure is on its way", detail, percent, L""});
            wait_until([&] { return impl.shown_detail == detail; });
            return on_main([&] { return shown(impl, "status-detail"); });
        };
        progress(10);
        on_main([&] { impl.element("close")->Click(); });
        const auto refused = std::chrono::steady_clock::now();
        for (int percent = 20; percent <= 40; percent += 10)
            during.push_back(progress(percent));
        // Then the status's own detail again, by itself.
        wait_until([&] { return shown(impl, "status-detail") == "Downloading 40"; });
        shown_for = std::chrono::steady_clock::now() - refused;
        after_refusal = on_main([&] { return shown(impl, "status-detail"); });

        // A status that ends the wait shows its own detail at once.
        on_main([&] { impl.element("close")->Click(); });
        owner.publish({StatusKind::Failed, L"Unable to continue", L"The download failed.", 0, L""});
        wait_for_kind(impl, StatusKind::Failed);
        after_failure = on_main([&] { return shown(impl, "status-detail"); });
        owner.finish(0);
    })),
              0);
    EXPECT_EQ(during, std::vector<std::string>(3, refusal));
    EXPECT_GE(shown_for, std::chrono::seconds(3));
    EXPECT_EQ(after_refusal, "Downloading 40");
    EXPECT_EQ(after_failure, "The download failed.");
}

TEST_F(SessionTest, TheWindowIsHiddenBeforeTheWorkersAreJoined) {
    // The session ends by a close or by finish, while the handler is still at work; the window leaves the
    // screen at once rather than staying there unredrawn until the work is done.
    for (const bool by_finish : {false, true}) {
        SCOPED_TRACE(by_finish ? "finish" : "close");
        Window session(L"", true, L"");
        Window::Impl& running = session.implementation();
        std::binary_semaphore checked{0}, handler_may_end{0};
        bool shown_before = false, hidden = false;
        std::jthread driver([&] {
            wait_for_kind(running, StatusKind::ReadyToInstall);
            const unsigned long x_window = on_main([&] { return x_window_of(running.window); });
            shown_before = is_mapped(x_window);
            checked.release();
            if (!by_finish)
                on_main([&] { running.element("close")->Click(); });
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!(hidden = !is_mapped(x_window)) && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            handler_may_end.release();
        });
        EXPECT_EQ(session.run([&](Window& owner, Action) {
            owner.publish(status_of(StatusKind::ReadyToInstall));
            checked.acquire();
            if (by_finish)
                owner.finish(0);
            handler_may_end.acquire();
        }),
                  0);
        driver.join();
        EXPECT_TRUE(shown_before);
        EXPECT_TRUE(hidden);
    }
}

// Task bars and docks match the window to the bootstrapper's desktop entry by its class and show its icon;
// the programs it starts later keep the environment the user gave it.
TEST_F(SessionTest, TheWindowCarriesTheDesktopEntrysNameAndTheKitsIcon) {
    XIdentity identity;
    EXPECT_EQ(window.run([&](Window& owner, Action) {
        identity = identity_of(on_main([&] { return x_window_of(impl.window); }));
        owner.finish(0);
    }),
              0);
    EXPECT_EQ(identity.window_class, "com.brevant.tessaryn.bootstrap/com.brevant.tessaryn.bootstrap");
    EXPECT_EQ(identity.icon_size, "256x256");
    EXPECT_EQ(std::getenv("SDL_VIDEO_X11_WMCLASS"), nullptr);
    EXPECT_EQ(std::getenv("SDL_VIDEO_WAYLAND_WMCLASS"), nullptr);
}

TEST_F(SessionTest, TheActionButtonFollowsTheShownKind) {
    std::binary_semaphore checked{0};
    std::string waiting_label;
    std::jthread driver([&] {
        // While the first check runs the button reads PLEASE WAIT and a press starts nothing.
        wait_until([&] { return impl.busy && impl.current_kind == StatusKind::Checking; });
        waiting_label = on_main([&] {
            impl.element("play")->Click();
            return impl.element("play")->GetAttribute("value");
        });
        checked.release();
        wait_for_kind(impl, StatusKind::ReadyToInstall);
        on_main([&] { impl.element("play")->Click(); });
    });
    EXPECT_EQ(window.run(recording([&](Window& owner, Action action) {
        if (action == Action::Check) {
            checked.acquire();
            owner.publish(status_of(StatusKind::ReadyToInstall));
        } else {
            owner.finish(0);
        }
    })),
              0);
    driver.join();
    EXPECT_EQ(waiting_label, "PLEASE WAIT");
    EXPECT_EQ(actions, (std::vector<Action>{Action::Check, Action::Install}));
}

TEST_F(SessionTest, InstallInTheFolderPanelStoresTheFieldsTextAsTyped) {
    std::wstring stored;
    std::jthread driver([&] {
        wait_for_kind(impl, StatusKind::ChooseFolder);
        on_main([&] {
            impl.element("install-path")->SetAttribute("value", "/srv/games/Tessaryn \xC3\xA9");
            impl.element("play")->Click();
        });
    });
    EXPECT_EQ(window.run(recording([&](Window& owner, Action action) {
        if (action == Action::Check) {
            owner.offer_installation(L"/opt/suggested", L"", 2'000'000'000, 500'000'000, false);
            return;
        }
        stored = owner.installation_path();
        owner.finish(0);
    })),
              0);
    driver.join();
    EXPECT_EQ(actions, (std::vector<Action>{Action::Check, Action::Install}));
    EXPECT_EQ(stored, L"/srv/games/Tessaryn \u00e9");
}

TEST_F(SessionTest, TheFolderButtonAsksOnlyInTheFolderPanel) {
    quorvel_test::FakePrograms programs;
    const auto asked = programs.file("asked");
    programs.add("zenity", "touch '" + asked.string() + "'\nprintf '/srv/chosen folder\\n'\n");
    std::string before, after, chosen, error;
    bool asked_outside = true;
    std::jthread driver([&] {
        wait_for_kind(impl, StatusKind::ReadyToInstall);
        on_main([&] {
            before = impl.element("install-path")->GetAttribute("value");
            impl.element("install-browse")->Click();
            after = impl.element("install-path")->GetAttribute("value");
        });
        asked_outside = std::filesystem::exists(asked);

        window.offer_installation(L"/opt/suggested", L"No room here.", 2'000'000'000, 500'000'000, false);
        wait_for_kind(impl, StatusKind::ChooseFolder);
        on_main([&] {
            impl.element("install-browse")->Click();
            chosen = impl.element("install-path")->GetAttribute("value");
            error = shown(impl, "install-error");
            impl.element("close")->Click();
        });
    });
    EXPECT_EQ(window.run(recording(
                  [](Window& owner, Action) { owner.publish(status_of(StatusKind::ReadyToInstall)); })),
              0);
    driver.join();
    EXPECT_EQ(after, before);
    EXPECT_FALSE(asked_outside);
    EXPECT_EQ(chosen, "/srv/chosen folder");
    EXPECT_EQ(error, "");
    EXPECT_EQ(actions, std::vector<Action>{Action::Check});
}

TEST_F(SessionTest, TheWebsiteButtonsOpenTheirPagesAndOtherClicksNothing) {
    quorvel_test::FakePrograms programs;
    const auto opened = programs.file("opened");
    programs.add("xdg-open", "printf '%s\\n' \"$1\" >> '" + opened.string() + "'\n");
    const std::vector<std::string> buttons{"hero",      "tagline", "status-title", "website",
                                           "read-news", "account", "support",      "terms"};
    std::jthread driver([&] {
        wait_for_kind(impl, StatusKind::ReadyToInstall);
        on_main([&] {
            for (const auto& id : buttons)
                impl.element(id)->Click();
            impl.element("close")->Click();
        });
    });
    EXPECT_EQ(window.run(recording(
                  [](Window& owner, Action) { owner.publish(status_of(StatusKind::ReadyToInstall)); })),
              0);
    driver.join();

    // The browser starts apart from the window; its five calls arrive in any order.
    std::vector<std::string> pages;
    while (pages.size() < 5) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pages.clear();
        std::ifstream in(opened);
        for (std::string line; std::getline(in, line);)
            pages.push_back(line);
    }
    std::sort(pages.begin(), pages.end());
    const std::string origin(quorvel_ui::official_website_origin);
    EXPECT_EQ(pages, (std::vector<std::string>{origin + "/", origin + "/", origin + "/Account/",
                                               origin + "/Support/", origin + "/Terms.asp"}));
}

TEST_F(SessionTest, AWindowSmallerThanTheLayoutShrinksItsDpRatio) {
    // Shrunk to its minimum size, 560 dp high at the start scale, the window is lower than the 600 dp the
    // layout needs: the frame's ratio follows the height and falls below the display scale.
    float ratio = 0, scale = 0;
    int height = 0;
    EXPECT_EQ(window.run([&](Window& owner, Action) {
        on_main([&] { SDL_SetWindowSize(impl.window, 1, 1); });
        wait_until([&] {
            int width = 0;
            SDL_GL_GetDrawableSize(impl.window, &width, &height);
            scale = quorvel_ui::display_scale(impl.window);
            ratio = impl.context->GetDensityIndependentPixelRatio();
            const float fitting =
                std::min({static_cast<float>(width) / 720.0f, static_cast<float>(height) / 600.0f, scale});
            return ratio == fitting && ratio < scale;
        });
        owner.finish(0);
    }),
              0);
    EXPECT_FLOAT_EQ(ratio, static_cast<float>(height) / 600.0f);
}

TEST_F(SessionTest, HitTestResizesAtTheEdgesAndDragsByTheTitleBar) {
    struct Case {
        float dp_ratio;
        int x, y; // negative: from the right or bottom edge, -1 being the last coordinate
        SDL_HitTestResult expected;
    };
    const std::vector<Case> cases{
        {1, 2, 2, SDL_HITTEST_RESIZE_TOPLEFT},
        {1, -1, 0, SDL_HITTEST_RESIZE_TOPRIGHT},
        {1, 0, -1, SDL_HITTEST_RESIZE_BOTTOMLEFT},
        {1, 4, 300, SDL_HITTEST_RESIZE_LEFT},
        {1, -1, -1, SDL_HITTEST_RESIZE_BOTTOMRIGHT},
        {1, -5, -5, SDL_HITTEST_RESIZE_BOTTOMRIGHT},
        {1, -5, 300, SDL_HITTEST_RESIZE_RIGHT},
        {1, 300, 4, SDL_HITTEST_RESIZE_TOP},
        {1, 300, -1, SDL_HITTEST_RESIZE_BOTTOM},
        {1, 5, 300, SDL_HITTEST_NORMAL},
        {1, 400, 20, SDL_HITTEST_DRAGGABLE},
        {1, 400, 35, SDL_HITTEST_DRAGGABLE},
        {1, 400, 36, SDL_HITTEST_NORMAL},
        {1, -97, 20, SDL_HITTEST_DRAGGABLE},
        {1, -96, 20, SDL_HITTEST_NORMAL},
        {1, -40, 20, SDL_HITTEST_NORMAL},
        // Twice the dp ratio at one pixel per window coordinate: everything twice as wide.
        {2, 9, 9, SDL_HITTEST_RESIZE_TOPLEFT},
        {2, 10, 300, SDL_HITTEST_NORMAL},
        {2, 300, 71, SDL_HITTEST_DRAGGABLE},
        {2, 300, 72, SDL_HITTEST_NORMAL},
        {2, -193, 20, SDL_HITTEST_DRAGGABLE},
        {2, -192, 20, SDL_HITTEST_NORMAL},
    };
    EXPECT_EQ(window.run([&](Window& owner, Action) {
        on_main([&] {
            ASSERT_EQ(quorvel_ui::pixel_density(impl.window), 1.0f);
            int width = 0, height = 0;
            SDL_GetWindowSize(impl.window, &width, &height);
            for (const auto& [dp_ratio, x, y, expected] : cases) {
                SCOPED_TRACE(testing::Message() << dp_ratio << " at " << x << ", " << y);
                impl.context->SetDensityIndependentPixelRatio(dp_ratio);
                const SDL_Point point{x < 0 ? width + x : x, y < 0 ? height + y : y};
                EXPECT_EQ(Window::Impl::hit_test(impl.window, &point, &impl), expected);
            }
        });
        owner.finish(0);
    }),
              0);
}

} // namespace
} // namespace session_test
