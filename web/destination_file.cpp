// The judgement of what stands at a download's destination; pairs with destination_file.h. It looks at the
// name itself (lstat), never at what a link leads to.
#include "web/destination_file.h"

#include <sys/stat.h>
#include <unistd.h>

namespace quorvel_ui {

DestinationStanding destination_standing(const std::filesystem::path& destination) {
    struct stat info {};
    // A name that cannot be looked at (its folder missing or closed) holds nothing to check or replace; the
    // files beside it cannot be made either, which the download reports.
    if (::lstat(destination.c_str(), &info) != 0)
        return DestinationStanding::Missing;
    if (!S_ISREG(info.st_mode))
        return DestinationStanding::NotAFile;
    if (info.st_uid != ::geteuid())
        return DestinationStanding::Foreign;
    return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0 ? DestinationStanding::Shared
                                                     : DestinationStanding::Private;
}

} // namespace quorvel_ui
