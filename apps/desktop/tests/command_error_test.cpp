/*
 * Pins the exact code and wording that file and SQLite failures carry once they become a command
 * error. Each test builds an error value, from an errno, a SQLite result code or a real failed
 * prepare, passes it through map_io_error or map_sql_error, and compares the result. The messages
 * are compared as whole strings, so a change of spacing around a colon fails here.
 */
#include "error/command_error.h"

#include <cerrno>

#include <gtest/gtest.h>

#include "error/io_error.h"
#include "error/sql_error.h"

namespace ombrail {
namespace {

TEST(CommandError, JsonFormHasCodeThenMessage) {
  auto json = command_error_to_json(CommandError(codes::io_error, "dossier des bases : disque plein"));
  EXPECT_EQ(json.dump(), R"({"code":"io_error","message":"dossier des bases : disque plein"})");
}

// Two prefixes add up: map_io_error puts the context before the reason, then command_error_text
// puts the code before both.
TEST(CommandError, TextFormJoinsWithSpacedColon) {
  auto error = map_io_error("restauration", IoError::from_errno(EACCES));
  EXPECT_EQ(command_error_text(error), "io_error : restauration : accès refusé");
  EXPECT_EQ(command_error_text(task_interrupted()), "internal : tâche interrompue");
}

// Five of these errnos have French wording, with EACCES and EPERM sharing one. The others show the
// name of their kind, and ENOMEDIUM and 0 fall to Uncategorized.
TEST(MapIoError, ErrnoKindsAndDetails) {
  struct Case {
    int error_number;
    const char* message;
  };
  const Case cases[] = {
      {ENOENT, "suppression : introuvable"},      {EACCES, "suppression : accès refusé"},
      {EPERM, "suppression : accès refusé"},      {EEXIST, "suppression : existe déjà"},
      {ENOSPC, "suppression : disque plein"},     {ENOTEMPTY, "suppression : DirectoryNotEmpty"},
      {EISDIR, "suppression : IsADirectory"},     {ENOTDIR, "suppression : NotADirectory"},
      {EROFS, "suppression : ReadOnlyFilesystem"}, {EBUSY, "suppression : ResourceBusy"},
      {EXDEV, "suppression : CrossesDevices"},    {EIO, "suppression : InputOutputError"},
      {ENOMEDIUM, "suppression : Uncategorized"}, {0, "suppression : Uncategorized"},
  };
  for (const auto& c : cases) {
    auto error = map_io_error("suppression", IoError::from_errno(c.error_number));
    EXPECT_STREQ(error.code, "io_error");
    EXPECT_EQ(error.message, c.message) << "errno " << c.error_number;
  }
}

TEST(MapIoError, ContextsAreKeptAsGiven) {
  for (const char* context : {"dossier des bases", "taille de la base", "dossier des réglages", "écriture des réglages",
                              "lecture du dossier de sauvegarde", "sauvegarde", "lecture de la sauvegarde",
                              "copie de la sauvegarde", "suppression", "restauration"}) {
    auto error = map_io_error(context, IoError{IoErrorKind::StorageFull});
    EXPECT_EQ(error.message, std::string(context) + " : disque plein");
  }
  // A kind without French wording keeps its name, even when it is built directly and not from an
  // errno.
  EXPECT_EQ(map_io_error("sauvegarde", IoError{IoErrorKind::WriteZero}).message, "sauvegarde : WriteZero");
}

TEST(MapSqlError, AuthorizationDenialIsForbidden) {
  // 279 is 23 + 256, an extended result code whose low byte is SQLITE_AUTH, so extended codes must
  // be recognised too. SQLite's own text is replaced by the fixed message.
  for (int code : {SQLITE_AUTH, 279}) {
    auto error = map_sql_error(SqlReported{code, std::string("not authorized")});
    EXPECT_STREQ(error.code, "forbidden_sql");
    EXPECT_EQ(error.message, "instruction SQL interdite");
  }
}

TEST(MapSqlError, ThreeForms) {
  EXPECT_EQ(map_sql_error(SqlReported{SQLITE_BUSY, std::string("database is locked")}).message, "database is locked");
  // With only a code there is no connection message to quote, so the text is the number, 21 for
  // SQLITE_MISUSE, and SQLite's generic description.
  EXPECT_EQ(map_sql_error(sql_error_from_code(SQLITE_MISUSE)).message,
            std::string("Error code 21: ") + sqlite3_errstr(SQLITE_MISUSE));
  EXPECT_EQ(map_sql_error(SqlMultipleStatements{}).message, "Multiple statements provided");
  EXPECT_EQ(map_sql_error(SqlWrongParameterCount{3, 1}).message,
            "Wrong number of parameters passed to query. Got 3, needed 1");
}

TEST(MapSqlError, SyntaxErrorCarriesTextAndOffset) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  const std::string sql = "SELECT * FORM t";
  sqlite3_stmt* statement = nullptr;
  const int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
  ASSERT_NE(rc, SQLITE_OK);
  auto error = map_sql_error(sql_error_from_prepare(db, rc, sql));
  EXPECT_STREQ(error.code, "sql_error");
  // The offset counts from zero: "SELECT * " takes 0 to 8, so FORM starts at 9. sqlite3_errmsg
  // reads the handle's latest error, so this must come before sqlite3_close.
  EXPECT_EQ(error.message, std::string(sqlite3_errmsg(db)) + " in SELECT * FORM t at offset 9");
  sqlite3_close(db);
}

}  // namespace
}  // namespace ombrail
