#pragma once
// User-defaults keys that the browser's settings write and the remote session reads.
namespace tandor {

inline constexpr const char* QuilmDirectAccess = "QuilmDirectAccess";
inline constexpr const char* QuilmFlashEngineV2 = "QuilmFlashEngineV2";
inline constexpr const char* QuilmTimezone = "QuilmTimezone";

}  // namespace tandor
