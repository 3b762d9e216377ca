// Reading the desktop's settings from the X resource database text that the X server keeps on its root window
// (the RESOURCE_MANAGER property, as xrdb writes it); paired with x_resources.cpp.
#pragma once

#include <optional>
#include <string_view>

namespace quorvel_ui {

// The value of the `Xft.dpi` resource, the desktop's font resolution in dots per inch, as GTK and Qt read
// it: the last line naming exactly that resource. None when no line does or its value is not a positive
// decimal number.
std::optional<float> xft_dpi(std::string_view resources);

} // namespace quorvel_ui
