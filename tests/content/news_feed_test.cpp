// The news feed parser and the picture address rule against well-formed and hostile feeds; exercises
// content/news_feed.cpp.
#include "content/news_feed.h"

#include "official_website.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace quorvel_ui {
namespace {

using Json = nlohmann::json;

// Builds JSON feeds around one valid article, changes one or two things in them, and compares the
// parsed items or the error with an expected value. article() gives the valid start, feed_with()
// applies a change and wraps the result through feed_of(), and message_of() turns what
// parse_news() did into text, so that success and refusal fit in one table. Failures come in two
// kinds: std::runtime_error with a fixed message for the feed's own rules, and nlohmann exceptions
// told apart by number. The last tests call news_image_url() directly. Expected addresses are
// built on this constant and follow the configured website.
const std::wstring origin(official_website_origin_wide);

// Several values need cleaning on purpose: an entity in the title, a line break and outer spaces
// in the excerpt, a tab in the author, markup in the content. Tests that change one member rely on
// the others passing, since a second invalid value could hide the rule under test.
Json article(std::int64_t id) {
    // nlohmann turns a braced list into an object when each element is a pair that starts with a
    // string, so this is an object and not an array of arrays.
    return {
        {"newsID", id},
        {"newsTitle", "Patch &amp; notes"},
        {"newsExcerpt", " A short\n look "},
        {"newsDate", "2026-12-01"},
        {"newsAuthor", "The\tTeam"},
        {"newsContent", "<p>First &lt;line&gt;</p><ul><li>one</li><li>two</li></ul>"},
        {"CommentCount", 3},
        {"newsImg", "uploads/patch.jpg"},
    };
}

// Takes a text of several bytes, which std::string(count, char) cannot repeat: "\xC3\xA9" 240
// times gives 480 bytes.
std::string repeated(std::string_view text, int times) {
    std::string out;
    for (int k = 0; k < times; ++k)
        out += text;
    return out;
}

// dump() throws on strings that are not valid UTF-8, so a feed with broken bytes has to be written
// as raw text instead of going through here.
std::string feed_of(const Json& articles) {
    return Json{{"schema_version", 1}, {"articles", articles}}.dump();
}

// Each call starts from a new article, so a change made for one table row cannot reach the next.
std::string feed_with(const std::function<void(Json&)>& change) {
    Json first = article(7);
    change(first);
    // Json::array keeps the single article inside a list; plain braces around one Json value may
    // copy the value instead of wrapping it.
    return feed_of(Json::array({first}));
}

// nlohmann's exceptions derive from std::exception but not from std::runtime_error, so they reach
// the second handler and come back as "other error: ...". That text equals none of the expected
// messages, so a row also fails when the refusal comes from the JSON library instead of the feed's
// own rules.
std::string message_of(const std::string& feed) {
    try {
        parse_news(feed);
    } catch (const std::runtime_error& error) {
        return error.what();
    } catch (const std::exception& error) {
        return std::string("other error: ") + typeid(error).name();
    }
    return "no error";
}

TEST(ParseNews, CleansEveryFieldAndResolvesAddresses) {
    const auto items = parse_news(feed_of(Json::array({article(7), article(9)})));
    ASSERT_EQ(items.size(), 2u);
    const NewsItem& item = items[0];
    EXPECT_EQ(item.id, 7);
    EXPECT_EQ(item.title, L"Patch & notes");
    EXPECT_EQ(item.excerpt, L"A short look");
    EXPECT_EQ(item.date, L"2026-12-01");
    EXPECT_EQ(item.url, origin + L"/News/Article.asp?id=7");
    EXPECT_EQ(item.author, L"The Team");
    // The escaped "&lt;line&gt;" survives as text, so entities must be decoded after tags are
    // removed; decoded earlier, it would look like a tag and be dropped.
    EXPECT_EQ(item.content, L"First <line>\n- one\n- two");
    EXPECT_EQ(item.image, origin + L"/News/uploads/patch.jpg");
    EXPECT_EQ(item.comments, 3);
    EXPECT_EQ(items[1].id, 9);
    EXPECT_EQ(items[1].url, origin + L"/News/Article.asp?id=9");
}

// The version is compared as a number: 1.0 and 1e0 count as 1, while "1", true and 1.5 are
// refused. It is checked before the list, since version 2 with an object for "articles" gives the
// version message. Unknown members are ignored, whatever they hold, and one leading byte order
// mark is accepted.
TEST(ParseNews, ChecksTheEnvelope) {
    struct Case {
        std::string feed;
        std::string expected;
    };
    const std::string valid = Json::array({article(1)}).dump();
    const Case cases[] = {
        {R"({"schema_version":1.0,"articles":[]})", "no error"},
        {R"({"articles":[],"schema_version":1e0})", "no error"},
        {R"({"schema_version":"1","articles":[]})", "Unsupported news response version."},
        {R"({"schema_version":true,"articles":[]})", "Unsupported news response version."},
        {R"({"schema_version":2,"articles":[]})", "Unsupported news response version."},
        {R"({"schema_version":1.5,"articles":[]})", "Unsupported news response version."},
        {R"({"schema_version":null,"articles":[]})", "Unsupported news response version."},
        {R"({"schema_version":2,"articles":{}})", "Unsupported news response version."},
        {R"({"schema_version":1,"articles":{}})", "Invalid news article list."},
        {R"({"schema_version":1,"articles":"[]"})", "Invalid news article list."},
        {R"({"schema_version":1,"articles":null})", "Invalid news article list."},
        {R"({"schema_version":1,"articles":[],"extra":{"newsID":-1}})", "no error"},
        {"\xEF\xBB\xBF{\"schema_version\":1,\"articles\":" + valid + "}", "no error"},
    };
    for (const auto& [feed, expected] : cases) {
        SCOPED_TRACE(feed);
        EXPECT_EQ(message_of(feed), expected);
    }
    // message_of() drops the parsed items, so the empty result needs a check of its own.
    EXPECT_TRUE(parse_news(R"({"schema_version":1,"articles":[]})").empty());
}

// The numbers tell where reading stopped: 101 is a syntax error, 304 a member lookup on something
// that is no object, 403 a missing key. Comments, a second byte order mark and text after the root
// value count as syntax errors, and member names must match in letter case.
TEST(ParseNews, LetsTheJsonLibraryErrorsThrough) {
    struct Case {
        std::string feed;
        int id; // nlohmann's error number, which also tells the error kind
    };
    const std::string one = Json::array({article(1)}).dump();
    const Case cases[] = {
        {"", 101},
        {"{", 101},
        {"\xEF\xBB\xBF\xEF\xBB\xBF{}", 101},
        {R"({"schema_version":1,"articles":[]} x)", 101},
        {R"({"schema_version":1,"articles":[]}/**/)", 101},
        {R"(/* feed */{"schema_version":1,"articles":[]})", 101},
        {"{\"schema_version\":1,\"articles\":[{\"newsTitle\":\"\xFF\"}]}", 101},
        // A NUL after the root value or between tokens, where the JSON library alone would stop reading.
        {std::string(R"({"schema_version":1,"articles":[]})") + '\0' + "junk", 101},
        {std::string(R"({"schema_version":1,"articles":[]})") + '\0', 101},
        {std::string(R"({"schema_version":1,)") + '\0' + R"("articles":[]})", 101},
        {"[1]", 304},
        {"1", 304},
        {R"({"articles":[]})", 403},
        {R"({"schema_version":1})", 403},
        {R"({"Schema_version":1,"articles":[]})", 403},
        {R"({"schema_version":1,"articles":[5]})", 304},
        {R"({"schema_version":1,"articles":[[]]})", 304},
        {R"({"schema_version":1,"articles":[{}]})", 403},
    };
    for (const auto& [feed, id] : cases) {
        SCOPED_TRACE(feed);
        try {
            parse_news(feed);
            // ADD_FAILURE records the failure and goes on, so the remaining rows still run.
            ADD_FAILURE() << "no error";
        } catch (const Json::exception& error) {
            EXPECT_EQ(error.id, id) << error.what();
        }
    }
}

// Limits count the bytes of the raw JSON string, not letters or cleaned text. 240 two-byte letters
// make 480 bytes and pass, 241 make 482 and fail; "&amp;" 97 times is 485 bytes and fails,
// although it decodes to 97 characters. The combined rows at the end fix the order of the checks:
// identifier type and range, text lengths, comment count, picture length, and last the zero
// identifier and the empty title.
TEST(ParseNews, RefusesABadArticleWithTheFirstFailingRule) {
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        std::string expected;
    };
    // The identifier and the comment count share this message, so the row's name in the trace has
    // to tell which of them was at fault.
    const std::string id_message = "Invalid news identifier or comment count.";
    const std::string long_message = "News field is too long.";
    const std::string article_message = "Invalid news article.";
    // Identifiers must be JSON integers: 12.0 is refused here although the envelope takes 1.0 as
    // its version. 9223372036854775808 is one more than a signed 64-bit value can hold, so it must
    // be refused and not wrap to a negative number.
    const Case cases[] = {
        {"identifier as a string", [](Json& a) { a["newsID"] = "7"; }, id_message},
        {"identifier with a fraction part", [](Json& a) { a["newsID"] = 12.0; }, id_message},
        {"negative identifier", [](Json& a) { a["newsID"] = -1; }, id_message},
        {"identifier true", [](Json& a) { a["newsID"] = true; }, id_message},
        {"identifier null", [](Json& a) { a["newsID"] = nullptr; }, id_message},
        {"identifier above the signed range", [](Json& a) { a["newsID"] = 9223372036854775808u; },
         id_message},
        {"largest identifier", [](Json& a) { a["newsID"] = 9223372036854775807; }, "no error"},
        {"identifier 0", [](Json& a) { a["newsID"] = 0; }, article_message},
        {"negative comment count", [](Json& a) { a["CommentCount"] = -1; }, id_message},
        {"comment count with a fraction", [](Json& a) { a["CommentCount"] = 2.5; }, id_message},
        {"comment count as a string", [](Json& a) { a["CommentCount"] = "3"; }, id_message},
        {"no comments", [](Json& a) { a["CommentCount"] = 0; }, "no error"},
        {"title of 480 bytes", [](Json& a) { a["newsTitle"] = std::string(480, 't'); }, "no error"},
        {"title of 481 bytes", [](Json& a) { a["newsTitle"] = std::string(481, 't'); }, long_message},
        {"title of 240 two-byte letters", [](Json& a) { a["newsTitle"] = repeated("\xC3\xA9", 240); },
         "no error"},
        {"title of 241 two-byte letters", [](Json& a) { a["newsTitle"] = repeated("\xC3\xA9", 241); },
         long_message},
        {"title counted before entities are decoded", [](Json& a) { a["newsTitle"] = repeated("&amp;", 97); },
         long_message},
        {"title of white space", [](Json& a) { a["newsTitle"] = " \t\n "; }, article_message},
        {"title of no-break spaces", [](Json& a) { a["newsTitle"] = "&nbsp;\xC2\xA0&nbsp;"; },
         article_message},
        {"empty title", [](Json& a) { a["newsTitle"] = ""; }, article_message},
        {"excerpt of 2400 bytes", [](Json& a) { a["newsExcerpt"] = std::string(2400, 'e'); }, "no error"},
        {"excerpt of 2401 bytes", [](Json& a) { a["newsExcerpt"] = std::string(2401, 'e'); }, long_message},
        {"empty excerpt", [](Json& a) { a["newsExcerpt"] = ""; }, "no error"},
        {"date of 64 bytes", [](Json& a) { a["newsDate"] = std::string(64, 'd'); }, "no error"},
        {"date of 65 bytes", [](Json& a) { a["newsDate"] = std::string(65, 'd'); }, long_message},
        {"author of 160 bytes", [](Json& a) { a["newsAuthor"] = std::string(160, 'a'); }, "no error"},
        {"author of 161 bytes", [](Json& a) { a["newsAuthor"] = std::string(161, 'a'); }, long_message},
        {"content of 131072 bytes", [](Json& a) { a["newsContent"] = std::string(131072, 'c'); }, "no error"},
        {"content of 131073 bytes", [](Json& a) { a["newsContent"] = std::string(131073, 'c'); },
         long_message},
        {"content counted before markup is removed",
         [](Json& a) { a["newsContent"] = std::string(131070, 'c') + "<br>"; }, long_message},
        {"picture reference of 2048 bytes", [](Json& a) { a["newsImg"] = std::string(2048, 'i'); },
         "no error"},
        {"picture reference of 2049 bytes", [](Json& a) { a["newsImg"] = std::string(2049, 'i'); },
         long_message},
        {"refused picture reference", [](Json& a) { a["newsImg"] = "https://elsewhere.example/a.jpg"; },
         "no error"},
        // The steps run in order, so the earliest broken rule names the failure.
        {"identifier 0 and a long title",
         [](Json& a) {
             // Zero passes the identifier's type and range check and is refused only by the final
             // article check, so the title's length is reported first.
             a["newsID"] = 0;
             a["newsTitle"] = std::string(481, 't');
         },
         long_message},
        {"identifier 0 and a long picture reference",
         [](Json& a) {
             a["newsID"] = 0;
             a["newsImg"] = std::string(2049, 'i');
         },
         long_message},
        {"string identifier and a long title",
         [](Json& a) {
             // A wrong identifier type is found before any text is measured, unlike the zero
             // above.
             a["newsID"] = "7";
             a["newsTitle"] = std::string(481, 't');
         },
         id_message},
        {"long content and a negative comment count",
         [](Json& a) {
             a["newsContent"] = std::string(131073, 'c');
             a["CommentCount"] = -1;
         },
         long_message},
        {"negative comment count and a long picture reference",
         [](Json& a) {
             a["CommentCount"] = -1;
             a["newsImg"] = std::string(2049, 'i');
         },
         id_message},
        {"empty title and a negative comment count",
         [](Json& a) {
             // An empty title breaks no length limit; it is noticed only in the final check, after
             // the comment count has been refused.
             a["newsTitle"] = "";
             a["CommentCount"] = -1;
         },
         id_message},
    };
    for (const auto& [name, change, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(message_of(feed_with(change)), expected);
    }
}

// 403 is a missing key and 303 a value read as the wrong type. Text members of the wrong type are
// left to the JSON library, while the identifier and comment count give the feed's own message.
// The picture is the one member that may be missing or null, yet a number there is still an error.
TEST(ParseNews, RefusesMissingOrMistypedMembersThroughTheJsonLibrary) {
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        int id;
    };
    const Case cases[] = {
        {"no identifier", [](Json& a) { a.erase("newsID"); }, 403},
        {"identifier under another letter case",
         [](Json& a) {
             a["newsid"] = a["newsID"];
             a.erase("newsID");
         },
         403},
        {"no title", [](Json& a) { a.erase("newsTitle"); }, 403},
        {"no excerpt", [](Json& a) { a.erase("newsExcerpt"); }, 403},
        {"no date", [](Json& a) { a.erase("newsDate"); }, 403},
        {"no author", [](Json& a) { a.erase("newsAuthor"); }, 403},
        {"no content", [](Json& a) { a.erase("newsContent"); }, 403},
        {"no comment count", [](Json& a) { a.erase("CommentCount"); }, 403},
        {"title as a number", [](Json& a) { a["newsTitle"] = 5; }, 303},
        {"excerpt as null", [](Json& a) { a["newsExcerpt"] = nullptr; }, 303},
        {"date as an array", [](Json& a) { a["newsDate"] = Json::array(); }, 303},
        {"author as an object", [](Json& a) { a["newsAuthor"] = Json::object(); }, 303},
        {"content as true", [](Json& a) { a["newsContent"] = true; }, 303},
        {"picture reference as a number", [](Json& a) { a["newsImg"] = 5; }, 303},
    };
    for (const auto& [name, change, id] : cases) {
        SCOPED_TRACE(name);
        try {
            parse_news(feed_with(change));
            ADD_FAILURE() << "no error";
        } catch (const Json::exception& error) {
            EXPECT_EQ(error.id, id) << error.what();
        }
    }
}

