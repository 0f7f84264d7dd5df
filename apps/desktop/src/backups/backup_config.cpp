#include "backups/backup_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "common/json_text.h"
#include "common/replace_file.h"
#include "common/utf8.h"
#include "common/file_descriptor.h"
#include "error/io_error.h"
#include "paths/database_files.h"

namespace ombrail {

namespace {

// Reads the settings file's JSON as events, so that repeated members, the
// written form of numbers and the two accepted shapes can be judged; any
// callback that answers false abandons the parse and the defaults apply.
class ConfigReader final : public nlohmann::json_sax<nlohmann::json> {
 public:
  std::optional<BackupConfig> result() const {
    if (shape_ == Shape::none || !every_hours_ || !keep_) return std::nullopt;
    if (shape_ == Shape::array && element_ != 3) return std::nullopt;
    if (*every_hours_ < 1 || *every_hours_ > MAX_EVERY_HOURS) return std::nullopt;
    if (*keep_ < 1 || *keep_ > MAX_KEEP) return std::nullopt;
    BackupConfig config;
    config.folder = folder_;
    config.everyHours = static_cast<std::uint32_t>(*every_hours_);
    config.keep = static_cast<std::uint32_t>(*keep_);
    return config;
  }

  bool null() override { return scalar(Value::null); }
  bool boolean(bool) override { return scalar(Value::other); }
  bool number_integer(number_integer_t) override { return scalar(Value::other); }  // only negatives come here
  bool number_unsigned(number_unsigned_t value) override { return scalar(Value::integer, value); }
  bool number_float(number_float_t, const string_t&) override { return scalar(Value::other); }
  bool binary(binary_t&) override { return false; }
  bool string(string_t& value) override { return scalar(Value::text, 0, &value); }

  bool start_object(std::size_t) override {
    if (depth_ == 0) {
      shape_ = Shape::object;
    } else if (depth_ == 1 && !open_member()) {
      return false;
    }
    ++depth_;
    return true;
  }
  bool end_object() override { --depth_; return true; }
  bool start_array(std::size_t) override {
    if (depth_ == 0) {
      shape_ = Shape::array;
    } else if (depth_ == 1 && !open_member()) {
      return false;
    }
    ++depth_;
    return true;
  }
  bool end_array() override { --depth_; return true; }

