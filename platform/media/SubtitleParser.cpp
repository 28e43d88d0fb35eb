#include "platform/media/SubtitleParser.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <string>

#include "platform/foundation/Text.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace platform {

namespace {

std::vector<std::string_view> splitAt(std::string_view text, std::string_view separator, std::size_t maxParts = 0) {
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  while (maxParts == 0 || parts.size() + 1 < maxParts) {
    auto at = text.find(separator, from);
    if (at == std::string_view::npos) break;
    parts.push_back(text.substr(from, at - from));
    from = at + separator.size();
  }
  parts.push_back(text.substr(from));
  return parts;
}

double leadingNumber(std::string_view text, bool decimal) {
  std::string copy(text);
  const char* begin = copy.c_str();
  while (*begin == ' ' || *begin == '\t') ++begin;
  if (!decimal) return static_cast<double>(std::strtol(begin, nullptr, 10));
  // Only digits and one "." count, whatever the locale says.
  std::string digits;
  bool point = false;
  for (const char* p = begin; *p; ++p) {
    if (*p >= '0' && *p <= '9') {
      digits += *p;
    } else if (*p == '.' && !point) {
      point = true;
      digits += '.';
    } else if (!(digits.empty() && (*p == '-' || *p == '+'))) {
      break;
    } else {
      digits += *p;
    }
  }
  return std::strtod(digits.c_str(), nullptr);
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Whether `inside` (the text between "<" and ">") names one of the SRT styling tags: "i", "b",
// "u" or "font" in either case, with a "/" before it to end one, and anything after a space.
// Only its first few characters are read, however long it is.
bool isSrtTag(std::string_view inside) {
  static constexpr std::string_view kTags[] = {"i", "b", "u", "font"};
  constexpr std::size_t kLongestTag = 4;
  if (!inside.empty() && inside.front() == '/') inside.remove_prefix(1);
  std::string_view name = inside.substr(0, kLongestTag + 1);
  name = name.substr(0, name.find(' '));
  if (name.size() > kLongestTag) return false;
  return std::any_of(std::begin(kTags), std::end(kTags), [&](std::string_view tag) {
    return name.size() == tag.size() && std::equal(name.begin(), name.end(), tag.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == b;
           });
  });
}

// The SRT styling tags are dropped; any other "<" is text. One pass however many "<" the text
// holds: the next ">" is looked for again only once the scan has gone past it, so that a cue of
// many "<" without their ">" takes no longer than any other.
std::string removeSrtTags(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t close = 0;  // the first ">" not before the scan; npos once none is left
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<' && close != std::string_view::npos) {
      if (close <= i) close = text.find('>', i);
      if (close != std::string_view::npos && isSrtTag(text.substr(i + 1, close - i - 1))) {
        i = close;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace

SubtitleFormat subtitleFormatOf(int codecId) {
  switch (codecId) {
    case AV_CODEC_ID_SUBRIP:
    case AV_CODEC_ID_SRT: return SubtitleFormat::Srt;
    case AV_CODEC_ID_ASS:
    case AV_CODEC_ID_SSA: return SubtitleFormat::Ssa;
    case AV_CODEC_ID_MOV_TEXT: return SubtitleFormat::MovText;
    default: return SubtitleFormat::Other;
  }
}

double parseDate(std::string_view text) {
  auto parts = splitAt(text, ":");
  if (parts.size() != 3) return 0;
  return leadingNumber(parts[0], false) * 3600 + leadingNumber(parts[1], false) * 60 + leadingNumber(parts[2], true);
}

std::string createSubtitleBlock(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'N' || text[i + 1] == 'n')) {
      out += '\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string removeOverrideBlocks(std::string_view text) {
  std::string out;
  std::size_t from = 0;
  while (from < text.size()) {
    auto open = text.find('{', from);
    auto close = open == std::string_view::npos ? open : text.find('}', open);
    if (close == std::string_view::npos) {
      out += text.substr(from);
      break;
    }
    out += text.substr(from, open - from);
    from = close + 1;
  }
  return out;
}

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  for (auto line : splitAt(text, "\n")) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
  }
  return lines;
}

