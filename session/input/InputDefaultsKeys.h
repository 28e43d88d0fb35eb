#pragma once
// User-defaults keys of the session's input that the browser's settings write.
namespace tandor {

// Which joysticks show: 0 both, 1 the left, 2 the right, anything else none.
inline constexpr const char* QuilmJoystickControl = "QuilmJoystickControl";
// Non-zero switches the kinetic tail of a flick off.
inline constexpr const char* QuilmKinetic = "QuilmKinetic";
// The joysticks' key names, right, down, left and up, separated by ",".
inline constexpr const char* kLeftJoystickKeysKey = "ljoystickkeys";
inline constexpr const char* kRightJoystickKeysKey = "rjoystickkeys";

}  // namespace tandor