TEST(ParseNews, RejectsTheWholeFeedForOneBadArticle) {
    // Valid articles stand on both sides of the bad one, so neither stopping early with a partial
    // list nor skipping the bad entry would pass.
    Json bad = article(3);
    bad["newsTitle"] = "";
    EXPECT_EQ(message_of(feed_of(Json::array({article(1), article(2), bad, article(4)}))),
              "Invalid news article.");
}

// Short fields have their entities decoded but keep their tags, unlike the content, so a parsed
// title can hold "<" and ">" and is plain text rather than markup.
TEST(ParseNews, KeepsLiteralMarkupInShortFields) {
    const auto items = parse_news(feed_with([](Json& a) {
        a["newsTitle"] = "<b>Big</b> &lt;news&gt;";
        a["newsAuthor"] = "<i>Ann</i>";
    }));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, L"<b>Big</b> <news>");
    EXPECT_EQ(items[0].author, L"<i>Ann</i>");
}

// The last change is blank only after cleaning: "&nbsp;" has to be decoded and trimmed before the
// test for an empty reference.
TEST(ParseNews, LeavesThePictureEmptyWhenThereIsNone) {
    const std::function<void(Json&)> changes[] = {
        [](Json& a) { a.erase("newsImg"); },
        [](Json& a) { a["newsImg"] = nullptr; },
        [](Json& a) { a["newsImg"] = ""; },
        [](Json& a) { a["newsImg"] = " &nbsp; "; },
    };
    for (const auto& change : changes) {
        const auto items = parse_news(feed_with(change));
        // Must come before items[0], because indexing an empty vector is undefined.
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].image, L"");
    }
}

