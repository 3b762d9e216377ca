// The appender's ring and its writing thread; pairs with file_appender.h. One thread fills the ring, the
// appender's own empties it into the file with pwrite, each waking the other only when it has to wait.
#include "web/file_appender.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <unistd.h>

namespace quorvel_ui {

namespace {

// Enough for the writer to fall a few writes behind without holding up the receiver; it counts fully in the
// resident memory of verify mode.
constexpr std::size_t ring_size = 2 * 1024 * 1024;
// The writer wakes for this much at a time, not for every small piece the network delivers, and writes at
// most this much per call so that room comes back steadily.
constexpr std::size_t write_step = 256 * 1024;
// Bytes that wait longer than this for more to join them are written on their own, so that the file keeps
// up with a transfer that pauses (and a kill then loses nothing that had arrived).
constexpr std::chrono::milliseconds linger{20};
constexpr std::align_val_t page_alignment{4096};

bool write_all(int fd, const char* bytes, std::size_t count, std::uint64_t offset) {
    while (count > 0) {
        const ssize_t done = ::pwrite(fd, bytes, count, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        bytes += done;
        count -= static_cast<std::size_t>(done);
        offset += static_cast<std::uint64_t>(done);
    }
    return true;
}

} // namespace

void FileAppender::PageAlignedDelete::operator()(char* ring) const {
    ::operator delete(ring, page_alignment);
}

FileAppender::FileAppender(int fd, std::uint64_t offset, std::function<void(std::uint64_t)> written)
    : ring(static_cast<char*>(::operator new(ring_size, page_alignment))), fd(fd),
      written_to(std::move(written)), taken(offset), written(offset) {
    worker = std::thread([this] { run(); });
}

FileAppender::~FileAppender() {
    {
        const std::lock_guard lock(mutex);
        closing = true;
    }
    filled.notify_one();
    worker.join();
}

bool FileAppender::append(std::string_view bytes) {
    while (!bytes.empty()) {
        // Room for the whole piece (or a good part of a large one), so that a full ring does not trade
        // wake-ups for every few bytes the writer frees.
        const std::size_t wanted = std::min(bytes.size(), ring_size / 4);
        std::uint64_t end = 0;
        std::size_t room = 0;
        {
            std::unique_lock lock(mutex);
            drained.wait(lock, [&] { return failed || ring_size - (taken - written) >= wanted; });
            if (failed)
                return false;
            end = taken;
            room = ring_size - static_cast<std::size_t>(taken - written);
        }
        // The bytes past `taken` belong to this thread until it moves `taken` on.
        const std::size_t at = static_cast<std::size_t>(end % ring_size);
        const std::size_t count = std::min({bytes.size(), room, ring_size - at});
        std::memcpy(ring.get() + at, bytes.data(), count);
        bytes.remove_prefix(count);
        bool wake = false;
        {
            const std::lock_guard lock(mutex);
            taken += count;
            wake = wake_at && taken >= *wake_at;
        }
        if (wake)
            filled.notify_one();
    }
    return true;
}

bool FileAppender::flush() {
    std::unique_lock lock(mutex);
    flushing = true;
    filled.notify_one();
    drained.wait(lock, [this] { return failed || written == taken; });
    flushing = false;
    return !failed;
}

void FileAppender::run() {
    std::unique_lock lock(mutex);
    const auto woken = [this] { return closing || taken >= *wake_at || (flushing && taken > written); };
    // While bytes flow, the next step is on its way when a write ends; a ring that stays short of one for
    // `linger` has its bytes written as they are, and once it is empty it waits for the first new byte.
    bool idle = true;
    for (;;) {
        wake_at = written + (idle ? 1 : write_step);
        bool lingered = false;
        if (idle)
            filled.wait(lock, woken);
        else
            lingered = !filled.wait_for(lock, linger, woken);
        wake_at.reset();
        idle = lingered && taken == written;
        const bool everything = lingered || flushing || closing;
        while (!failed && taken > written && (everything || taken - written >= write_step)) {
            const std::uint64_t from = written;
            const std::size_t at = static_cast<std::size_t>(from % ring_size);
            const std::size_t count =
                static_cast<std::size_t>(std::min<std::uint64_t>({taken - from, write_step, ring_size - at}));
            lock.unlock();
            const bool stored = write_all(fd, ring.get() + at, count, from);
            if (stored)
                written_to(from + count);
            lock.lock();
            if (stored)
                written += count;
            else
                failed = true;
            drained.notify_one();
        }
        if (failed || (closing && taken == written))
            return;
    }
}

} // namespace quorvel_ui
