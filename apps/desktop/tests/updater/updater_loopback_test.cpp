// The updater against a loopback https server (run_updater_test.sh starts it
// with a throw-away certificate and signs the fixtures with minisign): what
// the installer receives, and every refusal, with nothing installed.
#include "updater/updater.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "database/base64.h"
#include "lib/navigation.h"
#include "lib/updater_facility.h"
#include "support/fake_host.h"

namespace ombrail {
namespace {

namespace fs = std::filesystem;

std::string env(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable becomes an empty string; building a std::string from the null that getenv
  // returns would be undefined.
  return value ? value : "";
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string b64(const std::string& text) {
  return base64_encode(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// Each test publishes a manifest into the served folder, then runs the check and install steps
// with settings_ pointing at the loopback server. installed_ is where a successful install is
// expected to leave the package, so its absence shows that nothing was installed. The served
// folder and its latest.json are shared by the tests, so they must run one at a time.
class UpdaterLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    origin_ = env("OMBRAIL_UPDATE_ORIGIN");
    root_ = env("OMBRAIL_UPDATE_ROOT");
    // GTEST_SKIP returns from SetUp at once, and GoogleTest then leaves the test body out, so a
    // run without these variables neither fails nor touches a folder.
    if (origin_.empty() || root_.empty()) GTEST_SKIP() << "run through run_updater_test.sh";
    work_ = fs::path(env("OMBRAIL_UPDATE_WORK")) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(work_ / "downloads");
    installed_ = work_ / "installed.deb";
    settings_.endpoint = origin_ + "/latest.json";
    settings_.public_key = read_file(env("OMBRAIL_UPDATE_KEY"));
    settings_.current_version = "0.6.0";
    settings_.installer = "bash " + env("OMBRAIL_FAKE_INSTALLER") + " " + installed_.string();
    settings_.download_folder = work_ / "downloads";
    settings_.ca_file = env("OMBRAIL_UPDATE_CA");
  }

  // Publishes a manifest for the package `package` (a file of the served
  // folder) with the signature file `signature` (its text, not yet base64).
  void publish(const std::string& version, const std::string& package, const std::string& signature,
               const std::string& scheme = "https") {
    auto url = origin_;
    // Swaps the first five characters, so origin_ has to begin with "https". Only the package
    // address changes; the manifest itself is still fetched from the unchanged endpoint.
    url.replace(0, std::string("https").size(), scheme);
    std::string manifest = R"({"version":")" + version + R"(","notes":"Notes","pub_date":"2026-05-01T10:00:00Z",)" +
                           R"("platforms":{"linux-x86_64":{"url":")" + url + "/" + package +
                           R"(","signature":")" + b64(signature) + R"("}}})";
    // Replaces the manifest of any earlier publish, so the last call decides what the next check
    // sees.
    write_file(root_ / "latest.json", manifest);
  }

  std::string signature(const std::string& name) { return read_file(root_ / name); }
  std::string package() { return read_file(root_ / "pkg.deb"); }

  // Checks, then installs what the check offered.
  CommandResult<void> check_and_install(UpdateProgress progress = {}) {
    auto offered = check_for_update(settings_);
    // Two layers are unwrapped: a failed check passes its own error on, while a check that worked
    // and found nothing becomes the code no_update, so a test can tell them apart.
    if (!offered) return fail(std::move(offered).error());
    if (!*offered) return fail("no_update", "");
    return download_and_install(settings_, **offered, progress);
  }

  std::string origin_;
  fs::path root_;
  fs::path work_;
  fs::path installed_;
  UpdaterSettings settings_;
};

TEST_F(UpdaterLoopback, AVerifiedPackageReachesTheInstallerWithItsProgress) {
  for (const char* signature_file : {"pkg.deb.minisig", "pkg.deb.legacy.minisig"}) {
    SCOPED_TRACE(signature_file);
    // Without this, the second round could pass on the package the first round installed.
    fs::remove(installed_);
    publish("0.7.0", "pkg.deb", signature(signature_file));
    auto offered = check_for_update(settings_);
    ASSERT_TRUE(offered) << offered.error().message;
    ASSERT_TRUE(*offered);
    EXPECT_EQ((*offered)->version, "0.7.0");
    EXPECT_EQ((*offered)->notes, "Notes");

    std::vector<std::string> events;
    std::optional<std::uint64_t> total;
    std::uint64_t received = 0;
    UpdateProgress progress{
        [&](std::optional<std::uint64_t> length) { events.push_back("started"); total = length; },
        [&](std::size_t chunk) {
          // Chunks vary in number, so a run of them is entered once and the order can be compared
          // exactly. back() needs an entry already there, so the started callback has to come
          // first.
          if (events.back() != "progress") events.push_back("progress");
          received += chunk;
        },
        [&] { events.push_back("finished"); },
    };
    auto installed = download_and_install(settings_, **offered, progress);
    ASSERT_TRUE(installed) << installed.error().message;
    EXPECT_EQ(read_file(installed_), package());
    EXPECT_EQ(events, (std::vector<std::string>{"started", "progress", "finished"}));
    ASSERT_TRUE(total);
    EXPECT_EQ(*total, package().size());
    EXPECT_EQ(received, *total);
    // The private copy handed to the installer is gone once it is done.
    EXPECT_TRUE(fs::is_empty(settings_.download_folder));
  }
}

