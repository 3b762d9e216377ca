// Lookup of the embedded files by path; the table itself is the generated embedded_assets_table.cpp.
#include "ui/embedded_assets.h"

#include <algorithm>

namespace quorvel_ui {

const EmbeddedAsset* asset(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    std::size_t start = 0;
    while (path.size() - start >= 2 && path.compare(start, 2, "./") == 0)
        start += 2;
    path.erase(0, start);
    for (const EmbeddedAsset& row : embedded_assets)
        if (path == row.path)
            return &row;
    return nullptr;
}

} // namespace quorvel_ui
