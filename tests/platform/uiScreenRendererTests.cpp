// The screen renderer: pixels read from the drawn image prove where each kind of view lands,
// what clips and fades it, and that only what changed is drawn again.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "platform/gl/GLView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Look.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/ScreenImageView.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"
#include "tests/support/TempHome.h"

namespace platform {
namespace {

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};

using Pixel = ScreenRenderer::Pixel;

bool near(Pixel p, int r, int g, int b, int tolerance = 12) {
  return std::abs(p.red - r) <= tolerance && std::abs(p.green - g) <= tolerance && std::abs(p.blue - b) <= tolerance;
}

std::string describe(Pixel p) {
  return "(" + std::to_string(p.red) + ", " + std::to_string(p.green) + ", " + std::to_string(p.blue) + ")";
}

#define EXPECT_PIXEL(renderer, x, y, r, g, b)          \
  EXPECT_TRUE(near((renderer).pixelAt(x, y), r, g, b)) \
      << "at " << (x) << "," << (y) << ": " << describe((renderer).pixelAt(x, y))

// A white window of 200 x 200 points, key and visible, drawn at `scale` with no status bar.
class ScreenRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application::shared().setStatusBarHidden(true);
    window->setBackgroundColor(Color::white());
    window->makeKeyAndVisible();
  }

  std::shared_ptr<View> addView(Rect frame, Color color, View* parent = nullptr) {
    auto view = std::make_shared<View>(frame);
    view->setBackgroundColor(color);
    (parent ? parent : window.get())->addSubview(view);
    return view;
  }

  // The word "Tandor" in `color`, in a label across the window's middle.
  std::shared_ptr<Label> addWordLabel(Color color) {
    auto label = std::make_shared<Label>(Rect(20, 60, 160, 40));
    label->setText("Tandor");
    label->setTextColor(color);
    window->addSubview(label);
    return label;
  }

  std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 200, 200));
  ScreenRenderer renderer{Size{200, 200}, 1};
};

TEST_F(ScreenRendererTest, AViewFillsItsFrameInPixelsAtTheScreensScale) {
  ScreenRenderer doubled(Size{200, 200}, 2);
  addView(Rect(10, 20, 30, 40), kRed);
  ASSERT_TRUE(doubled.update(window.get()));
  EXPECT_EQ(doubled.pixelWidth(), 400);
  EXPECT_EQ(doubled.pixelHeight(), 400);
  EXPECT_PIXEL(doubled, 20, 40, 255, 0, 0);   // top left corner
  EXPECT_PIXEL(doubled, 79, 119, 255, 0, 0);  // bottom right corner
  EXPECT_PIXEL(doubled, 19, 40, 255, 255, 255);
  EXPECT_PIXEL(doubled, 80, 40, 255, 255, 255);
  EXPECT_PIXEL(doubled, 20, 120, 255, 255, 255);
}

TEST_F(ScreenRendererTest, AChildIsClippedByAParentThatClipsAndOnlyThen) {
  for (bool clips : {true, false}) {
    ScreenRenderer fresh(Size{200, 200}, 1);
    auto parent = addView(Rect(10, 10, 50, 50), kBlue);
    parent->setClipsToBounds(clips);
    addView(Rect(30, 30, 60, 60), kRed, parent.get());
    fresh.update(window.get());
    SCOPED_TRACE(clips ? "clips" : "does not clip");
    EXPECT_PIXEL(fresh, 55, 55, 255, 0, 0);  // inside both
    EXPECT_PIXEL(fresh, 25, 25, 0, 0, 255);  // the parent alone
    if (clips) {
      EXPECT_PIXEL(fresh, 70, 70, 255, 255, 255);
    } else {
      EXPECT_PIXEL(fresh, 70, 70, 255, 0, 0);
    }
    parent->removeFromSuperview();
  }
}

TEST_F(ScreenRendererTest, AlphaBlendsAViewAndItsSubviewsWhileAHiddenViewDrawsNothing) {
  auto faint = addView(Rect(0, 0, 100, 100), kBlue);
  faint->setAlpha(0.5);
  addView(Rect(50, 50, 20, 20), kRed, faint.get());  // opaque itself, faded with its parent
  auto hidden = addView(Rect(120, 120, 50, 50), kRed);
  hidden->setHidden(true);
  renderer.update(window.get());
  EXPECT_PIXEL(renderer, 10, 10, 128, 128, 255);
  EXPECT_PIXEL(renderer, 60, 60, 255, 128, 128);
  EXPECT_PIXEL(renderer, 140, 140, 255, 255, 255);
}

TEST_F(ScreenRendererTest, ATransformRotatesTheViewAboutItsCentre) {
  auto bar = addView(Rect(40, 90, 120, 20), kRed);  // a wide bar centred at 100, 100
  bar->setTransform(AffineTransform::makeRotation(static_cast<float>(M_PI / 2)));
  renderer.update(window.get());
  EXPECT_PIXEL(renderer, 100, 50, 255, 0, 0);  // now tall
  EXPECT_PIXEL(renderer, 100, 150, 255, 0, 0);
  EXPECT_PIXEL(renderer, 50, 100, 255, 255, 255);  // and no longer wide
  EXPECT_PIXEL(renderer, 150, 100, 255, 255, 255);
}

// The box holding every pixel of `color` inside `area`, or nothing.
std::optional<Rect> inkBox(const ScreenRenderer& r, Rect area, int red, int green, int blue) {
  std::optional<Rect> box;
  for (int y = static_cast<int>(area.minY()); y < area.maxY(); ++y) {
    for (int x = static_cast<int>(area.minX()); x < area.maxX(); ++x) {
      if (!near(r.pixelAt(x, y), red, green, blue, 60)) continue;
      Rect dot(x, y, 1, 1);
      box = box ? box->united(dot) : dot;
    }
  }
  return box;
}

TEST_F(ScreenRendererTest, ALabelDrawsItsTextInItsFrameInItsColourAndAlignment) {
  struct Case {
    TextAlignment alignment;
    const char* name;
  };
  for (Case c : {Case{TextAlignment::Left, "left"}, Case{TextAlignment::Center, "centre"},
                 Case{TextAlignment::Right, "right"}}) {
    SCOPED_TRACE(c.name);
    ScreenRenderer fresh(Size{200, 200}, 1);
    auto label = addWordLabel(kRed);
    label->setTextAlignment(c.alignment);
    fresh.update(window.get());
    auto ink = inkBox(fresh, Rect(0, 0, 200, 200), 255, 0, 0);
    ASSERT_TRUE(ink);
    EXPECT_GE(ink->minY(), 60);
    EXPECT_LE(ink->maxY(), 100);
    EXPECT_GT(ink->width(), 40);      // a word, not a speck
    EXPECT_NEAR(ink->midY(), 80, 4);  // centred vertically
    switch (c.alignment) {
      case TextAlignment::Left: EXPECT_NEAR(ink->minX(), 20, 4); break;
      case TextAlignment::Center: EXPECT_NEAR(ink->midX(), 100, 4); break;
      case TextAlignment::Right: EXPECT_NEAR(ink->maxX(), 180, 4); break;
    }
    label->removeFromSuperview();
  }
}

