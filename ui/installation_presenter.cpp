// Fills the installation panel of the launcher document from an offered installation and keeps its
// free-space note in step with the folder field; pairs with ui/window_impl.h and ui/installation_wording.h.
#include "ui/window_impl.h"

#include "rml/core/Element.h"
#include "ui/disk_space.h"
#include "ui/installation_wording.h"
#include "ui/utf8.h"

namespace quorvel_ui {

void Window::Impl::show_installation(const Installation& offered) {
    installation_path = offered.path;
    installed_bytes = offered.installed_bytes;
    installer_bytes = offered.installer_bytes;
    element("install-path")->SetAttribute("value", to_utf8(offered.path));

    Status choose{StatusKind::ChooseFolder,
                  L"Make room for adventure",
                  L"Confirm your installation folder, then select Install.",
                  0,
                  {}};
    if (offered.repair) {
        choose.title = L"Repair your installation";
        choose.detail = L"The installed launcher is missing. Choose a new or empty folder to reinstall.";
    }
    status(choose);
    if (offered.repair)
        element("play")->SetAttribute("value", "REINSTALL");

    text("install-error", offered.error);
    update_install_space();
    text("install-note", install_size_note(installed_bytes, installer_bytes));
}

void Window::Impl::update_install_space() {
    const std::string field = element("install-path")->GetAttribute("value");
    // The path is made from UTF-8 bytes, the file system's own encoding here: a path made from a wide string
    // goes through the C locale, which refuses every letter outside ASCII.
    const std::filesystem::path folder(to_utf8(from_utf8(field)));
    std::error_code error;
    const std::filesystem::space_info space = drive_space(folder, error);
    const InstallSpaceNote note = install_space_note(installed_bytes, installer_bytes, space, error);
    element("install-space")->SetClass("error", note.short_of_space);
    text("install-space", note.text);
}

} // namespace quorvel_ui
