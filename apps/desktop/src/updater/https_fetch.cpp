/*
 * Downloads one https address into memory with libcurl, blocking the caller until the transfer
 * ends. https_get keeps a Download on its stack and hands it to libcurl, which passes it back to
 * on_body with received data and to on_transfer for progress. Both reach the caller's limits and
 * observer through it. The observer hears of the start once, before any chunk; a cancelled or
 * oversized transfer returns an error text and no partial body.
 */
#include "updater/https_fetch.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "updater/update_manifest.h"

namespace ombrail {

namespace {

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

// The pointers are borrowed: they hold because curl_easy_perform returns before https_get's locals
// and arguments go.
struct Download {
  CURL* handle;
  const FetchOptions* options;
  const FetchObserver* observer;
  std::vector<std::uint8_t> body;
  bool started = false;
  bool too_large = false;

  void start() {
    if (started) return;
    started = true;
    if (!observer->started) return;
    curl_off_t length = -1;
    // Asked for at the first data, once the headers are in. libcurl gives -1 when the size is
    // unknown, which the observer receives as nullopt.
    if (curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0) {
      observer->started(std::nullopt);
    } else {
      observer->started(static_cast<std::uint64_t>(length));
    }
  }
};

int on_transfer(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* download = static_cast<Download*>(user);
  // A non-zero result makes libcurl abort the transfer, so curl_easy_perform returns an error.
  return download->observer->cancelled && download->observer->cancelled() ? 1 : 0;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* download = static_cast<Download*>(user);
  size_t length = size * count;
  // Tested before the append, so the body never exceeds the limit: with max_bytes 100 and 90 held,
  // a piece of 10 is kept and one of 11 ends the transfer.
  if (download->body.size() + length > download->options->max_bytes) {
    download->too_large = true;
    return 0;  // ends the transfer with a write error
  }
  download->start();
  download->body.insert(download->body.end(), data, data + length);
  if (download->observer->chunk) download->observer->chunk(length);
  return length;
}

}  // namespace

Result<std::vector<std::uint8_t>, std::string> https_get(std::string_view url, const FetchOptions& options,
                                                         const FetchObserver& observer) {
  if (!is_https_address(url)) return unexpected("adresse hors https : " + std::string(url));
  static std::once_flag global;
  std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CurlHandle handle(curl_easy_init());
  if (!handle) return unexpected(std::string("le téléchargement n'a pas pu commencer"));
  CURL* curl = handle.get();
  Download download{curl, &options, &observer, {}};
  // libcurl needs a null-terminated string, which a string_view does not promise.
  std::string address(url);
  char error_text[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  // The check at the top sees the first address only; this holds redirects to https too.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  // Makes a status of 400 or above an error, so that an error page is not returned as the body.
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
  // A stalled server is given up after a minute without a byte.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, options.ca_file.c_str());
  if (!options.user_agent.empty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, options.user_agent.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &download);
  // Progress calls are off by default; without this line on_transfer would never run and
  // cancelling would have no effect.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &on_transfer);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &download);
  CURLcode code = curl_easy_perform(curl);
  // Tested before the code, since the refusal in on_body also surfaces as a generic write error.
  if (download.too_large) return unexpected(std::string("la réponse dépasse la taille permise"));
  if (code != CURLE_OK) {
    std::string reason = error_text[0] != '\0' ? error_text : curl_easy_strerror(code);
    return unexpected(std::move(reason));
  }
  download.start();  // an empty body still starts and finishes
  return std::move(download.body);
}

}  // namespace ombrail
