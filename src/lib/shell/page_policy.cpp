/*
 * Decides by string prefix alone whether a URL is one of the application's pages or an external
 * link, and combines the two into a navigation verdict.
 */
#include "shell/page_policy.hpp"

#include "app/window_table.hpp"

namespace velmora {
namespace {

std::string own_page_prefix() { return std::string(kAppOrigin) + "/"; }

}  // namespace

std::string own_page_url(std::string_view page) { return own_page_prefix() + std::string(page); }

bool is_own_page(std::string_view url) { return url.starts_with(own_page_prefix()); }

bool is_external_link(std::string_view url) {
  return url.starts_with("https://") || url.starts_with("http://") || url.starts_with("mailto:");
}

NavigationVerdict decide_navigation(std::string_view url, NavigationKind kind, bool user_gesture) {
  // Only the navigation kind may stay inside; a new-window request for an own page falls through
  // and, not being an external link, is ignored.
  if (kind == NavigationKind::navigation && is_own_page(url)) return NavigationVerdict::allow;
  if (is_external_link(url) && user_gesture) return NavigationVerdict::open_external;
  return NavigationVerdict::ignore;
}

}  // namespace velmora
