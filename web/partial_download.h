// The files a download keeps beside its destination while it is not finished: the partial file with the
// bytes received so far, and the resume record, which is also the lock that keeps a second process off the
// same destination. Both are hidden and private (mode 0600, one link, the user's own), also in a folder that
// others can write. Pairs with partial_download.cpp; used by the installer download and the install
// workflow's cache folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace quorvel_ui {

struct DownloadFiles {
    std::filesystem::path partial; // ".<name>.part"
    std::filesystem::path record;  // ".<name>.resume-info"
};

// The names fit the file system's 255-byte limit whatever the destination's name: a name too long for the
// suffixes is shortened and made unique by a digest of the whole name.
DownloadFiles download_files(const std::filesystem::path& destination);

// Opens the download's own file at `path` for reading and writing: a regular file of the user's with one
// link and no permission for anyone else, made with O_EXCL when there is none. Anything else of the user's
// under that name (a FIFO, a symbolic or hard link, a file others may open) is a stale leftover: the name is
// removed and a fresh file made, so whatever it led to is never written. What another user owns is left
// alone: -1.
int open_private_file(const std::filesystem::path& path);

// Removes the name when what it names is the user's own; another user's file stays.
void remove_own(const std::filesystem::path& path);

// What a later attempt must match to continue a partial file, and the validator it sends back.
struct ResumeRecord {
    std::string address;
    std::string sha256;
    std::uint64_t size = 0;
    std::string validator; // a strong entity tag or a Last-Modified date; empty when the server gave none
};

// The exclusive lock of one destination, held through an open resume record.
class DestinationLock {
public:
    enum class Outcome { Locked, Stopped, Unavailable };

    DestinationLock() = default;
    ~DestinationLock();
    DestinationLock(DestinationLock&& other) noexcept;
    DestinationLock& operator=(DestinationLock&&) = delete;
    DestinationLock(const DestinationLock&) = delete;

    // Waits for the lock, asking `stop` every 100 ms; Unavailable at once when the record cannot be made (no
    // such folder, no permission) or another user's record stands in its place, which is never locked on.
    Outcome acquire(const std::filesystem::path& record, const std::function<bool()>& stop);
    // Takes the lock only when nobody holds it.
    bool try_acquire(const std::filesystem::path& record);

    // The record's content when it matches `expected` in everything but the validator.
    std::optional<ResumeRecord> read(const ResumeRecord& expected) const;
    bool write(const ResumeRecord& record);
    // Removes the record and unlocks: nothing of the download remains.
    void remove();
    // Unlocks and keeps the record for a later attempt.
    void release();

private:
    std::filesystem::path path;
    int fd = -1;
};

// The clean-ups below are for the program's own cache folder only: a folder of the user's that nobody else
// can write. Anywhere else, and in a cache folder that is not private, they remove nothing, since a name that
// looks like a leftover there may be anybody's file.

// Removes the temporary files `.<name>.XXXXXX` that earlier versions of this program left beside the
// destination.
void remove_old_leftovers(const std::filesystem::path& destination);

// Removes the partial files and records in the destination's folder of every other destination, unless a
// download of theirs is running.
void remove_other_partials(const std::filesystem::path& destination);

} // namespace quorvel_ui
