// The one build of stb_image in the program, from Debian's header, with only the JPEG and PNG decoders: all
// pictures come from memory (embedded or downloaded), so no file access is compiled in. Pictures are decoded
// on the main thread and on the news worker at once, and the decoder would write the text of an unknown
// chunk's failure into one shared buffer; nothing reads those texts, so they are left out.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_FAILURE_STRINGS
#include <stb_image.h>
