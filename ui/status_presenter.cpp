// Applies one footer state to the launcher document and the native window title; pairs with
// ui/window_impl.h. The kind alone decides whether the window is busy and what the action button reads.
#include "ui/window_impl.h"

#include "rml/core/Element.h"
#include "ui/utf8.h"

#include <SDL.h>

#include <algorithm>

namespace quorvel_ui {

namespace {

// `busy` disables the action button and allows the indeterminate bar; `label` is the button's
// text.
struct KindLook {
    bool busy;
    const char* label;
};

// Any kind outside the known ones is treated like Checking.
KindLook look_of(StatusKind kind) {
    // Checking, Downloading, Installing and Opening all reach the default, so a new kind also
    // starts out busy until it gets a case.
    switch (kind) {
    case StatusKind::ChooseFolder:
    case StatusKind::ReadyToInstall:
        return {false, "INSTALL"};
    case StatusKind::ReadyToPlay:
        return {false, "PLAY"};
    case StatusKind::InGame:
        return {true, "IN GAME"};
    case StatusKind::Failed:
        return {false, "RETRY"};
    default:
        return {true, "PLEASE WAIT"};
    }
}

const char* display(bool shown, const char* as = "block") {
    return shown ? as : "none";
}

} // namespace

void Window::Impl::status(const Status& shown) {
    const KindLook look = look_of(shown.kind);
    current_kind = shown.kind;
    busy = look.busy;
    closable_while_busy = look.busy && shown.closable;

    const bool choosing = shown.kind == StatusKind::ChooseFolder;
    element("install-panel")->SetProperty("display", display(choosing));
    element("content")->SetClass("installation", choosing);
    // The folder panel needs the room that the footer keeps for the space line, which it never shows.
    element("footer")->SetClass("installation", choosing);
    element("news-heading")->SetProperty("display", display(!choosing));
    element("news")->SetProperty("display", display(!choosing));
    element("news-footer")->SetProperty("display", display(!choosing && news_items.empty()));

    text("status-title", shown.title);
    shown_detail = shown.detail;
    show_detail();
    text("status-space", shown.space);
    element("status-space")->SetProperty("display", display(!shown.space.empty()));
    element("status-title")->SetClass("error", shown.kind == StatusKind::Failed);

    Rml::Element* play = element("play");
    play->SetAttribute("value", look.label);
    if (busy)
        play->SetAttribute("disabled", "disabled");
    else
        play->RemoveAttribute("disabled");

    const bool indeterminate = shown.progress < 0 && busy;
    const std::int32_t capped = std::min(shown.progress, std::int32_t{100});
    const std::int32_t width = indeterminate ? 25 : shown.progress < 0 ? 0 : capped;
    Rml::Element* fill = element("fill");
    fill->SetClass("indeterminate", indeterminate);
    fill->SetProperty("width", std::to_string(width) + "%");
    // What the bar shows, for screen readers: no value while it only says that something goes on.
    if (indeterminate)
        element("track")->RemoveAttribute("aria-valuenow");
    else
        element("track")->SetAttribute("aria-valuenow", std::to_string(width));

    const bool percent_shown = shown.kind == StatusKind::Downloading && shown.progress >= 0;
    element("progress-percent")->SetProperty("display", display(percent_shown, "inline-block"));
    text("progress-percent", percent_shown ? std::to_wstring(capped) + L"%" : std::wstring());

    if (window)
        SDL_SetWindowTitle(window, ("Tessaryn - " + to_utf8(shown.title)).c_str());
}

} // namespace quorvel_ui
