// The program's entry: builds the shell, runs setup from the event loop, and
// starts the program again when a restore asked for it.
#include <pthread.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "database/sqlite_memory.h"
#include "instance/instance_listener.h"
#include "lib/app_config.h"
#include "lib/asset_server.h"
#include "lib/blocking_pool.h"
#include "lib/deep_links_host.h"
#include "lib/menu_facility.h"
#include "lib/resource_table.h"
#include "lib/setup.h"
#include "lib/updater_facility.h"
#include "platform/shell.h"

namespace ombrail {

namespace {

constexpr size_t CONTEXT_STACK = 8 * 1024 * 1024;

#ifndef OMBRAIL_DEVELOPER_TOOLS
#define OMBRAIL_DEVELOPER_TOOLS 0
#endif
#ifndef OMBRAIL_CONSOLE_TO_STDOUT
#define OMBRAIL_CONSOLE_TO_STDOUT 0
#endif
#ifndef OMBRAIL_EVALUATE_STDIN
#define OMBRAIL_EVALUATE_STDIN 0
#endif

void* context_thread_body(void* out) {
  *static_cast<const AppConfig**>(out) = &app_config();
  return nullptr;
}

// The configuration is made on a thread of its own with a large stack, so
// that the main thread's stack never has to hold it.
const AppConfig& generate_context_on_large_stack() {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, CONTEXT_STACK);
  const AppConfig* config = nullptr;
  pthread_t thread;
  if (pthread_create(&thread, &attributes, &context_thread_body, &config) != 0) {
    std::cerr << "unable to create thread with 8MiB stack" << std::endl;
    std::exit(101);
  }
  pthread_attr_destroy(&attributes);
  pthread_join(thread, nullptr);
  return *config;
}

// The program's file as it was started. Starting again from this path (not
// from /proc/self/exe, which keeps naming the old file) runs the version an
// update has just installed.
std::string program_file() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string("/proc/self/exe") : path.string();
}

// Replaces this process by a fresh start of the program, with no arguments.
[[noreturn]] void start_again(const std::string& program, const char* own_name) {
  char* arguments[] = {const_cast<char*>(own_name), nullptr};
  execv(program.c_str(), arguments);
  std::cerr << "échec du redémarrage d'Ombrail" << std::endl;
  std::exit(101);
}

#ifdef OMBRAIL_TEST_HOOKS
// Test builds: external addresses are printed instead of opened, and dialogs
// are answered from OMBRAIL_TEST_DIALOG_ANSWERS ("yes,no,…", then yes).
void install_test_hooks(platform::PlatformOptions& options) {
  options.open_external = [](std::string_view url) {
    std::cout << "OPENER " << url << std::endl;
    return true;
  };
  const char* scripted = std::getenv("OMBRAIL_TEST_DIALOG_ANSWERS");
  auto answers = std::make_shared<std::string>(scripted ? scripted : "");
  options.answer_dialog = [answers](std::string_view kind, std::string_view message) {
    auto comma = answers->find(',');
    std::string next = answers->substr(0, comma);
    answers->erase(0, comma == std::string::npos ? std::string::npos : comma + 1);
    bool answer = next != "no";
    std::cout << "DIALOG " << kind << " " << message << " -> " << (answer ? "yes" : "no") << std::endl;
    return answer;
  };
}
#endif

#ifdef OMBRAIL_TEST_STANDINS
// Test builds: what a journey cannot reach through the real desktop stands in
// from the environment. The folder chooser answers OMBRAIL_TEST_FOLDER (empty:
// the writer cancelled). With OMBRAIL_TEST_OPENER set, an address for the
// system's browser is printed as "OPENER <address>" instead. The updater reads its manifest from
// OMBRAIL_TEST_UPDATE_ENDPOINT, trusts the certificates of
// OMBRAIL_TEST_UPDATE_CA, checks packages against the key of
// OMBRAIL_TEST_UPDATE_KEY (the base64 of a public-key file) and installs with
// OMBRAIL_TEST_UPDATE_INSTALLER.
void install_test_standins(platform::PlatformOptions& options) {
  if (const char* folder = std::getenv("OMBRAIL_TEST_FOLDER")) {
    std::optional<std::string> chosen;
    if (*folder != '\0') chosen = folder;
    options.pick_folder = [chosen] {
      std::cout << "FOLDER " << (chosen ? *chosen : "(cancelled)") << std::endl;
      return chosen;
    };
  }
  if (std::getenv("OMBRAIL_TEST_OPENER") != nullptr) {
    options.open_external = [](std::string_view url) {
      std::cout << "OPENER " << url << std::endl;
      return true;
    };
  }
}

