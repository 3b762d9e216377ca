// An X server of the test's own: Xvfb on a display number it picks itself, for tests that change or read what
// every client of a server shares (the root window's properties, what the screen shows), so that tests
// running beside them on the common server are not disturbed.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace quorvel_test {

class PrivateXServer {
public:
    // Starts Xvfb with one screen of the given size, a white root window and `dpi` (its physical size
    // follows), and points DISPLAY at it for this process. Throws std::runtime_error when Xvfb cannot be
    // started.
    PrivateXServer(int width, int height, int dpi = 96);
    // Stops the server and gives DISPLAY its earlier value back.
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // The display name, such as ":5".
    const std::string& display() const { return name; }

private:
    pid_t server = -1;
    std::string name;
    std::optional<std::string> earlier_display;
};

} // namespace quorvel_test
