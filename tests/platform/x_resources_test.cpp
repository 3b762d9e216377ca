// The Xft.dpi resource read from X resource database text as xrdb leaves it on the root window.
#include "platform/linux/x_resources.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace {

TEST(XftDpi, ReadsTheLastLineNamingExactlyTheResource) {
    const std::pair<std::string_view, std::optional<float>> cases[] = {
        {"Xft.dpi:\t192\n", 192.0f},
        {"Xcursor.size:\t24\nXft.dpi:\t144\nXft.hinting:\t1\n", 144.0f},
        {"  Xft.dpi  :  120.5  ", 120.5f},
        {"Xft.dpi:\t96\nXft.dpi:\t192\n", 192.0f},
        // A later line that is no resolution takes the earlier one back.
        {"Xft.dpi:\t192\nXft.dpi:\tlarge\n", std::nullopt},
        {"", std::nullopt},
        {"Xft.dpi\n", std::nullopt},
        {"Xft.dpi:\n", std::nullopt},
        {"Xft.dpi:\t0\n", std::nullopt},
        {"Xft.dpi:\t-96\n", std::nullopt},
        {"Xft.dpi:\t96dpi\n", std::nullopt},
        {"Xft.dpi:\t1e3\n", std::nullopt},
        {"Xft.dpi:\tinf\n", std::nullopt},
        {"Xft.dpi:\t.5\n", std::nullopt},
        {"*dpi:\t192\n", std::nullopt},
        {"Xft.dpix:\t192\n", std::nullopt},
        {"xft.dpi:\t192\n", std::nullopt},
        {"Xft.dpi:\t99999999999999999999999999999999999999999999999\n", std::nullopt},
    };
    for (const auto& [text, dpi] : cases)
        EXPECT_EQ(quorvel_ui::xft_dpi(text), dpi) << text;
}

} // namespace
