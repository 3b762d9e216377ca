// Bounded whole-file reading; pairs with bounded_file.h.
#include "platform/linux/bounded_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel_ui {

namespace {

class OpenFile {
public:
    explicit OpenFile(int descriptor) : descriptor(descriptor) {}
    ~OpenFile() {
        if (descriptor >= 0)
            close(descriptor);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int get() const { return descriptor; }

private:
    int descriptor;
};

} // namespace

std::optional<std::string> read_bounded_file(const std::filesystem::path& file, std::uintmax_t limit) {
    // Close-on-exec, so that no program started meanwhile by another thread holds it; non-blocking, so that
    // a named pipe in its place is refused below instead of waiting for a writer.
    const OpenFile opened(open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat status {};
    if (opened.get() < 0 || fstat(opened.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::uintmax_t>(status.st_size) > limit)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t done = 0;
    // A file that changed size while being read is refused rather than taken in part: one byte more is
    // asked for than it should hold.
    char probe = 0;
    while (true) {
        char* into = done < bytes.size() ? bytes.data() + done : &probe;
        const std::size_t wanted = done < bytes.size() ? bytes.size() - done : 1;
        const ssize_t got = read(opened.get(), into, wanted);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return done == bytes.size() ? std::optional<std::string>(std::move(bytes)) : std::nullopt;
        if (done == bytes.size())
            return std::nullopt;
        done += static_cast<std::size_t>(got);
    }
}

} // namespace quorvel_ui
