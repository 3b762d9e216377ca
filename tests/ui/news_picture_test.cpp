// Downloaded news pictures turned into 64 by 64 premultiplied textures: cropping, scaling, the size limit,
// the formats refused, and the hostile pictures whose decoding would cost far more than their pixels.
#include "ui/news_picture.h"

#include "tests/ui/test_pictures.h"
#include "ui/embedded_assets.h"
#include "ui/jpeg_check.h"
#include "ui/png_check.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

using quorvel_test::Pixel;
using quorvel_ui::news_picture_texture;

std::vector<unsigned char> embedded(const char* path) {
    const quorvel_ui::EmbeddedAsset* row = quorvel_ui::asset(path);
    return {row->data, row->data + row->size};
}

const unsigned char* texel(const std::vector<unsigned char>& texture, int x, int y) {
    return texture.data() + (static_cast<std::size_t>(y) * 64 + x) * 4;
}

TEST(NewsPicture, WidePictureIsCroppedToItsCentreSquareAndScaled) {
    // Red outside the centre square; inside, green rises left to right and blue top to bottom.
    const auto png = quorvel_test::png_rgba(400, 100, [](int x, int y) {
        if (x < 150 || x >= 250)
            return Pixel{255, 0, 0, 255};
        return Pixel{0, static_cast<std::uint8_t>((x - 150) * 255 / 99),
                     static_cast<std::uint8_t>(y * 255 / 99), 255};
    });
    const auto texture = news_picture_texture(png);
    ASSERT_TRUE(texture);
    ASSERT_EQ(texture->size(), 16384u);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            ASSERT_EQ(texel(*texture, x, y)[0], 0) << x << ", " << y;
            ASSERT_EQ(texel(*texture, x, y)[3], 255);
        }
    EXPECT_LT(texel(*texture, 0, 32)[1], 10);
    EXPECT_GT(texel(*texture, 63, 32)[1], 245);
    EXPECT_NEAR(texel(*texture, 32, 32)[1], 128, 6);
    EXPECT_LT(texel(*texture, 32, 0)[2], 10);
    EXPECT_GT(texel(*texture, 32, 63)[2], 245);
}

TEST(NewsPicture, ColourIsPremultipliedRoundingDown) {
    for (auto [in, out] : {std::pair{Pixel{200, 100, 50, 128}, Pixel{100, 50, 25, 128}},
                           {Pixel{255, 255, 255, 0}, Pixel{0, 0, 0, 0}},
                           {Pixel{255, 1, 254, 255}, Pixel{255, 1, 254, 255}},
                           {Pixel{3, 255, 128, 1}, Pixel{0, 1, 0, 1}}}) {
        const auto texture =
            news_picture_texture(quorvel_test::png_rgba(10, 10, [pixel = in](int, int) { return pixel; }));
        ASSERT_TRUE(texture);
        const unsigned char* p = texel(*texture, 17, 40);
        EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{out.r, out.g, out.b, out.a}));
    }
}

TEST(NewsPicture, GreyPicturesAndJpegsBecomeOpaqueRgba) {
    const auto grey = news_picture_texture(quorvel_test::png_grey(3, 5, 77));
    ASSERT_TRUE(grey);
    EXPECT_EQ((std::vector<int>{texel(*grey, 63, 63)[0], texel(*grey, 63, 63)[1], texel(*grey, 63, 63)[3]}),
              (std::vector<int>{77, 77, 255}));
    EXPECT_TRUE(news_picture_texture(embedded("ui/assets/news-default.jpg")));
}

TEST(NewsPicture, SizeLimitIsJudgedFromTheHeader) {
    EXPECT_TRUE(news_picture_texture(quorvel_test::png_grey(2048, 2048, 9)));
    EXPECT_FALSE(news_picture_texture(quorvel_test::png_grey(4097, 1024, 9)));
    EXPECT_FALSE(news_picture_texture(quorvel_test::png_grey(3000, 2000, 9)));
    // Only the header is read: a huge picture whose pixel data is missing is refused the same way.
    auto header_only = quorvel_test::png_grey(1, 1, 0);
    header_only[16] = 0x7F; // width 2^31 - 256 + 1
    EXPECT_FALSE(news_picture_texture(header_only));
}

