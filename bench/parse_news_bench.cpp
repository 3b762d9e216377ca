// Measures parse_news on a full-size feed against nlohmann::json::parse of the same bytes in the same run,
// and prints both times and their ratio.
#include "bench/bench_mode.h"
#include "content/news_feed.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr std::size_t feed_limit = 262144;

// A body like the website's: paragraphs with inline markup and entities, a list, a comment, a script.
std::string body(int id) {
    const std::string n = std::to_string(id);
    return "<h2>Update " + n +
           "</h2>\n<p class=\"lead\">The realm of Tessaryn grows &mdash; new quests, "
           "<b>new rewards</b> and <a href=\"/News/Article.asp?id=" +
           n +
           "\" title=\"Read &gt; more\">more"
           "</a>.</p>\n<!-- editor note -->\n<ul>\n  <li>Balance changes&nbsp;for mages</li>\n  <li>Fixed "
           "&ldquo;lost quiver&rdquo; bug</li>\n  <li>Caf&eacute; &amp; tavern&#x2019;s prices</li>\n</ul>\n"
           "<p>See you in game!<br/>&ndash; The Team</p><script>track(" +
           n + ");</script>";
}

Json article(int id) {
    return {
        {"newsID", id},
        {"newsTitle", "Patch notes &amp; news #" + std::to_string(id)},
        {"newsExcerpt", "What changed this week in the realm, in short."},
        {"newsDate", "2026-12-01"},
        {"newsAuthor", "The Tessaryn Team"},
        {"newsContent", body(id)},
        {"CommentCount", id % 17},
        {"newsImg", id % 3 == 0 ? Json(nullptr) : Json("uploads/patch" + std::to_string(id) + ".jpg")},
    };
}

// As many articles as fit in the feed limit.
std::string make_feed() {
    Json feed{{"schema_version", 1}, {"articles", Json::array()}};
    std::string text = feed.dump();
    for (int id = 1;; ++id) {
        feed["articles"].push_back(article(id));
        std::string next = feed.dump();
        if (next.size() > feed_limit)
            return text;
        text = std::move(next);
    }
}

template <typename Run> double best_milliseconds(int rounds, Run run) {
    double best = 1e300;
    for (int k = 0; k < rounds; ++k) {
        const auto start = Clock::now();
        run();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    const quorvel_bench::BenchMode mode(argc, argv);
    const std::string feed = make_feed();
    const std::size_t articles = quorvel_ui::parse_news(feed).size();
    std::size_t sink = 0;
    // Alternate short batches so that both sides see the same machine state.
    double parse = 1e300, news = 1e300;
    for (int batch = 0; batch < mode.rounds(10); ++batch) {
        parse = std::min(parse, best_milliseconds(mode.rounds(20), [&] { sink += Json::parse(feed).size(); }));
        news = std::min(news, best_milliseconds(mode.rounds(20), [&] { sink += quorvel_ui::parse_news(feed).size(); }));
    }
    std::printf("feed: %zu bytes, %zu articles\n", feed.size(), articles);
    std::printf("nlohmann::json::parse: %.3f ms\n", parse);
    std::printf("parse_news:            %.3f ms\n", news);
    std::printf("ratio: %.2f (target at most 3)\n", news / parse);
    return sink == 0 ? 1 : 0;
}