// Forty rows, each with its own background: row i is (i * 6, 100, 255 - i * 6).
class ShadedRows : public TableViewDataSource {
 public:
  int tableViewNumberOfRowsInSection(TableView&, int) override { return 40; }
  std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView&, IndexPath ip) override {
    auto cell = std::make_shared<TableViewCell>();
    cell->setBackgroundColor(shade(ip.row));
    cell->textLabel()->setText("Row " + std::to_string(ip.row));
    return cell;
  }
  static Color shade(int row) { return {row * 6 / 255.0f, 100 / 255.0f, (255 - row * 6) / 255.0f, 1}; }
};

TEST_F(ScreenRendererTest, ATableScrolledToRowTenShowsItAtTheTop) {
  ShadedRows rows;
  auto table = std::make_shared<TableView>(Rect(0, 20, 200, 180));
  table->setDataSource(&rows);
  window->addSubview(table);
  table->reloadData();
  table->setContentOffset({0, 10 * TableView::kDefaultRowHeight});
  renderer.update(window.get());
  EXPECT_PIXEL(renderer, 150, 22, 60, 100, 195);                                                       // row 10
  EXPECT_PIXEL(renderer, 150, 20 + static_cast<int>(TableView::kDefaultRowHeight) + 2, 66, 100, 189);  // row 11
  EXPECT_PIXEL(renderer, 150, 10, 255, 255, 255);  // above the table: nothing scrolled out
  // The row's title is drawn in it.
  EXPECT_TRUE(inkBox(renderer, Rect(0, 20, 100, 44), 0, 0, 0));
}

// While editing, row 0 deletes (a red disc with a bar), row 1 inserts (a green disc with a plus)
// and row 2 has no control.
TEST_F(ScreenRendererTest, EditingShowsEachRowsOwnEditingControl) {
  struct Styles : TableViewDelegate {
    TableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(TableView&, IndexPath ip) override {
      const TableViewCellEditingStyle styles[] = {TableViewCellEditingStyle::Delete, TableViewCellEditingStyle::Insert,
                                                  TableViewCellEditingStyle::None};
      return styles[ip.row % 3];
    }
  } styles;
  ShadedRows rows;
  auto table = std::make_shared<TableView>(Rect(0, 0, 200, 200));
  table->setDataSource(&rows);
  table->setDelegate(&styles);
  window->addSubview(table);
  table->setEditing(true);
  table->reloadData();
  renderer.update(window.get());
  const int rowHeight = static_cast<int>(TableView::kDefaultRowHeight);
  auto control = [&](int row) { return Rect(0, row * rowHeight, 40, rowHeight); };
  EXPECT_TRUE(inkBox(renderer, control(0), 255, 59, 48));
  EXPECT_FALSE(inkBox(renderer, control(0), 51, 199, 89));
  auto plus = inkBox(renderer, control(1), 51, 199, 89);
  EXPECT_TRUE(plus);
  EXPECT_FALSE(inkBox(renderer, control(1), 255, 59, 48));
  // The plus's upright bar: white above the disc's centre, where a delete control is green.
  ASSERT_TRUE(plus);
  EXPECT_PIXEL(renderer, static_cast<int>(plus->midX()), static_cast<int>(plus->midY()) - 4, 255, 255, 255);
  EXPECT_FALSE(inkBox(renderer, control(2), 255, 59, 48));
  EXPECT_FALSE(inkBox(renderer, control(2), 51, 199, 89));
  table->setDelegate(nullptr);
}

// A row with a picture at its right (a file's preview): its Delete button is drawn where the
// picture was, and a touch there deletes the row instead of landing on the picture.
TEST_F(ScreenRendererTest, TheDeleteButtonOfARowWithAPictureIsOnTopAndTakesItsTouch) {
  struct PictureRows : TableViewDataSource {
    int tableViewNumberOfRowsInSection(TableView&, int) override { return count; }
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView&, IndexPath) override {
      auto cell = std::make_shared<TableViewCell>();
      cell->textLabel()->setText("A long title that would run under the button");
      auto picture = std::make_shared<View>(Rect(0, 0, 100, 40));
      picture->setBackgroundColor(kBlue);
      cell->setAccessoryView(picture);
      return cell;
    }
    void tableViewCommitEditingStyleForRowAtIndexPath(TableView& table, TableViewCellEditingStyle,
                                                      IndexPath ip) override {
      deleted.push_back(ip.row);
      --count;
      table.deleteRowsAtIndexPaths({ip}, TableViewRowAnimation::None);
    }
    int count = 2;
    std::vector<int> deleted;
  } rows;
  auto table = std::make_shared<TableView>(Rect(0, 0, 200, 200));
  table->setDataSource(&rows);
  window->addSubview(table);
  table->setEditing(true);
  table->reloadData();
  auto tap = [&](Point p) {
    window->touchBegan(0, p);
    window->touchEnded(0);
  };
  renderer.update(window.get());
  tap({20, TableView::kDefaultRowHeight / 2});  // the red disc of row 0
  renderer.update(window.get());
  auto cell = table->cellForRowAtIndexPath(IndexPath::forRow(0));
  ASSERT_TRUE(cell && cell->isShowingDeleteConfirmation());
  Rect button = cell->deleteButtonRect();
  EXPECT_FALSE(inkBox(renderer, button, 0, 0, 255));
  auto red = inkBox(renderer, button, 199, 26, 20);
  ASSERT_TRUE(red);
  EXPECT_GT(red->width(), button.width() * 0.9);
  EXPECT_LE(cell->textLabel()->frame().maxX(), button.minX());

  tap({button.midX(), button.midY()});
  EXPECT_EQ(rows.deleted, std::vector<int>{0});
  table->setDataSource(nullptr);
}

