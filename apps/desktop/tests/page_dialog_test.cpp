/*
 * Pins two text parsers: the dialog reader, which yields nothing for input that is not a complete
 * alert or confirm, and the command splitter, which cuts at blanks alone.
 */
#include "lib/page_dialog.h"

#include <gtest/gtest.h>

#include "updater/installer.h"

namespace ombrail {
namespace {

TEST(PageDialog, ReadsAlertAndConfirmOnly) {
  auto confirm = parse_page_dialog(R"({"kind":"confirm","message":"Supprimer ?"})");
  ASSERT_TRUE(confirm);
  EXPECT_EQ(confirm->kind, PageDialogRequest::Kind::Confirm);
  EXPECT_EQ(confirm->message, "Supprimer ?");
  // An empty message still counts as one; below, a missing message and a number are both refused.
  EXPECT_TRUE(parse_page_dialog(R"({"kind":"alert","message":""})"));
  for (const char* text : {R"({"kind":"prompt","message":"x"})", R"({"kind":"alert"})", R"({"kind":"alert","message":3})",
                           "[]", "not json"}) {
    EXPECT_FALSE(parse_page_dialog(text)) << text;
  }
}

TEST(Installer, SplitsTheCommandIntoWordsWithoutAShell) {
  EXPECT_EQ(installer_words("  pkexec apt-get\tinstall --yes "),
            (std::vector<std::string>{"pkexec", "apt-get", "install", "--yes"}));
  // No quoting and no expansion: a shell's characters are plain text.
  EXPECT_EQ(installer_words("sh -c 'rm $HOME'"), (std::vector<std::string>{"sh", "-c", "'rm", "$HOME'"}));
  // Blanks alone give an empty list, so there may be no first word to run.
  EXPECT_TRUE(installer_words("   ").empty());
}

}  // namespace
}  // namespace ombrail
