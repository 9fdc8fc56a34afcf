#pragma once

#include <webkit2/webkit2.h>

#include "assets/asset_bundle.hpp"

namespace velmora::gtk {

inline constexpr const char* kAppScheme = "velmora";

// Serves the embedded UI under velmora://app/ with a strict content security policy.
void register_asset_scheme(WebKitWebContext* context, const AssetBundle& assets);

}  // namespace velmora::gtk
