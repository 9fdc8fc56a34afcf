#pragma once

// Which pages may call the host and where a page may go: the same on every platform.

#include <string>
#include <string_view>

namespace velmora {

// The address of one of our pages (e.g. "index.html") under the application's own origin.
std::string own_page_url(std::string_view page);

// Whether `url` is one of our own pages, i.e. lies under "velmora://app/". Only those may use the
// host; "velmora://app.evil/" or "velmora://appx/" may not. Exact, case-sensitive prefix.
bool is_own_page(std::string_view url);

// Whether `url` is a link the system browser may open: http, https or mailto.
bool is_external_link(std::string_view url);

enum class NavigationKind {
  navigation,  // the page itself goes to another address
  new_window,  // the page asks for a new window (target="_blank", window.open)
};

enum class NavigationVerdict {
  allow,          // let the web view go there
  ignore,         // stay on the page
  open_external,  // stay on the page and open the link in the system browser
};

// A navigation within our own origin goes ahead; nothing opens a window in the application. A
// link to the outside opens in the user's browser, and only when the user asked for it.
NavigationVerdict decide_navigation(std::string_view url, NavigationKind kind, bool user_gesture);

}  // namespace velmora
