// A stand-in for a launcher or an installer that reports which descriptors it was started with: their
// numbers, one a line, to the file named by QUORVEL_DESCRIPTOR_REPORT, or else to standard output. Its own
// descriptors (the report and the listing of /proc/self/fd) are left out.
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <unistd.h>

int main() {
    const char* report = std::getenv("QUORVEL_DESCRIPTOR_REPORT");
    const int out = report ? open(report, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : STDOUT_FILENO;
    DIR* listing = opendir("/proc/self/fd");
    if (out < 0 || !listing)
        return 1;
    std::set<int> held;
    while (const dirent* entry = readdir(listing)) {
        if (entry->d_name[0] != '.')
            held.insert(std::atoi(entry->d_name));
    }
    held.erase(dirfd(listing));
    if (report)
        held.erase(out);
    closedir(listing);
    std::string text;
    for (const int descriptor : held)
        text += std::to_string(descriptor) + "\n";
    return write(out, text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1;
}
