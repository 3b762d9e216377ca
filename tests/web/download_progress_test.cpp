// Tests of what a continued download reads from a response (web/range_response.h) and of the progress line
// (web/download_progress.h), driven with made-up times.
#include "web/download_progress.h"
#include "web/range_response.h"

#include <gtest/gtest.h>

namespace quorvel_ui {
namespace {

using namespace std::chrono_literals;

TEST(ContentRange, ReadsOnlyACompleteKnownRange) {
    // Three empty fields mean the header must be refused. The largest accepted total is
    // 18446744073709551615, the top of 64 bits, and one more is refused instead of wrapping to 0.
    // The last byte counts from zero, so 9 is the highest that fits a total of 10.
    const struct {
        const char* text;
        std::optional<std::uint64_t> first, last, total;
    } cases[] = {
        {"bytes 0-9/10", 0, 9, 10},
        {"bytes 5-9/10", 5, 9, 10},
        {"BYTES 5-9/10", 5, 9, 10},
        {"bytes 007-9/10", 7, 9, 10},
        {"bytes 0-18446744073709551614/18446744073709551615", 0, 18446744073709551614u,
         18446744073709551615u},
        {"bytes 0-9/18446744073709551616", {}, {}, {}},
        {"bytes 5-9/*", {}, {}, {}},
        {"bytes */10", {}, {}, {}},
        {"bytes 9-5/10", {}, {}, {}},
        {"bytes 5-10/10", {}, {}, {}},
        {"bytes 5-9/10 ", {}, {}, {}},
        {"bytes  5-9/10", {}, {}, {}},
        {"bytes +5-9/10", {}, {}, {}},
        {"bytes 5 -9/10", {}, {}, {}},
        {"items 5-9/10", {}, {}, {}},
        {"bytes=5-9/10", {}, {}, {}},
        {"bytes 5-9", {}, {}, {}},
        {"bytes 5-/10", {}, {}, {}},
        {"", {}, {}, {}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.text);
        const auto range = parse_content_range(item.text);
        // ASSERT stops here on a mismatch, so an empty expected value is never dereferenced below.
        ASSERT_EQ(range.has_value(), item.first.has_value());
        if (range) {
            EXPECT_EQ(range->first, *item.first);
            EXPECT_EQ(range->last, *item.last);
            EXPECT_EQ(range->total, *item.total);
        }
    }
}

TEST(Validators, OnlyStrongTagsAndPlainDatesGoBack) {
    // Quotes around the tag are required, but nothing need stand between them, and bytes above
    // 0x7f are accepted inside.
    for (const char* strong : {"\"v1\"", "\"\"", "\"a-b/c\xc3\xa9\""})
        EXPECT_TRUE(is_strong_etag(strong)) << strong;
    for (const char* refused : {"W/\"v1\"", "v1", "\"v1", "\"a\"b\"", "\"a b\"", "\"a\x7f\"", "\"", ""})
        EXPECT_FALSE(is_strong_etag(refused)) << refused;
    EXPECT_TRUE(is_sendable_date("Tue, 01 Dec 2026 10:00:00 GMT"));
    // A line break in the value would start a header of its own in the request, so control
    // characters are refused along with non-ASCII bytes.
    for (const char* refused : {"", "Tue\r\nX-Injected: 1", "Tue\t01", "Tue \xc3\xa9"})
        EXPECT_FALSE(is_sendable_date(refused)) << refused;
}

TEST(ProgressLine, SizesInDecimalUnits) {
    // One decimal is shown below 100 units and none from there on. Digits are cut off unless
    // round_up is set: 312'400'000 gives 312 or 313 MB. The unit follows the byte count, so
    // 999'999'999 stays 999 MB.
    const struct {
        std::uint64_t bytes;
        bool round_up;
        const wchar_t* text;
    } cases[] = {
        {0, false, L"0.0 MB"},
        {1, true, L"0.1 MB"},
        {24'150'000, false, L"24.1 MB"},
        {99'999'999, false, L"99.9 MB"},
        {312'400'000, false, L"312 MB"},
        {312'400'000, true, L"313 MB"},
        {999'999'999, false, L"999 MB"},
        {1'500'000'000, true, L"1.5 GB"},
        {1'549'999'999, false, L"1.5 GB"},
    };
    for (const auto& item : cases)
        EXPECT_EQ(decimal_size(item.bytes, item.round_up), item.text) << item.bytes;
}

TEST(ProgressLine, RatesUnderAMegabyteASecondReadInKilobytes) {
    // The expected texts fit a rate rounded to whole bytes before its digits are cut: 999'999.6
    // becomes 1'000'000 and changes unit, while 999'999.4 stays at 999 kB/s.
    const struct {
        double bytes_per_second;
        const wchar_t* text;
    } cases[] = {
        {0.4, L"0.0 kB/s"},       {9'560, L"9.5 kB/s"},         {99'999, L"99.9 kB/s"},
        {100'000, L"100 kB/s"},   {640'700, L"640 kB/s"},       {999'999.4, L"999 kB/s"},
        {999'999.6, L"1.0 MB/s"}, {24'099'999.7, L"24.1 MB/s"}, {312'400'000, L"312 MB/s"},
    };
    for (const auto& item : cases)
        EXPECT_EQ(decimal_rate(item.bytes_per_second), item.text) << item.bytes_per_second;

    // A slow transfer: 40 kB a second.
    const ProgressLine::Clock::time_point start{};
    // The last update comes at two seconds with 80'000 bytes, which cut to 0.0 MB, while the rate
    // still reads 40.0 kB/s.
    ProgressLine line(700'000);
    std::wstring text;
    for (int step = 0; step <= 8; ++step)
        text = line.update(start + step * 250ms, static_cast<std::uint64_t>(step) * 10'000);
    EXPECT_EQ(text, L"0.0 MB of 0.7 MB \u00b7 40.0 kB/s");
}

// The total is rounded up and a partial size is cut, so the two texts can meet only at the end.
// With 650'000 bytes the whole reads 0.7 MB; cutting the finished size as well would leave it at
// 0.6 MB.
TEST(ProgressLine, TheReceivedSizeReachesTheWholeExactlyWhenTheBarDoes) {
    for (const std::uint64_t total :
         {650'000ull, 700'000ull, 99'950'001ull, 312'400'000ull, 1'450'000'001ull, 2'000'000'000ull}) {
        SCOPED_TRACE(total);
        const std::wstring whole = decimal_size(total, true);
        // Every byte count near the end, and a spread over the rest; the bar reads the truncated percentage.
        std::vector<std::uint64_t> points;
        // Starts at the total itself, the one point where the bar is full. The smallest total is
        // far above 2'000, so the subtraction cannot wrap.
        for (std::uint64_t back = 0; back < 2'000; ++back)
            points.push_back(total - back);
        for (std::uint64_t step = 0; step < 1'000; ++step)
            points.push_back(total / 1'000 * step);
        for (const std::uint64_t received : points) {
            // A new line for each point keeps earlier samples out. Its first update has no rate,
            // so the text after " of " must be the total alone.
            ProgressLine line(total);
            const std::wstring text = line.update({}, received);
            const std::wstring shown = text.substr(0, text.find(L" of "));
            EXPECT_EQ(text.substr(text.find(L" of ") + 4), whole);
            const bool bar_full = received * 100 / total == 100;
            ASSERT_EQ(shown == whole, bar_full) << received << ": " << text;
        }
    }
}

TEST(ProgressLine, ARateOnceItIsKnownAndAnEstimateOnceItIsSteady) {
    const ProgressLine::Clock::time_point start{};
    ProgressLine line(1'500'000'000);
    EXPECT_TRUE(line.due(start));
    EXPECT_EQ(line.update(start, 0), L"0.0 MB of 1.5 GB");
    // The quarter second counts from the last update.
    EXPECT_FALSE(line.due(start + 249ms));
    EXPECT_TRUE(line.due(start + 250ms));

    // 24.1 MB a second, in four updates a second.
    std::wstring text;
    std::vector<std::wstring> seen;
    for (int step = 1; step <= 20; ++step) {
        const auto now = start + step * 250ms;
        // Each step adds 6'025'000 bytes. Index k in seen holds step k + 1, so seen[3] is the
        // update at exactly one second.
        text = line.update(now, static_cast<std::uint64_t>(step) * 24'100'000 / 4);
        seen.push_back(text);
    }
    EXPECT_EQ(seen[2], L"18.0 MB of 1.5 GB") << "under a second: no rate yet";
    EXPECT_EQ(seen[3], L"24.1 MB of 1.5 GB \u00b7 24.1 MB/s");
    EXPECT_EQ(seen[10], L"66.2 MB of 1.5 GB \u00b7 24.1 MB/s") << "under three seconds: no estimate yet";
    // After five seconds 120'500'000 bytes are in, and the remaining 1'379'500'000 need about 57
    // seconds, which reads as one minute.
    EXPECT_EQ(text, L"120 MB of 1.5 GB \u00b7 24.1 MB/s \u00b7 about 1 min left");
}

TEST(ProgressLine, AnUnsteadyRateGivesNoEstimate) {
    const ProgressLine::Clock::time_point start{};
    ProgressLine line(1'000'000'000);
    std::uint64_t received = 0;
    std::wstring text;
    // Steps 9 to 20 bring twelve times 25 MB, so 300 MB in five seconds average 60 MB/s. The
    // estimate is withheld although a rate is known.
    for (int step = 0; step <= 20; ++step) {
        // Nothing for two seconds, then 100 MB a second.
        if (step > 8)
            received += 25'000'000;
        text = line.update(start + step * 250ms, received);
    }
    EXPECT_EQ(text, L"300 MB of 1.0 GB \u00b7 60.0 MB/s");
    // After five more seconds at an even pace the silent start no longer counts: an average over
    // all ten seconds would be 80 MB/s, not 100. The remaining 200 MB need two seconds.
    for (int step = 21; step <= 40; ++step)
        text = line.update(start + step * 250ms, received += 25'000'000);
    EXPECT_EQ(text, L"800 MB of 1.0 GB \u00b7 100 MB/s \u00b7 less than a minute left");
}

} // namespace
} // namespace quorvel_ui
