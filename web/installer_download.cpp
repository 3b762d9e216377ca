// The installer download and its proof; pairs with installer_download.h. A client thread drives libcurl and
// reports each event to the transfer record, which keeps the download's rules; the caller waits on the
// record's semaphore and reads the outcome only after it was signalled.
#include "web/installer_download.h"

#include "ui/window.h"
#include "web/https_transfer.h"
#include "web/url_components.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <new>
#include <openssl/evp.h>
#include <optional>
#include <semaphore>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quorvel_bootstrap {

namespace {

constexpr const char* unsafe_address =
    "Installer download must use a direct HTTPS address without credentials.";
constexpr const char* unbuildable_address = "Invalid installer download address.";
constexpr const char* invalid_release = "Installer release information is invalid.";
constexpr const char* cannot_replace = "Cannot replace the cached installer.";
constexpr const char* unsafe_redirect = "The installer download redirected to an unsafe address.";
constexpr const char* too_large = "The installer download exceeded its expected size.";
constexpr const char* unavailable = "The installer download is unavailable. Please try again later.";
constexpr const char* cannot_save = "Cannot save the installer download.";
constexpr const char* interrupted = "The download was interrupted. Select Retry to try again.";
constexpr const char* cannot_read = "Cannot read the downloaded installer.";
constexpr const char* cannot_finish = "Cannot finish checking the downloaded installer.";
constexpr const char* failed_check =
    "The installer failed its integrity check. Select Retry to download a fresh copy.";

constexpr std::uint64_t largest_installer = std::uint64_t{1} << 31;
constexpr std::size_t hash_chunk = 1048576;
// The kernel copies a file chunk into a page-aligned buffer at full speed; at the 16-byte offset of an
// ordinary allocation of this size the copy is slow enough that hashing falls well behind `openssl dgst`.
constexpr std::align_val_t page_alignment{4096};
constexpr std::size_t receive_buffer = 512 * 1024;
constexpr std::uint64_t redirects_allowed = 5;

bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool valid_release(const std::string& sha256, std::uint64_t bytes) {
    if (sha256.size() != 64 || bytes < 1 || bytes > largest_installer)
        return false;
    for (char c : sha256)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd(fd) {}
    ~FileDescriptor() {
        if (fd >= 0)
            ::close(fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd; }
    // Closes now, reporting whether everything written reached the file system.
    bool close() { return ::close(std::exchange(fd, -1)) == 0; }

private:
    int fd;
};

// The body of one response, in a file of its own beside the destination (so that the move into place is a
// rename within one file system). The name is unpredictable and the file private (mode 0600); it is
// removed unless it was moved into place.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::filesystem::path& destination)
        : path(temporary_template(destination)), fd(::mkostemp(path.data(), O_CLOEXEC)) {
        if (fd.get() < 0)
            path.clear();
    }
    ~TemporaryFile() {
        if (!path.empty())
            ::unlink(path.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool created() const { return !path.empty(); }

    bool write(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t written = ::write(fd.get(), bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        return true;
    }

    bool move_to(const std::filesystem::path& destination) {
        if (!fd.close() || ::rename(path.c_str(), destination.c_str()) != 0)
            return false;
        path.clear();
        return true;
    }

private:
    static std::string temporary_template(const std::filesystem::path& destination) {
        const auto folder = destination.parent_path();
        std::string name = ".";
        name += destination.filename().string();
        name += ".XXXXXX";
        return (folder.empty() ? std::filesystem::path(name) : folder / name).string();
    }

    std::string path;
    FileDescriptor fd;
};

quorvel_ui::Status downloading_status(std::int32_t percent) {
    return {quorvel_ui::StatusKind::Downloading, L"Your adventure is on its way",
            L"Downloading the Tessaryn installer...", percent, L""};
}

quorvel_ui::Status checking_status() {
    return {quorvel_ui::StatusKind::Checking, L"Checking your download", L"Verifying installer files...", -1,
            L""};
}

// One download's record: it receives the transfer's events one at a time, on the client thread, and
// decides what each means. The redirect and progress events overwrite `failure`; the finished and
// completion events only fill it when it is empty.
class QuorvelInstallerDownload {
public:
    QuorvelInstallerDownload(std::filesystem::path destination, std::uint64_t expected_size,
                             quorvel_ui::Window* ui)
        : destination(std::move(destination)), expected_size(expected_size), ui(ui) {}

    std::counting_semaphore<1> finished{0};
    std::filesystem::path destination;
    std::string failure;
    std::uint64_t expected_size;
    quorvel_ui::Window* ui;
    std::uint64_t redirects = 0;

    // `target` is the full address of the next request, or nothing when the response named none usable.
    bool on_redirect(const std::optional<std::string>& target) {
        bool safe = false;
        if (target) {
            try {
                https(*target);
                safe = true;
            } catch (const std::runtime_error&) {
            }
        }
        // An unsafe target is refused without being counted.
        if (!safe || ++redirects > redirects_allowed) {
            failure = unsafe_redirect;
            return false;
        }
        return true;
    }

    // `total` counts every body byte of the transfer so far; false cancels it.
    bool on_progress(std::uint64_t total) {
        if (total > expected_size) {
            failure = too_large;
            return false;
        }
        if (ui)
            ui->publish(downloading_status(static_cast<std::int32_t>(total * 100 / expected_size)));
        return true;
    }

    // The final response has been received whole; `body` is null when it could not be kept.
    void on_finished(long status, TemporaryFile* body) {
        if (!failure.empty())
            return;
        if (status != 200)
            failure = unavailable;
        else if (!body || !body->move_to(destination))
            failure = cannot_save;
    }

    void on_complete(bool error) {
        if (error && failure.empty())
            failure = interrupted;
        finished.release();
    }
};

// The client side of one download: requests the address, offers each redirect to the record before
// requesting its target, streams a 200 body into a temporary file and reports exactly one completion.
class InstallerTransfer final : public quorvel_ui::TransferEvents {
public:
    InstallerTransfer(QuorvelInstallerDownload& record, std::string address)
        : record(record), address(std::move(address)) {}

    void run() noexcept {
        bool error = true;
        try {
            error = !follow();
        } catch (...) {
            error = true;
        }
        file.reset();
        record.on_complete(error);
    }

    bool on_head(const quorvel_ui::ResponseHead& response) override {
        status = response.status;
        if (is_redirect(status) && response.location_count > 0) {
            redirect_target = response.location_count == 1 ? resolved(response.location) : std::nullopt;
            redirected = true;
            return false;
        }
        // Any other status is final and refused as it stands, so its body is never read.
        if (status != 200)
            return false;
        file.emplace(record.destination);
        if (!file->created()) {
            file.reset();
            return false;
        }
        return true;
    }

    bool on_body(std::string_view chunk) override {
        total += chunk.size();
        return record.on_progress(total) && file->write(chunk);
    }

private:
    // False when the transfer ended in error.
    bool follow() {
        quorvel_ui::HttpsTransfer client({"TessarynBootstrap/1.0", {}, 60, 3600, receive_buffer});
        for (;;) {
            status = 0;
            redirected = false;
            redirect_target.reset();
            file.reset();
            const bool whole = client.perform(address, *this);
            if (redirected) {
                if (!record.on_redirect(redirect_target)) {
                    record.on_finished(status, nullptr);
                    return true;
                }
                address = *redirect_target;
                continue;
            }
            // No response at all, or a body cut short (cancelled, dropped, or not written).
            if (status == 0 || (status == 200 && file && !whole))
                return false;
            record.on_finished(status, file ? &*file : nullptr);
            return true;
        }
    }

    std::optional<std::string> resolved(const std::string& location) const {
        const auto base = quorvel_ui::parse_url(address);
        const auto reference = quorvel_ui::parse_url(location);
        if (!base || !reference)
            return std::nullopt;
        const auto target = quorvel_ui::resolve_url(*base, *reference);
        return target ? quorvel_ui::build_url(*target) : std::nullopt;
    }

    QuorvelInstallerDownload& record;
    std::string address;
    long status = 0;
    bool redirected = false;
    std::optional<std::string> redirect_target;
    std::optional<TemporaryFile> file;
    std::uint64_t total = 0;
};

struct DigestContext {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

struct PageAlignedDelete {
    void operator()(unsigned char* buffer) const { ::operator delete(buffer, page_alignment); }
};

} // namespace

std::string https(const std::string& text) {
    const auto parts = quorvel_ui::parse_url(text);
    if (!parts || parts->scheme != "https" || !parts->host || parts->host->empty() || parts->user ||
        parts->password || parts->fragment)
        throw std::runtime_error(unsafe_address);
    for (char c : text)
        if (c == ' ' || (c >= '\t' && c <= '\r'))
            throw std::runtime_error(unsafe_address);
    auto address = quorvel_ui::build_url(*parts);
    if (!address)
        throw std::runtime_error(unbuildable_address);
    return std::move(*address);
}

void download(const std::string& address, const std::string& sha256, std::uint64_t bytes,
              const std::filesystem::path& destination, quorvel_ui::Window* window) {
    const std::string first_address = https(address);
    if (!valid_release(sha256, bytes))
        throw std::runtime_error(invalid_release);

    std::error_code ignored;
    if (std::filesystem::exists(std::filesystem::symlink_status(destination, ignored))) {
        if (installer_matches(destination, bytes, sha256))
            return;
        std::error_code error;
        std::filesystem::remove(destination, error);
        if (error)
            throw std::runtime_error(cannot_replace);
    }

    QuorvelInstallerDownload record(destination, bytes, window);
    InstallerTransfer transfer(record, first_address);
    std::thread client([&transfer] { transfer.run(); });
    record.finished.acquire();
    client.join();
    record.ui = nullptr;

    if (!record.failure.empty()) {
        std::filesystem::remove(destination, ignored);
        throw std::runtime_error(record.failure);
    }
    if (window)
        window->publish(checking_status());
    if (installer_matches(destination, bytes, sha256))
        return;
    std::filesystem::remove(destination, ignored);
    throw std::runtime_error(failed_check);
}

bool installer_matches(const std::filesystem::path& destination, std::uint64_t bytes,
                       const std::string& sha256) {
    std::error_code error;
    const std::uint64_t size = std::filesystem::file_size(destination, error);
    if ((error ? 0 : size) != bytes)
        return false;

    FileDescriptor file(::open(destination.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        throw std::runtime_error(cannot_read);
    ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    const std::unique_ptr<EVP_MD_CTX, DigestContext> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error(cannot_finish);
    const std::unique_ptr<unsigned char, PageAlignedDelete> buffer(
        static_cast<unsigned char*>(::operator new(hash_chunk, page_alignment)));
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer.get(), hash_chunk);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw std::runtime_error(cannot_finish);
        if (count == 0)
            break;
        if (EVP_DigestUpdate(context.get(), buffer.get(), static_cast<std::size_t>(count)) != 1)
            throw std::runtime_error(cannot_finish);
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1 || length != 32)
        throw std::runtime_error(cannot_finish);

    constexpr std::string_view hex = "0123456789abcdef";
    std::string text;
    text.reserve(64);
    for (unsigned int i = 0; i < length; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 0x0f];
    }
    return text == sha256;
}

} // namespace quorvel_bootstrap
