// How deeply the elements of an XML property list nest, measured before libplist reads it: libplist's reader
// and its tree recurse once per level, so a deep file would exhaust the stack. Pairs with xml_nesting.cpp.
#pragma once

#include <cstddef>
#include <string_view>

namespace quorvel_ui {

// True when the text holds no NUL byte, its markup is complete, and its arrays and dictionaries nest at most
// `deepest` levels. The markup is read the way libplist reads it: its tags, comments, character data and
// document type end where libplist ends them, so no array or dictionary that libplist reads is missed here.
bool xml_nests_within(std::string_view text, std::size_t deepest);

} // namespace quorvel_ui
