// The other local user of the tests; pairs with other_user.h.
#include "tests/support/other_user.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvel_test {

bool can_play_other_user() {
    return ::geteuid() == 0;
}

OtherUsersLock::OtherUsersLock(const std::filesystem::path& file) {
    int ready[2], hold[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return;
    if (::pipe2(hold, O_CLOEXEC) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls from here: the test process has other threads.
        ::close(ready[0]);
        ::close(hold[1]);
        if (::setgid(other_user) != 0 || ::setuid(other_user) != 0)
            ::_exit(1);
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(ready[1], "l", 1) != 1)
            ::_exit(1);
        // Held until the test closes its end.
        char end;
        while (::read(hold[0], &end, 1) > 0) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    release = hold[1];
    char sign = 0;
    held = child > 0 && ::read(ready[0], &sign, 1) == 1;
    ::close(ready[0]);
}

OtherUsersLock::~OtherUsersLock() {
    if (release >= 0)
        ::close(release);
    if (child > 0)
        ::waitpid(child, nullptr, 0);
}

} // namespace quorvel_test
