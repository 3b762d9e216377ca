// Another local user, played by a child process with another uid (the tests run as root): it holds an
// exclusive flock on a file it creates, as another user's download or window would. Pairs with
// other_user.cpp.
#pragma once

#include <filesystem>
#include <sys/types.h>

namespace quorvel_test {

// The uid and gid that play the other user.
inline constexpr uid_t other_user = 65534;

// True when this process may play another user.
bool can_play_other_user();

// The other user creates `file` (mode 0644) when missing and holds its lock until this object is destroyed;
// `locked()` tells whether it holds it.
class OtherUsersLock {
public:
    explicit OtherUsersLock(const std::filesystem::path& file);
    ~OtherUsersLock();
    OtherUsersLock(const OtherUsersLock&) = delete;
    OtherUsersLock& operator=(const OtherUsersLock&) = delete;

    bool locked() const { return held; }

private:
    pid_t child = -1;
    int release = -1;
    bool held = false;
};

} // namespace quorvel_test
