// The tests' one build of stb_image_write, from Debian's header, for the JPEGs of tests/ui/test_pictures.h.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>
