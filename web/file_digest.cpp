// SHA-256 over files on OpenSSL's EVP interface; pairs with file_digest.h. Files are read in 1 MiB chunks
// through one page-aligned buffer and never held in memory.
#include "web/file_digest.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <new>
#include <string_view>
#include <unistd.h>

namespace quorvel_ui {

namespace {

constexpr std::size_t chunk = 1048576;
// The kernel copies a file chunk into a page-aligned buffer at full speed; at the 16-byte offset of an
// ordinary allocation of this size the copy is slow enough that hashing falls well behind `openssl dgst`.
constexpr std::align_val_t page_alignment{4096};

struct PageAlignedDelete {
    void operator()(unsigned char* buffer) const { ::operator delete(buffer, page_alignment); }
};

using Buffer = std::unique_ptr<unsigned char, PageAlignedDelete>;

Buffer make_buffer() {
    return Buffer(static_cast<unsigned char*>(::operator new(chunk, page_alignment)));
}

std::string hex_text(const unsigned char* bytes, unsigned int length) {
    constexpr std::string_view hex = "0123456789abcdef";
    std::string result;
    result.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        result += hex[bytes[i] >> 4];
        result += hex[bytes[i] & 0x0f];
    }
    return result;
}

} // namespace

std::string sha256_of_text(std::string_view text) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> bytes{};
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), bytes.data(), &length, EVP_sha256(), nullptr);
    return hex_text(bytes.data(), length);
}

struct FileHasher {
    struct Free {
        void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> context{EVP_MD_CTX_new()};
    bool usable = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
    Buffer buffer = make_buffer();
    std::uint64_t hashed = 0;

    // Reads and hashes the file from `hashed` up to `end`; false on a read error or a file that ends early.
    bool hash_until(int fd, std::uint64_t end) {
        while (usable && hashed < end) {
            const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, end - hashed));
            const ssize_t count = ::pread(fd, buffer.get(), wanted, static_cast<off_t>(hashed));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return false;
            usable = EVP_DigestUpdate(context.get(), buffer.get(), static_cast<std::size_t>(count)) == 1;
            hashed += static_cast<std::uint64_t>(count);
        }
        return usable;
    }

    // Hashes to the end of the file, whatever its length.
    bool hash_to_end(int fd) {
        for (;;) {
            const ssize_t count = ::pread(fd, buffer.get(), chunk, static_cast<off_t>(hashed));
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                return false;
            if (count == 0)
                return usable;
            usable =
                usable && EVP_DigestUpdate(context.get(), buffer.get(), static_cast<std::size_t>(count)) == 1;
            hashed += static_cast<std::uint64_t>(count);
        }
    }

    std::optional<std::string> text() {
        std::array<unsigned char, EVP_MAX_MD_SIZE> bytes{};
        unsigned int length = 0;
        if (!usable || EVP_DigestFinal_ex(context.get(), bytes.data(), &length) != 1 || length != 32)
            return std::nullopt;
        return hex_text(bytes.data(), length);
    }
};

std::optional<std::string> sha256_of_file(int fd) {
    FileHasher digest;
    if (!digest.hash_to_end(fd))
        return std::nullopt;
    return digest.text();
}

GrowingFileDigest::GrowingFileDigest(int fd) : digest(std::make_unique<FileHasher>()), fd(fd) {
    worker = std::thread([this] { run(); });
}

GrowingFileDigest::~GrowingFileDigest() {
    {
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    worker.join();
}

void GrowingFileDigest::grown(std::uint64_t length) {
    bool wake = false;
    {
        const std::lock_guard lock(mutex);
        written = length;
        wake = wake_at && length >= *wake_at;
    }
    // Most chunks arrive while the thread is busy hashing; a waiting one is woken for a whole chunk at a
    // time, not for every small piece the network delivers.
    if (wake)
        changed.notify_all();
}

std::optional<std::string> GrowingFileDigest::finish(std::uint64_t length) {
    std::unique_lock lock(mutex);
    written = length;
    complete = true;
    changed.notify_all();
    changed.wait(lock, [this] { return result || failed; });
    return result;
}

void GrowingFileDigest::run() {
    std::uint64_t hashed = 0;
    for (;;) {
        std::uint64_t target = 0;
        bool last = false;
        {
            std::unique_lock lock(mutex);
            wake_at = hashed + chunk;
            changed.wait(lock, [&] { return stopping || complete || written >= *wake_at; });
            wake_at.reset();
            if (stopping)
                return;
            target = written;
            last = complete;
        }
        // Read in steps, so that a stop is noticed within one chunk.
        while (hashed < target) {
            const std::uint64_t step = std::min<std::uint64_t>(target, hashed + chunk);
            const bool read = digest->hash_until(fd, step);
            hashed = digest->hashed;
            const std::lock_guard lock(mutex);
            if (stopping)
                return;
            if (!read) {
                failed = true;
                changed.notify_all();
                return;
            }
        }
        if (last) {
            const std::lock_guard lock(mutex);
            if (written == hashed) {
                result = digest->text();
                failed = !result;
                changed.notify_all();
                return;
            }
        }
    }
}

} // namespace quorvel_ui
