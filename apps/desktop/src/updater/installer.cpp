/*
 * Splits a configured command into words, adds the package's path and runs the result as a child
 * process, blocking until it ends. A failed start, a failed wait, a nonzero exit code and an end
 * by signal each give their own error text.
 */
#include "updater/installer.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace ombrail {

std::vector<std::string> installer_words(std::string_view command) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < command.size()) {
    while (at < command.size() && (command[at] == ' ' || command[at] == '\t')) ++at;
    size_t end = at;
    while (end < command.size() && command[end] != ' ' && command[end] != '\t') ++end;
    if (end > at) words.emplace_back(command.substr(at, end - at));
    at = end;
  }
  return words;
}

Result<void, std::string> run_installer(std::string_view command, const std::string& package_path) {
  auto words = installer_words(command);
  if (words.empty()) return unexpected(std::string("aucune commande d'installation n'est configurée"));
  words.push_back(package_path);
  // These pointers lead into the strings of `words`, so that vector must not change between here
  // and the spawn.
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The installer gets none of the program's open files (databases, sockets).
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t child = 0;
  // posix_spawnp searches PATH and returns the error number itself, hence strerror(spawned) and
  // not errno.
  int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return unexpected("l'installateur n'a pas pu démarrer : " + std::string(std::strerror(spawned)));

  int status = 0;
  // A signal can interrupt the wait with EINTR; without the retry, an installer still at work
  // would be reported as failed.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return unexpected("l'installateur n'a pas pu être suivi : " + std::string(std::strerror(errno)));
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  if (WIFEXITED(status)) return unexpected("l'installateur a fini avec le code " + std::to_string(WEXITSTATUS(status)));
  return unexpected(std::string("l'installateur a été arrêté par un signal"));
}

}  // namespace ombrail
