// The macOS wording of the sentences that name the system or its installer: the package opens in macOS
// Installer. Pairs with platform/platform_words.h; built into macOS builds in place of the Linux wording.
#include "platform/platform_words.h"

namespace quorvel_ui::platform_words {

const wchar_t* const installer_guides_you = L"macOS Installer will guide you through installation.";
const wchar_t* const opening_installer =
    L"Opening macOS Installer. Follow its instructions to finish installation.";
const char* const installer_not_started = "Cannot open macOS Installer.";
const char* const installer_failed = "macOS Installer could not be opened. Please try again.";
const char* const launcher_not_opened = "macOS could not open the launcher or installer. Please try again.";

} // namespace quorvel_ui::platform_words
