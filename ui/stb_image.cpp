// The one build of stb_image in the program, from Debian's header, with only the JPEG and PNG decoders: all
// pictures come from memory (embedded or downloaded), so no file access is compiled in.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>