  bool key(string_t& name) override {
    if (depth_ == 1) member_ = member_of(name);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  enum class Shape { none, object, array };
  enum class Member { folder, every_hours, keep, other };
  enum class Value { null, text, integer, other };

  static Member member_of(const std::string& name) {
    if (name == "folder") return Member::folder;
    if (name == "everyHours") return Member::every_hours;
    if (name == "keep") return Member::keep;
    return Member::other;
  }

  // The member (or array element) that the next top-level value fills.
  Member current() {
    if (shape_ == Shape::object) return member_;
    switch (element_++) {
      case 0: return Member::folder;
      case 1: return Member::every_hours;
      case 2: return Member::keep;
      default: return Member::other;
    }
  }

  // A container as the value of a member: fine for an extra member only.
  bool open_member() {
    const bool array_element = shape_ == Shape::array;
    const Member member = current();
    return member == Member::other && !array_element;
  }

  bool scalar(Value kind, std::uint64_t number = 0, const std::string* text = nullptr) {
    if (depth_ == 0) return false;  // a bare scalar is no settings file
    if (depth_ > 1) return true;    // inside an extra member: skipped
    const bool array_element = shape_ == Shape::array;
    switch (current()) {
      case Member::folder:
        if (seen_folder_) return false;
        seen_folder_ = true;
        if (kind == Value::null) return true;
        if (kind != Value::text) return false;
        folder_ = *text;
        return true;
      case Member::every_hours:
        if (every_hours_ || kind != Value::integer || number > UINT32_MAX) return false;
        every_hours_ = number;
        return true;
      case Member::keep:
        if (keep_ || kind != Value::integer || number > UINT32_MAX) return false;
        keep_ = number;
        return true;
      case Member::other:
        return !array_element;  // a fourth element is refused
    }
    return false;
  }

  Shape shape_ = Shape::none;
  int depth_ = 0;
  Member member_ = Member::other;
  int element_ = 0;
  bool seen_folder_ = false;
  std::optional<std::string> folder_;
  std::optional<std::uint64_t> every_hours_;
  std::optional<std::uint64_t> keep_;
};

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return std::nullopt;
  std::string bytes;
  struct stat info {};
  if (::fstat(file.get(), &info) == 0 && info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

CommandError invalid_config(std::string_view message) { return CommandError(codes::invalid_config, message); }

// The value under `key` as an integer from 1 to `bound`, written without
// sign, fraction or exponent; the JSON reader keeps those apart.
CommandResult<std::uint32_t> validate_int_field(const nlohmann::json& config, const char* key, std::uint32_t bound) {
  auto refuse = [&] {
    return fail(invalid_config(std::string(key) + " doit être un entier de 1 à " + std::to_string(bound)));
  };
  auto it = config.find(key);
  if (it == config.end() || !it->is_number_integer()) return refuse();
  // The parser hands over negative integers (and -0) as signed: all refused.
  if (!it->is_number_unsigned() && it->get<std::int64_t>() < 1) return refuse();
  const auto value = it->get<std::uint64_t>();
  if (value - 1 >= bound) return refuse();
  return static_cast<std::uint32_t>(value);
}

// A text with a NUL byte names no file here: the system would read only the
// part before it.
bool is_existing_directory(const std::string& path) {
  if (path.find('\0') != std::string::npos) return false;
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// File systems the kernel makes up (process tables, devices, settings):
// writing backups there changes the system, or fails in odd ways.
bool is_kernel_file_system(const std::string& path) {
  static constexpr unsigned long KERNEL_TYPES[] = {
      0x9fa0,      // proc
      0x62656572,  // sysfs
      0x1cd1,      // devpts
      0x64626720,  // debugfs
      0x74726163,  // tracefs
      0x73636673,  // securityfs
      0x27e0eb,    // cgroup
      0x63677270,  // cgroup2
      0xcafe4a11,  // bpf
      0x6165676c,  // pstore
      0x62656570,  // configfs
      0xde5e81e4,  // efivarfs
      0x65735543,  // fusectl
      0x42494e4d,  // binfmt_misc
      0x19800202,  // mqueue
      0xf97cff8c,  // selinuxfs
  };
  struct statfs info {};
  if (::statfs(path.c_str(), &info) != 0) return true;
  for (auto type : KERNEL_TYPES) {
    if (static_cast<unsigned long>(info.f_type) == type) return true;
  }
  // /dev is an ordinary-looking memory file system: known by its place.
  std::error_code error;
  const auto real = std::filesystem::canonical(path, error).string();
  if (error) return true;
  for (const std::string_view root : {"/proc", "/sys", "/dev"}) {
    if (real == root || real.starts_with(std::string(root) + "/")) return true;
  }
  return false;
}

// Why a folder cannot take backups, or nothing when it can: it must be an
// existing directory of this user, writable by them, on a real file system.
std::optional<std::string> folder_refusal(const std::string& path) {
  if (!is_existing_directory(path)) return "le dossier n'existe pas";
  if (is_kernel_file_system(path)) return "ce dossier appartient au système, pas à un disque";
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return "le dossier n'existe pas";
  if (info.st_uid != ::geteuid()) return "ce dossier n'appartient pas à l'utilisateur";
  const bool writable = (info.st_mode & S_IWUSR) != 0 && (info.st_mode & S_IXUSR) != 0 && ::access(path.c_str(), W_OK | X_OK) == 0;
  if (!writable) return "ce dossier n'est pas accessible en écriture";
  return std::nullopt;
}

CommandResult<> write_settings_file(const std::filesystem::path& path, const std::string& text) {
  if (!replace_file(path, text)) {
    return fail(map_io_error("écriture des réglages", IoError::from_errno(errno)));
  }
  return {};
}

// Two saves would share the one temporary file.
std::mutex save_mutex;

}  // namespace

BackupConfig load_backup_config(const std::filesystem::path& path) {
  std::optional<std::string> bytes;
  try {
    bytes = read_whole_file(path);
  } catch (const std::bad_alloc&) {
    return {};  // no memory for the file: read as if it were not there
  }
  if (!bytes) return {};
  // The JSON reader would step over a byte-order mark; the file has none.
  if (bytes->starts_with("\xEF\xBB\xBF") || !is_valid_utf8(*bytes)) return {};
  ConfigReader reader;
  try {
    if (!nlohmann::json::sax_parse(*bytes, &reader)) return {};
  } catch (...) {
    return {};
  }
  return reader.result().value_or(BackupConfig{});
}

BackupConfig get_backup_config(const std::filesystem::path& path) { return load_backup_config(path); }

CommandResult<BackupConfig> set_backup_config(const std::filesystem::path& path, const nlohmann::json& config) {
  if (!config.is_object()) return fail(invalid_config("réglages attendus"));
  auto every_hours = validate_int_field(config, "everyHours", MAX_EVERY_HOURS);
  if (!every_hours) return fail(std::move(every_hours).error());
  auto keep = validate_int_field(config, "keep", MAX_KEEP);
  if (!keep) return fail(std::move(keep).error());

  BackupConfig record;
  record.everyHours = *every_hours;
  record.keep = *keep;
  if (auto it = config.find("folder"); it != config.end() && !it->is_null()) {
    if (!it->is_string()) return fail(invalid_config("folder doit être un chemin ou null"));
    const auto& folder = it->get_ref<const std::string&>();
    if (folder.size() > MAX_FOLDER_BYTES || !folder.starts_with('/')) {
      return fail(invalid_config("le dossier doit être un chemin absolu"));
    }
    if (auto refusal = folder_refusal(folder)) return fail(invalid_config(*refusal));
    record.folder = folder;
  }

  std::lock_guard lock(save_mutex);
  std::error_code error;
  const auto parent = path.parent_path();
  if (!parent.empty()) {
    std::filesystem::create_directories(parent, error);
    if (error) return fail(map_io_error("dossier des réglages", IoError::from_errno(error.value())));
  }
  auto written = write_settings_file(path, backup_config_file_text(record));
  if (!written) return fail(std::move(written).error());
  return record;
}

namespace {

nlohmann::ordered_json config_object(const BackupConfig& config) {
  nlohmann::ordered_json object;
  object["folder"] = config.folder ? nlohmann::ordered_json(*config.folder) : nlohmann::ordered_json(nullptr);
  object["everyHours"] = config.everyHours;
  object["keep"] = config.keep;
  return object;
}

}  // namespace

std::string backup_config_file_text(const BackupConfig& config) { return write_json(config_object(config), 2); }

std::string backup_config_to_json(const BackupConfig& config) { return write_json(config_object(config)); }

}  // namespace ombrail
