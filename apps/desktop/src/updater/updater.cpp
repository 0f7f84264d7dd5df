/*
 * Runs an update in two separate calls: one fetches the manifest and reports a newer release, the
 * other takes a release, downloads its package and installs it. The second checks address and
 * version again, since the release comes from its caller. The package stays in memory until its
 * signature is verified, and only then is it written to a temporary folder for the installer. The
 * folder's destructor cleans up on success and failure alike.
 */
#include "updater/updater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "common/file_descriptor.h"
#include "updater/https_fetch.h"
#include "updater/installer.h"
#include "updater/minisign.h"

namespace ombrail {

namespace {

constexpr std::size_t MANIFEST_LIMIT = 1024 * 1024;
// 536,870,912 bytes; a package is held in memory whole, so this also bounds the memory its body
// takes.
constexpr std::size_t PACKAGE_LIMIT = 512 * 1024 * 1024;

Unexpected<CommandError> refused(const std::string& reason) {
  std::cerr << "mise à jour refusée : " << reason << std::endl;
  return fail(codes::update_refused, "mise à jour refusée : " + reason);
}

FetchOptions fetch_options(const UpdaterSettings& settings, std::size_t limit) {
  return {limit, settings.ca_file, "Ombrail/" + settings.current_version};
}

// A folder only this user can read, removed with everything in it when the
// install is over.
class PrivateFolder {
 public:
  explicit PrivateFolder(const std::filesystem::path& parent) {
    // mkdtemp replaces the six X's in place and creates the folder with mode 0700. On failure
    // `path_` stays empty, which the caller must test.
    std::string pattern = (parent / "ombrail-update-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~PrivateFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    // The error_code form does not throw on file system errors; an exception leaving a destructor
    // would end the program.
    std::filesystem::remove_all(path_, ignored);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

Result<void, std::string> write_package(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  // O_EXCL makes the open fail when the name exists, so the bytes never go into an existing file
  // or through a link.
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!file) return unexpected(std::string(std::strerror(errno)));
  // Write errors may surface as late as fsync or close, so all three must succeed before the
  // installer gets the file.
  if (!write_all(file.get(), reinterpret_cast<const char*>(bytes.data()), bytes.size()) || ::fsync(file.get()) != 0 ||
      !file.close()) {
    return unexpected(std::string(std::strerror(errno)));
  }
  return {};
}

}  // namespace

CommandResult<std::optional<UpdateRelease>> check_for_update(const UpdaterSettings& settings,
                                                             const UpdateCancelled& cancelled) {
  auto body = https_get(settings.endpoint, fetch_options(settings, MANIFEST_LIMIT), {{}, {}, cancelled});
  if (!body) return fail(codes::update_unreachable, "serveur de mises à jour injoignable : " + body.error());
  auto release = parse_update_manifest(std::string_view(reinterpret_cast<const char*>(body->data()), body->size()),
                                       settings.target);
  if (!release) return fail(codes::update_invalid, "annonce de mise à jour illisible : " + release.error());
  // Having no update is a success with an empty optional, not an error.
  if (!is_newer_release(*release, settings.current_version)) return std::optional<UpdateRelease>();
  return std::optional<UpdateRelease>(std::move(release).value());
}

CommandResult<void> download_and_install(const UpdaterSettings& settings, const UpdateRelease& release,
                                         const UpdateProgress& progress, const UpdateCancelled& cancelled) {
  // Everything that can be refused before a byte is downloaded is refused here.
  auto key = parse_minisign_key(settings.public_key);
  if (!key) return refused(key.error());
  auto signature = parse_minisign_signature(release.signature);
  if (!signature) return refused(signature.error());
  // verify_minisign compares the ids again; doing it here spares a useless download.
  if (signature->key_id != key->key_id) return refused("paquet signé par une autre clé");
  if (!is_https_address(release.url)) return refused("l'adresse du paquet n'est pas en https");
  // Keeps an older or equal release from being installed, even one that is validly signed.
  if (!is_newer_release(release, settings.current_version)) return refused("la version proposée n'est pas plus récente");

  FetchObserver observer{progress.started, progress.chunk, cancelled};
  auto package = https_get(release.url, fetch_options(settings, PACKAGE_LIMIT), observer);
  if (!package) return fail(codes::update_download_failed, "téléchargement de la mise à jour impossible : " + package.error());
  // Comes before the signature check: it tells that the download has ended, not that the package
  // was accepted.
  if (progress.finished) progress.finished();

  auto verified = verify_minisign(*key, *signature, *package);
  if (!verified) return refused(verified.error());

  PrivateFolder folder(settings.download_folder);
  if (folder.path().empty()) {
    return fail(codes::update_install_failed, "installation de la mise à jour impossible : " + std::string(std::strerror(errno)));
  }
  // The version has parsed in is_newer_release, so it holds only letters, digits, '.', '-' and
  // '+', and no '/' that would change the path.
  auto path = folder.path() / ("ombrail-desktop-" + release.version + ".deb");
  if (auto written = write_package(path, *package); !written) {
    return fail(codes::update_install_failed, "installation de la mise à jour impossible : " + written.error());
  }
  // The last point where cancelling has an effect, as run_installer does not ask. Calling an empty
  // std::function throws, hence the first test.
  if (cancelled && cancelled()) return fail(codes::update_install_failed, "installation de la mise à jour abandonnée");
  // `folder` must outlive the installer's run, since its destructor deletes the package;
  // run_installer returns only after its wait.
  if (auto installed = run_installer(settings.installer, path.string()); !installed) {
    std::cerr << "installation de la mise à jour impossible : " << installed.error() << std::endl;
    return fail(codes::update_install_failed, "installation de la mise à jour impossible : " + installed.error());
  }
  return {};
}

}  // namespace ombrail
