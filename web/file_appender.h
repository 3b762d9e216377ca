// Appends bytes to an open file on a thread of its own, through a bounded ring of memory, so that the thread
// that receives them never waits for the page cache or the file system. Pairs with file_appender.cpp; used by
// the installer download for its partial file.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

namespace quorvel_ui {

class FileAppender {
public:
    // Writes at `offset` onwards (the file's current end). `written` is told each new end of the bytes that
    // are in the file, in order, on the appender's thread.
    FileAppender(int fd, std::uint64_t offset, std::function<void(std::uint64_t)> written);
    // Writes what the ring still holds, then joins the thread.
    ~FileAppender();
    FileAppender(const FileAppender&) = delete;
    FileAppender& operator=(const FileAppender&) = delete;

    // Copies the bytes into the ring, waiting while it is full; false once a write has failed, and then
    // nothing more is taken.
    bool append(std::string_view bytes);
    // Waits until every byte taken so far is in the file and `written` was told so; false when one could
    // not be written.
    bool flush();

private:
    struct PageAlignedDelete {
        void operator()(char* ring) const;
    };

    void run();

    std::unique_ptr<char, PageAlignedDelete> ring;
    const int fd;
    const std::function<void(std::uint64_t)> written_to;
    std::mutex mutex;
    std::condition_variable filled;
    std::condition_variable drained;
    // File offsets: the end of the bytes taken into the ring, and the end of those in the file. A byte at
    // offset o sits at o modulo the ring's size, so ring and page cache share their alignment.
    std::uint64_t taken;
    std::uint64_t written;
    // While the thread waits: how much must be taken before it is worth waking it.
    std::optional<std::uint64_t> wake_at;
    bool flushing = false;
    bool closing = false;
    bool failed = false;
    std::thread worker;
};

} // namespace quorvel_ui