TEST_F(ScreenRendererTest, ALabelsShadowIsItsTextInTheShadowColourMovedByTheOffset) {
  struct Case {
    const char* name;
    Color shadow;
    Size offset;
  };
  for (Case c : {Case{"none by default", Color::clear(), {0, -1}}, Case{"down and right", kRed, {3, 4}},
                 Case{"up and left", kRed, {-2, -3}}}) {
    SCOPED_TRACE(c.name);
    ScreenRenderer fresh(Size{200, 200}, 1);
    auto label = addWordLabel(kBlue);
    label->setShadowColor(c.shadow);
    label->setShadowOffset(c.offset);
    fresh.update(window.get());
    auto text = inkBox(fresh, Rect(0, 0, 200, 200), 0, 0, 255);
    auto shadow = inkBox(fresh, Rect(0, 0, 200, 200), 255, 0, 0);
    ASSERT_TRUE(text);
    if (c.shadow.alpha == 0) {
      EXPECT_FALSE(shadow);
    } else {
      // The text covers most of its shadow; the shadow's far edges show where it went.
      ASSERT_TRUE(shadow);
      EXPECT_NEAR(shadow->width(), text->width(), 1);
      EXPECT_NEAR(shadow->height(), text->height(), 1);
      EXPECT_NEAR(shadow->minX() - text->minX(), c.offset.width, 1);
      EXPECT_NEAR(shadow->minY() - text->minY(), c.offset.height, 1);
    }
    label->removeFromSuperview();
  }
}

// Pixels where the image `renderer` last drew differs from a full drawing of `window`.
int pixelsUnlikeAFullDrawing(const ScreenRenderer& renderer, Window& window) {
  ScreenRenderer full(Size{200, 200}, renderer.scale());
  full.update(&window);  // a first frame draws everything
  int differing = 0;
  for (int y = 0; y < full.pixelHeight(); ++y) {
    for (int x = 0; x < full.pixelWidth(); ++x) {
      Pixel a = renderer.pixelAt(x, y), b = full.pixelAt(x, y);
      differing += a.red != b.red || a.green != b.green || a.blue != b.blue;
    }
  }
  return differing;
}

// Rows shorter than their titles' lines: the text shows above and below each label's frame,
// and a change must redraw all of it, in sight or after a scroll brings the row back.
TEST_F(ScreenRendererTest, AChangedCellTitleIsRedrawnWhereverItsTextShows) {
  ShadedRows rows;
  auto table = std::make_shared<TableView>(Rect(0, 20, 200, 180));
  table->setDataSource(&rows);
  table->setRowHeight(14);
  window->addSubview(table);
  renderer.update(window.get());
  auto title = [&](int row) { return table->cellForRowAtIndexPath({0, row})->textLabel(); };
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"a title in sight", [&] { title(2)->setText("Wg Wg Wg Wg"); }},
      {"a shorter title", [&] { title(2)->setText("W"); }},
      {"the row below selected",
       [&] {
         table->selectRowAtIndexPath({0, 3});
       }},
      {"scrolled away",
       [&] {
         table->setContentOffset({0, 25 * 14});
       }},
      {"a title out of sight", [&] { title(2)->setText("Back again"); }},
      {"scrolled back",
       [&] {
         table->setContentOffset({0, 0});
       }},
  };
  for (const Step& step : steps) {
    step.change();
    renderer.update(window.get());
    EXPECT_EQ(pixelsUnlikeAFullDrawing(renderer, *window), 0) << step.what;
  }
}

TEST_F(ScreenRendererTest, AViewRedrawnBelowALabelsOverflowingTextKeepsTheText) {
  auto behind = addView(Rect(10, 114, 180, 8), kBlue);
  auto label = std::make_shared<Label>(Rect(10, 100, 180, 10));
  label->setFontSize(24);
  label->setText("Wg Wg Wg");
  window->addSubview(label);
  renderer.update(window.get());
  behind->setBackgroundColor(kRed);
  renderer.update(window.get());
  EXPECT_EQ(pixelsUnlikeAFullDrawing(renderer, *window), 0);
}

TEST_F(ScreenRendererTest, AnAlertShowsItsButtonsInTheMiddleOfADimmedScreen) {
  AlertView::clearShownAlerts();
  auto alert =
      std::make_shared<AlertView>("Download", "Keep the file?", nullptr, "Cancel", std::vector<std::string>{"Keep"});
  alert->show();
  ScreenRenderer large(Size{400, 400}, 1);
  window->setFrame(Rect(0, 0, 400, 400));
  large.update(window.get());
  EXPECT_PIXEL(large, 5, 5, 153, 153, 153);  // white under 40% black
  auto layout = alert->layoutInScreen(Rect(0, 0, 400, 400));
  ASSERT_EQ(layout.buttons.size(), 2u);
  EXPECT_NEAR(layout.box.midX(), 200, 1);
  EXPECT_NEAR(layout.box.midY(), 200, 1);
  // Each button's title is drawn in the tint, inside its button, in the box's lower part.
  for (const Rect& button : layout.buttons) {
    auto ink = inkBox(large, button, 0, 122, 255);
    ASSERT_TRUE(ink);
    EXPECT_NEAR(ink->midX(), button.midX(), 3);
    EXPECT_GT(ink->minY(), layout.box.midY());
  }
  // A message changed while the alert shows is drawn again; nothing else changed, nothing drawn.
  EXPECT_FALSE(large.update(window.get()));
  auto inkIn = [&](Rect area) {
    std::vector<int> ink;
    for (int y = static_cast<int>(area.minY()); y < area.maxY(); ++y) {
      for (int x = static_cast<int>(area.minX()); x < area.maxX(); ++x) ink.push_back(large.pixelAt(x, y).red);
    }
    return ink;
  };
  auto before = inkIn(layout.message);
  alert->setMessage("Drop the file?");
  ASSERT_TRUE(large.update(window.get()));
  ASSERT_EQ(alert->layoutInScreen(Rect(0, 0, 400, 400)).message, layout.message);
  EXPECT_NE(inkIn(layout.message), before);
  alert->answer(0);
}

