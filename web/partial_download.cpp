// The partial file's names, the resume record and its lock, and the clean-up of what interrupted downloads
// left; pairs with partial_download.h. Locks are flock(2) locks, released by the kernel however the holder
// ends; a record removed by its holder is noticed by a waiter, which then locks the new one.
#include "web/partial_download.h"

#include "web/file_digest.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace quorvel_ui {

namespace {

constexpr std::size_t name_limit = 255;
constexpr std::string_view partial_suffix = ".part";
constexpr std::string_view record_suffix = ".resume-info";
constexpr std::string_view record_heading = "Tessaryn installer download 1";
constexpr std::size_t record_limit = 16384;
constexpr auto lock_poll = std::chrono::milliseconds(100);

// The record's suffix is the longer of the two, so a stem that fits with it fits with the partial
// file's suffix too. A name of up to 242 bytes is used whole (1 + 242 + 12 = 255).
std::string hidden_stem(const std::string& name) {
    if (1 + name.size() + record_suffix.size() <= name_limit)
        return "." + name;
    // A longer name keeps its first 225 bytes (255 - 1 - 17 - 12). The tag is taken from the whole
    // name, so long names that differ only after the cut still get different files.
    constexpr std::size_t tag = 17; // "~" and 16 hexadecimal characters
    return "." + name.substr(0, name_limit - 1 - tag - record_suffix.size()) + "~" +
           sha256_of_text(name).substr(0, 16);
}

// The validator comes last so that read() can compare everything before it as one fixed prefix.
std::string record_text(const ResumeRecord& record) {
    return std::string(record_heading) + "\n" + record.address + "\n" + record.sha256 + "\n" +
           std::to_string(record.size) + "\n" + record.validator + "\n";
}

// Compares device and inode, so a new file under the same name does not pass for the open one.
// False also when the name is gone.
bool same_file(int fd, const std::filesystem::path& path) {
    struct stat held {
    }, named{};
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// Nobody but the user can open it or reach it through another name.
bool is_private_file(const struct stat& info) {
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink == 1 &&
           (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// lstat does not follow a symbolic link, so a link fails the regular-file test whatever it points
// to.
bool is_own_regular_file(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

// The user's own folder that nobody else can write, as the program makes its cache folder.
bool is_private_folder(const std::filesystem::path& folder) {
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::filesystem::path folder_of(const std::filesystem::path& destination) {
    return destination.parent_path().empty() ? "." : destination.parent_path();
}

bool is_temporary_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

DownloadFiles download_files(const std::filesystem::path& destination) {
    const std::string stem = hidden_stem(destination.filename().string());
    const auto folder = destination.parent_path();
    return {folder / (stem + std::string(partial_suffix)), folder / (stem + std::string(record_suffix))};
}

int open_private_file(const std::filesystem::path& path) {
    // Each round either settles or removes one leftover; more rounds mean somebody keeps putting files there.
    for (int round = 0; round < 4; ++round) {
        struct stat named {};
        if (::lstat(path.c_str(), &named) != 0) {
            if (errno != ENOENT)
                return -1;
            const int made = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (made >= 0 || errno != EEXIST)
                return made;
            continue;
        }
        if (named.st_uid != ::geteuid()) {
            errno = EPERM;
            return -1;
        }
        if (is_private_file(named)) {
            // Not blocking and no terminal, should the name have changed to something else since.
            const int opened = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            struct stat held {};
            if (opened >= 0 && ::fstat(opened, &held) == 0 && held.st_dev == named.st_dev &&
                held.st_ino == named.st_ino && is_private_file(held) &&
                ::fcntl(opened, F_SETFL, ::fcntl(opened, F_GETFL) & ~O_NONBLOCK) == 0)
                return opened;
            if (opened >= 0)
                ::close(opened);
            continue;
        }
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            return -1;
    }
    errno = EAGAIN;
    return -1;
}

void remove_own(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && info.st_uid == ::geteuid())
        ::unlink(path.c_str());
}

DestinationLock::~DestinationLock() {
    release();
}

// The source is left with -1, so its destructor does not close the descriptor and drop the lock.
DestinationLock::DestinationLock(DestinationLock&& other) noexcept
    : path(std::move(other.path)), fd(std::exchange(other.fd, -1)) {}

bool DestinationLock::try_acquire(const std::filesystem::path& record) {
    release();
    for (;;) {
        const int opened = open_private_file(record);
        if (opened < 0)
            return false;
        if (::flock(opened, LOCK_EX | LOCK_NB) != 0) {
            ::close(opened);
            return false;
        }
        // The holder before us may have removed the record just before we opened it.
        if (same_file(opened, record)) {
            path = record;
            fd = opened;
            return true;
        }
        ::close(opened);
    }
}

DestinationLock::Outcome DestinationLock::acquire(const std::filesystem::path& record,
                                                  const std::function<bool()>& stop) {
    for (;;) {
        if (try_acquire(record))
            return Outcome::Locked;
        const int probe = open_private_file(record);
        if (probe < 0)
            return Outcome::Unavailable;
        ::close(probe);
        if (stop && stop())
            return Outcome::Stopped;
        std::this_thread::sleep_for(lock_poll);
    }
}

// Returns `expected` with the stored validator filled in, or nothing when the heading, address,
// digest or size differs. The validator in `expected` is ignored, and the one returned may be
// empty, so the caller checks it.
std::optional<ResumeRecord> DestinationLock::read(const ResumeRecord& expected) const {
    std::string text(record_limit, '\0');
    const ssize_t count = ::pread(fd, text.data(), text.size(), 0);
    if (count <= 0)
        return std::nullopt;
    text.resize(static_cast<std::size_t>(count));
    ResumeRecord blank = expected;
    blank.validator.clear();
    const std::string prefix = record_text(blank);
    // The prefix ends with the empty validator's line end; the validator sits in its place.
    const std::string_view head(prefix.data(), prefix.size() - 1);
    // For a size of 1000 the head ends in "1000" and a line end; what follows, up to the final
    // line end, is the validator. A record cut off before its final line end is refused.
    if (!text.starts_with(head) || !text.ends_with('\n'))
        return std::nullopt;
    ResumeRecord found = expected;
    found.validator = text.substr(head.size(), text.size() - head.size() - 1);
    // A line end inside the validator means the record has extra lines.
    if (found.validator.find('\n') != std::string::npos)
        return std::nullopt;
    return found;
}

// Emptied first, so that a shorter record leaves no tail of a longer one behind. A short write
// counts as failure.
bool DestinationLock::write(const ResumeRecord& record) {
    const std::string text = record_text(record);
    return ::ftruncate(fd, 0) == 0 &&
           ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

void DestinationLock::remove() {
    if (fd >= 0 && same_file(fd, path))
        ::unlink(path.c_str());
    release();
}

// Closing the descriptor drops the lock; with fd at -1 a second call does nothing.
void DestinationLock::release() {
    if (fd >= 0)
        ::close(std::exchange(fd, -1));
}

void remove_old_leftovers(const std::filesystem::path& destination) {
    const DownloadFiles own = download_files(destination);
    const std::string prefix = "." + destination.filename().string() + ".";
    const auto folder = folder_of(destination);
    if (!is_private_folder(folder))
        return;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() != prefix.size() + 6 || !name.starts_with(prefix))
            continue;
        bool temporary = true;
        for (const char c : std::string_view(name).substr(prefix.size()))
            temporary = temporary && is_temporary_letter(c);
        if (temporary && entry.path() != own.partial && entry.path() != own.record &&
            is_own_regular_file(entry.path()))
            std::filesystem::remove(entry.path(), error);
    }
}

void remove_other_partials(const std::filesystem::path& destination) {
    const DownloadFiles own = download_files(destination);
    const auto folder = folder_of(destination);
    if (!is_private_folder(folder))
        return;
    std::error_code error;
    std::vector<std::filesystem::path> records;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".") && name.ends_with(record_suffix) && entry.path() != own.record &&
            is_own_regular_file(entry.path()))
            records.push_back(entry.path());
    }
    for (const auto& record : records) {
        DestinationLock lock;
        if (!lock.try_acquire(record))
            continue;
        std::string partial = record.string();
        partial.resize(partial.size() - record_suffix.size());
        partial += partial_suffix;
        if (is_own_regular_file(partial))
            ::unlink(partial.c_str());
        lock.remove();
    }
}

} // namespace quorvel_ui
