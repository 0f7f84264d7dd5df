/*
 * Carries a file-system failure from an errno number to a message the page can show.
 * io_error_kind_from_errno sorts the number into a kind, which IoError::from_errno stores beside
 * it; map_io_error then joins the caller's context to a short detail for that kind. The number
 * itself is not written into the message, so two errno values sorted into one kind read the same.
 * Four kinds have French wording, and the others fall back to their English names.
 */
#include "error/io_error.h"

#include <cerrno>
#include <string>

namespace ombrail {

// Each name matches its enumerator letter for letter. detail_of shows it for kinds without French
// wording, so changing a string here changes messages that users see.
std::string_view io_error_kind_name(IoErrorKind kind) {
  switch (kind) {
    case IoErrorKind::NotFound: return "NotFound";
    case IoErrorKind::PermissionDenied: return "PermissionDenied";
    case IoErrorKind::ConnectionRefused: return "ConnectionRefused";
    case IoErrorKind::ConnectionReset: return "ConnectionReset";
    case IoErrorKind::HostUnreachable: return "HostUnreachable";
    case IoErrorKind::NetworkUnreachable: return "NetworkUnreachable";
    case IoErrorKind::ConnectionAborted: return "ConnectionAborted";
    case IoErrorKind::NotConnected: return "NotConnected";
    case IoErrorKind::AddrInUse: return "AddrInUse";
    case IoErrorKind::AddrNotAvailable: return "AddrNotAvailable";
    case IoErrorKind::NetworkDown: return "NetworkDown";
    case IoErrorKind::BrokenPipe: return "BrokenPipe";
    case IoErrorKind::AlreadyExists: return "AlreadyExists";
    case IoErrorKind::WouldBlock: return "WouldBlock";
    case IoErrorKind::NotADirectory: return "NotADirectory";
    case IoErrorKind::IsADirectory: return "IsADirectory";
    case IoErrorKind::DirectoryNotEmpty: return "DirectoryNotEmpty";
    case IoErrorKind::ReadOnlyFilesystem: return "ReadOnlyFilesystem";
    case IoErrorKind::FilesystemLoop: return "FilesystemLoop";
    case IoErrorKind::StaleNetworkFileHandle: return "StaleNetworkFileHandle";
    case IoErrorKind::InvalidInput: return "InvalidInput";
    case IoErrorKind::InvalidData: return "InvalidData";
    case IoErrorKind::TimedOut: return "TimedOut";
    case IoErrorKind::WriteZero: return "WriteZero";
    case IoErrorKind::StorageFull: return "StorageFull";
    case IoErrorKind::NotSeekable: return "NotSeekable";
    case IoErrorKind::QuotaExceeded: return "QuotaExceeded";
    case IoErrorKind::FileTooLarge: return "FileTooLarge";
    case IoErrorKind::ResourceBusy: return "ResourceBusy";
    case IoErrorKind::ExecutableFileBusy: return "ExecutableFileBusy";
    case IoErrorKind::Deadlock: return "Deadlock";
    case IoErrorKind::CrossesDevices: return "CrossesDevices";
    case IoErrorKind::TooManyLinks: return "TooManyLinks";
    case IoErrorKind::InvalidFilename: return "InvalidFilename";
    case IoErrorKind::ArgumentListTooLong: return "ArgumentListTooLong";
    case IoErrorKind::Interrupted: return "Interrupted";
    case IoErrorKind::Unsupported: return "Unsupported";
    case IoErrorKind::UnexpectedEof: return "UnexpectedEof";
    case IoErrorKind::OutOfMemory: return "OutOfMemory";
    case IoErrorKind::InProgress: return "InProgress";
    case IoErrorKind::TooManyOpenFiles: return "TooManyOpenFiles";
    case IoErrorKind::InputOutputError: return "InputOutputError";
    case IoErrorKind::Other: return "Other";
    case IoErrorKind::Uncategorized: return "Uncategorized";
  }
  // The switch has no default, which lets a compiler warn when a new kind is left out. This line
  // answers a value outside the enumerators, where running off the end would be undefined
  // behaviour.
  return "Uncategorized";
}

// InvalidData, WriteZero, UnexpectedEof and Other are never returned here, so an IoError holds one
// of them only when code sets the kind directly.
IoErrorKind io_error_kind_from_errno(int error_number) {
  switch (error_number) {
    case ENOENT: return IoErrorKind::NotFound;
    // Both refusals share one kind, so EACCES and EPERM end in the same "accès refusé"; only
    // os_error still tells them apart.
    case EACCES:
    case EPERM: return IoErrorKind::PermissionDenied;
    case ECONNREFUSED: return IoErrorKind::ConnectionRefused;
    case ECONNRESET: return IoErrorKind::ConnectionReset;
    case EHOSTUNREACH: return IoErrorKind::HostUnreachable;
    case ENETUNREACH: return IoErrorKind::NetworkUnreachable;
    case ECONNABORTED: return IoErrorKind::ConnectionAborted;
    case ENOTCONN: return IoErrorKind::NotConnected;
    case EADDRINUSE: return IoErrorKind::AddrInUse;
    case EADDRNOTAVAIL: return IoErrorKind::AddrNotAvailable;
    case ENETDOWN: return IoErrorKind::NetworkDown;
    case EPIPE: return IoErrorKind::BrokenPipe;
    case EEXIST: return IoErrorKind::AlreadyExists;
    case EAGAIN: return IoErrorKind::WouldBlock;  // EWOULDBLOCK is the same value here
    case ENOTDIR: return IoErrorKind::NotADirectory;
    case EISDIR: return IoErrorKind::IsADirectory;
    case ENOTEMPTY: return IoErrorKind::DirectoryNotEmpty;
    case EROFS: return IoErrorKind::ReadOnlyFilesystem;
    case ELOOP: return IoErrorKind::FilesystemLoop;
    case ESTALE: return IoErrorKind::StaleNetworkFileHandle;
    case EINVAL: return IoErrorKind::InvalidInput;
    case ETIMEDOUT: return IoErrorKind::TimedOut;
    case ENOSPC: return IoErrorKind::StorageFull;
    case ESPIPE: return IoErrorKind::NotSeekable;
    case EDQUOT: return IoErrorKind::QuotaExceeded;
    case EFBIG: return IoErrorKind::FileTooLarge;
    case EBUSY: return IoErrorKind::ResourceBusy;
    case ETXTBSY: return IoErrorKind::ExecutableFileBusy;
    case EDEADLK: return IoErrorKind::Deadlock;
    case EXDEV: return IoErrorKind::CrossesDevices;
    case EMLINK: return IoErrorKind::TooManyLinks;
    case ENAMETOOLONG: return IoErrorKind::InvalidFilename;
    case E2BIG: return IoErrorKind::ArgumentListTooLong;
    case EINTR: return IoErrorKind::Interrupted;
    case ENOSYS:
    // On Linux ENOTSUP has the same number as EOPNOTSUPP, so it is covered too, and a separate
    // case for it would not compile.
    case EOPNOTSUPP: return IoErrorKind::Unsupported;
    case ENOMEM: return IoErrorKind::OutOfMemory;
    case EINPROGRESS: return IoErrorKind::InProgress;
    case EMFILE:
    case ENFILE: return IoErrorKind::TooManyOpenFiles;
    case EIO: return IoErrorKind::InputOutputError;
    // Zero and unlisted numbers land here, and map_io_error then ends the message with
    // "Uncategorized".
    default: return IoErrorKind::Uncategorized;
  }
}

static std::string_view detail_of(IoErrorKind kind) {
  switch (kind) {
    case IoErrorKind::NotFound: return "introuvable";
    case IoErrorKind::PermissionDenied: return "accès refusé";
    case IoErrorKind::AlreadyExists: return "existe déjà";
    case IoErrorKind::StorageFull: return "disque plein";
    default: return io_error_kind_name(kind);
  }
}

// With the context "lecture", ENOENT becomes NotFound and gives "lecture : introuvable", while
// EINVAL becomes InvalidInput, has no French wording and gives "lecture : InvalidInput".
CommandError map_io_error(std::string_view context, const IoError& error) {
  std::string message(context);
  message += " : ";
  message += detail_of(error.kind);
  return CommandError(codes::io_error, message);
}

}  // namespace ombrail
