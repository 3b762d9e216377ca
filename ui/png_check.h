// Checks a PNG's image data before stb_image reads the picture: the decoder inflates all image data into a
// buffer it keeps doubling, so a picture of a few pixels whose data inflates to gigabytes would take that
// much memory. Pairs with news_picture.cpp, which refuses such pictures.
#pragma once

#include <span>

namespace quorvel_ui {

// True unless the bytes are a PNG whose header is malformed, names more pixels than a news picture may have
// or more sample bytes than the largest 8-bit RGBA one holds (16 MiB, so 16-bit pictures may have half as
// many pixels), or whose image data inflates to more than its header's rows need (with a little room for the
// padding some encoders leave) or fails to inflate. Bytes that are not a PNG pass: they are not this check's
// concern.
bool png_within_limits(std::span<const unsigned char> bytes);

} // namespace quorvel_ui
