#include "session/input/GameControlsFile.h"

#include <pugixml.hpp>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Text.h"

namespace tandor {
namespace {

// The text of `element`'s own character data, last piece first (a value split by comments or
// CDATA sections keeps its last piece).
std::optional<std::string> lastTextPiece(const pugi::xml_node& element) {
  std::optional<std::string> piece;
  for (const auto& child : element.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) piece = child.value();
  }
  return piece;
}

// Properties of one control: the text of each element inside it, but the `event` elements.
void readProperties(const pugi::xml_node& element, GameControlDescription& control) {
  for (const auto& child : element.children()) {
    if (child.type() != pugi::node_element) continue;
    std::string name = child.name();
    if (name == "control" || name == "event") continue;
    if (auto text = lastTextPiece(child)) control.properties[name] = *text;
    readProperties(child, control);
  }
}

void collectControls(const pugi::xml_node& node, std::vector<GameControlDescription>& controls) {
  for (const auto& child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    if (std::string_view(child.name()) == "control") {
      GameControlDescription control;
      readProperties(child, control);
      controls.push_back(std::move(control));
    } else {
      collectControls(child, controls);
    }
  }
}

// Elements nested deeper than this make the file unreadable: the readers above recurse once
// per level, and a real controls file nests a handful of levels.
constexpr int kMaxNesting = 64;

// Walks the tree without recursion, so that any depth can be measured safely.
bool nestingWithinLimit(const pugi::xml_node& root) {
  int depth = 0;
  pugi::xml_node node = root.first_child();
  if (node) depth = 1;
  while (node) {
    if (depth > kMaxNesting) return false;
    if (node.first_child()) {
      node = node.first_child();
      ++depth;
      continue;
    }
    while (node && !node.next_sibling() && node != root) {
      node = node.parent();
      --depth;
    }
    if (!node || node == root) break;
    node = node.next_sibling();
  }
  return true;
}

}  // namespace

std::optional<std::string> GameControlDescription::property(const std::string& name) const {
  auto it = properties.find(name);
  if (it == properties.end()) return std::nullopt;
  return it->second;
}

float GameControlDescription::number(const std::string& name) const {
  return platform::text::floatValue(property(name).value_or(""));
}

std::optional<std::vector<GameControlDescription>> GameControlsFile::parse(std::string_view xml) {
  pugi::xml_document document;
  if (!document.load_buffer(xml.data(), xml.size(), pugi::parse_default)) return std::nullopt;
  if (!nestingWithinLimit(document)) return std::nullopt;
  std::vector<GameControlDescription> controls;
  collectControls(document, controls);
  return controls;
}

std::vector<GameControlDescription> GameControlsFile::readResource() {
  auto path = platform::AppFolders::resourcePath(kGameControlsResourceName, kGameControlsResourceType);
  if (path.empty()) return {};
  auto bytes = platform::readFile(path);
  if (!bytes) return {};
  std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  return parse(text).value_or(std::vector<GameControlDescription>{});
}

}  // namespace tandor
