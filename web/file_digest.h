// SHA-256 of a file read from disk: whole, or following a file while it grows, so that a download is
// verified in the same pass that receives it. Pairs with file_digest.cpp; used by the installer download.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace quorvel_ui {

// The SHA-256 of `text` as 64 lower-case hexadecimal characters.
std::string sha256_of_text(std::string_view text);

// The digest of everything the open file holds from its start to its end, as 64 lower-case hexadecimal
// characters; nothing when it cannot be read to its end.
std::optional<std::string> sha256_of_file(int fd);

struct FileHasher;

// Hashes an open file on a thread of its own, from its start, as far as the writer has said it is written;
// a partial file that is being continued is thus hashed from disk while the rest arrives.
class GrowingFileDigest {
public:
    explicit GrowingFileDigest(int fd);
    // Stops hashing at once and joins the thread.
    ~GrowingFileDigest();
    GrowingFileDigest(const GrowingFileDigest&) = delete;
    GrowingFileDigest& operator=(const GrowingFileDigest&) = delete;

    // The first `length` bytes of the file are written.
    void grown(std::uint64_t length);
    // Waits until the first `length` bytes (the whole file) are hashed and returns the digest text, or
    // nothing when the file could not be read that far.
    std::optional<std::string> finish(std::uint64_t length);

private:
    void run();

    std::unique_ptr<FileHasher> digest;
    int fd;
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t written = 0;
    // While the thread waits: how far the file must grow before it is worth waking it.
    std::optional<std::uint64_t> wake_at;
    bool complete = false;
    bool stopping = false;
    bool failed = false;
    std::optional<std::string> result;
    std::thread worker;
};

} // namespace quorvel_ui
