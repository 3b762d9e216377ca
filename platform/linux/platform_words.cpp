// The Linux wording of the sentences that name the system or its installer: there the verified package is
// itself the installer program, so the texts speak of "the installer". Pairs with platform/platform_words.h.
#include "platform/platform_words.h"

namespace quorvel_ui::platform_words {

const wchar_t* const installer_guides_you = L"The installer will guide you through installation.";
const wchar_t* const opening_installer =
    L"Opening the installer. Follow its instructions to finish installation.";
const char* const installer_not_started = "Cannot open the installer.";
const char* const installer_failed = "The installer did not finish. Please try again.";
const char* const launcher_not_opened =
    "The system could not open the launcher or installer. Please try again.";

} // namespace quorvel_ui::platform_words
