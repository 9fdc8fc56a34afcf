#pragma once

#include <string>

#include "auth_service.hpp"

namespace velmora::server {

// The page a QR code opens on a phone: with the account signed in on this browser, or after
// signing in here by e-mail code, it shows what asked to be signed in (the app, when the code
// was made, the asking address) and confirms or cancels only when the user presses a button. It
// reads its key from its own address and calls the API of the same origin; nothing from the request
// is written into the page.
std::string qr_confirm_page(AuthService::QrPage state);

// Headers that keep the page from being framed, cached or leaking its address.
inline constexpr const char* kQrPageSecurityPolicy =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
    "connect-src 'self'; img-src 'self' data:; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

}  // namespace velmora::server
