// The installer download and its proof; pairs with installer_download.h. A client thread makes one attempt
// after another, as the retry schedule (web/retry_schedule.h) orders them, drives libcurl for each and
// reports each event to the transfer record, which keeps the download's rules; the caller waits on the
// record's semaphore and reads the outcome only after it was signalled. The client thread only copies each
// piece of the body into the appender's ring; the appender writes it to the partial file on a thread of its
// own, and the digest follows the written file on a third, so the check after the transfer costs almost
// nothing.
#include "web/installer_download.h"

#include "ui/disk_space.h"
#include "ui/utf8.h"
#include "ui/window.h"
#include "web/destination_file.h"
#include "web/download_progress.h"
#include "web/file_appender.h"
#include "web/file_digest.h"
#include "web/https_transfer.h"
#include "web/partial_download.h"
#include "web/range_response.h"
#include "web/retry_schedule.h"
#include "web/url_components.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <optional>
#include <semaphore>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>
#include <sys/statvfs.h>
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
constexpr const char* too_many_redirects =
    "The installer download was redirected too many times. Please try again later.";
constexpr const char* untrusted_certificate =
    "The installer host's certificate could not be verified. Check that your computer's date and time are "
    "right, or open a web page to sign in to your network, then select Retry.";
constexpr const char* proxy_sign_in =
    "The network's proxy server asks for a sign-in. Sign in to the proxy, then select Retry.";
constexpr const char* proxy_refused =
    "The network's proxy server refused the download. Check your proxy settings, then select Retry.";

constexpr std::uint64_t largest_installer = std::uint64_t{1} << 31;
constexpr std::size_t receive_buffer = 512 * 1024;
constexpr std::uint64_t redirects_allowed = 5;

using quorvel_ui::DestinationLock;
using quorvel_ui::ResumeRecord;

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

bool usable_validator(const std::string& validator) {
    return quorvel_ui::is_strong_etag(validator) || quorvel_ui::is_sendable_date(validator);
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

private:
    int fd;
};

// The bytes received so far, in a private file (mode 0600) beside the destination, so that the move into
// place is a rename within one file system. It is appended to through an appender, and emptied when a
// transfer starts again from zero.
class PartialFile {
public:
    explicit PartialFile(std::filesystem::path path) : path(std::move(path)) {}
    ~PartialFile() {
        if (fd >= 0)
            ::close(fd);
    }
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    bool open() {
        fd = quorvel_ui::open_private_file(path);
        struct stat info {};
        if (fd < 0 || ::fstat(fd, &info) != 0 || ::lseek(fd, 0, SEEK_END) < 0)
            return false;
        size = static_cast<std::uint64_t>(info.st_size);
        return true;
    }

    int descriptor() const { return fd; }
    std::uint64_t length() const { return size; }

    bool empty_out() {
        if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)
            return false;
        size = 0;
        return true;
    }

    // Reserves the blocks of the whole file, `whole` bytes, at once: they are written far faster than blocks
    // found one chunk at a time, no other file can take them while the bytes arrive, and a disk too full says
    // so before the first byte instead of filling up. False only when the disk lacks the room; a file system
    // without reservations just goes slower. Emptying the file gives its reservation back.
    bool reserve(std::uint64_t whole) {
        if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(whole)) == 0 || errno != ENOSPC)
            return true;
        // Whatever was reserved beyond the kept bytes goes back; blocks it cannot give back stay beyond the
        // end, which the next run's reservation reuses.
        [[maybe_unused]] const int given_back = ::ftruncate(fd, static_cast<off_t>(size));
        return false;
    }

    // The file holds all `length()` bytes once `writer` has been flushed.
    bool append(std::string_view bytes, quorvel_ui::FileAppender& writer) {
        if (!writer.append(bytes))
            return false;
        size += bytes.size();
        return true;
    }

    // In a folder others can write without the sticky bit, the partial file's name may have been given to
    // another file meanwhile; the move counts only when this file is the one now at the destination.
    bool move_to(const std::filesystem::path& destination) {
        struct stat held {
        }, moved{};
        return ::rename(path.c_str(), destination.c_str()) == 0 && ::fstat(fd, &held) == 0 &&
               ::lstat(destination.c_str(), &moved) == 0 && held.st_dev == moved.st_dev &&
               held.st_ino == moved.st_ino;
    }

    void remove() { quorvel_ui::remove_own(path); }

