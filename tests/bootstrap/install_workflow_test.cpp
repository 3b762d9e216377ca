// The install workflow run for real: a test user's folders, a release served by a loopback HTTPS server, an
// installer program that installs (or does not install) a launcher bundle, and the window facade that
// receives the statuses.
#include "bootstrap/install_workflow.h"

#include "bootstrap/launcher_discovery.h"
#include "tests/bootstrap/serving_main_thread.h"
#include "tests/platform/bundle_fixture.h"
#include "tests/support/file_digests.h"
#include "tests/support/tls_test_server.h"
#include "ui/disk_space.h"
#include "ui/window.h"
#include "ui/window_impl.h"
#include "web/test_seam.h"

#include <gtest/gtest.h>
#include <memory>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace quorvel_test;
using quorvel_bootstrap::Configuration;
using quorvel_ui::Action;
using quorvel_ui::StatusKind;

const std::filesystem::path system_bundle = "/Applications/Tessaryn.app";
constexpr const wchar_t* offer_detail =
    L"Select Install to download the game. The installer will guide you through installation.";

// Actions are run without the window's own loop: run() calls the workflow directly and shown()
// reads the status it left in pending_status. package() and the download tests need release to be
// set first.
class Workflow : public testing::Test, protected UserFolders {
protected:
    Workflow() {
        for (const auto& [name, value] : environment())
            variables.push_back(std::make_unique<EnvironmentVariable>(name, value));
        variables.push_back(std::make_unique<EnvironmentVariable>("XDG_CACHE_HOME", cache_home.string()));
        quorvel_ui::test_seam::settings().ca_file = TestCertificates::trusted().ca_file;
        // This complete bundle lies outside the places discovery looks in. The installer script
        // copies it, so a launcher appears just when the script says so.
        make_bundle(template_bundle);
    }
    ~Workflow() override { quorvel_ui::test_seam::settings().ca_file.clear(); }

    void SetUp() override {
        // The path is fixed and lies outside the test user's folders, so a launcher there cannot
        // be hidden from the workflow, which would open it instead of installing.
        if (quorvel_bootstrap::is_installed_launcher(system_bundle))
            GTEST_SKIP() << "a launcher is installed in /Applications on this machine";
    }

    // An installer program that copies a complete launcher into the user's Applications folder when
    // `installs` is true, then exits with `status`.
    void serve_installer(bool installs, int status = 0) {
        installer = "#!/bin/sh\n";
        if (installs)
            installer += "mkdir -p '" + (home / "Applications").string() + "' && cp -R '" +
                         template_bundle.string() + "' '" + user_bundle.string() + "'\n";
        installer += "exit " + std::to_string(status) + "\n";
        // Digest and size are taken once the script is complete. The server sends whatever
        // installer holds at the time of the request, so changing the text without renewing
        // release would leave the two out of step.
        release = {server.url("/Tessaryn.pkg"), sha256_hex(installer), installer.size(), 1};
    }

    std::optional<std::string> run(Action action) {
        return run_while_serving([&] { quorvel_bootstrap::handle_action(window, action, release); });
    }

    quorvel_ui::Status shown() const {
        const auto& status = window.implementation().pending_status;
        return status.value_or(quorvel_ui::Status{StatusKind::Checking, L"(nothing published)", L"", 0, L""});
    }

    std::filesystem::path package() const {
        return cache_home / "com.brevant.tessaryn.bootstrap" /
               ("Tessaryn-" + release->installer_sha256 + ".pkg");
    }

    std::filesystem::path cache_home = root.path() / "cache";
    std::filesystem::path template_bundle = root.path() / "template" / "Tessaryn.app";
    std::string installer;
    std::optional<Configuration> release;
    TlsTestServer server{[this](const HttpRequest&, HttpConnection& connection) {
        connection.write(http_response(200, installer));
    }};
    quorvel_ui::Window window{L"", true, L""};

private:
    std::vector<std::unique_ptr<EnvironmentVariable>> variables;
};

TEST_F(Workflow, CheckAndPlayOfferTheInstallationWithTheSpaceEstimate) {
    release = Configuration{"https://downloads.tessaryn.example/Tessaryn.pkg", std::string(64, 'a'),
                            1'500'000'000, 4'000'000'000};
    for (const Action action : {Action::Check, Action::Play}) {
        EXPECT_EQ(run(action), std::nullopt);
        const quorvel_ui::Status status = shown();
        EXPECT_EQ(status.kind, StatusKind::ReadyToInstall);
        EXPECT_EQ(status.title, L"Begin your adventure");
        EXPECT_EQ(status.detail, offer_detail);
        EXPECT_EQ(status.progress, 0);
        // Sizes are in decimal units, so 1'500'000'000 bytes is 1.5 GB. The two free-space figures
        // are larger than the plain sum of 5.5 GB, so the estimate adds room beyond the two sizes.
        EXPECT_EQ(status.space,
                  L"Download: about 1.5 GB. Allow around 7.6 GB free to install, and 10.1 GB free "
                  L"for future updates (estimated).");
    }
    EXPECT_FALSE(window.implementation().finished);
    EXPECT_FALSE(std::filesystem::exists(cache_home)) << "an offer prepares nothing on disk";
}

