#pragma once
// User-defaults keys that more than one subsystem writes or reads.
namespace tandor {

// The count of remote sessions: kept from the session request's reply, counted up by the
// browser at a session's first drawing, read by the rating prompt.
inline constexpr const char* kSessionCountKey = "sc";

}  // namespace tandor
