// Tests of the file appender (web/file_appender.h) on real files: bytes land in order after what the file
// held, through pieces smaller and larger than the ring, the written ends are told in order before a flush
// returns, and a write the file system refuses fails the appends and the flush that follow.
#include "web/file_appender.h"

#include "tests/web/web_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace quorvel_ui {
namespace {

class FileAppenderTest : public ::testing::Test {
protected:
    quorvel_test::TemporaryFolder folder;
    std::filesystem::path path = folder.path() / "part";
};

TEST_F(FileAppenderTest, AppendsEveryPieceInOrderAfterWhatTheFileHeld) {
    const std::string kept = "kept prefix";
    // Pieces from one byte to more than the ring holds, so that copies wrap around its end.
    const std::vector<std::size_t> pieces = {1, 16384, 5000, 700001, 3 * 1024 * 1024 + 7, 16384, 2, 1048576};
    std::size_t total = 0;
    for (std::size_t piece : pieces)
        total += piece;
    const std::string body = quorvel_test::patterned_bytes(total);

    for (const bool flushed : {true, false}) {
        SCOPED_TRACE(flushed ? "flushed" : "closed without a flush");
        quorvel_test::write_file(path, kept);
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::vector<std::uint64_t> ends;
        {
            FileAppender appender(fd, kept.size(), [&](std::uint64_t end) { ends.push_back(end); });
            std::size_t at = 0;
            for (std::size_t piece : pieces) {
                ASSERT_TRUE(appender.append(std::string_view(body).substr(at, piece)));
                at += piece;
            }
            if (flushed) {
                ASSERT_TRUE(appender.flush());
                ASSERT_FALSE(ends.empty());
                EXPECT_EQ(ends.back(), kept.size() + body.size());
            }
        }
        ::close(fd);
        EXPECT_EQ(quorvel_test::read_file(path), kept + body);
        ASSERT_FALSE(ends.empty());
        EXPECT_TRUE(std::is_sorted(ends.begin(), ends.end()));
        EXPECT_EQ(std::adjacent_find(ends.begin(), ends.end()), ends.end());
        EXPECT_EQ(ends.back(), kept.size() + body.size());
    }
}

TEST_F(FileAppenderTest, AWriteTheFileSystemRefusesFailsWhatFollows) {
    // Every write to /dev/full fails for want of space.
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    bool told = false;
    {
        FileAppender appender(fd, 0, [&](std::uint64_t) { told = true; });
        const std::string piece = quorvel_test::patterned_bytes(512 * 1024);
        // Taken into the ring before anything is written; the flush meets the failure.
        EXPECT_TRUE(appender.append(piece));
        EXPECT_FALSE(appender.flush());
        // Once failed, it takes nothing more, however often it is asked, and the ring full of unwritten
        // bytes does not hold the caller up.
        for (int i = 0; i < 16; ++i)
            EXPECT_FALSE(appender.append(piece));
        EXPECT_FALSE(appender.flush());
    }
    ::close(fd);
    EXPECT_FALSE(told);
}

} // namespace
} // namespace quorvel_ui
