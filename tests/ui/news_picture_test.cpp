// Downloaded news pictures turned into 64 by 64 premultiplied textures: cropping, scaling, the size limit and
// the formats refused.
#include "ui/news_picture.h"

#include "tests/ui/test_pictures.h"
#include "ui/embedded_assets.h"

#include <gtest/gtest.h>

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

} // namespace
