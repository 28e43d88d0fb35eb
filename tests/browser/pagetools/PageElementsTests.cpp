/*
 * Checks the string and index rules of the page tools by plain calls, with no page, tab or view
 * set up. An answer such as "|A|address|IMG|address" is read into one optional address per kind of
 * element, and the same string decides which buttons the context menu gets. The neighbourhood
 * offsets and the find-in-page stepping stand apart from the answers and are checked against fixed
 * numbers.
 */
#include <gtest/gtest.h>

#include "browser/pagetools/PageElements.h"
#include "browser/pagetools/SearchIndex.h"

namespace {

using namespace tandor;

TEST(PageElements, EachTagTakesThePartAfterIt) {
  auto found = parsePageElements("|IMG|http://a.test/p.png|A|http://a.test/next|VIDEO|v.mp4");
  EXPECT_EQ(found.image, "http://a.test/p.png");
  EXPECT_EQ(found.link, "http://a.test/next");
  EXPECT_EQ(found.video, "v.mp4");
  EXPECT_FALSE(found.frame);
  EXPECT_FALSE(found.audio);
}

TEST(PageElements, ATrailingTagHasNoAddress) {
  auto found = parsePageElements("|A|http://a.test/|IMG");
  EXPECT_EQ(found.link, "http://a.test/");
  EXPECT_FALSE(found.image);
  EXPECT_FALSE(parsePageElements("|A").link);
}

TEST(PageElements, AFrameWinsOverTheMenu) {
  auto found = parsePageElements("|A|http://a.test/|IFRAME|http://frame.test/");
  EXPECT_EQ(found.frame, "http://frame.test/");
}

// The part after a tag is taken as its address without a look at what it says: the first IMG is
// the link's address, and the second is the tag that takes x.png.
TEST(PageElements, AnAddressThatLooksLikeATagIsStillAnAddress) {
  auto found = parsePageElements("|A|IMG|IMG|x.png");
  EXPECT_EQ(found.link, "IMG");
  EXPECT_EQ(found.image, "x.png");
}

TEST(PageElements, MenuButtonsFollowTheAnswer) {
  struct Case {
    std::string answer;
    std::vector<std::string> actions;
  };
  // The buttons keep one order whatever the order of the tags: the image comes first in the third
  // answer, yet OpenLink precedes the picture's entries. A video adds no button, though the answer
  // still counts as naming an element.
  for (const auto& c : std::vector<Case>{
           {"", {"SaveBookmark", "SaveContent", "Cancel"}},
           {"|A|x", {"SaveBookmark", "OpenLink", "SaveLink", "SaveContent", "Cancel"}},
           {"|IMG|y|A|x",
            {"SaveBookmark", "OpenLink", "SavePicturePhotoAlbum", "SaveLink", "SavePicture", "SaveContent", "Cancel"}},
           {"|VIDEO|v", {"SaveBookmark", "SaveContent", "Cancel"}},
       }) {
    std::vector<std::string> actions;
    for (const auto& entry : contextMenuEntries(c.answer)) actions.push_back(entry.action);
    EXPECT_EQ(actions, c.actions) << c.answer;
    EXPECT_EQ(answerNamesElement(c.answer), !c.answer.empty()) << c.answer;
  }
}

TEST(PageElements, TheNeighbourhoodIs109PointsRowByRow) {
  const auto& offsets = neighbourhoodOffsets();
  ASSERT_EQ(offsets.size(), 109u);
  // Index 9 already starts the row y = -4, so the row y = -5 takes nine entries.
  EXPECT_EQ(offsets.front().x, -4);
  EXPECT_EQ(offsets.front().y, -5);
  EXPECT_EQ(offsets[9].x, -5);
  EXPECT_EQ(offsets[9].y, -4);
  EXPECT_EQ(offsets.back().x, 4);
  EXPECT_EQ(offsets.back().y, 5);
}

TEST(SearchIndex, ForwardGoesDownToZeroAndBackUpToTheLastMatch) {
  struct Case {
    int index, count;
    int forward, backward;
    bool forwardEnabled, backEnabled;
  };
  // An index equal to the count lies one past the last match: with 5 matches, both steps from 5
  // land on 4.
  for (const auto& c : std::vector<Case>{
           {-1, 0, 0, 0, false, false},
           {5, 5, 4, 4, true, false},
           {4, 5, 3, 4, true, false},
           {0, 5, 0, 1, false, true},
           {2, 5, 1, 3, true, true},
       }) {
    EXPECT_EQ(searchIndexForward(c.index), c.forward) << c.index;
    EXPECT_EQ(searchIndexBackward(c.index, c.count), c.backward) << c.index;
    auto buttons = searchButtonsFor(c.index, c.count);
    EXPECT_EQ(buttons.forward, c.forwardEnabled) << c.index;
    EXPECT_EQ(buttons.back, c.backEnabled) << c.index;
  }
}

}  // namespace
