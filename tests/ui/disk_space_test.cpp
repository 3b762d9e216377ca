// Gigabyte wording and the free space of a folder's drive, also for folders that do not exist yet.
#include "ui/disk_space.h"

#include "tests/platform/bundle_fixture.h"

#include <gtest/gtest.h>

namespace {

using quorvel_ui::drive_space;
using quorvel_ui::space_gb;

// Checks how byte counts are worded as gigabytes and how the space of a path's drive is found. The
// wording test runs a table of counts rounded up or down. The drive tests use temporary folders
// for existing and missing paths, and paths without a root for the error case.
TEST(SpaceGb, RoundsToTenthsOfDecimalGigabytes) {
    // A tenth is 100000000 bytes, so 99999999 rounds down to 0.0 while a single byte rounds up to
    // 0.1. Exact tenths must not move: 1500000000 stays 1.5 even when rounding up.
    const struct {
        std::uint64_t bytes;
        bool round_up;
        const wchar_t* text;
    } cases[] = {
        {0, true, L"0.0 GB"},           {1, true, L"0.1 GB"},           {1234567890, true, L"1.3 GB"},
        {1234567890, false, L"1.2 GB"}, {2000000000, false, L"2.0 GB"}, {2000000000, true, L"2.0 GB"},
        {1500000000, true, L"1.5 GB"},  {7536870912, true, L"7.6 GB"},  {10036870912, true, L"10.1 GB"},
        {99999999, false, L"0.0 GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(space_gb(c.bytes, c.round_up), c.text) << c.bytes;
}

TEST(DriveSpace, MeasuresTheNearestExistingFolder) {
    const quorvel_test::TemporaryFolder folder;
    std::error_code error;
    const auto existing = drive_space(folder.path(), error);
    ASSERT_FALSE(error);
    EXPECT_GT(existing.capacity, 0u);
    const auto missing = drive_space(folder.path() / "not" / "yet", error);
    ASSERT_FALSE(error);
    // Capacity is compared because free space can change between the two calls.
    EXPECT_EQ(missing.capacity, existing.capacity);
}

TEST(DriveSpace, RefusesPathsWithoutARoot) {
    for (const char* path : {"", "relative/folder"}) {
        std::error_code error;
        const auto space = drive_space(path, error);
        EXPECT_EQ(error, std::make_error_code(std::errc::invalid_argument)) << path;
        EXPECT_EQ(space.available, 0u);
    }
}

TEST(DriveSpace, AFileOnThePathCountsAsTheNearestExistingAncestor) {
    const quorvel_test::TemporaryFolder folder;
    quorvel_test::write_file(folder.path() / "file", "x");
    std::error_code error;
    // Looking below a regular file fails differently from a missing name, and that must not
    // surface as an error.
    const auto space = drive_space(folder.path() / "file" / "below", error);
    EXPECT_FALSE(error);
    EXPECT_GT(space.capacity, 0u);
}

} // namespace
