// Private browsing in the real window: the address handed over at start is what the tab shows
// and keeps showing while the person goes on browsing.
#include "tests/window/WindowFixture.h"

namespace windowtests {
namespace {

TEST_F(WindowTest, UnderPrivateBrowsingThePageHandedOverAtStartStaysOnShow) {
  start({"-QuilmPrivateBrowsing", "0", site->url("/two")});
  ASSERT_TRUE(waitForColour(kTwoBlue, kStartSeconds)) << output();
  // Browsing on from it: an address typed over the address field's text.
  ASSERT_TRUE(typeOverTheAddress(site->url("/typed"))) << "no address shown";
  display.key("Return");
  EXPECT_TRUE(waitForColour(kTypedPurple)) << output();
  // Nothing replaced the tab's pages with the home page meanwhile.
  EXPECT_FALSE(requested("/home")) << output();
}

}  // namespace
}  // namespace windowtests
