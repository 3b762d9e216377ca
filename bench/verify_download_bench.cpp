// Benchmark of verify mode: QuorvelBootstrap --verify-download of a fresh 1 GiB file from the loopback HTTPS
// server against openssl dgst -sha256 of the same file on disk and against curl -s URL | tee FILE |
// sha256sum, its CPU time against curl -s -o FILE with openssl dgst -sha256 FILE, a download whose
// connection drops half-way (continued in the same run) against a clean one, the second half of an
// interrupted download continued against the fresh one, re-verification of the cached file (no network)
// against openssl dgst -sha256, and the peak resident memory of verify mode.
// A continuation hashes the whole file, the kept half from disk, so it also prints what one SHA-256 pass
// over 1 GiB costs in memory, the floor under the continuation's time. Not a test: it prints its figures.
#include "bench/bench_mode.h"
#include "tests/support/tls_test_server.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t block = 1 << 20;

struct Run {
    double seconds = 0;
    long peak_kib = 0;
    double cpu_seconds = 0; // user and system
};

double seconds_of(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// Starts a program with its output discarded.
pid_t start(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        for (const auto& variable : environment)
            ::putenv(const_cast<char*>(variable.c_str()));
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    return child;
}

// Runs a program with its output discarded and returns its wall time and peak resident memory.
Run run(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) {
    const auto start_time = std::chrono::steady_clock::now();
    const pid_t child = start(arguments, environment);
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        throw std::runtime_error("benchmark step failed: " + arguments[0]);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_time;
    return {elapsed.count(), usage.ru_maxrss, seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime)};
}

// A file of `file_size` bytes (whole blocks) whose blocks all differ; returns its SHA-256 as hexadecimal
// text.
std::string make_installer(const std::filesystem::path& path, std::uint64_t file_size) {
    std::vector<unsigned char> bytes(block);
    std::uint32_t state = 0x2545f491;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    for (std::uint64_t written = 0; written < file_size; written += block) {
        for (auto& byte : bytes) {
            state = state * 1664525 + 1013904223;
            byte = static_cast<unsigned char>(state >> 24);
        }
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        EVP_DigestUpdate(context, bytes.data(), bytes.size());
    }
    std::fclose(out);
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest.data(), &length);
    EVP_MD_CTX_free(context);
    std::string text;
    constexpr char hex[] = "0123456789abcdef";
    for (unsigned int i = 0; i < length; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 0x0f];
    }
    return text;
}

constexpr const char* etag = "\"bench-1\"";

// How the next response's body ends early, once.
struct Breaks {
    std::atomic<bool> stall{false}; // half-way, then silence until the client goes away
    std::atomic<bool> drop{false};  // half-way, then the connection drops
};

// Serves the file as a server with ranges does, broken once as `breaks` asks.
void stream_file(const std::filesystem::path& path, std::uint64_t file_size,
                 const quorvel_test::HttpRequest& request, quorvel_test::HttpConnection& connection,
                 Breaks& breaks) {
    std::uint64_t offset = 0;
    const auto range = request.headers.find("range");
    const auto condition = request.headers.find("if-range");
    std::vector<std::string> headers{std::string("ETag: ") + etag};
    if (range != request.headers.end() && condition != request.headers.end() && condition->second == etag &&
        range->second.starts_with("bytes="))
        offset = std::stoull(range->second.substr(6));
    if (offset > 0)
        headers.push_back("Content-Range: bytes " + std::to_string(offset) + "-" +
                          std::to_string(file_size - 1) + "/" + std::to_string(file_size));
    headers.push_back("Content-Length: " + std::to_string(file_size - offset));
    if (!connection.write(quorvel_test::http_response(offset > 0 ? 206 : 200, "", headers, false)))
        return;
    const bool stall = breaks.stall.exchange(false);
    const bool drop = !stall && breaks.drop.exchange(false);
    const std::uint64_t end = stall || drop ? file_size / 2 : file_size;
    const int file = ::open(path.c_str(), O_RDONLY);
    std::vector<char> buffer(block);
    while (offset < end) {
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), end - offset));
        const ssize_t count = ::pread(file, buffer.data(), wanted, static_cast<off_t>(offset));
        if (count <= 0 || !connection.write(std::string_view(buffer.data(), static_cast<std::size_t>(count))))
            break;
        offset += static_cast<std::uint64_t>(count);
    }
    ::close(file);
    if (drop)
        connection.drop();
    else if (stall)
        connection.wait_for_stop(std::chrono::minutes(5));
}