// A page's prompt: the default text shows selected, and what is typed and deleted is drawn as
// it happens.
TEST_F(ScreenRendererTest, APromptsFieldIsDrawnAsItIsTyped) {
  AlertView::clearShownAlerts();
  auto alert = std::make_shared<AlertView>("example.com", "Name?", nullptr, "Cancel", std::vector<std::string>{"OK"});
  alert->setAlertViewStyle(AlertViewStyle::PlainTextInput);
  TextField& field = *alert->textFieldAtIndex(0);
  field.setText("dflt");
  field.selectAll();
  alert->show();
  ScreenRenderer large(Size{400, 400}, 1);
  window->setFrame(Rect(0, 0, 400, 400));
  large.update(window.get());
  Rect area = alert->layoutInScreen(Rect(0, 0, 400, 400)).fields.at(0);
  auto inkIn = [&] {
    std::vector<int> ink;
    for (int y = static_cast<int>(area.minY()); y < area.maxY(); ++y) {
      for (int x = static_cast<int>(area.minX()); x < area.maxX(); ++x) ink.push_back(large.pixelAt(x, y).green);
    }
    return ink;
  };
  auto selected = inkIn();
  field.insertText("abc");
  EXPECT_EQ(field.text(), "abc");
  ASSERT_TRUE(large.update(window.get()));
  auto typed = inkIn();
  EXPECT_NE(typed, selected);
  field.deleteBackward();
  ASSERT_TRUE(large.update(window.get()));
  EXPECT_NE(inkIn(), typed);
  alert->answer(0);
}

// Under an alert the screen keeps changing (a session's pictures): each frame must show the
// alert as drawing it there and then would, also once its message changes and at scales and
// screen sizes that put its box between pixels.
TEST_F(ScreenRendererTest, AnAlertOverChangingPicturesLooksAsIfDrawnAtEachFrame) {
  struct Case {
    Size screen;
    double scale;
  } cases[] = {{{200, 200}, 1}, {{201, 203}, 1}, {{201, 203}, 2}, {{200, 200}, 1.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.screen.width) + "x" + std::to_string(c.screen.height) + " at " +
                 std::to_string(c.scale));
    AlertView::clearShownAlerts();
    window->setFrame(Rect(Point{}, c.screen));
    auto picture = addView(Rect(Point{}, c.screen), kRed);
    auto alert = std::make_shared<AlertView>("Flash Usage", "Press the bolt.", nullptr, "I Understand");
    alert->show();
    ScreenRenderer screen(c.screen, c.scale);
    const Rect whole(Point{}, c.screen);
    // What drawing the window, the dimming and the alert straight onto the screen gives.
    auto expected = [&] {
      cairo_surface_t* surface =
          cairo_image_surface_create(CAIRO_FORMAT_ARGB32, screen.pixelWidth(), screen.pixelHeight());
      cairo_t* cr = cairo_create(surface);
      cairo_scale(cr, c.scale, c.scale);
      {
        Canvas canvas(cr);
        drawViewTree(*window, canvas);
        canvas.fillRect(whole, look::kDim);
        alert->draw(canvas, whole);
      }
      cairo_destroy(cr);
      cairo_surface_flush(surface);
      return surface;
    };
    const Color colours[] = {kRed, kBlue, Color::white(), kRed};
    for (std::size_t frame = 0; frame < std::size(colours); ++frame) {
      picture->setBackgroundColor(colours[frame]);
      if (frame == 2) alert->setMessage("Press the lightning bolt button, then the gear.");
      ASSERT_TRUE(screen.update(window.get()));
      cairo_surface_t* reference = expected();
      const auto drawn = screen.wholeScreen();
      const unsigned char* want = cairo_image_surface_get_data(reference);
      const int wantStride = cairo_image_surface_get_stride(reference);
      int worst = 0;
      for (int y = 0; y < drawn.height; ++y) {
        for (int x = 0; x < drawn.width * 4; ++x) {
          worst = std::max(worst, std::abs(drawn.data[y * drawn.stride + x] - want[y * wantStride + x]));
        }
      }
      cairo_surface_destroy(reference);
      EXPECT_LE(worst, 2) << "frame " << frame;
    }
    alert->answer(0);
    picture->removeFromSuperview();
  }
}

TEST_F(ScreenRendererTest, APopoverIsDrawnOnTopNextToItsAnchor) {
  auto content = std::make_shared<ViewController>();
  content->view()->setBackgroundColor(kRed);
  content->setContentSizeForViewInPopover({80, 60});
  auto popover = std::make_shared<PopoverController>(content);
  addView(Rect(0, 0, 200, 200), kBlue);  // the screen's content, under the popover
  popover->presentFromRectInView(Rect(90, 20, 20, 20), window.get(), PopoverArrowDirectionAny, false);
  renderer.update(window.get());
  EXPECT_PIXEL(renderer, 100, 45, 255, 0, 0);  // just below the anchor, centred on it
  EXPECT_PIXEL(renderer, 62, 98, 255, 0, 0);
  EXPECT_PIXEL(renderer, 100, 30, 0, 0, 255);
  EXPECT_PIXEL(renderer, 100, 105, 0, 0, 255);
  popover->dismiss(false);
  renderer.update(window.get());
  EXPECT_PIXEL(renderer, 100, 45, 0, 0, 255);
}

// A popover opened from a bar item stands next to the item where its bar draws it: above an item
// of a toolbar at the foot, below one of a navigation bar at the top; an item that no bar shows
// leaves it under the bars at the right.
TEST_F(ScreenRendererTest, APopoverFromABarItemStandsNextToWhereTheBarDrawsIt) {
  enum class Shown { OnToolbarAtFoot, OnNavigationBarAtTop, OnNoBar };
  struct Case {
    Shown shown;
    const char* name;
  } cases[] = {
      {Shown::OnToolbarAtFoot, "toolbar"}, {Shown::OnNavigationBarAtTop, "navigation bar"}, {Shown::OnNoBar, "none"}};
  for (const auto& c : cases) {
    auto item = BarButtonItem::withTitle("Add", BarButtonItemStyle::Plain, {});
    std::shared_ptr<View> bar;
    if (c.shown == Shown::OnToolbarAtFoot) {
      auto toolbar = std::make_shared<Toolbar>(Rect(0, 156, 200, 44));
      toolbar->setItems({BarButtonItem::flexibleSpace(), item});
      bar = toolbar;
    } else if (c.shown == Shown::OnNavigationBarAtTop) {
      auto navigation = std::make_shared<NavigationBar>(Rect(0, 0, 200, NavigationBar::kHeight));
      auto top = std::make_shared<NavigationItem>();
      top->setRightBarButtonItem(item);
      navigation->setItems({top});
      bar = navigation;
    }
    if (bar) window->addSubview(bar);
    auto content = std::make_shared<ViewController>();
    content->setContentSizeForViewInPopover({60, 40});
    auto popover = std::make_shared<PopoverController>(content);
    popover->presentFromBarButtonItem(*item, PopoverArrowDirectionAny, false);
    ASSERT_NE(popover->panel(), nullptr) << c.name;
    Rect panel = popover->panel()->frame();
    if (bar) {
      ASSERT_EQ(popover->anchorView(), bar.get()) << c.name;
      Rect anchor = bar->convertRectToView(popover->anchorRect(), window.get());
      EXPECT_GT(anchor.width(), 0) << c.name;
      EXPECT_LE(panel.minX(), anchor.midX()) << c.name;
      EXPECT_GE(panel.maxX(), anchor.midX()) << c.name;
      if (c.shown == Shown::OnToolbarAtFoot) {
        EXPECT_DOUBLE_EQ(panel.maxY(), anchor.minY()) << c.name;
      } else {
        EXPECT_DOUBLE_EQ(panel.minY(), anchor.maxY()) << c.name;
      }
    } else {
      EXPECT_EQ(popover->anchorView(), nullptr);
      EXPECT_DOUBLE_EQ(panel.maxX(), 192);  // the window's right edge less its margin
      EXPECT_DOUBLE_EQ(panel.minY(), 64);   // under the status and navigation bars
    }
    popover->dismiss(false);
    if (bar) bar->removeFromSuperview();
  }
}

