#pragma once
// User-defaults keys that the browser writes (its settings, the configuration profile) and the
// remote session reads.
namespace tandor {

inline constexpr const char* QuilmDirectAccess = "QuilmDirectAccess";
inline constexpr const char* QuilmFlashEngineV2 = "QuilmFlashEngineV2";
inline constexpr const char* QuilmTimezone = "QuilmTimezone";
// Seconds without input before the session ends.
inline constexpr const char* QuilmInactive = "QuilmInactive";

}  // namespace tandor