TEST_F(Workflow, AnInvalidReleaseIsReportedBeforeAnythingElse) {
    const std::string digest(64, 'a');
    // In each row after the first just one field is wrong, so the message belongs to that field.
    // One bad mirror refuses the whole release, even after a good one. Sixty-four capital letters
    // have the right length but are not a lowercase digest, and a zero size counts as missing, as
    // the reader returns zero for an absent key.
    const std::pair<std::optional<Configuration>, std::string> cases[] = {
        {std::nullopt, "Installer downloads are not available yet. Please visit the Tessaryn website."},
        {Configuration{"", digest, 1, 1},
         "Installer downloads are not available yet. Please visit the Tessaryn website."},
        {Configuration{"http://downloads.tessaryn.example/a.pkg", digest, 1, 1},
         "Installer download must use a direct HTTPS address without credentials."},
        {Configuration{
             server.url("/a.pkg"), digest, 1, 1, {server.url("/b.pkg"), "http://mirror.example/a.pkg"}},
         "Installer download must use a direct HTTPS address without credentials."},
        {Configuration{server.url("/a.pkg"), digest, 1, 1, {""}},
         "Installer download must use a direct HTTPS address without credentials."},
        {Configuration{server.url("/a.pkg"), std::string(64, 'A'), 1, 1},
         "Installer checksum is missing. Please download a new bootstrapper."},
        {Configuration{server.url("/a.pkg"), "", 1, 1},
         "Installer checksum is missing. Please download a new bootstrapper."},
        {Configuration{server.url("/a.pkg"), digest, 0, 1}, "Installer size information is missing."},
        {Configuration{server.url("/a.pkg"), digest, 1, 0}, "Installer size information is missing."},
    };
    for (const auto& [given, message] : cases) {
        release = given;
        for (const Action action : {Action::Check, Action::Install})
            EXPECT_EQ(run(action), message);
    }
    // Several rows name the live server, so zero connections shows that checking comes before the
    // network.
    EXPECT_EQ(server.connections(), 0u);
}

