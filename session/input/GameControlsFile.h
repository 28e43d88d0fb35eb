#pragma once
// The game-controls file (the resource "GameControl_Vantor" of type "xml"): each `control`
// element describes a button or a joystick by child elements whose text is the value
// ("type", "x", "y", "width", "height", "label", "keypress", "keypressrepeat"). `event`
// children and attributes are not read; when a value's text comes in several pieces the last
// piece counts.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tandor {

inline constexpr const char* kGameControlsResourceName = "GameControl_Vantor";
inline constexpr const char* kGameControlsResourceType = "xml";

struct GameControlDescription {
  std::map<std::string, std::string> properties;

  std::optional<std::string> property(const std::string& name) const;
  std::string type() const { return property("type").value_or(""); }
  // A number property; missing or not a number reads as 0.
  float number(const std::string& name) const;
};

class GameControlsFile {
 public:
  GameControlsFile() = delete;

  // The controls of an XML text in file order; nullopt when the text is not well-formed XML or
  // nests elements more than 64 deep.
  static std::optional<std::vector<GameControlDescription>> parse(std::string_view xml);
  // The application's controls file; empty when it is missing or unreadable.
  static std::vector<GameControlDescription> readResource();
};

}  // namespace tandor
