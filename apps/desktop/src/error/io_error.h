// File-system failures and their French reading. The operating system's own
// message text never reaches the page: only the kind of failure does.
#pragma once

#include <string_view>

#include "error/command_error.h"

namespace ombrail {

enum class IoErrorKind {
  NotFound, PermissionDenied, ConnectionRefused, ConnectionReset, HostUnreachable,
  NetworkUnreachable, ConnectionAborted, NotConnected, AddrInUse, AddrNotAvailable,
  NetworkDown, BrokenPipe, AlreadyExists, WouldBlock, NotADirectory, IsADirectory,
  DirectoryNotEmpty, ReadOnlyFilesystem, FilesystemLoop, StaleNetworkFileHandle,
  InvalidInput, InvalidData, TimedOut, WriteZero, StorageFull, NotSeekable,
  QuotaExceeded, FileTooLarge, ResourceBusy, ExecutableFileBusy, Deadlock,
  CrossesDevices, TooManyLinks, InvalidFilename, ArgumentListTooLong, Interrupted,
  Unsupported, UnexpectedEof, OutOfMemory, InProgress, TooManyOpenFiles,
  InputOutputError, Other, Uncategorized,
};

// The English name that messages use for a kind ("InvalidInput").
std::string_view io_error_kind_name(IoErrorKind kind);

// Sorts an errno value into its kind; values with no kind give Uncategorized.
IoErrorKind io_error_kind_from_errno(int error_number);

struct IoError {
  IoErrorKind kind;
  int os_error = 0;  // the errno that the system reported, 0 when the file layer raised it

  static IoError from_errno(int error_number) {
    return IoError{io_error_kind_from_errno(error_number), error_number};
  }
};

// code "io_error", message: the context, " : " and the detail of the kind.
CommandError map_io_error(std::string_view context, const IoError& error);

}  // namespace ombrail