private:
    std::filesystem::path path;
    int fd = -1;
    std::uint64_t size = 0;
};

quorvel_ui::Status downloading_status(std::int32_t percent, std::wstring line) {
    return {quorvel_ui::StatusKind::Downloading, L"Your adventure is on its way",
            L"Downloading the Tessaryn installer...", percent, std::move(line)};
}

quorvel_ui::Status checking_status() {
    return {quorvel_ui::StatusKind::Checking, L"Checking your download", L"Verifying installer files...", -1,
            L""};
}

// What the space line says while the download waits to try again.
std::wstring waiting_line(quorvel_ui::AttemptEnd cause, std::int64_t seconds) {
    const wchar_t* what = cause == quorvel_ui::AttemptEnd::Busy ? L"Server busy" : L"Connection lost";
    return std::wstring(what) + L" · trying again in " + std::to_wstring(seconds) + L" s";
}

std::string space_needed(std::uint64_t bytes) {
    return "There is not enough disk space for the installer download, which needs " +
           quorvel_ui::to_utf8(quorvel_ui::space_gb(bytes, true)) + ". Free up space, then select Retry.";
}

// True when the file system holding `fd` has less room than `needed` bytes.
bool lacks_space(int fd, std::uint64_t needed) {
    struct statvfs volume {};
    return ::fstatvfs(fd, &volume) == 0 &&
           static_cast<std::uint64_t>(volume.f_bavail) * volume.f_frsize < needed;
}

// Delta-seconds only; a date, or anything else, leaves the wait to the back-off.
std::optional<double> retry_after_seconds(const std::string& value) {
    if (value.empty() || value.size() > 9)
        return std::nullopt;
    double seconds = 0;
    for (char c : value) {
        if (c < '0' || c > '9')
            return std::nullopt;
        seconds = seconds * 10 + (c - '0');
    }
    return seconds;
}

// One download's record: it receives the transfer's events one at a time, on the client thread, and
// decides what each means. `failure` holds the message of the last attempt's failure, the one shown when the
// schedule gives up; each attempt starts with it empty.
class QuorvelInstallerDownload {
public:
    QuorvelInstallerDownload(std::uint64_t expected_size, quorvel_ui::Window* ui, const DownloadHooks& hooks)
        : expected_size(expected_size), ui(ui), hooks(hooks), line(expected_size) {}

    std::counting_semaphore<1> finished{0};
    std::string failure;
    // False once the failure is one that continuing the transfer cannot mend.
    bool resumable = true;
    std::uint64_t expected_size;
    quorvel_ui::Window* ui;
    const DownloadHooks& hooks;
    std::uint64_t redirects = 0;
    // The retry budget of the attempts under way; told of every byte that arrives.
    std::optional<quorvel_ui::RetrySchedule> schedule;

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
            failure = safe ? too_many_redirects : unsafe_redirect;
            resumable = false;
            return false;
        }
        return true;
    }

    // `total` counts every byte of the file so far, those of an earlier attempt included; false cancels.
    bool on_progress(std::uint64_t total) {
        if (total > expected_size) {
            failure = too_large;
            resumable = false;
            return false;
        }
        const auto now = quorvel_ui::ProgressLine::Clock::now();
        if (schedule)
            schedule->reached(total, now);
        if (!ui && !hooks.progress)
            return true;
        // A transfer that starts again from zero keeps the bar where it was until it passes it.
        const auto percent = std::max(shown_percent, static_cast<std::int32_t>(total * 100 / expected_size));
        // The line follows the bar whenever the bar moves, so that the two never disagree (the last step of a
        // quick transfer included), and otherwise four times a second.
        if (!line.due(now) && percent == shown_percent)
            return true;
        shown_line = line.update(now, total);
        shown_percent = percent;
        show(shown_line, false);
        return true;
    }

    // Waits `wait` before the next attempt, saying so on the space line each second; false when asked to
    // stop meanwhile.
    bool wait_to_retry(std::chrono::steady_clock::duration wait, quorvel_ui::AttemptEnd cause) {
        const auto until = std::chrono::steady_clock::now() + wait;
        std::int64_t shown_seconds = -1;
        for (;;) {
            if (stop_requested())
                return false;
            const auto left = until - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero()) {
                // Transferring again, the window is busy in earnest.
                if (shown_seconds >= 0)
                    show(shown_line, false);
                return true;
            }
            const auto seconds = std::chrono::ceil<std::chrono::seconds>(left).count();
            if (seconds != shown_seconds) {
                shown_seconds = seconds;
                show(waiting_line(cause, seconds), true);
            }
            std::this_thread::sleep_for(
                std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(50)));
        }
    }

    void on_checking() {
        if (ui)
            ui->publish(checking_status());
    }

    void on_complete() { finished.release(); }

    bool stop_requested() const { return (ui && ui->stopping()) || (hooks.stop && hooks.stop()); }