TEST_F(UpdaterLoopback, RefusedPackagesInstallNothing) {
  std::string flipped = package();
  // Changes one bit and leaves the length alone, so only a check of the content can notice.
  flipped[flipped.size() / 2] ^= 0x01;
  write_file(root_ / "flipped.deb", flipped);
  std::string tampered = signature("pkg.deb.minisig");
  // Points just past the label, so the added x changes the trusted comment's text and leaves the
  // signature of the package itself intact. minisign covers that comment with a second signature,
  // which then no longer matches.
  auto comment = tampered.find("\ntrusted comment: ") + std::string("\ntrusted comment: ").size();
  tampered.insert(comment, "x");

  struct Case {
    const char* name;
    std::string package;
    std::string signature;
    const char* scheme;
    std::string key;
    const char* code;
  } cases[] = {
      {"one flipped byte", "flipped.deb", signature("pkg.deb.minisig"), "https", settings_.public_key, codes::update_refused},
      {"another key", "pkg.deb", signature("pkg.deb.other.minisig"), "https", settings_.public_key, codes::update_refused},
      {"tampered trusted comment", "pkg.deb", tampered, "https", settings_.public_key, codes::update_refused},
      {"an http address", "pkg.deb", signature("pkg.deb.minisig"), "http", settings_.public_key, codes::update_invalid},
      {"no built-in key", "pkg.deb", signature("pkg.deb.minisig"), "https", "", codes::update_refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases were built before this loop, so they hold the key SetUp read even though settings_
    // is changed here.
    settings_.public_key = c.key;
    publish("0.7.0", c.package, c.signature, c.scheme);
    auto result = check_and_install();
    ASSERT_FALSE(result);
    EXPECT_STREQ(result.error().code, c.code) << result.error().message;
    EXPECT_FALSE(fs::exists(installed_));
  }

  // An http package address given straight to the install step is refused too.
  UpdateRelease release{"0.7.0", {}, {}, "http" + origin_.substr(5) + "/pkg.deb", b64(signature("pkg.deb.minisig"))};
  // The last case left the key empty, which is refused on its own account; the real key is put
  // back so that the address is the one thing wrong.
  settings_.public_key = read_file(env("OMBRAIL_UPDATE_KEY"));
  auto direct = download_and_install(settings_, release, {});
  ASSERT_FALSE(direct);
  EXPECT_STREQ(direct.error().code, codes::update_refused);
  EXPECT_FALSE(fs::exists(installed_));
}

TEST_F(UpdaterLoopback, AnEqualOrOlderVersionIsNoUpdate) {
  for (const char* version : {"0.6.0", "0.5.9", "0.6.0-rc.1"}) {
    publish(version, "pkg.deb", signature("pkg.deb.minisig"));
    auto offered = check_for_update(settings_);
    // Having no update is a successful answer with an empty optional, not an error. 0.6.0-rc.1
    // counts as older because a pre-release comes before its release.
    ASSERT_TRUE(offered) << offered.error().message;
    EXPECT_FALSE(*offered) << version;
    // Nor does the install step take it when given it directly.
    UpdateRelease release{version, {}, {}, origin_ + "/pkg.deb", b64(signature("pkg.deb.minisig"))};
    EXPECT_FALSE(download_and_install(settings_, release, {})) << version;
  }
  EXPECT_FALSE(fs::exists(installed_));
}

TEST_F(UpdaterLoopback, AFailingInstallerIsAFailure) {
  publish("0.7.0", "pkg.deb", signature("pkg.deb.minisig"));
  // The first command starts and exits with a failure, while the second cannot be started; both
  // must give the same code.
  for (const char* installer : {"false", "/nonexistent/installer"}) {
    settings_.installer = installer;
    auto result = check_and_install();
    ASSERT_FALSE(result) << installer;
    EXPECT_STREQ(result.error().code, codes::update_install_failed);
  }
  EXPECT_TRUE(fs::is_empty(settings_.download_folder));
}

TEST_F(UpdaterLoopback, AProgramThatIsEndingInstallsNothing) {
  publish("0.7.0", "pkg.deb", signature("pkg.deb.minisig"));
  auto offered = check_for_update(settings_);
  ASSERT_TRUE(offered && *offered);
  // The check has already offered this release; the last argument, a callback that answers true,
  // is what must stop the install.
  auto result = download_and_install(settings_, **offered, {}, [] { return true; });
  ASSERT_FALSE(result);
  EXPECT_FALSE(fs::exists(installed_));
}

TEST_F(UpdaterLoopback, AnUntrustedCertificateIsRefused) {
  publish("0.7.0", "pkg.deb", signature("pkg.deb.minisig"));
  settings_.ca_file.clear();  // the system's certificates do not know the test server
  auto offered = check_for_update(settings_);
  ASSERT_FALSE(offered);
  // A certificate that fails verification is reported like a server that cannot be reached, not as
  // a bad manifest.
  EXPECT_STREQ(offered.error().code, codes::update_unreachable);
}

TEST_F(UpdaterLoopback, ThePagesCommandsReportProgressThenStartTheInstalledVersion) {
  publish("0.7.0", "pkg.deb", signature("pkg.deb.minisig"));
  testing::FakeHost host;
  BlockingPool pool;
  ResourceTable resources;
  Bridge bridge{app_config(), host, AppState{}, pool};
  add_resources_facility(bridge, resources);
  UpdaterFacility updater(bridge, host, pool, resources, settings_);
  std::vector<nlohmann::json> answers;
  // Sends a command as the main window's page would. The answer is parsed into answers whenever it
  // arrives, which may be only after posted tasks have run.
  auto call = [&](const std::string& command, nlohmann::json args) {
    bridge.call({command, std::move(args), {"main", std::string(ASSET_ORIGIN)},
                 [&](const CommandAnswer& answer) { answers.push_back(nlohmann::json::parse(reply_envelope(answer))); }});
  };
  // Runs the main loop's tasks until the call has its answer.
  auto answered = [&](size_t count) {
    while (answers.size() < count) host.run_main_tasks(1);
    // The newest answer belongs to the awaited call only while answers arrive in the order of the
    // calls.
    return answers.back();
  };

  call("plugin:event|listen", {{"event", "updater-progress"}});
  call("plugin:updater|check", nlohmann::json::object());
  // The count is a running total: listen gives the first answer and check the second.
  auto found = answered(2);
  ASSERT_TRUE(found["ok"]) << found.dump();
  EXPECT_EQ(found["value"]["version"], "0.7.0");
  EXPECT_EQ(found["value"]["currentVersion"], "0.6.0");
  EXPECT_EQ(found["value"]["notes"], "Notes");
  EXPECT_EQ(found["value"]["date"], "2026-05-01T10:00:00Z");

  call("plugin:updater|download_and_install", {{"rid", found["value"]["rid"]}});
  auto done = answered(3);
  ASSERT_TRUE(done["ok"]) << done.dump();
  EXPECT_EQ(read_file(installed_), package());
  EXPECT_EQ(host.restarts, 1);

  std::uint64_t received = 0;
  std::vector<std::string> kinds;
  nlohmann::json started;
  for (const auto& line : host.events) {
    ASSERT_TRUE(line.starts_with("updater-progress ")) << line;
    // FakeHost joins event name and payload with one space, so the JSON starts after the first
    // space.
    auto payload = nlohmann::json::parse(line.substr(line.find(' ') + 1));
    EXPECT_EQ(payload["rid"], found["value"]["rid"]);
    std::string kind = payload["event"];
    if (kinds.empty() || kinds.back() != kind) kinds.push_back(kind);
    if (kind == "Started") started = payload["data"];
    if (kind == "Progress") received += payload["data"]["chunkLength"].get<std::uint64_t>();
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"Started", "Progress", "Finished"}));
  EXPECT_EQ(started["contentLength"], package().size());
  EXPECT_EQ(received, package().size());

  // The handle is released once; a refused install answers a coded error.
  call("plugin:resources|close", {{"rid", found["value"]["rid"]}});
  call("plugin:updater|download_and_install", {{"rid", found["value"]["rid"]}});
  // Close gives the fourth answer and the install the fifth. The rid no longer names a release by
  // then, so the install must fail.
  EXPECT_FALSE(answered(5)["ok"]);
}

}  // namespace
}  // namespace ombrail
