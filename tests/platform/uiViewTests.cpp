// Hit testing and point conversion through transforms, and the subview order.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {

// The tag tells the views apart in the hit tests. Tags start at 1, because `hit` answers 0 for no
// view.
std::shared_ptr<View> makeView(Rect frame, int tag) {
  auto v = std::make_shared<View>(frame);
  v->setTag(tag);
  return v;
}

// Allows for rounding, since points go through float transforms and their inverses.
void expectNear(Point a, Point b) {
  EXPECT_NEAR(a.x, b.x, 1e-3);
  EXPECT_NEAR(a.y, b.y, 1e-3);
}

class HitTestTest : public ::testing::Test {
 protected:
  // root 400x400; panel at (100,100) 200x200 with a child at (0,0) 50x50 and one at (150,150).
  void SetUp() override {
    root = makeView(Rect(0, 0, 400, 400), 1);
    panel = makeView(Rect(100, 100, 200, 200), 2);
    corner = makeView(Rect(0, 0, 50, 50), 3);
    // Ends flush with the panel's bottom right corner; without a transform it covers 250..300 in
    // root on both axes.
    far = makeView(Rect(150, 150, 50, 50), 4);
    root->addSubview(panel);
    panel->addSubview(corner);
    panel->addSubview(far);
  }
  // Takes a point in root's coordinates and reduces the view found to its tag.
  int hit(Point p) {
    View* v = root->hitTest(p);
    return v ? v->tag() : 0;
  }
  std::shared_ptr<View> root, panel, corner, far;
};

TEST_F(HitTestTest, FindsTheDeepestViewThroughEachTransform) {
  struct Case {
    const char* name;
    AffineTransform transform;
    Point point;
    int expected;
  };
  // 90 degrees in radians. With y pointing down, a positive angle turns clockwise on screen.
  const float quarter = static_cast<float>(std::numbers::pi / 2);
  // A point is found by undoing the transform about the centre (200,200). For "halved corner", 160
  // becomes 200 + (160 - 200) / 0.5 = 120 in root, which is 20 in the panel and inside the corner
  // child. For "rotated corner", (290,110) turns back to (110,110), which is (10,10) in the panel.
  const Case cases[] = {
      {"identity corner", AffineTransform::identity(), {110, 110}, 3},
      {"identity panel", AffineTransform::identity(), {200, 200}, 2},
      {"identity outside", AffineTransform::identity(), {50, 50}, 1},
      // Scaled by 2 about the centre (200,200): the panel covers 0..400, its corner child 0..100.
      {"scaled corner", AffineTransform::makeScale(2, 2), {90, 90}, 3},
      {"scaled far child", AffineTransform::makeScale(2, 2), {350, 350}, 4},
      {"scaled gap", AffineTransform::makeScale(2, 2), {200, 120}, 2},
      // Halved: the panel covers 150..250; its corner child 150..175.
      {"halved corner", AffineTransform::makeScale(0.5f, 0.5f), {160, 160}, 3},
      {"halved outside the panel", AffineTransform::makeScale(0.5f, 0.5f), {110, 110}, 1},
      // Moved 100 right: the corner child sits at 200..250.
      {"translated corner", AffineTransform::makeTranslation(100, 0), {210, 110}, 3},
      {"translated old place", AffineTransform::makeTranslation(100, 0), {110, 110}, 1},
      // A quarter turn clockwise about the centre: the top-left corner goes to the top right.
      {"rotated corner", AffineTransform::makeRotation(quarter), {290, 110}, 3},
      {"rotated far child", AffineTransform::makeRotation(quarter), {110, 290}, 4},
  };
  for (const auto& c : cases) {
    // Replaces the previous transform instead of adding to it, so the order of the cases does not
    // matter.
    panel->setTransform(c.transform);
    EXPECT_EQ(hit(c.point), c.expected) << c.name;
  }
}

TEST_F(HitTestTest, SkipsHiddenTransparentAndNonInteractiveViews) {
  corner->setHidden(true);
  // The hit falls through to the panel behind the corner, not to the root.
  EXPECT_EQ(hit({110, 110}), 2);
  corner->setHidden(false);
  corner->setAlpha(0.0);
  EXPECT_EQ(hit({110, 110}), 2);
  corner->setAlpha(1.0);
  panel->setUserInteractionEnabled(false);  // takes its subviews with it
  // The corner is visible and interactive again, yet it is passed over because its superview takes
  // no touches.
  EXPECT_EQ(hit({110, 110}), 1);
}

TEST_F(HitTestTest, TheTopmostOverlappingSiblingWins) {
  auto over = makeView(Rect(0, 0, 50, 50), 5);
  // Added last, so it lies in front of the corner child, which has the very same frame.
  panel->addSubview(over);
  EXPECT_EQ(hit({110, 110}), 5);
  panel->bringSubviewToFront(corner.get());
  EXPECT_EQ(hit({110, 110}), 3);
  panel->sendSubviewToBack(corner.get());
  EXPECT_EQ(hit({110, 110}), 5);
}

TEST_F(HitTestTest, SubviewsOutsideTheirSuperviewAreNotHit) {
  // Starts 50 points past the panel's right edge and covers (350,100) to (370,120) in root. The
  // point tested is inside it but outside the panel, so the panel's subviews are not considered.
  auto outside = makeView(Rect(250, 0, 20, 20), 6);
  panel->addSubview(outside);
  EXPECT_EQ(hit({355, 105}), 1);
}