TEST(NewsPicture, OtherFormatsAndDamagedFilesAreRefused) {
    const std::vector<unsigned char> gif{'G', 'I', 'F', '8', '9', 'a', 1,   0,   1, 0, 0x80, 0,
                                         0,   0,   0,   0,   255, 255, 255, ',', 0, 0, 0,    0,
                                         1,   0,   1,   0,   0,   2,   2,   'D', 1, 0, ';'};
    EXPECT_FALSE(news_picture_texture(gif));
    auto jpeg = embedded("ui/assets/news-default.jpg");
    jpeg.resize(jpeg.size() / 2);
    EXPECT_FALSE(news_picture_texture(jpeg));
    auto png = quorvel_test::png_grey(20, 20, 1);
    png.resize(png.size() - 40);
    EXPECT_FALSE(news_picture_texture(png));
    EXPECT_FALSE(news_picture_texture({}));
    const std::vector<unsigned char> text{'<', 'h', 't', 'm', 'l', '>'};
    EXPECT_FALSE(news_picture_texture(text));
}

TEST(NewsPicture, ProgressiveJpegsAreAccepted) {
    std::ifstream file(QUORVEL_SOURCE_DIR "/tests/ui/pictures/progressive.jpg", std::ios::binary);
    const std::vector<unsigned char> picture((std::istreambuf_iterator<char>(file)), {});
    ASSERT_FALSE(picture.empty());
    EXPECT_TRUE(quorvel_ui::jpeg_within_limits(picture));
    EXPECT_TRUE(news_picture_texture(picture));
}

// A Huffman table that declares more than 256 codes would make the decoder write past its tables; the
// picture is refused before the decoder sees it, while one declaring exactly 256 is only a broken picture.
TEST(NewsPicture, HuffmanTablesWithTooManyCodesAreRefusedUnread) {
    const auto original = embedded("ui/assets/news-default.jpg");
    ASSERT_TRUE(news_picture_texture(original));
    ASSERT_TRUE(quorvel_ui::jpeg_within_limits(original));

    std::size_t table = 0;
    for (std::size_t i = 2; i + 1 < original.size(); ++i)
        if (original[i] == 0xFF && original[i + 1] == 0xC4) {
            table = i;
            break;
        }
    ASSERT_NE(table, 0u);
    // Marker, length, class and index, then sixteen counts: spread codes over the counts and grow the segment
    // to hold their symbols, so the declared length stays consistent.
    const auto with_codes = [&](std::size_t codes) {
        std::vector<unsigned char> picture(original.begin(), original.begin() + static_cast<long>(table));
        const std::size_t length = 2 + 17 + codes;
        picture.insert(picture.end(), {0xFF, 0xC4, static_cast<unsigned char>(length >> 8),
                                       static_cast<unsigned char>(length & 0xFF), 0x00});
        for (int count = 0; count < 16; ++count)
            picture.push_back(
                static_cast<unsigned char>(codes / 16 + (static_cast<std::size_t>(count) < codes % 16)));
        picture.insert(picture.end(), codes, 0x01);
        const std::size_t old_length = original[table + 2] << 8 | original[table + 3];
        picture.insert(picture.end(), original.begin() + static_cast<long>(table + 2 + old_length),
                       original.end());
        return picture;
    };
    EXPECT_TRUE(quorvel_ui::jpeg_within_limits(with_codes(256)));
    // A scan may only select tables defined before it: here the picture's first table is renamed away.
    auto undefined_table = original;
    undefined_table[table + 4] = 0x03;
    EXPECT_FALSE(quorvel_ui::jpeg_within_limits(undefined_table));
    EXPECT_FALSE(news_picture_texture(undefined_table));
    const auto hostile = with_codes(257);
    EXPECT_FALSE(quorvel_ui::jpeg_within_limits(hostile));
    EXPECT_FALSE(news_picture_texture(hostile));
    EXPECT_FALSE(news_picture_texture(with_codes(16 * 255)));
}

