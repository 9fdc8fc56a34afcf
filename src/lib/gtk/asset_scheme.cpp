/*
 * Answers WebKit's requests for the velmora scheme from the embedded bundle. Only the host "app"
 * is served. Its path is looked up in the bundle, and the bytes are returned with the content
 * type, the content security policy, nosniff and no-cache headers. Every other request gets a
 * plain-text 404. Registration also marks the scheme as secure and CORS-enabled for the web
 * context.
 */
#include "gtk/asset_scheme.hpp"

#include <libsoup/soup.h>

#include <string>

namespace velmora::gtk {
namespace {

// Styles stay inline-capable because the component toolkit injects its CSS at run time;
// scripts, frames and connections are limited to our own origin.
constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob: http: https:; font-src 'self' data:; connect-src 'self'; "
    "media-src 'self' data: blob:; worker-src 'self' blob:; object-src 'none'; base-uri 'none'; "
    "form-action 'none'; frame-src 'none'; frame-ancestors 'none'";

void respond(WebKitURISchemeRequest* request, guint status, const char* mime, std::string body) {
  // The body is copied into GBytes, so the std::string can be destroyed when this function
  // returns.
  auto* bytes = g_bytes_new(body.data(), body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, mime);

  // fetch() only sees headers given here, the content type included.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", mime);
  soup_message_headers_append(headers, "Content-Security-Policy", kContentSecurityPolicy);
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership

  webkit_uri_scheme_request_finish_with_response(request, response);
  // The response is finished, so this function drops the references it created.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void handle_request(WebKitURISchemeRequest* request, gpointer user_data) {
  const auto* assets = static_cast<const AssetBundle*>(user_data);
  // If parsing fails, host is null and path empty, so the request ends in the 404 below.
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
  const char* host = uri ? g_uri_get_host(uri) : nullptr;
  // GUri keeps the query and fragment apart from the path, which matches read's exact-path lookup.
  // "index.html?window=tray" is therefore served as /index.html.
  std::string path = uri ? g_uri_get_path(uri) : "";
  bool our_host = host && std::string_view(host) == "app";
  if (uri) g_uri_unref(uri);

  if (our_host) {
    if (auto asset = assets->read(path)) {
      // The bundle's mime is a string_view, so it is copied into a string to get a terminated C
      // string.
      respond(request, 200, std::string(asset->mime).c_str(), std::move(asset->bytes));
      return;
    }
  }
  respond(request, 404, "text/plain; charset=utf-8", "Not Found");
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const AssetBundle& assets) {
  // The bundle's address is passed as user data with no destroy function, so the bundle must
  // outlive the context. handle_request only reads it, despite the const_cast.
  webkit_web_context_register_uri_scheme(context, kAppScheme, handle_request,
                                         const_cast<AssetBundle*>(&assets), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
}

}  // namespace velmora::gtk