// A GL view whose picture is read back as one colour, given as a word of the screen's layout.
class SolidGLView : public GLView {
 public:
  SolidGLView(Rect frame, std::uint32_t word, bool opaque)
      : GLView(frame),
        picture_(std::make_shared<ScreenImage>(ScreenImage{8, 6, opaque, std::vector<std::uint32_t>(8 * 6, word)})) {}
  std::shared_ptr<const ScreenImage> shownPicture() const override { return picture_; }
  std::shared_ptr<const ScreenImage> currentShownPicture() const override { return picture_; }

 private:
  std::shared_ptr<const ScreenImage> picture_;
};

// A GL view's picture is drawn as it is: an opaque one covers what is under it whatever its
// alpha bytes hold (a read-back need not set them), a translucent one (premultiplied) blends.
TEST_F(ScreenRendererTest, AGLViewShowsWhatItsPictureHolds) {
  struct Case {
    const char* name;
    std::uint32_t word;
    bool opaque;
    int red, green, blue;
  };
  for (const Case& c :
       {Case{"opaque", 0xFF1EC85A, true, 30, 200, 90}, Case{"opaque, alpha bytes 0", 0x001EC85A, true, 30, 200, 90},
        Case{"half red over white", 0x80800000, false, 255, 127, 127}}) {
    SCOPED_TRACE(c.name);
    auto view = std::make_shared<SolidGLView>(Rect(50, 50, 100, 80), c.word, c.opaque);
    window->addSubview(view);
    renderer.update(window.get());
    EXPECT_PIXEL(renderer, 55, 55, c.red, c.green, c.blue);
    EXPECT_PIXEL(renderer, 145, 125, c.red, c.green, c.blue);
    EXPECT_PIXEL(renderer, 45, 55, 255, 255, 255);
    view->removeFromSuperview();
  }
}

// A view that notes whether it was drawn.
class ProbeView : public View {
 public:
  using View::View;
  void draw(Canvas& canvas) const override {
    drawn = true;
    View::draw(canvas);
  }
  mutable bool drawn = false;
};

// Where a view covers the redrawn area with opaque pixels (a session's picture), the area is not
// cleared and nothing under that view is drawn: the picture replaces it all. Anything short of
// covering it (translucency, a faded or turned view, a clip, a picture fitted inside its view)
// draws what is under it as before. A small red mark under the candidate is hidden: each case
// shows what a wrong guess would leave there (the mark, or the candidate blended over it).
TEST_F(ScreenRendererTest, WhatAnOpaqueViewCoversIsNeitherClearedNorDrawnBelowIt) {
  constexpr Color kGreen{0, 1, 0, 1};
  constexpr Color kHalfGreen{0, 1, 0, 0.5};
  const Rect frame(50, 50, 100, 80);
  auto picture = [](int width, int height, std::uint32_t word, bool opaque) {
    return std::make_shared<ScreenImage>(
        ScreenImage{width, height, opaque, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, word)});
  };
  auto coloured = [&](Rect at, Color color) {
    auto view = std::make_shared<View>(at);
    view->setBackgroundColor(color);
    return view;
  };
  auto shownImage = [&](ViewContentMode mode) {
    auto view = std::make_shared<ScreenImageView>(frame);
    view->setContentMode(mode);
    view->showPicture(picture(10, 10, 0xFF00FF00, true));
    return view;
  };
  struct Case {
    const char* name;
    std::function<std::shared_ptr<View>()> candidate;
    bool hidesWhatIsBelow;
    int red, green, blue;  // at the mark
  };
  const Case cases[] = {
      {"opaque colour", [&] { return coloured(frame, kGreen); }, true, 0, 255, 0},
      {"translucent colour", [&] { return coloured(frame, kHalfGreen); }, false, 0, 128, 128},
      {"faded view",
       [&] {
         auto view = coloured(frame, kGreen);
         view->setAlpha(0.5);
         return view;
       },
       false, 0, 128, 128},
      {"in a faded superview",
       [&] {
         auto holder = std::make_shared<View>(frame);
         holder->setAlpha(0.5);
         holder->addSubview(coloured(Rect(0, 0, 100, 80), kGreen));
         return holder;
       },
       false, 0, 128, 128},
      {"turned by 45 degrees",
       [&] {
         auto view = coloured(frame, kGreen);
         view->setTransform(AffineTransform::makeRotation(static_cast<float>(M_PI / 4)));
         return view;
       },
       false, 0, 0, 255},
      {"clipped by its superview",
       [&] {
         auto holder = std::make_shared<View>(Rect(60, 60, 100, 100));
         holder->setClipsToBounds(true);
         holder->addSubview(coloured(Rect(-10, -10, 100, 80), kGreen));
         return holder;
       },
       false, 0, 0, 255},
      {"GL view with an opaque picture", [&] { return std::make_shared<SolidGLView>(frame, 0xFF00FF00, true); }, true,
       0, 255, 0},
      {"GL view with a translucent picture", [&] { return std::make_shared<SolidGLView>(frame, 0x80008000, false); },
       false, 0, 128, 128},
      {"picture filling its view", [&] { return shownImage(ViewContentMode::ScaleToFill); }, true, 0, 255, 0},
      {"picture fitted inside its view", [&] { return shownImage(ViewContentMode::ScaleAspectFit); }, false, 0, 0, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto below = std::make_shared<ProbeView>(Rect(40, 40, 120, 100));
    below->setBackgroundColor(kBlue);
    window->addSubview(below);
    auto mark = coloured(Rect(51, 51, 4, 4), kRed);
    window->addSubview(mark);
    auto candidate = c.candidate();
    window->addSubview(candidate);
    renderer.update(window.get());

    mark->removeFromSuperview();
    below->drawn = false;
    ASSERT_TRUE(renderer.update(window.get()));
    EXPECT_EQ(below->drawn, !c.hidesWhatIsBelow);
    EXPECT_PIXEL(renderer, 53, 53, c.red, c.green, c.blue);
    EXPECT_PIXEL(renderer, 45, 135, 0, 0, 255);  // below, outside the candidate
    below->removeFromSuperview();
    candidate->removeFromSuperview();
    renderer.update(window.get());
  }
}

