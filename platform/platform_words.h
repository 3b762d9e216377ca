// The few user-facing sentences that name the operating system or its installer, in the words of the
// platform the program runs on; implemented per operating system (platform/linux/platform_words.cpp,
// platform/macos/platform_words.cpp). Every other text of the program is the same on every platform.
#pragma once

namespace quorvel_ui::platform_words {

// Closes the offer's detail line, after "Select Install to download the game. ".
extern const wchar_t* const installer_guides_you;
// The detail line while the installer runs.
extern const wchar_t* const opening_installer;
// Failures: the installer could not be started, or it ended with a non-zero status.
extern const char* const installer_not_started;
extern const char* const installer_failed;
// The system did not confirm that the launcher started.
extern const char* const launcher_not_opened;

} // namespace quorvel_ui::platform_words
