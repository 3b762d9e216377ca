// Certificate authorities made at test time: one the tests tell the program to trust, and one it must not.
// Each signs a server certificate for localhost, 127.0.0.1 and the official website host; the trusted one
// also signs one for another host only, which a client that checks host names must refuse.
#pragma once

#include <string>

namespace quorvel_test {

struct TestCertificates {
    std::string ca_file;          // PEM file of the authority's own certificate
    std::string certificate_file; // PEM file of the server certificate the authority signed
    std::string key_file;         // PEM file of the server certificate's private key

    // Made once per test process, in a temporary folder removed at exit.
    static const TestCertificates& trusted();
    static const TestCertificates& untrusted();
    static const TestCertificates& for_another_host();
};

} // namespace quorvel_test
