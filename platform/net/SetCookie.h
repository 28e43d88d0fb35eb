#pragma once
// Cookies on the wire: "Set-Cookie" answers into cookies, cookies into a "Cookie" header.
#include <optional>
#include <string_view>
#include <vector>

#include "platform/net/CookieStore.h"
#include "platform/net/Url.h"

namespace platform {

// One Set-Cookie header value received for `requestUrl`; nullopt when malformed, or when its
// Domain does not cover the request's host or is a public suffix. Without a Domain the cookie
// is host-only; its Path defaults to the request's folder; Max-Age wins over Expires, and a
// Max-Age that is not a number is ignored.
std::optional<Cookie> parseSetCookie(std::string_view header, const Url& requestUrl);
// "a=1; b=2", or empty for no cookies.
std::string cookieHeaderValue(const std::vector<Cookie>& cookies);

}  // namespace platform