void install_test_standins(UpdaterSettings& settings) {
  const auto take = [](const char* name, std::string& into) {
    if (const char* value = std::getenv(name)) into = value;
  };
  take("OMBRAIL_TEST_UPDATE_ENDPOINT", settings.endpoint);
  take("OMBRAIL_TEST_UPDATE_CA", settings.ca_file);
  take("OMBRAIL_TEST_UPDATE_KEY", settings.public_key);
  take("OMBRAIL_TEST_UPDATE_INSTALLER", settings.installer);
}
#endif

int run(int argc, char** argv) {
  const char* own_name = argv[0];
  const std::string program = program_file();
  const std::vector<std::string> arguments(argv, argv + argc);
  // A later launch hands its arguments over and ends here, before any window
  // or database exists.
  auto claim = claim_instance(arguments, std::cerr);
  if (claim.exit_code) return *claim.exit_code;

  advise_sqlite_large_values();
  const AppConfig& config = generate_context_on_large_stack();
  const AssetTable& assets = embedded_assets();

  platform::PlatformOptions options;
  options.developer_tools = OMBRAIL_DEVELOPER_TOOLS;
  options.console_to_stdout = OMBRAIL_CONSOLE_TO_STDOUT;
  options.evaluate_stdin = OMBRAIL_EVALUATE_STDIN;
  options.serve_asset = [&config, &assets](std::string_view path) { return serve_asset(config, assets, path); };
#ifdef OMBRAIL_TEST_HOOKS
  install_test_hooks(options);
#endif
#ifdef OMBRAIL_TEST_STANDINS
  install_test_standins(options);
#endif

  std::string error;
  auto shell = platform::Shell::create(argc, argv, std::move(options), error);
  if (!shell) {
    std::cerr << "échec du démarrage d'Ombrail : " << error << std::endl;
    return 101;
  }

  bool restart = false;
  {
    // Destroyed in reverse order: the bridge, then the pool (which waits for
    // bodies still running), then the shell they post their answers to.
    std::unique_ptr<platform::Shell> host = std::move(shell);
    BlockingPool pool;
    ResourceTable resources;
    std::unique_ptr<Bridge> bridge;
    std::unique_ptr<UpdaterFacility> updater;
    std::unique_ptr<DeepLinksHost> deep_links;
    std::unique_ptr<InstanceListener> launches;
    auto ran = host->run([&]() -> Result<void, std::string> {
      const auto folders = resolve_folders();
      auto ready = setup_app(config, *host, pool, folders);
      if (!ready) return unexpected(std::move(ready).error());
      bridge = std::move(ready).value();
      add_resources_facility(*bridge, resources);
      add_menu_facility(*bridge, *host, resources, folders->config / ".menu-bar.json");
      UpdaterSettings update_settings = updater_settings(config);
#ifdef OMBRAIL_TEST_STANDINS
      install_test_standins(update_settings);
#endif
      updater = std::make_unique<UpdaterFacility>(*bridge, *host, pool, resources, std::move(update_settings));
      deep_links = std::make_unique<DeepLinksHost>(*host, *bridge, arguments);
      // Later launches are taken once the window exists; until then they
      // wait on the socket.
      if (claim.instance) {
        launches = std::make_unique<InstanceListener>(
            *claim.instance, [links = deep_links.get()](InstanceMessage message) {
              links->launch_received(std::move(message));
            });
      }
      return {};
    });
    if (launches) launches->stop();
    if (!ran) {
      std::cerr << "échec de la préparation d'Ombrail : " << ran.error() << std::endl;
      return 101;
    }
    restart = host->restart_requested();
  }
  if (restart) {
    // The program that starts again must find the place free, and must not
    // see the old arguments (a sign-in link is used once).
    if (claim.instance) claim.instance->release();
    start_again(program, own_name);
  }
  return 0;
}

}  // namespace

}  // namespace ombrail

int main(int argc, char** argv) { return ombrail::run(argc, argv); }
