#pragma once
// User-defaults keys that the configuration profile's reply writes and the browser reads.
namespace tandor {

// The lowest application version that may start a session, and "YES" when an update is demanded.
inline constexpr const char* kMinimumVersionKey = "v";
inline constexpr const char* kUpdateDemandedKey = "update";
// The last forced message; a different one shows the maker's browser page once.
inline constexpr const char* kForceMessageKey = "forceMessage";
// The service's session limit (kept for the service; nothing here reads it).
inline constexpr const char* kSessionLimitKey = "sclimit";

}  // namespace tandor