// A picture that fills the screen pixel for pixel (a session's video) is shown straight from
// itself: the window copies the drawn areas from the parts the update names, and never sees
// anything but what the screen's image holds once read whole, whatever comes and goes over the
// picture (a pointer moving, the status bar) and whatever picture replaces it. Each step checks
// the window built from the parts, pixel by pixel, against the image read whole.
TEST_F(ScreenRendererTest, APictureFillingTheScreenIsShownFromItselfAndTheWindowGetsWhatTheImageHolds) {
  constexpr int kSide = 200;
  // Left half one colour, right half another, so that a part read at the wrong place shows.
  auto picture = [](std::uint32_t left, std::uint32_t right) {
    auto image = std::make_shared<ScreenImage>(ScreenImage{kSide, kSide, true, {}});
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) image->pixels.push_back(x < kSide / 2 ? left : right);
    }
    return image;
  };
  auto video = std::make_shared<ScreenImageView>(Rect(0, 0, kSide, kSide));
  video->setContentMode(ViewContentMode::ScaleToFill);
  window->addSubview(video);
  // Placed between pixels, as a pointer following the mouse often is: its edges' pixels are
  // shared with the picture, which the update then reads as well.
  auto pointer = std::make_shared<View>(Rect(20.5, 30.5, 10, 12));
  pointer->setBackgroundColor(kRed);
  pointer->setHidden(true);
  window->addSubview(pointer);

  std::vector<std::uint32_t> shownInWindow(kSide * kSide, 0);
  auto copyToWindow = [&] {
    for (const ScreenRenderer::DrawnPart& part : renderer.drawnParts()) {
      const ScreenRenderer::Pixels& from = part.pixels;
      for (int y = static_cast<int>(part.rect.minY()); y < static_cast<int>(part.rect.maxY()); ++y) {
        for (int x = static_cast<int>(part.rect.minX()); x < static_cast<int>(part.rect.maxX()); ++x) {
          const unsigned char* row =
              from.data + static_cast<std::ptrdiff_t>(y - static_cast<int>(from.origin.y)) * from.stride;
          shownInWindow[y * kSide + x] =
              reinterpret_cast<const std::uint32_t*>(row)[x - static_cast<int>(from.origin.x)];
        }
      }
    }
  };
  // How many of the window's pixels differ from the image read whole (opaque: alpha left out).
  auto differences = [&] {
    const ScreenRenderer::Pixels whole = renderer.wholeScreen();
    int count = 0;
    for (int y = 0; y < kSide; ++y) {
      const auto* row =
          reinterpret_cast<const std::uint32_t*>(whole.data + static_cast<std::ptrdiff_t>(y) * whole.stride);
      for (int x = 0; x < kSide; ++x) count += ((row[x] ^ shownInWindow[y * kSide + x]) & 0xFFFFFF) != 0;
    }
    return count;
  };
  const auto first = picture(0xFF10C040, 0xFF2040E0), second = picture(0xFFE0A020, 0xFF606060);
  struct Step {
    const char* name;
    std::function<void()> change;
    const ScreenImage* shownAsIs;  // the picture the update reads from, or nullptr: the image
    Point probe;                   // a point whose colour is checked
    int red, green, blue;
  };
  const Step steps[] = {
      {"the first picture", [&] { video->showPicture(first); }, first.get(), {150, 150}, 0x20, 0x40, 0xE0},
      {"a pointer comes over it", [&] { pointer->setHidden(false); }, first.get(), {25, 35}, 255, 0, 0},
      {"the next picture under the pointer",
       [&] { video->showPicture(second); },
       second.get(),
       {50, 150},
       0xE0,
       0xA0,
       0x20},
      {"the pointer moves",
       [&] { pointer->setFrame(Rect(140.5, 60.5, 10, 12)); },
       second.get(),
       {25, 35},
       0xE0,
       0xA0,
       0x20},
      // A faded view reaches no further than its own area, as the browser's faded controls
      // over a session's picture: the picture is still shown from itself around it.
      {"the pointer faded", [&] { pointer->setAlpha(0.5); }, second.get(), {145, 65}, 0xB0, 0x30, 0x30},
      {"the pointer turned, which may reach anywhere",
       [&] { pointer->setTransform(AffineTransform::makeRotation(static_cast<float>(M_PI / 4))); },
       nullptr,
       {145, 65},
       0xB0,
       0x30,
       0x30},
      {"the pointer upright and opaque again",
       [&] {
         pointer->setTransform(AffineTransform::identity());
         pointer->setAlpha(1);
       },
       second.get(),
       {145, 65},
       255,
       0,
       0},
      {"the status bar over everything",
       [&] { Application::shared().setStatusBarHidden(false); },
       nullptr,
       {145, 65},
       255,
       0,
       0},
      {"the status bar gone, the first picture again",
       [&] {
         Application::shared().setStatusBarHidden(true);
         video->showPicture(first);
       },
       first.get(),
       {50, 150},
       0x10,
       0xC0,
       0x40},
      {"the picture no longer pixel for pixel",
       [&] { video->setFrame(Rect(0, 0, kSide, kSide + 2)); },
       nullptr,
       {150, 150},
       0x20,
       0x40,
       0xE0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    ASSERT_TRUE(renderer.update(window.get()));
    const auto parts = renderer.drawnParts();
    const bool fromPicture = std::ranges::any_of(parts, [&](const ScreenRenderer::DrawnPart& part) {
      return step.shownAsIs &&
             part.pixels.data == reinterpret_cast<const unsigned char*>(step.shownAsIs->pixels.data());
    });
    EXPECT_EQ(fromPicture, step.shownAsIs != nullptr);
    copyToWindow();
    EXPECT_EQ(differences(), 0);
    EXPECT_PIXEL(renderer, static_cast<int>(step.probe.x), static_cast<int>(step.probe.y), step.red, step.green,
                 step.blue);
  }
  Application::shared().setStatusBarHidden(true);
}