// Every colour type, bit depth and interlacing takes exactly the data its rows need, and a little padding;
// whatever more there is would only grow the decoder's buffer.
TEST(NewsPicture, ImageDataBeyondWhatTheRowsNeedIsRefused) {
    struct Format {
        int colour_type;
        std::vector<int> depths;
    };
    const Format formats[] = {
        {0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
    constexpr std::size_t padding = 64 * 1024;
    for (const Format& format : formats)
        for (const int depth : format.depths)
            for (const bool interlaced : {false, true})
                for (const auto& size : {std::pair{1, 1}, {7, 5}, {33, 17}}) {
                    SCOPED_TRACE(testing::Message() << "colour " << format.colour_type << ", depth " << depth
                                                    << (interlaced ? ", interlaced " : ", ") << size.first
                                                    << "x" << size.second);
                    const auto picture = [&](std::size_t extra) {
                        return quorvel_test::png_uniform(size.first, size.second, format.colour_type, depth,
                                                         interlaced, 1, extra);
                    };
                    EXPECT_TRUE(news_picture_texture(picture(0)));
                    EXPECT_TRUE(quorvel_ui::png_within_limits(picture(padding)));
                    EXPECT_FALSE(quorvel_ui::png_within_limits(picture(padding + 1)));
                }
}

TEST(NewsPicture, PicturesWhoseDataInflatesFarBeyondTheirHeaderAreRefused) {
    // Rows of 1 + 2048 bytes each, then the padding allowed.
    constexpr std::uint64_t rows = 2048 * 2049;
    EXPECT_TRUE(news_picture_texture(quorvel_test::png_inflating_to(2048, 2048, rows)));
    EXPECT_TRUE(news_picture_texture(quorvel_test::png_inflating_to(2048, 2048, rows + 64 * 1024)));
    EXPECT_FALSE(news_picture_texture(quorvel_test::png_inflating_to(2048, 2048, rows + 64 * 1024 + 1)));
    // 16-bit samples: at most as many sample bytes as the largest 8-bit RGBA picture, so half the pixels.
    constexpr std::uint64_t rgba16_rows = 1448 * (1 + 1448 * 8);
    EXPECT_TRUE(news_picture_texture(quorvel_test::png_inflating_to(1448, 1448, rgba16_rows, 6, 16)));
    EXPECT_FALSE(quorvel_ui::png_within_limits(quorvel_test::png_inflating_to(1449, 1448, 0, 6, 16)));
    EXPECT_FALSE(quorvel_ui::png_within_limits(quorvel_test::png_inflating_to(2048, 2048, 0, 6, 16)));
    EXPECT_TRUE(quorvel_ui::png_within_limits(quorvel_test::png_inflating_to(2048, 2048, 0, 4, 16)));
    // A single pixel whose data inflates to 256 MiB: the decoder would hold all of it.
    EXPECT_FALSE(news_picture_texture(quorvel_test::png_inflating_to(1, 1, 256 << 20)));
    // Data that does not inflate at all.
    auto broken = quorvel_test::png_grey(4, 4, 7);
    broken[41 + 2] ^= 0xFF; // the first deflate block's header, after the chunk head and the zlib header
    EXPECT_FALSE(quorvel_ui::png_within_limits(broken));
}

// Each scan costs a pass over the blocks of every component it covers, data or not.
TEST(NewsPicture, JpegsOfMoreScansThanAPictureNeedsAreRefused) {
    const int limit = quorvel_ui::jpeg_max_progressive_component_scans;
    struct Case {
        int components;
        int scans; // after the first, which covers every component
        bool ac;
        bool accepted;
    };
    const Case cases[] = {
        {1, limit - 1, false, true},     {1, limit, false, false},        {1, limit - 1, true, true},
        {1, limit, true, false},         {3, limit / 3 - 1, false, true}, {3, limit / 3, false, false},
        {4, limit / 4 - 1, false, true}, {4, limit / 4, false, false},    {1, 2000, false, false},
    };
    for (const auto& [components, scans, ac, accepted] : cases) {
        SCOPED_TRACE(testing::Message()
                     << components << " components, " << scans << (ac ? " AC" : " DC") << " scans");
        const auto picture = quorvel_test::jpeg_empty_scans(256, 256, components, scans, ac);
        EXPECT_EQ(quorvel_ui::jpeg_within_limits(picture), accepted);
        EXPECT_EQ(news_picture_texture(picture).has_value(), accepted);
    }

    // Four progressive components of the largest size would take 64 MiB of coefficients; three pass.
    EXPECT_TRUE(quorvel_ui::jpeg_within_limits(quorvel_test::jpeg_empty_scans(2048, 2048, 3, 1)));
    EXPECT_TRUE(quorvel_ui::jpeg_within_limits(quorvel_test::jpeg_empty_scans(2048, 1536, 4, 1)));
    EXPECT_FALSE(quorvel_ui::jpeg_within_limits(quorvel_test::jpeg_empty_scans(2048, 1537, 4, 1)));

    // A sequential picture covers each component once: the same scan again is refused.
    const auto baseline = quorvel_test::jpeg_rgb(32, 32, [](int x, int y) {
        return Pixel{static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 8), 40};
    });
    ASSERT_TRUE(news_picture_texture(baseline));
    std::size_t scan = 0;
    for (std::size_t i = 2; i + 1 < baseline.size(); ++i)
        if (baseline[i] == 0xFF && baseline[i + 1] == 0xDA) {
            scan = i;
            break;
        }
    ASSERT_NE(scan, 0u);
    auto twice = baseline;
    twice.insert(twice.end() - 2, baseline.begin() + static_cast<long>(scan), baseline.end() - 2);
    EXPECT_FALSE(quorvel_ui::jpeg_within_limits(twice));
    EXPECT_FALSE(news_picture_texture(twice));
}

} // namespace
