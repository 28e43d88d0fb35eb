#pragma once
// The texts of the support mail that follows a refusal to rate, and the maker's addresses and
// store identity that the rating prompt uses (resources/RatingPrompt.json).
#include <string>

namespace tandor {

inline constexpr const char* kSupportMailSubject = "Tell us how we can make the app better for you";
inline constexpr const char* kSupportMailFAQLead = "Before emailing, you can read our FAQ at";
inline constexpr const char* kSupportMailBeSpecific =
    "If your issue is not resolved, please be specific about the nature of problem you encountered, help needed "
    "or features you are requesting so we can help better.";
inline constexpr const char* kSupportMailReplyTime =
    "We always try to reply to support email within 3 business days though this may not always be possible.";

struct RatingPromptConfiguration {
  long storeIdentifier = 0;
  // The store's review address with "APP_ID" where the store identifier goes.
  std::string reviewURLTemplate;
  std::string supportAddress;
  std::string faqAddress;
  // The outside address that the online test asks for.
  std::string onlineTestURL;

  // The values of resources/RatingPrompt.json; missing ones stay empty (or 0).
  static RatingPromptConfiguration fromResources();
};

// The store's review address for the configured application.
std::string reviewAddress(const RatingPromptConfiguration& configuration);

// The HTML body: two line breaks, a line of 42 hyphens, `afterRule`, then the three paragraphs
// (the first naming the FAQ address) separated by two line breaks each, and `lastLine` after two
// more line breaks when it is given.
inline constexpr const char* kMailParagraphBreak = "<br/><br/>";
std::string supportMailBody(const std::string& faqAddress, const std::string& afterRule = kMailParagraphBreak,
                            const std::string& lastLine = {});

}  // namespace tandor