TEST_F(Workflow, InstallDownloadsRunsTheInstallerAndHandsOverToTheNewLauncher) {
    serve_installer(true);
    EXPECT_EQ(run(Action::Install), std::nullopt);
    EXPECT_TRUE(window.implementation().finished);
    EXPECT_EQ(window.implementation().exit_code, 0);
    EXPECT_TRUE(quorvel_bootstrap::is_installed_launcher(user_bundle));
    EXPECT_FALSE(std::filesystem::exists(package()))
        << "the package is deleted after a successful installation";
    const auto folder = package().parent_path();
    ASSERT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(Workflow, InstallTakesThePackageFromAMirrorWhenTheInstallerHostHasNone) {
    serve_installer(true);
    TlsTestServer without_package(
        [](const HttpRequest&, HttpConnection& connection) { connection.write(http_response(404, "no")); });
    // The working address is saved as the mirror before the next line overwrites it.
    release->installer_mirrors = {release->installer_url};
    release->installer_url = without_package.url("/Tessaryn.pkg");
    EXPECT_EQ(run(Action::Install), std::nullopt);
    EXPECT_TRUE(quorvel_bootstrap::is_installed_launcher(user_bundle));
    // One request each: the 404 moves the workflow on to the mirror without a second try.
    EXPECT_EQ(without_package.requests().size(), 1u);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(Workflow, PartialDownloadsOfOtherReleasesGoAndTheirVerifiedPackagesStay) {
    serve_installer(true);
    const auto folder = package().parent_path();
    const std::string other = "Tessaryn-" + std::string(64, 'b') + ".pkg";
    std::filesystem::create_directories(folder);
    // The first name is a finished package, the other two belong to an interrupted download. The
    // first is kept although its content does not match the digest in its name.
    for (const auto& name : {other, "." + other + ".part", "." + other + ".resume-info"})
        write_file(folder / name, "of an earlier release");
    EXPECT_EQ(run(Action::Install), std::nullopt);
    EXPECT_TRUE(window.implementation().finished);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // This release's own package is deleted after the installation, so one name is left, and the
    // unspecified order of the directory listing does not matter.
    EXPECT_EQ(names, std::vector<std::string>{other});
}

TEST_F(Workflow, AnInstallerClosedWithoutInstallingLeavesThePackageForTheNextTry) {
    serve_installer(false);
    // The script exits with 0 but leaves no launcher. That counts as unfinished, not as a failure:
    // no message comes back and the offer is shown again.
    EXPECT_EQ(run(Action::Install), std::nullopt);
    EXPECT_EQ(shown().kind, StatusKind::ReadyToInstall);
    EXPECT_EQ(shown().title, L"Installation is not finished");
    EXPECT_EQ(shown().detail,
              L"Select Install to reopen the installer, or close this window and continue later.");
    EXPECT_FALSE(shown().space.empty());
    EXPECT_EQ(read_file(package()), installer);
    EXPECT_FALSE(window.implementation().finished);

    // The next press reopens the installer from the verified package, without downloading again.
    EXPECT_EQ(run(Action::Install), std::nullopt);
    EXPECT_EQ(shown().title, L"Installation is not finished");
    EXPECT_EQ(server.connections(), 1u);
}

TEST_F(Workflow, InstallerFailuresHaveTheirOwnMessages) {
    serve_installer(false, 3);
    EXPECT_EQ(run(Action::Install), "The installer did not finish. Please try again.");
    // Digest and size match the text, so the download passes its checks and the failure comes from
    // starting it: without a #! line it is not a program.
    installer = "not a program\n";
    release = Configuration{server.url("/broken.pkg"), sha256_hex(installer), installer.size(), 1};
    EXPECT_EQ(run(Action::Install), "Cannot open the installer.");
}

TEST_F(Workflow, TheCacheFolderAndTheFreeSpaceAreCheckedBeforeDownloading) {
    serve_installer(true);
    // A plain file at this path makes creating the folder below it fail. It has to go before the
    // next case, or the folder error would hide the space check.
    write_file(cache_home, "a file where the cache folder goes");
    EXPECT_EQ(run(Action::Install), "Cannot create the installer download folder.");
    std::filesystem::remove(cache_home);

    // A size that would wrap around in the sum must not look small.
    release->installed_bytes = ~std::uint64_t{0};
    // Added without a check, 2^64 - 1 and an installer of n bytes would wrap to n - 1, which fits
    // on the drive.
    EXPECT_EQ(run(Action::Install), "Free up space on your home drive before installing Tessaryn.");
    EXPECT_EQ(server.connections(), 0u);
}

TEST_F(Workflow, TheCacheFolderIsPrivateFromTheMomentItExists) {
    // With nothing masked, a folder made first and restricted afterwards would be open to everyone for a
    // moment, and restricting it changes its attributes where a watch on its parent sees it.
    serve_installer(false);
    // The parent is made beforehand so that it can be watched; the folder inside it is left for
    // the workflow to create.
    std::filesystem::create_directories(cache_home);
    // Non-blocking, so that the read loop below ends when the queue is empty instead of waiting
    // for another event.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, cache_home.c_str(), IN_CREATE | IN_ATTRIB), 0);
    // The mask belongs to the whole process, so it is put back straight after the run, before the
    // ASSERT below could end the test.
    const mode_t previous_mask = umask(0);
    const auto failure = run(Action::Install);
    umask(previous_mask);
    EXPECT_EQ(failure, std::nullopt);

    std::vector<std::uint32_t> changes;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;) {
        // One read can return several events of different lengths. The next one starts after the
        // fixed header plus len bytes of name, where len includes the padding.
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // len is 0 for an event about the watched folder itself, which carries no name.
            if (event->len && std::string(event->name) == "com.brevant.tessaryn.bootstrap")
                changes.push_back(event->mask & (IN_CREATE | IN_ATTRIB));
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    close(watch);
    // One creation and no attribute change: the folder got its permissions from the call that made
    // it.
    EXPECT_EQ(changes, std::vector<std::uint32_t>{IN_CREATE});
    struct stat status {};
    ASSERT_EQ(stat((cache_home / "com.brevant.tessaryn.bootstrap").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
}

TEST_F(Workflow, AnInstalledLauncherIsOpenedWhateverTheConfiguration) {
    make_bundle(user_bundle);
    for (const Action action : {Action::Check, Action::Install}) {
        // A fresh window per action, since finished and pending_status from the first would
        // otherwise satisfy the checks for the second.
        quorvel_ui::Window fresh(L"", true, L"");
        EXPECT_EQ(run_while_serving([&] { quorvel_bootstrap::handle_action(fresh, action, std::nullopt); }),
                  std::nullopt);
        const auto& status = fresh.implementation().pending_status;
        ASSERT_TRUE(status);
        EXPECT_EQ(status->kind, StatusKind::Opening);
        EXPECT_EQ(status->title, L"Welcome back to Quorvel");
        EXPECT_EQ(status->detail, L"Opening your launcher to check for updates...");
        EXPECT_EQ(status->progress, -1);
        EXPECT_TRUE(fresh.implementation().finished);
        EXPECT_EQ(fresh.implementation().exit_code, 0);
    }

    // Installed, but it cannot start: the failure, and the window goes on.
    make_bundle(user_bundle, {.script = "#!/nonexistent/interpreter\n"});
    // The script's interpreter does not exist, so the start fails although the bundle meets
    // discovery's conditions. window has not been used earlier in this test, so its finished flag
    // can only reflect this run.
    EXPECT_EQ(run(Action::Check), "The system could not open the launcher or installer. Please try again.");
    EXPECT_FALSE(window.implementation().finished);
}

} // namespace