private:
    // `closable` while the download only waits.
    void show(const std::wstring& space, bool closable) {
        const std::int32_t percent = std::max(shown_percent, 0);
        if (ui) {
            auto status = downloading_status(percent, space);
            status.closable = closable;
            ui->publish(std::move(status));
        }
        if (hooks.progress)
            hooks.progress(percent, space);
    }

    quorvel_ui::ProgressLine line;
    std::int32_t shown_percent = -1;
    std::wstring shown_line;
};

// The client side of one download: attempts at its addresses, as the retry schedule orders them, until the
// file is whole and verified or the schedule gives up. One attempt requests an address (only the rest of it
// when the partial file can be continued), offers each redirect to the record before requesting its target,
// and appends the body to the partial file while its digest follows. A continuation the server does not
// honour exactly starts again from zero, on the same response (a 200) or the next request.
class InstallerTransfer final : public quorvel_ui::TransferEvents {
public:
    InstallerTransfer(QuorvelInstallerDownload& record, std::vector<std::string> addresses, PartialFile& part,
                      DestinationLock& lock, ResumeRecord resume, const std::string& sha256)
        : record(record), addresses(std::move(addresses)), part(part), lock(lock), resume(std::move(resume)),
          sha256(sha256),
          // A kept part that no validator vouches for is judged by the digest alone.
          unvalidated(part.length() > 0 && this->resume.validator.empty()) {}

    void run() noexcept {
        try {
            follow();
        } catch (...) {
            if (record.failure.empty())
                record.failure = interrupted;
        }
        record.on_complete();
    }

    // Whether what the partial file holds can be continued by a later attempt.
    bool can_continue() const { return part.length() > 0; }

    bool on_head(const quorvel_ui::ResponseHead& response) override {
        status = response.status;
        retry_after = retry_after_seconds(response.retry_after);
        if (is_redirect(status) && response.location_count > 0) {
            redirect_target = response.location_count == 1 ? resolved(response.location) : std::nullopt;
            redirected = true;
            return false;
        }
        if (ranged && (status == 206 || status == 416)) {
            const auto range = quorvel_ui::parse_content_range(response.content_range);
            if (status == 416 || !range || range->first != part.length() ||
                range->total != record.expected_size || range->last + 1 != range->total) {
                start_again = true;
                return false;
            }
            if (!validated) {
                unvalidated = true;
                if (resume.address != attempt_address) {
                    resume.address = attempt_address;
                    resume.validator.clear();
                    lock.write(resume);
                }
            }
            accepted = true;
            return record.on_progress(part.length());
        }
        // Any other status is final and refused as it stands, so its body is never read.
        if (status != 200)
            return false;
        if (part.length() > 0 && !restart_from_zero()) {
            unsaved = true;
            return false;
        }
        unvalidated = false;
        resume.address = attempt_address;
        resume.validator = quorvel_ui::is_strong_etag(response.etag)              ? response.etag
                           : quorvel_ui::is_sendable_date(response.last_modified) ? response.last_modified
                                                                                  : std::string();
        // On disk before the first byte, so that even a kill leaves a partial file the next run continues.
        if (!lock.write(resume))
            resume.validator.clear();
        accepted = true;
        return record.on_progress(0);
    }

