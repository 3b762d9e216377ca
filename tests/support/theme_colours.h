// The launcher theme's colours by their role (ui/theme.rcss), as 0xRRGGBB, for the tests that check what the
// theme gives an element or what a frame shows: one table to change with the theme's palette.
#pragma once

namespace quorvel_test::theme {

constexpr unsigned window_background = 0x0b0706;
constexpr unsigned panel = 0x150d0a; // title bar, navigation bar, content panel
constexpr unsigned main_text = 0xeadfc8;
constexpr unsigned secondary_text = 0xc4b6a2;
constexpr unsigned muted_text = 0xa99881;
constexpr unsigned server_unknown = 0xa99a87;
constexpr unsigned server_online = 0x8fc88c;
constexpr unsigned server_offline = 0xee8b75;
constexpr unsigned gold = 0xe3ad52;   // accents, hovered and focused text, the focus ring
constexpr unsigned bronze = 0x8a6a3e; // lines, borders, the scrollbar slider
constexpr unsigned bronze_text =
    0xa37d49; // small print: edition, tagline, website footer, version, fine print
constexpr unsigned divider = 0x3b2b1d;
constexpr unsigned raised_background = 0x24170f; // navigation hover, picture placeholder, scrollbar track
constexpr unsigned hover_background = 0x302015;
constexpr unsigned indeterminate_bar = 0xd6401a;
constexpr unsigned error_text = 0xf08a56;
// The action button's gradient, top and bottom: at rest, hovered or focused, and disabled with its text.
constexpr unsigned action_top = 0x8e130e, action_bottom = 0x4c0a07;
constexpr unsigned action_hover_top = 0xb22416, action_hover_bottom = 0x681009;
constexpr unsigned action_disabled_top = 0x37231a, action_disabled_bottom = 0x1b120e;
constexpr unsigned action_disabled_text = 0xa6937f;

} // namespace quorvel_test::theme