// The identifiers 5, 5, 2 rule out both sorting and the merging of duplicates; the titles tell the
// two equal ones apart.
TEST(ParseNews, KeepsArticlesInOrderEvenWithTheSameIdentifier) {
    Json second = article(5);
    second["newsTitle"] = "Second";
    const auto items = parse_news(feed_of(Json::array({article(5), second, article(2)})));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].id, 5);
    EXPECT_EQ(items[0].title, L"Patch & notes");
    EXPECT_EQ(items[1].id, 5);
    EXPECT_EQ(items[1].title, L"Second");
    EXPECT_EQ(items[2].id, 2);
}

TEST(ParseNews, AcceptsSeveralHundredArticlesWithinTheFeedLimit) {
    Json articles = Json::array();
    for (int id = 1; id <= 400; ++id) {
        Json next = article(id);
        next["newsContent"] = "<p>Article " + std::to_string(id) + "</p><p>" + std::string(380, 'x') + "</p>";
        articles.push_back(next);
    }
    const std::string feed = feed_of(articles);
    // The two bounds keep the test meaningful if article() changes: with 400 articles they allow
    // roughly 500 to 655 bytes each, large enough to load the parser and still within 262144
    // bytes.
    ASSERT_LE(feed.size(), 262144u);
    ASSERT_GE(feed.size(), 200000u);
    const auto items = parse_news(feed);
    ASSERT_EQ(items.size(), 400u);
    EXPECT_EQ(items[399].id, 400);
    // Two paragraphs are joined by one line break, with none left at the end.
    EXPECT_EQ(items[399].content, L"Article 400\n" + std::wstring(380, L'x'));
}

