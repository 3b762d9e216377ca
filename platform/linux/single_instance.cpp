// The user's one launcher window on Linux: flock on a file in $XDG_RUNTIME_DIR (the kernel drops the lock
// with the last descriptor of its holder, whether it exits, crashes or is killed) and a Unix socket beside
// it, on which the holder listens for later starts. Pairs with platform/single_instance.h.
#include "platform/single_instance.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace quorvel_ui {
namespace {

constexpr const char* lock_name = "com.brevant.tessaryn.bootstrap.lock";
constexpr const char* socket_name = "com.brevant.tessaryn.bootstrap.socket";

// $XDG_RUNTIME_DIR: private to the user and emptied at logout. Unset, empty or relative counts as absent,
// and so does a folder that is not the user's own with no permission for anyone else: in a shared one,
// another user could hold the lock or the socket's name and keep every window from opening.
std::filesystem::path runtime_folder() {
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    if (!value || !*value)
        return {};
    std::filesystem::path folder = value;
    struct stat info {};
    if (!folder.is_absolute() || lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != geteuid() || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return {};
    return folder;
}

// The socket's address, or false when the path does not fit one.
bool socket_address(const std::filesystem::path& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

void close_if_open(int& descriptor) {
    if (descriptor >= 0)
        close(descriptor);
    descriptor = -1;
}

} // namespace

struct SingleInstance::State {
    std::filesystem::path socket_path;
    bool first = true;
    int lock = -1;
    int listening = -1;
    // Written by the destructor to end the serving thread.
    int stop_read = -1;
    int stop_write = -1;
    std::thread server;
};

SingleInstance::SingleInstance() : state(std::make_unique<State>()) {
    const std::filesystem::path folder = runtime_folder();
    if (folder.empty())
        return;
    state->socket_path = folder / socket_name;
    // Close-on-exec: the launcher and the installer, which may outlive this process, must not hold the lock.
    state->lock = open((folder / lock_name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (state->lock < 0)
        return;
    int locked;
    while ((locked = flock(state->lock, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
        state->first = errno != EWOULDBLOCK;
        close_if_open(state->lock);
        return;
    }
    // The holder of the lock owns the socket's name: one left by a holder that ended is stale.
    sockaddr_un address;
    if (!socket_address(state->socket_path, address))
        return;
    unlink(state->socket_path.c_str());
    state->listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (state->listening >= 0 &&
        (bind(state->listening, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
         listen(state->listening, 8) != 0))
        close_if_open(state->listening);
}

SingleInstance::~SingleInstance() {
    if (state->server.joinable()) {
        const char stop = 0;
        while (write(state->stop_write, &stop, 1) < 0 && errno == EINTR) {
        }
        state->server.join();
    }
    close_if_open(state->stop_read);
    close_if_open(state->stop_write);
    if (state->listening >= 0) {
        // Still the holder: nobody else can have bound the name since.
        unlink(state->socket_path.c_str());
        close_if_open(state->listening);
    }
    close_if_open(state->lock);
}

bool SingleInstance::first() const {
    return state->first;
}

bool SingleInstance::ask_first_to_come_forward() const {
    sockaddr_un address;
    if (state->first || !socket_address(state->socket_path, address))
        return false;
    const int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0)
        return false;
    // The connection itself is the request; nothing needs to be said on it.
    int connected;
    while ((connected = connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof(address))) !=
               0 &&
           errno == EINTR) {
    }
    close(connection);
    return connected == 0;
}

void SingleInstance::serve(std::function<void()> come_forward) {
    if (state->listening < 0 || state->server.joinable())
        return;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return;
    state->stop_read = ends[0];
    state->stop_write = ends[1];
    state->server = std::thread(
        [listening = state->listening, stop = state->stop_read, come_forward = std::move(come_forward)] {
            for (;;) {
                pollfd watched[2] = {{listening, POLLIN, 0}, {stop, POLLIN, 0}};
                if (poll(watched, 2, -1) < 0) {
                    if (errno == EINTR)
                        continue;
                    return;
                }
                if (watched[1].revents)
                    return;
                const int connection = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
                if (connection < 0) {
                    // Out of descriptors, the request would stay pending and poll would never rest.
                    if (errno == EMFILE || errno == ENFILE)
                        return;
                    continue;
                }
                close(connection);
                come_forward();
            }
        });
}

} // namespace quorvel_ui
