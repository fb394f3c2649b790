// How a finished WebView2 navigation reads to the framework core: a load
// that finished (with its HTTP status) or one that failed, with the
// Chromium network error code and name that the program's load handler
// expects. WebView2 reports failures by its own, coarser status; the table
// below maps each status to the Chromium error it stands for.
//
// Pure code without Windows types, so that it builds and is tested on any
// host.

#ifndef PLATFORM_ENGINES_WIN32_NET_ERRORS_H_
#define PLATFORM_ENGINES_WIN32_NET_ERRORS_H_

#include "platform/core/load_errors.h"
#include "platform/engines/win32/webview2_enums.h"

namespace win32_engine {

using cef_internal::kNetErrorAborted;
using cef_internal::kNetErrorFailed;
using cef_internal::NetError;

struct WebErrorMapping {
  COREWEBVIEW2_WEB_ERROR_STATUS status;
  NetError error;
};

// Every status WebView2 defines, in the order of its values. Where one
// status covers several Chromium errors, the commonest cause is named:
// CANNOT_CONNECT is what a closed port gives, REDIRECT_FAILED what a
// redirect loop gives.
inline constexpr WebErrorMapping kWebErrorMappings[] = {
    {COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, kNetErrorFailed},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT,
     {-200, u"ERR_CERT_COMMON_NAME_INVALID"}},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED,
     {-201, u"ERR_CERT_DATE_INVALID"}},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS,
     {-117, u"ERR_BAD_SSL_CLIENT_AUTH_CERT"}},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED,
     {-206, u"ERR_CERT_REVOKED"}},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID,
     {-207, u"ERR_CERT_INVALID"}},
    {COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE,
     {-109, u"ERR_ADDRESS_UNREACHABLE"}},
    {COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT, {-7, u"ERR_TIMED_OUT"}},
    {COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE,
     {-370, u"ERR_INVALID_HTTP_RESPONSE"}},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED,
     {-103, u"ERR_CONNECTION_ABORTED"}},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET,
     {-101, u"ERR_CONNECTION_RESET"}},
    {COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED,
     {-106, u"ERR_INTERNET_DISCONNECTED"}},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT,
     {-102, u"ERR_CONNECTION_REFUSED"}},
    {COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED,
     {-105, u"ERR_NAME_NOT_RESOLVED"}},
    {COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, kNetErrorAborted},
    {COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED,
     {-310, u"ERR_TOO_MANY_REDIRECTS"}},
    {COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR, {-9, u"ERR_UNEXPECTED"}},
    {COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED,
     {-338, u"ERR_INVALID_AUTH_CREDENTIALS"}},
    {COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED,
     {-127, u"ERR_PROXY_AUTH_REQUESTED"}},
};

// The Chromium error for a WebView2 status; a status this table does not
// know (a newer runtime's) is the generic failure.
constexpr NetError NetErrorFor(int web_error_status) {
  for (const WebErrorMapping& mapping : kWebErrorMappings) {
    if (mapping.status == web_error_status)
      return mapping.error;
  }
  return kNetErrorFailed;
}

struct NavigationOutcome {
  bool failed = false;
  // A load that finished: its HTTP status (0: not over HTTP, or unknown).
  int http_status = 0;
  // A load that failed: the error.
  NetError error;
};

// Reads the outcome of a finished navigation. WebView2 counts a page that
// arrived with an HTTP error status (404, say) as unsuccessful; the page is
// there all the same, so it finished, as Chromium reports it. |http_status|
// is 0 where the runtime does not say.
constexpr NavigationOutcome OutcomeOf(bool is_success,
                                      int web_error_status,
                                      int http_status) {
  if (is_success)
    return {false, http_status, {}};
  if (http_status >= 400 &&
      web_error_status != COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED) {
    return {false, http_status, {}};
  }
  return {true, 0, NetErrorFor(web_error_status)};
}

}  // namespace win32_engine

#endif  // PLATFORM_ENGINES_WIN32_NET_ERRORS_H_
