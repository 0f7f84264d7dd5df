// The release manifest ("latest.json") the updater reads from the account
// server: the newest version, its notes and date, and per platform the
// package's https address and its signature.
//   {"version": "0.7.0", "notes": "…", "pub_date": "2026-05-01T10:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://…/ombrail.deb", "signature": "<base64 of the .minisig file>"}}}
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "updater/version.h"

namespace ombrail {

// This program's platform in the manifest.
inline constexpr std::string_view UPDATE_TARGET = "linux-x86_64";

struct UpdateRelease {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> date;
  std::string url;        // https only
  std::string signature;  // base64 of the signature file
};

// The manifest's release for `target`, or an error saying what is wrong.
Result<UpdateRelease, std::string> parse_update_manifest(std::string_view json_text, std::string_view target);

// True when `release` is newer than the running version; a version that does
// not parse is never newer.
bool is_newer_release(const UpdateRelease& release, std::string_view current_version);

// True for an absolute https address with a host.
bool is_https_address(std::string_view address);

}  // namespace ombrail