TEST(ViewConversionTest, ConvertsBetweenViewsThroughTransformsBothWays) {
  auto root = makeView(Rect(0, 0, 400, 400), 1);
  auto a = makeView(Rect(100, 100, 200, 200), 2);
  auto b = makeView(Rect(10, 20, 40, 40), 3);
  auto other = makeView(Rect(300, 0, 100, 100), 4);
  root->addSubview(a);
  a->addSubview(b);
  root->addSubview(other);
  // Scales about the centre (200,200), so `a` now covers 0..400 in root.
  a->setTransform(AffineTransform::makeScale(2, 2));
  // b's origin: a's (10,20) -> (200 + (10-100)*2, 200 + (20-100)*2) in root.
  expectNear(b->convertPointToView({0, 0}, nullptr), {20, 40});
  // Null gave the same result as the root here, the top of a tree that has no window.
  expectNear(b->convertPointToView({0, 0}, root.get()), {20, 40});
  // The point is (20,40) in root; less the origin of `other` at (300,0) that is (-280,40).
  expectNear(b->convertPointToView({0, 0}, other.get()), {-280, 40});
  expectNear(b->convertPointFromView({-280, 40}, other.get()), {0, 0});
  // Going there and back must return the start, also for a point outside the view.
  for (Point p : {Point{3, 4}, Point{-7, 12.5}})
    expectNear(a->convertPointFromView(a->convertPointToView(p, b.get()), b.get()), p);
  // The size goes through the scale as well: 10 x 10 becomes 20 x 20.
  Rect r = b->convertRectToView(Rect(0, 0, 10, 10), nullptr);
  EXPECT_EQ(r, Rect(20, 40, 20, 20));
}

TEST(ViewConversionTest, ScrolledBoundsShiftSubviews) {
  auto root = makeView(Rect(0, 0, 100, 100), 1);
  auto child = makeView(Rect(0, 50, 10, 10), 2);
  root->addSubview(child);
  auto scroller = makeView(Rect(0, 0, 100, 100), 3);
  root->addSubview(scroller);
  // Moves the child from the root to the scroller, where its frame keeps its numbers.
  scroller->addSubview(child);
  Rect b = scroller->bounds();
  // Scrolled down by 40, the child at y 50 shows at 50 - 40 = 10.
  b.origin = {0, 40};
  scroller->setBounds(b);
  expectNear(child->convertPointToView({0, 0}, nullptr), {0, 10});
}

TEST(ViewTreeTest, InsertionKeepsTheOrderAndRefusesCycles) {
  auto root = makeView(Rect(), 1);
  auto a = makeView(Rect(), 2), b = makeView(Rect(), 3), c = makeView(Rect(), 4);
  root->addSubview(a);
  root->addSubview(c);
  // Below means earlier in the list: the order is now a, b, c.
  root->insertSubviewBelowSubview(b, c.get());
  ASSERT_EQ(root->subviews().size(), 3u);
  EXPECT_EQ(root->subviews()[1], b);
  // `a` is already a subview, so it is moved rather than added twice: b, c, a.
  root->insertSubviewAboveSubview(a, c.get());
  EXPECT_EQ(root->subviews().back(), a);
  a->addSubview(root);  // root holds a: refused
  EXPECT_EQ(root->superview(), nullptr);
  // The refused call left the existing link from `a` to the root in place.
  EXPECT_TRUE(a->isDescendantOfView(root.get()));
}

TEST(ViewAutoresizingTest, SubviewsFollowTheirMaskWhenTheSuperviewResizes) {
  auto root = makeView(Rect(0, 0, 400, 300), 1);
  auto filling = makeView(Rect(10, 10, 380, 280), 2);
  // The margins stay 10 while the size takes the whole growth of 200 each way: 380 + 200 = 580 and
  // 280 + 200 = 480.
  filling->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);  // 18
  // Size fixed, margins flexible: the growth of 200 is split evenly between opposite margins, so
  // the origin goes from 50 to 50 + 100 = 150.
  auto centred = makeView(Rect(50, 50, 300, 200), 3);
  centred->setAutoresizingMask(AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin |
                               AutoresizingFlexibleTopMargin | AutoresizingFlexibleBottomMargin);  // 45
  // Without a mask the frame stays as it is, measured from the top left.
  auto fixed = makeView(Rect(5, 5, 20, 20), 4);
  for (auto& v : {filling, centred, fixed}) root->addSubview(v);

  root->setFrame(Rect(0, 0, 600, 500));
  EXPECT_EQ(filling->frame(), Rect(10, 10, 580, 480));
  EXPECT_EQ(centred->frame(), Rect(150, 150, 300, 200));
  EXPECT_EQ(fixed->frame(), Rect(5, 5, 20, 20));

  // With this off the masks are ignored: the root shrinks back to 400 x 300 and `filling` keeps
  // 580 x 480.
  root->setAutoresizesSubviews(false);
  root->setFrame(Rect(0, 0, 400, 300));
  EXPECT_EQ(filling->frame(), Rect(10, 10, 580, 480));
}

TEST(ViewTreeTest, ViewsKnowTheirWindow) {
  auto window = std::make_shared<Window>(Rect(0, 0, 320, 480));
  auto v = makeView(Rect(), 1);
  // Null until the view is in a tree that has a window at its top.
  EXPECT_EQ(v->window(), nullptr);
  window->addSubview(v);
  EXPECT_EQ(v->window(), window.get());
}

}  // namespace
}  // namespace platform