// A leading slash starts at the site's root, "news/" does too, "uploads/" goes under /News/, and
// other names go under /News/uploads/. The folder names match in either letter case but need their
// slash, so "news" and "newsletter/a.jpg" are ordinary names. References are cleaned before the
// rule is chosen: "&#47;img/a.png" becomes "/img/a.png" and resolves from the root.
TEST(NewsImageUrl, ResolvesReferencesOnTheOfficialWebsite) {
    struct Case {
        std::string reference;
        std::wstring expected;
    };
    const std::string site(official_website_origin);
    // Upper-cases the scheme and host together. Its row expects a refusal, so a full address must
    // match the origin in exact letter case.
    std::string upper_site = site;
    for (char& c : upper_site)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    // A refusal is an empty string and not an exception, which is why an article with a refused
    // picture still parses. Two dots in a row are refused anywhere, even in "a..jpg", while single
    // dots pass. A full address needs a slash right after the origin; a bare prefix comparison
    // would also accept the origin followed by ".evil.example".
    const Case cases[] = {
        {site + "/News/uploads/a.jpg", origin + L"/News/uploads/a.jpg"},
        {site + "/img/a.png", origin + L"/img/a.png"},
        {"/img/a.png", origin + L"/img/a.png"},
        {"News/uploads/a.jpg", origin + L"/News/uploads/a.jpg"},
        {"NEWS/a.jpg", origin + L"/NEWS/a.jpg"},
        {"Uploads/a.jpg", origin + L"/News/Uploads/a.jpg"},
        {"uploads/a.jpg", origin + L"/News/uploads/a.jpg"},
        {"a.jpg", origin + L"/News/uploads/a.jpg"},
        {"newsletter/a.jpg", origin + L"/News/uploads/newsletter/a.jpg"},
        {"news", origin + L"/News/uploads/news"},
        {"  a.jpg \n", origin + L"/News/uploads/a.jpg"},
        {"caf\xC3\xA9.jpg", origin + L"/News/uploads/caf\u00E9.jpg"},
        {"a&amp;b.jpg", origin + L"/News/uploads/a&b.jpg"},
        {"&#47;img/a.png", origin + L"/img/a.png"},
        {"a.b/c.d", origin + L"/News/uploads/a.b/c.d"},
        // Refused: empty, characters that would change the address, parent steps, other schemes and hosts.
        {"", L""},
        {" &nbsp; ", L""},
        {"a b.jpg", L""},
        {"a&nbsp;b.jpg", L""},
        {"a.jpg?size=2", L""},
        {"a&#63;b.jpg", L""},
        {"a.jpg#top", L""},
        {"a\"b.jpg", L""},
        {"a<b.jpg", L""},
        {"a>b.jpg", L""},
        {"a\\b.jpg", L""},
        {"../a.jpg", L""},
        {"uploads/../a.jpg", L""},
        {"a..jpg", L""},
        {"/img/&#x2E;&#x2E;/a.jpg", L""},
        {site + "/News/../a.jpg", L""},
        {"//elsewhere.example/a.jpg", L""},
        {"//" + std::string(official_website_host) + "/a.jpg", L""},
        {"https://elsewhere.example/a.jpg", L""},
        {"http://" + std::string(official_website_host) + "/a.jpg", L""},
        {upper_site + "/a.jpg", L""},
        {site + ":443/a.jpg", L""},
        {site, L""},
        {site + ".evil.example/a.jpg", L""},
        {"javascript:alert(1)", L""},
        {"data:image/png;base64,AAAA", L""},
        {"uploads/a:b.jpg", L""},
    };
    for (const auto& [reference, expected] : cases) {
        SCOPED_TRACE(reference);
        EXPECT_EQ(news_image_url(reference), expected);
    }
}

// The byte FF never occurs in UTF-8. Through parse_news() such a byte fails earlier, as a JSON
// syntax error, so this conversion error is reached by calling the function directly.
TEST(NewsImageUrl, FailsOnMalformedUtf8WithTheConversionError) {
    EXPECT_THROW(news_image_url("a\xFF.jpg"), std::range_error);
}

} // namespace
} // namespace quorvel_ui
