// Test-only transfer hooks; pairs with test_seam.h.
#include "test_seam.h"

#include <cstdlib>
#include <curl/curl.h>
#include <string_view>

namespace quorvel_ui::test_seam {

namespace {

Settings settings_from_environment() {
    Settings result;
    if (const char* ca = std::getenv("QUORVEL_TEST_CA_FILE"))
        result.ca_file = ca;
    if (const char* list = std::getenv("QUORVEL_TEST_CONNECT_TO")) {
        std::string_view rest = list;
        while (!rest.empty()) {
            const auto comma = rest.find(',');
            const auto entry = rest.substr(0, comma);
            if (!entry.empty())
                result.connect_to.emplace_back(entry);
            // After the last entry the view becomes empty and ends the loop. Empty entries are
            // dropped, so "a,,b" gives a and b.
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
    }
    if (const char* scale = std::getenv("QUORVEL_TEST_TIME_SCALE")) {
        char* end = nullptr;
        const double value = std::strtod(scale, &end);
        // Unless a number above zero was read, the scale stays 1.0; zero, negative values and NaN
        // all fail the comparison. Text after the number is ignored.
        if (end != scale && value > 0)
            result.time_scale = value;
    }
    return result;
}

} // namespace

Settings& settings() {
    // The environment is read once, on the first call; later changes to it have no effect.
    static Settings instance = settings_from_environment();
    return instance;
}

double scaled_seconds(double seconds) { return seconds * settings().time_scale; }

AppliedSeam::AppliedSeam(void* curl_easy_handle) {
    CURL* curl = curl_easy_handle;
    const Settings& current = settings();
    if (!current.ca_file.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, current.ca_file.c_str());
        // Clears the directory of authorities libcurl may have built in, which would otherwise be
        // trusted beside the file.
        curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    }
    curl_slist* list = nullptr;
    for (const auto& entry : current.connect_to)
        list = curl_slist_append(list, entry.c_str());
    if (list)
        curl_easy_setopt(curl, CURLOPT_CONNECT_TO, list);
    // libcurl keeps the pointer without copying the list, so this object owns it and frees it in
    // the destructor.
    connect_to_list = list;
}

AppliedSeam::~AppliedSeam() { curl_slist_free_all(static_cast<curl_slist*>(connect_to_list)); }

} // namespace quorvel_ui::test_seam
