// Loads the OpenGL 3.3 core entry points of RenderInterface_GL3_Loader.h through SDL_GL_GetProcAddress and
// checks the current context's version; pairs with RmlGL3::Initialize / Shutdown in RenderInterface_GL3.h.
#include "rml/backends/RenderInterface_GL3_Loader.h"

#include "rml/backends/RenderInterface_GL3.h"

#include <SDL.h>

namespace Rml::GL3 {
namespace {

Functions loaded_functions;

// The result is false if a single lookup returned null, yet the rest are still tried: the
// assignment is its own statement, and only the null test sits behind the short-circuiting &&.
bool load_all(Functions& functions) {
    bool complete = true;
#define RML_GL3_LOAD(type, name)                                                                             \
    functions.name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));                              \
    complete = complete && functions.name != nullptr;
    RML_GL3_FUNCTIONS(RML_GL3_LOAD)
#undef RML_GL3_LOAD
    return complete;
}

} // namespace

const Functions& gl() {
    return loaded_functions;
}

} // namespace Rml::GL3

namespace RmlGL3 {

bool Initialize(Rml::String* out_message) {
    Rml::GL3::Functions functions;
    bool usable = SDL_GL_GetCurrentContext() != nullptr && Rml::GL3::load_all(functions);
    if (usable) {
        // Both start at zero so that a context which rejects these queries, as one before 3.0
        // does, leaves 0.0 and fails the test below. 3.2 fails too, 3.3 passes, and 4.0 passes on
        // its major number alone. Non-null pointers don't prove support, since some platforms
        // return an address for functions the context lacks.
        GLint major = 0;
        GLint minor = 0;
        functions.GetIntegerv(GL_MAJOR_VERSION, &major);
        functions.GetIntegerv(GL_MINOR_VERSION, &minor);
        usable = major > 3 || (major == 3 && minor >= 3);
    }
    if (!usable) {
        if (out_message)
            *out_message = "Failed to initialize OpenGL context.";
        return false;
    }
    // Published only after both checks, so a failed call leaves the table from an earlier success
    // untouched.
    Rml::GL3::loaded_functions = functions;
    if (out_message)
        out_message->clear();
    return true;
}

// Sets the pointers back to null, so OpenGL objects must be deleted through gl() before this.
void Shutdown() {
    Rml::GL3::loaded_functions = Rml::GL3::Functions{};
}

void RequestContextAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
}

} // namespace RmlGL3