// One SHA-256 pass over `file_size` bytes held in memory: a buffer of one block, hashed again and again, so
// that nothing but the hash itself is timed.
double hash_pass_seconds(std::uint64_t file_size) {
    const std::vector<unsigned char> bytes(block, 0x5a);
    const auto start_time = std::chrono::steady_clock::now();
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    for (std::uint64_t hashed = 0; hashed < file_size; hashed += block)
        EVP_DigestUpdate(context, bytes.data(), bytes.size());
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest.data(), &length);
    EVP_MD_CTX_free(context);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_time;
    return elapsed.count();
}

// Leaves the first half of the file in verify mode's partial file, as an interrupted run does.
void interrupt_half_way(const std::vector<std::string>& command, const std::vector<std::string>& seam,
                        const std::filesystem::path& partial, std::uint64_t file_size, Breaks& breaks) {
    breaks.stall = true;
    const pid_t child = start(command, seam);
    std::error_code error;
    while (std::filesystem::file_size(partial, error) != file_size / 2 || error)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
}

} // namespace

int main(int argc, char** argv) {
    const quorvel_bench::BenchMode mode(argc, argv);
    // A smoke run moves 32 MiB once; the figures below are for 1 GiB, the best of three rounds.
    const std::uint64_t file_size = mode.smoke() ? std::uint64_t{32} << 20 : std::uint64_t{1} << 30;
    const int rounds = mode.rounds(3);
    const std::string program = argc > 1 ? argv[1] : QUORVEL_BOOTSTRAP_PROGRAM;
    std::string folder_pattern = (std::filesystem::temp_directory_path() / "quorvel-bench-XXXXXX").string();
    if (!::mkdtemp(folder_pattern.data()))
        return 1;
    const std::filesystem::path folder = folder_pattern;
    const auto source = folder / "source.pkg";
    const auto ours = folder / "verified.pkg";
    const auto theirs = folder / "curl.pkg";

    try {
        if (mode.smoke())
            std::cout << "smoke run: the figures below are for 32 MiB and one round, not comparable\n";
        std::cout << "generating a " << (file_size >> 20) << " MiB installer...\n" << std::flush;
        const std::string digest = make_installer(source, file_size);
        Breaks breaks;
        quorvel_test::TlsTestServer server(
            [&](const quorvel_test::HttpRequest& request, quorvel_test::HttpConnection& connection) {
                stream_file(source, file_size, request, connection, breaks);
            });
        const std::string address = server.url("/installer.pkg");
        const std::string ca = quorvel_test::TestCertificates::trusted().ca_file;
        const std::vector<std::string> seam = {"QUORVEL_TEST_CA_FILE=" + ca};

        const std::vector<std::string> verify = {program, "--verify-download",       address,
                                                 digest,  std::to_string(file_size), ours.string()};
        const auto partial = folder / ".verified.pkg.part";
        const std::string pipeline = "curl -s --fail --cacert '" + ca + "' '" + address + "' | tee '" +
                                     theirs.string() + "' | sha256sum";

        // Best of a few rounds for each side, alternating, so that neither gets a warmer cache.
        Run download{1e9, 0}, resumed{1e9, 0}, baseline{1e9, 0}, transport{1e9, 0}, recheck{1e9, 0},
            openssl{1e9, 0}, dropped{1e9, 0};
        double download_cpu = 1e9, baseline_cpu = 1e9;
        long peak_kib = 0;
        double hash_pass = 1e9;
        for (int round = 0; round < rounds; ++round) {
            std::filesystem::remove(ours);
            const Run fetched = run(verify, seam);
            download.seconds = std::min(download.seconds, fetched.seconds);
            download_cpu = std::min(download_cpu, fetched.cpu_seconds);
            peak_kib = std::max(peak_kib, fetched.peak_kib);

            std::filesystem::remove(ours);
            breaks.drop = true;
            const auto before_drop = server.requests().size();
            const Run mended = run(verify, seam);
            if (server.requests().size() != before_drop + 2 ||
                !server.requests().back().headers.count("range"))
                throw std::runtime_error("the dropped download was not continued in the same run");
            dropped.seconds = std::min(dropped.seconds, mended.seconds);
            peak_kib = std::max(peak_kib, mended.peak_kib);

            std::filesystem::remove(ours);
            interrupt_half_way(verify, seam, partial, file_size, breaks);
            const auto requests = server.requests().size();
            const Run continued = run(verify, seam);
            if (server.requests().size() != requests + 1 || !server.requests().back().headers.count("range"))
                throw std::runtime_error("the interrupted download was not continued");
            resumed.seconds = std::min(resumed.seconds, continued.seconds);
            peak_kib = std::max(peak_kib, continued.peak_kib);

            std::filesystem::remove(theirs);
            baseline.seconds = std::min(baseline.seconds, run({"sh", "-c", pipeline}).seconds);
            transport.seconds =
                std::min(transport.seconds,
                         run({"curl", "-s", "--fail", "--cacert", ca, "-o", "/dev/null", address}).seconds);
            std::filesystem::remove(theirs);
            const Run saved = run({"curl", "-s", "--fail", "--cacert", ca, "-o", theirs.string(), address});
            const Run checked = run({"openssl", "dgst", "-sha256", theirs.string()});
            baseline_cpu = std::min(baseline_cpu, saved.cpu_seconds + checked.cpu_seconds);

            const auto connections = server.connections();
            const Run cached =
                run({program, "--verify-download", address, digest, std::to_string(file_size), ours.string()},
                    seam);
            if (server.connections() != connections)
                throw std::runtime_error("the cached file was fetched again");
            recheck.seconds = std::min(recheck.seconds, cached.seconds);
            peak_kib = std::max(peak_kib, cached.peak_kib);
            openssl.seconds =
                std::min(openssl.seconds, run({"openssl", "dgst", "-sha256", ours.string()}).seconds);
            hash_pass = std::min(hash_pass, hash_pass_seconds(file_size));
        }

        const double gib = static_cast<double>(file_size) / (1 << 30);
        const char* const size = mode.smoke() ? "32 MiB" : "1 GiB";
        const std::string download_label = std::string("download + verify, ") + size + ":";
        std::printf("%-28s%.3f s  (openssl dgst -sha256 of the file: %.3f s)  ratio %.3f  (target <= 1.3)\n",
                    download_label.c_str(), download.seconds, openssl.seconds,
                    download.seconds / openssl.seconds);
        std::printf("%-28s%.3f s  (curl -s | tee | sha256sum: %.3f s)  ratio %.3f  (target <= 1.0)\n",
                    download_label.c_str(), download.seconds, baseline.seconds,
                    download.seconds / baseline.seconds);
        std::printf(
            "  where the time goes: the loopback transfer alone (curl -s -o /dev/null) takes %.3f s\n",
            transport.seconds);
        std::printf(
            "CPU per GiB, fresh download: %.3f s  (curl -s -o FILE, then openssl dgst -sha256 FILE: %.3f s)  "
            "ratio %.3f  (target <= 1.0)\n",
            download_cpu / gib, baseline_cpu / gib, download_cpu / baseline_cpu);
        std::printf(
            "one drop half-way, same run: %.3f s  (a clean download: %.3f s)  ratio %.3f  (target <= 1.15)\n",
            dropped.seconds, download.seconds, dropped.seconds / download.seconds);
        std::printf(
            "continue the second half:   %.3f s  (the fresh download: %.3f s)  ratio %.3f  (target <= "
            "0.6)\n",
            resumed.seconds, download.seconds, resumed.seconds / download.seconds);
        std::printf(
            "  the floor: one SHA-256 pass over %s in memory takes %.3f s; the continuation hashes "
            "the whole file, so its ratio is at least %.3f (%.3f even at the fresh target, 1.3 x openssl)\n",
            size, hash_pass, hash_pass / download.seconds, hash_pass / (1.3 * openssl.seconds));
        std::printf("re-verify cached file:      %.2f GiB/s  (openssl dgst -sha256: %.2f GiB/s)  ratio %.3f  "
                    "(target >= 0.9)\n",
                    gib / recheck.seconds, gib / openssl.seconds, openssl.seconds / recheck.seconds);
        std::printf("peak resident memory:       %.1f MiB  (target <= 24 MiB)\n", peak_kib / 1024.0);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        std::filesystem::remove_all(folder);
        return 1;
    }
    std::filesystem::remove_all(folder);
    return 0;
}
