/*
 * Reads the rating prompt's settings from a bundled table and builds the review address and the
 * support mail's body. fromResources fills the configuration that reviewAddress works on, while
 * supportMailBody gets the FAQ address from its caller. The functions here keep nothing between
 * calls.
 */
#include "shell/SupportMail.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Text.h"

namespace tandor {
namespace {
constexpr const char* kResourceName = "RatingPrompt";

// A missing key and a value that isn't a string both give an empty string.
std::string text(const platform::Dictionary& table, const char* key) {
  auto it = table.find(key);
  return it != table.end() && it->second.isString() ? it->second.string() : std::string();
}
}  // namespace

RatingPromptConfiguration RatingPromptConfiguration::fromResources() {
  const auto& table = platform::Bundle::resourceTable(kResourceName);
  RatingPromptConfiguration configuration;
  if (auto it = table.find("StoreIdentifier"); it != table.end()) {
    configuration.storeIdentifier = static_cast<long>(it->second.integerValue());
  }
  configuration.reviewURLTemplate = text(table, "ReviewURLTemplate");
  configuration.supportAddress = text(table, "SupportAddress");
  configuration.faqAddress = text(table, "FAQAddress");
  configuration.onlineTestURL = text(table, "OnlineTestURL");
  return configuration;
}

std::string reviewAddress(const RatingPromptConfiguration& configuration) {
  // "id=APP_ID" with identifier 42 becomes "id=42".
  return platform::text::replaceAll(configuration.reviewURLTemplate, "APP_ID",
                                    platform::text::format("%ld", configuration.storeIdentifier));
}

// A caller that passes its own afterRule must include any break it wants after the hyphens, since
// none is added.
std::string supportMailBody(const std::string& faqAddress, const std::string& afterRule, const std::string& lastLine) {
  using platform::localized;
  // The leading std::string makes each + join text; two character pointers can't be added.
  std::string body = std::string(kMailParagraphBreak) + std::string(42, '-') + afterRule +
                     localized(kSupportMailFAQLead) + " " + faqAddress + "." + kMailParagraphBreak +
                     localized(kSupportMailBeSpecific) + kMailParagraphBreak + localized(kSupportMailReplyTime);
  if (!lastLine.empty()) body += kMailParagraphBreak + lastLine;
  return body;
}

}  // namespace tandor