    bool on_body(std::string_view chunk) override {
        if (!record.on_progress(part.length() + chunk.size()))
            return false;
        if (!part.append(chunk, *appender)) {
            unsaved = true;
            return false;
        }
        return true;
    }

    bool keep_going() override { return !record.stop_requested(); }

private:
    // Emptying the partial file gave its reservation back, so it is made again before the first byte.
    bool restart_from_zero() {
        appender.reset();
        digest.reset();
        if (!part.empty_out() || !part.reserve(record.expected_size))
            return false;
        follow_partial_file();
        return true;
    }

    // Why the partial file could not take what came: the disk's lack of room, when it lacks it. The rest
    // is counted from what the file holds on disk: the ring may have taken bytes that were never written.
    const char* unsaved_message() {
        struct stat info {};
        const std::uint64_t written =
            ::fstat(part.descriptor(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : part.length();
        const std::uint64_t rest = record.expected_size - std::min(written, record.expected_size);
        return lacks_space(part.descriptor(), rest) ? keep_message(space_needed(rest)) : cannot_save;
    }

    // Hashing starts at the partial file's start, writing at its end.
    void follow_partial_file() {
        digest.emplace(part.descriptor());
        digest->grown(part.length());
        appender.emplace(part.descriptor(), part.length(), [this](std::uint64_t end) { digest->grown(end); });
    }

    // Leaves `record.failure` set unless the file at the partial path is whole and verified.
    void follow() {
        follow_partial_file();
        bool started_again = false;
        for (;;) {
            record.schedule.emplace(addresses.size(), part.length(), std::chrono::steady_clock::now());
            if (!attempts())
                return;
            record.on_checking();
            const auto text = digest ? digest->finish(part.length()) : std::nullopt;
            if (!text) {
                fail(cannot_finish);
                return;
            }
            if (part.length() == record.expected_size && *text == sha256)
                return;
            // Bytes continued without a validator may belong to another version of the file: once, the
            // whole file is fetched again before the digest has the last word.
            if (!unvalidated || started_again) {
                fail(failed_check);
                return;
            }
            started_again = true;
            resume.validator.clear();
            if (!restart_from_zero()) {
                fail(unsaved_message());
                return;
            }
        }
    }

    void fail(const char* message) {
        record.failure = message;
        record.resumable = false;
    }

    // Attempts until one brings the whole file; false, with the failure set, when the schedule gives up.
    bool attempts() {
        for (;;) {
            record.failure.clear();
            const quorvel_ui::AttemptOutcome outcome = attempt(addresses[record.schedule->address()]);
            if (outcome.end == quorvel_ui::AttemptEnd::Complete)
                return true;
            const auto wait = record.schedule->after(outcome, std::chrono::steady_clock::now());
            if (!wait)
                return false;
            if (!record.wait_to_retry(*wait, outcome.end)) {
                record.failure = interrupted;
                return false;
            }
        }
    }

    quorvel_ui::AttemptOutcome ended(quorvel_ui::AttemptEnd end, const char* message) {
        record.failure = message;
        return {end, end == quorvel_ui::AttemptEnd::Busy ? retry_after : std::nullopt};
    }

    // Why a request that brought no whole response failed.
    quorvel_ui::AttemptOutcome broken(quorvel_ui::TransferFailure cause) {
        using quorvel_ui::AttemptEnd;
        using quorvel_ui::TransferFailure;
        switch (cause) {
        case TransferFailure::Stopped:
            return ended(AttemptEnd::Stopped, interrupted);
        case TransferFailure::Stalled:
            return ended(AttemptEnd::Stalled, interrupted);
        case TransferFailure::Unreachable:
        case TransferFailure::SecureChannel:
            return ended(AttemptEnd::Unreachable, interrupted);
        case TransferFailure::Certificate:
            return ended(AttemptEnd::Untrusted, untrusted_certificate);
        case TransferFailure::ProxySignIn:
            return ended(AttemptEnd::Final, proxy_sign_in);
        case TransferFailure::ProxyRefused:
            return ended(AttemptEnd::Final, proxy_refused);
        default:
            return ended(AttemptEnd::Dropped, interrupted);
        }
    }

    // One attempt at `start`, following its redirects; within one request's whole-transfer limit.
    quorvel_ui::AttemptOutcome attempt(const std::string& start) {
        using quorvel_ui::AttemptEnd;
        quorvel_ui::HttpsTransfer client({"TessarynBootstrap/1.0", {}, 60, 3600, receive_buffer});
        attempt_address = start;
        address = start;
        record.redirects = 0;
        for (;;) {
            ranged = can_continue();
            // A validator vouches only for the address whose response gave it.
            validated = ranged && resume.address == start && usable_validator(resume.validator);
            std::vector<std::string> headers;
            if (ranged)
                headers.push_back("Range: bytes=" + std::to_string(part.length()) + "-");
            if (validated)
                headers.push_back("If-Range: " + resume.validator);
            status = 0;
            redirected = false;
            start_again = false;
            accepted = false;
            unsaved = false;
            retry_after.reset();
            redirect_target.reset();
            const bool whole = client.perform(address, *this, headers);
            // Whatever the outcome, what was received is in the file before anyone looks at it. There is
            // no appender when the partial file could not be emptied for a fresh start.
            if (!appender || !appender->flush())
                unsaved = true;
            if (redirected) {
                if (!record.on_redirect(redirect_target))
                    return {AttemptEnd::Final, {}};
                address = *redirect_target;
                continue;
            }
            if (start_again) {
                resume.validator.clear();
                if (!restart_from_zero())
                    return ended(AttemptEnd::Final, unsaved_message());
                address = start;
                record.redirects = 0;
                continue;
            }
            if (!record.failure.empty())
                return {AttemptEnd::Final, {}};
            if (unsaved && (accepted || status == 200))
                return ended(AttemptEnd::Final, unsaved_message());
            if (accepted)
                return whole ? quorvel_ui::AttemptOutcome{AttemptEnd::Complete, {}}
                             : broken(client.failure());
            if (status == 0)
                return broken(client.failure());
            if (status == 429 || (status >= 500 && status <= 599))
                return ended(AttemptEnd::Busy, unavailable);
            if (status == 404)
                return ended(AttemptEnd::Missing, unavailable);
            return ended(AttemptEnd::Final, unavailable);
        }
    }

    // The failure text lives as long as the record reads it.
    const char* keep_message(std::string message) {
        kept_message = std::move(message);
        return kept_message.c_str();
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
    const std::vector<std::string> addresses;
    PartialFile& part;
    DestinationLock& lock;
    ResumeRecord resume;
    const std::string& sha256;
    std::optional<quorvel_ui::GrowingFileDigest> digest;
    // Declared after the digest it reports to, so that it goes first.
    std::optional<quorvel_ui::FileAppender> appender;
    // The address an attempt started at, and the one it requests now.
    std::string attempt_address;
    std::string address;
    std::string kept_message;
    long status = 0;
    std::optional<double> retry_after;
    bool ranged = false;
    bool validated = false;
    // Whether bytes of the partial file came from a continuation that no validator vouched for.
    bool unvalidated;
    bool redirected = false;
    bool start_again = false;
    bool accepted = false;
    bool unsaved = false;
    std::optional<std::string> redirect_target;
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
              const std::filesystem::path& destination, quorvel_ui::Window* window,
              const DownloadHooks& hooks, const std::vector<std::string>& mirrors) {
    std::vector<std::string> addresses{https(address)};
    for (const auto& mirror : mirrors)
        addresses.push_back(https(mirror));
    if (!valid_release(sha256, bytes))
        throw std::runtime_error(invalid_release);

    using quorvel_ui::DestinationStanding;
    // Refused before anything is made beside it.
    if (quorvel_ui::destination_standing(destination) == DestinationStanding::NotAFile)
        throw std::runtime_error(cannot_replace);
    const quorvel_ui::DownloadFiles files = quorvel_ui::download_files(destination);
    DestinationLock lock;
    const auto outcome = lock.acquire(
        files.record, [&] { return (window && window->stopping()) || (hooks.stop && hooks.stop()); });
    if (outcome == DestinationLock::Outcome::Stopped)
        throw std::runtime_error(interrupted);

    // Judged again under the lock: a download that held it may have just moved its file into place.
    const DestinationStanding standing = quorvel_ui::destination_standing(destination);
    if (standing == DestinationStanding::NotAFile)
        throw std::runtime_error(cannot_replace);
    if (standing == DestinationStanding::Private && installer_matches(destination, bytes, sha256)) {
        if (outcome == DestinationLock::Outcome::Locked) {
            quorvel_ui::remove_own(files.partial);
            lock.remove();
        }
        return;
    }
    // A file of the user's that failed the check or that others can write goes; another user's file stays
    // until the verified download replaces it.
    if (standing == DestinationStanding::Private || standing == DestinationStanding::Shared) {
        std::error_code error;
        std::filesystem::remove(destination, error);
        if (error)
            throw std::runtime_error(cannot_replace);
    }
    // Nothing can be kept beside the destination (no such folder, no permission, another user's record).
    if (outcome == DestinationLock::Outcome::Unavailable)
        throw std::runtime_error(cannot_save);

    PartialFile part(files.partial);
    if (!part.open()) {
        lock.remove();
        throw std::runtime_error(cannot_save);
    }
    // A partial file continues only the same release from one of its addresses; the validator, if any,
    // belongs to the address that gave it.
    std::optional<ResumeRecord> kept;
    for (const auto& candidate : addresses)
        if (!kept)
            kept = lock.read({candidate, sha256, bytes, ""});
    const bool continues = kept && part.length() <= bytes;
    if (!continues && !part.empty_out()) {
        lock.remove();
        throw std::runtime_error(cannot_save);
    }
    const ResumeRecord resume = continues ? *kept : ResumeRecord{addresses.front(), sha256, bytes, ""};
    const auto give_up = [&](const char* message) {
        part.remove();
        lock.remove();
        throw std::runtime_error(message);
    };
    // A whole partial file was cut off between its last byte and its move into place; a wrong one starts
    // again from zero.
    if (part.length() == bytes) {
        if (quorvel_ui::sha256_of_file(part.descriptor()) == sha256) {
            if (!part.move_to(destination))
                throw std::runtime_error(cannot_save);
            lock.remove();
            return;
        }
        if (!part.empty_out()) {
            lock.remove();
            throw std::runtime_error(cannot_save);
        }
    }
    if (!part.reserve(bytes)) {
        if (part.length() == 0) {
            part.remove();
            lock.remove();
        }
        throw std::runtime_error(space_needed(bytes - part.length()));
    }

    QuorvelInstallerDownload record(bytes, window, hooks);
    InstallerTransfer transfer(record, std::move(addresses), part, lock, resume, sha256);
    std::thread client([&transfer] { transfer.run(); });
    record.finished.acquire();
    client.join();
    record.ui = nullptr;

    if (!record.failure.empty()) {
        if (!record.resumable || !transfer.can_continue())
            give_up(record.failure.c_str());
        throw std::runtime_error(record.failure);
    }
    if (!part.move_to(destination))
        throw std::runtime_error(cannot_save);
    lock.remove();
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
    const auto digest = quorvel_ui::sha256_of_file(file.get());
    if (!digest)
        throw std::runtime_error(cannot_finish);
    return *digest == sha256;
}

} // namespace quorvel_bootstrap