std::string asUtf8(std::string_view text) {
  return platform::text::isValidUtf8(text) ? std::string(text) : platform::text::latin1ToUtf8(text);
}

bool SubtitleParser::processPacket(std::string_view packet, double start, double end,
                                   std::vector<SubtitleObject>& out) {
  if (format_ == SubtitleFormat::Other) return false;
  if (format_ == SubtitleFormat::MovText) {
    if (packet.size() < 2) return false;
    const std::size_t length =
        static_cast<std::size_t>(static_cast<unsigned char>(packet[0])) << 8 | static_cast<unsigned char>(packet[1]);
    packet = packet.substr(2, std::min(length, packet.size() - 2));
  }
  const std::string utf8 = asUtf8(packet);
  const std::string_view text = utf8;
  auto lines = splitLines(text);
  bool ownTimes = format_ == SubtitleFormat::Ssa ? startsWith(text, "Dialogue:")
                                                 : std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
                                                     return l.find("-->") != std::string::npos;
                                                   });
  bool changed = false;
  // Lines of a cue that carries its own times may run on over several packets; a packet that
  // is only a cue's text (as demultiplexers hand them out) ends any such cue, also right after
  // a seek asked to resynchronise.
  const bool midCue = srtState_ == kTiming || srtState_ == kText;
  if (!ownTimes && srtState_ == kResync) srtState_ = kNumber;
  if (ownTimes || midCue) {
    for (const auto& line : lines) {
      changed |= format_ == SubtitleFormat::Ssa ? parseSsaLine(line, out) : parseSrtLine(line, out);
    }
    // A cue packet without its closing blank line still completes at its end.
    if (format_ == SubtitleFormat::Srt && srtState_ == kText && ownTimes) changed |= parseSrtLine("", out);
    return changed;
  }
  std::string body;
  if (format_ == SubtitleFormat::Ssa) {
    auto fields = splitAt(text, ",", 9);
    if (fields.size() < 9) return false;
    body = createSubtitleBlock(removeOverrideBlocks(fields[8]));
  } else {
    for (const auto& line : lines) {
      if (!body.empty()) body += '\n';
      body += line;
    }
    body = removeSrtTags(body);
  }
  while (!body.empty() && body.back() == '\n') body.pop_back();
  if (body.empty()) return false;
  out.push_back({body, start, end, false});
  return true;
}

bool SubtitleParser::parseSrtLine(std::string_view line, std::vector<SubtitleObject>& out) {
  switch (srtState_) {
    case kNumber: srtState_ = kTiming; return false;
    case kTiming: {
      auto parts = splitAt(line, "-->");
      srtStart_ = parts.size() == 2 ? parseDate(parts[0]) : 0;
      srtEnd_ = parts.size() == 2 ? parseDate(parts[1]) : 0;
      srtState_ = kText;
      return false;
    }
    case kText:
      if (!line.empty()) {
        if (!srtText_.empty()) srtText_ += '\n';
        srtText_ += line;
        return false;
      }
      out.push_back({createSubtitleBlock(removeSrtTags(srtText_)), srtStart_, srtEnd_, false});
      srtText_.clear();
      srtState_ = kNumber;
      return true;
    case kResync:
      if (line.empty()) srtState_ = kNumber;
      return false;
  }
  return false;
}

bool SubtitleParser::parseSsaLine(std::string_view line, std::vector<SubtitleObject>& out) {
  if (!startsWith(line, "Dialogue:")) return false;
  // Ten fields before the text: the text keeps its own commas.
  auto fields = splitAt(line, ",", 10);
  if (fields.size() < 5 || fields.size() > 20) return false;
  out.push_back(
      {createSubtitleBlock(removeOverrideBlocks(fields.back())), parseDate(fields[1]), parseDate(fields[2]), false});
  return true;
}

}  // namespace platform