// A segmented control (the session's mouse modes over its picture) is drawn once and then put
// on the screen from its kept pixels while it shows the same: after every change (its
// selection, its state, its place by part of a pixel or by whole pixels, its size, its
// background) the screen shows what a control drawn afresh with the same changes shows.
TEST_F(ScreenRendererTest, AKeptSegmentedControlShowsWhatAFreshOneShowsAfterEveryChange) {
  auto make = [] {
    auto control =
        std::make_shared<SegmentedControl>(std::vector<std::string>{"One", "Two", "Three"}, Rect(20, 30, 150, 30));
    control->setSelectedSegmentIndex(0);
    return control;
  };
  const std::function<void(SegmentedControl&)> changes[] = {
      [](SegmentedControl&) {},
      [](SegmentedControl& c) { c.setSelectedSegmentIndex(2); },
      [](SegmentedControl& c) { c.setEnabled(false); },
      [](SegmentedControl& c) { c.setFrame(Rect(20.5, 30.25, 150, 30)); },
      [](SegmentedControl& c) { c.setFrame(Rect(31.5, 41.25, 150, 30)); },
      [](SegmentedControl& c) { c.setFrame(Rect(31.5, 41.25, 120, 30)); },
      [](SegmentedControl& c) { c.setBackgroundColor(kRed); },
  };
  auto kept = make();
  window->addSubview(kept);
  renderer.update(window.get());
  for (std::size_t step = 0; step < std::size(changes); ++step) {
    SCOPED_TRACE("change " + std::to_string(step));
    changes[step](*kept);
    renderer.update(window.get());
    auto freshWindow = std::make_shared<Window>(Rect(0, 0, 200, 200));
    freshWindow->setBackgroundColor(Color::white());
    freshWindow->setHidden(false);
    auto fresh = make();
    for (std::size_t done = 0; done <= step; ++done) changes[done](*fresh);
    freshWindow->addSubview(fresh);
    ScreenRenderer freshRenderer{Size{200, 200}, 1};
    freshRenderer.update(freshWindow.get());
    int differing = 0;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 200; ++x) {
        const Pixel a = renderer.pixelAt(x, y), b = freshRenderer.pixelAt(x, y);
        differing += a.red != b.red || a.green != b.green || a.blue != b.blue;
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

// A picture filling a view that lies on whole pixels within the screen (a session's video under
// the browser's bars) is shown from itself as well when it changes: the redrawn area stops at
// the view's edges, and the views beside it, and those under it, are not drawn again.
TEST_F(ScreenRendererTest, APictureFillingAViewOnWholePixelsIsShownFromItselfAndNothingBesideItIsDrawn) {
  auto bar = std::make_shared<ProbeView>(Rect(0, 0, 200, 40));
  bar->setBackgroundColor(kBlue);
  window->addSubview(bar);
  auto under = std::make_shared<ProbeView>(Rect(0, 40, 200, 160));
  under->setBackgroundColor(kRed);
  window->addSubview(under);
  auto video = std::make_shared<ScreenImageView>(Rect(0, 40, 200, 120));
  video->setContentMode(ViewContentMode::ScaleToFill);
  window->addSubview(video);
  auto picture = [](std::uint32_t colour) {
    return std::make_shared<ScreenImage>(ScreenImage{200, 120, true, std::vector<std::uint32_t>(200 * 120, colour)});
  };
  video->showPicture(picture(0xFF00FF00));
  renderer.update(window.get());

  for (std::uint32_t colour : {0xFFFFFF00u, 0xFF00FFFFu}) {
    auto next = picture(colour);
    bar->drawn = under->drawn = false;
    video->showPicture(next);
    ASSERT_TRUE(renderer.update(window.get()));
    EXPECT_FALSE(bar->drawn);
    EXPECT_FALSE(under->drawn);
    const auto parts = renderer.drawnParts();
    ASSERT_FALSE(parts.empty());
    for (const ScreenRenderer::DrawnPart& part : parts) {
      EXPECT_EQ(part.pixels.data, reinterpret_cast<const unsigned char*>(next->pixels.data()));
      EXPECT_GE(part.rect.minY(), 40);
      EXPECT_LE(part.rect.maxY(), 160);
    }
    EXPECT_PIXEL(renderer, 100, 100, colour >> 16 & 0xFF, colour >> 8 & 0xFF, colour & 0xFF);
    EXPECT_PIXEL(renderer, 100, 20, 0, 0, 255);
    EXPECT_PIXEL(renderer, 100, 180, 255, 0, 0);
  }
}

// What such a picture holds, read pixel by pixel or as straight RGBA bytes (for a file).
TEST(ScreenImageTest, ReadsBackStraightColours) {
  struct Case {
    const char* name;
    std::uint32_t word;
    bool opaque;
    std::uint32_t rgba;
  };
  for (const Case& c :
       {Case{"opaque", 0xFF1EC85A, true, 0x1EC85AFF}, Case{"opaque, alpha byte 0", 0x001EC85A, true, 0x1EC85AFF},
        Case{"half red", 0x80800000, false, 0xFF000080}, Case{"clear", 0x00000000, false, 0x00000000}}) {
    SCOPED_TRACE(c.name);
    const ScreenImage image{2, 1, c.opaque, {c.word, c.word}};
    EXPECT_EQ(image.pixel(1, 0), c.rgba);
    const RGBAImage bytes = image.toRGBA();
    ASSERT_EQ(bytes.width, 2);
    ASSERT_EQ(bytes.height, 1);
    EXPECT_EQ(bytes.pixel(1, 0), c.rgba);
  }
}

// A PNG of `width` x `height` pixels of one colour.
std::filesystem::path writePNG(const std::filesystem::path& folder, int width, int height, Color color) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
  cairo_paint(cr);
  cairo_destroy(cr);
  auto path = folder / "solid.png";
  cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
  return path;
}

TEST_F(ScreenRendererTest, AnImageViewFitsItsPNGKeepingTheAspect) {
  testsupport::TempHome home;
  auto image = Image::withContentsOfFile(writePNG(home.path(), 40, 20, kRed));
  ASSERT_TRUE(image);
  auto view = std::make_shared<ImageView>(Rect(50, 50, 100, 100));
  view->setImage(image);
  view->setContentMode(ViewContentMode::ScaleAspectFit);
  window->addSubview(view);
  renderer.update(window.get());
  // 40 x 20 fitted in 100 x 100: the full width, 50 high, centred.
  EXPECT_PIXEL(renderer, 52, 100, 255, 0, 0);
  EXPECT_PIXEL(renderer, 147, 77, 255, 0, 0);
  EXPECT_PIXEL(renderer, 147, 122, 255, 0, 0);
  EXPECT_PIXEL(renderer, 100, 70, 255, 255, 255);
  EXPECT_PIXEL(renderer, 100, 130, 255, 255, 255);
}

TEST_F(ScreenRendererTest, AnImageViewDrawsTheFirstFrameOfAGIF) {
  // 4 x 2 pixels: the left half red, the right half blue.
  Data gif = {'G',  'I', 'F', '8', '9', 'a', 4, 0, 2, 0, 0x80, 0, 0,    0xFF, 0,    0,    0,    0, 0xFF,
              0x2C, 0,   0,   0,   0,   4,   0, 2, 0, 0, 2,    5, 0x04, 0x98, 0x10, 0x60, 0x52, 0, 0x3B};
  auto image = Image::withData(gif);
  ASSERT_TRUE(image);
  auto view = std::make_shared<ImageView>(Rect(20, 20, 80, 40));
  view->setImage(image);
  window->addSubview(view);
  renderer.update(window.get());
  EXPECT_PIXEL(renderer, 25, 30, 255, 0, 0);
  EXPECT_PIXEL(renderer, 45, 55, 255, 0, 0);
  EXPECT_PIXEL(renderer, 75, 25, 0, 0, 255);
  EXPECT_PIXEL(renderer, 95, 55, 0, 0, 255);
  EXPECT_PIXEL(renderer, 110, 40, 255, 255, 255);

  // Cut inside its colour table: nothing is drawn there.
  gif.resize(16);
  auto cut = Image::withData(gif);
  ASSERT_TRUE(cut);
  view->setImage(cut);
  renderer.update(window.get());
  EXPECT_PIXEL(renderer, 25, 30, 255, 255, 255);
}

TEST_F(ScreenRendererTest, ABrokenImageDrawsNothingAndTheRestIsDrawn) {
  testsupport::TempHome home;
  auto path = writePNG(home.path(), 40, 20, kRed);
  std::filesystem::resize_file(path, 60);  // the header stays, the pixels are gone
  auto image = Image::withContentsOfFile(path);
  ASSERT_TRUE(image);
  auto view = std::make_shared<ImageView>(Rect(0, 0, 100, 100));
  view->setImage(image);
  window->addSubview(view);
  addView(Rect(120, 120, 20, 20), kRed);
  EXPECT_TRUE(renderer.update(window.get()));
  EXPECT_PIXEL(renderer, 50, 50, 255, 255, 255);
  EXPECT_PIXEL(renderer, 130, 130, 255, 0, 0);
}

TEST_F(ScreenRendererTest, OnlyWhatChangedIsDrawnAgain) {
  auto label = std::make_shared<Label>(Rect(10, 150, 80, 30));
  label->setText("one");
  window->addSubview(label);
  auto other = addView(Rect(120, 10, 60, 60), kBlue);
  ASSERT_TRUE(renderer.update(window.get()));
  EXPECT_FALSE(renderer.update(window.get()));  // nothing changed: no frame

  label->setText("two");
  ASSERT_TRUE(renderer.update(window.get()));
  ASSERT_FALSE(renderer.drawnRects().empty());
  for (const Rect& r : renderer.drawnRects()) {
    EXPECT_TRUE(r.intersects(Rect(10, 150, 80, 30)));
    EXPECT_FALSE(r.intersects(other->frame()));
  }
  // A move redraws where the view was and where it is.
  other->setFrame(Rect(120, 100, 60, 60));
  ASSERT_TRUE(renderer.update(window.get()));
  EXPECT_PIXEL(renderer, 150, 20, 255, 255, 255);
  EXPECT_PIXEL(renderer, 150, 140, 0, 0, 255);
}

TEST_F(ScreenRendererTest, AChangedBarItemRedrawsItsBar) {
  auto toolbar = std::make_shared<Toolbar>(Rect(0, 156, 200, 44));
  auto sort = BarButtonItem::withTitle("Sort", BarButtonItemStyle::Plain, {});
  toolbar->setItems({sort});
  window->addSubview(toolbar);
  auto tabs = std::make_shared<TabBar>(Rect(0, 0, 200, 49));
  auto files = std::make_shared<TabBarItem>("Files", nullptr, 1);
  tabs->setItems({files});
  window->addSubview(tabs);
  renderer.update(window.get());
  auto redrawn = [&](const Rect& bar) {
    if (!renderer.update(window.get())) return false;
    for (const Rect& r : renderer.drawnRects()) {
      if (!r.intersects(bar)) return false;
    }
    return true;
  };
  sort->setEnabled(false);
  EXPECT_TRUE(redrawn(toolbar->frame()));
  files->setBadgeValue("2");
  EXPECT_TRUE(redrawn(tabs->frame()));
  EXPECT_FALSE(renderer.update(window.get()));
}

TEST_F(ScreenRendererTest, AFrameLeavesTheModelAsItFoundIt) {
  ShadedRows rows;
  auto table = std::make_shared<TableView>(Rect(0, 0, 200, 200));
  table->setDataSource(&rows);
  window->addSubview(table);
  renderer.update(window.get());  // the first frame lays the table out: its cells come in
  auto cells = table->subviews().size();
  ASSERT_GT(cells, 0u);
  auto frame = table->subviews().front()->frame();
  renderer.update(window.get());
  window->setNeedsDisplay();
  renderer.update(window.get());
  EXPECT_EQ(table->subviews().size(), cells);
  EXPECT_EQ(table->subviews().front()->frame(), frame);
  EXPECT_FALSE(window->needsDisplay());
}

TEST_F(ScreenRendererTest, TheScreenIsSavedAsAPNG) {
  testsupport::TempHome home;
  addView(Rect(0, 0, 100, 100), kRed);
  renderer.update(window.get());
  auto path = home.path() / "screen.png";
  ASSERT_TRUE(renderer.writePNG(path));
  cairo_surface_t* read = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(read), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(read), 200);
  auto* data = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(read));
  EXPECT_EQ(data[0] & 0xFFFFFF, 0xFF0000u);
  cairo_surface_destroy(read);
  EXPECT_FALSE(renderer.writePNG(home.path()));  // a folder is in the way
  EXPECT_TRUE(std::filesystem::is_directory(home.path()));
}

}  // namespace
}  // namespace platform
