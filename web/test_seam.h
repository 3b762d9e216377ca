// Test-only hooks into every HTTPS transfer: trust a certificate authority that the tests (or the demo
// world) made, send a host to a loopback server, shorten time-outs. Exists only in test builds
// (QUORVEL_TESTING) and demo builds (QUORVEL_DEMO), never in the program users run, which always verifies
// peers against the system store and keeps its real time-outs.
#pragma once

#ifndef QUORVEL_TEST_SEAM
#error "web/test_seam.h belongs to test and demo builds only"
#endif

#include <string>
#include <vector>

namespace quorvel_ui::test_seam {

struct Settings {
    // PEM file of the one authority to trust in place of the system store; empty keeps the system store.
    std::string ca_file;
    // libcurl CONNECT_TO entries, "host:port:connect-host:connect-port", e.g. the official host's port 443
    // sent to a loopback server.
    std::vector<std::string> connect_to;
    // Multiplies every time-out and deadline of the web layer.
    double time_scale = 1.0;
    // Multiplies, on top of time_scale, the whole-transfer limit of each request alone, so that a request
    // reaches it while bytes still arrive well within the idle limit.
    double whole_transfer_scale = 1.0;
};

// The process-wide settings, first read from QUORVEL_TEST_CA_FILE, QUORVEL_TEST_CONNECT_TO (entries separated
// by commas) and QUORVEL_TEST_TIME_SCALE, so that a test build of the executable can be pointed at a loopback
// server too. Tests change them only while no transfer runs.
Settings& settings();

double scaled_seconds(double seconds);

// Applies the settings to one libcurl easy handle; keep the result alive until the transfer has ended.
class AppliedSeam {
public:
    explicit AppliedSeam(void* curl_easy_handle);
    ~AppliedSeam();
    AppliedSeam(const AppliedSeam&) = delete;
    AppliedSeam& operator=(const AppliedSeam&) = delete;

private:
    void* connect_to_list = nullptr;
};

} // namespace quorvel_ui::test_seam
