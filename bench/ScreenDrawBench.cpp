// Time to draw a full 1024x768 screen (a navigation bar, a table of 40 rows in sight, a
// toolbar) through the screen renderer, and to draw it again after one label changed, beside
// Cairo and Pango painting the same number of rectangles and text runs directly (the floor).
// Each figure is also given as a ratio to the floor ("vs_floor").
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <chrono>
#include <string>

#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"

namespace {

using namespace platform;

constexpr double kWidth = 1024, kHeight = 768;
constexpr int kRows = 40;
constexpr double kBar = 44;
// (768 - 2 * 44) / 40 = 17, so the 40 rows exactly fill the space between the two bars.
constexpr double kRowHeight = (kHeight - 2 * kBar) / kRows;

// Builds a new cell on every call and reuses none, so a cell obtained earlier is not the one a
// later request returns.
class Rows : public TableViewDataSource {
 public:
  int tableViewNumberOfRowsInSection(TableView&, int) override { return kRows; }
  std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView&, IndexPath ip) override {
    auto cell = std::make_shared<TableViewCell>();
    cell->textLabel()->setFontSize(12);
    cell->textLabel()->setText("Row " + std::to_string(ip.row) + " of the list");
    return cell;
  }
};

// The screen: a window with the three parts, and the renderer that draws it.
struct Screen {
  // Ends with one update of the renderer, so the benches' timed loops start on a screen that has
  // been drawn once and the cost of building it stays out of their figures.
  Screen() {
    Application::shared().setStatusBarHidden(true);
    window->setBackgroundColor(Color::white());
    window->makeKeyAndVisible();
    auto bar = std::make_shared<NavigationBar>(Rect(0, 0, kWidth, kBar));
    auto item = std::make_shared<NavigationItem>();
    item->setTitle("Downloads");
    item->setRightBarButtonItem(BarButtonItem::withSystemItem(BarButtonSystemItem::Edit));
    bar->setItems({item});
    window->addSubview(bar);
    table->setRowHeight(kRowHeight);
    // The table gets the bare address of a member, so a Screen must stay where it was made: a
    // copy's table would still point at the first one's rows.
    table->setDataSource(&rows);
    window->addSubview(table);
    auto toolbar = std::make_shared<Toolbar>(Rect(0, kHeight - kBar, kWidth, kBar));
    toolbar->setItems({BarButtonItem::withSystemItem(BarButtonSystemItem::Action), BarButtonItem::flexibleSpace(),
                       BarButtonItem::withTitle("Sort", BarButtonItemStyle::Bordered, {}),
                       BarButtonItem::withSystemItem(BarButtonSystemItem::Add)});
    window->addSubview(toolbar);
    renderer.update(window.get());
  }
  // Declared before the table, so it is destroyed after Screen has let go of the table that points
  // to it.
  Rows rows;
  std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, kWidth, kHeight));
  std::shared_ptr<TableView> table = std::make_shared<TableView>(Rect(0, kBar, kWidth, kHeight - 2 * kBar));
  ScreenRenderer renderer{Size{kWidth, kHeight}, 1};
};

// Mean seconds of one hand-painted frame, left by BM_CairoFloor for report(). It stays 0 when that
// bench is filtered out. The library may call a bench several times with growing iteration counts;
// the last call's value stands.
double floorSecondsPerFrame = 0;

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The ratio is time over time: 2 ms a frame against a floor of 1 ms gives 2, so lower is better.
// Without a floor the ratio is left out rather than divided by zero.
void report(benchmark::State& state, int frames, double seconds) {
  state.counters["frames_per_second"] = frames / seconds;
  if (floorSecondsPerFrame > 0) state.counters["vs_floor"] = (seconds / frames) / floorSecondsPerFrame;
}

// The same work by hand: per row a background, a separator and a text run; the bars' fills,
// separators and texts.
void BM_CairoFloor(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans");
  // Paints in whatever source colour is current, and rect() changes that colour.
  auto text = [&](const std::string& s, double size, double x, double y) {
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    // The layout keeps its own copy of the description, so a new size takes effect only once it is
    // set again.
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, s.c_str(), -1);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
  };
  auto rect = [&](double x, double y, double w, double h, double grey) {
    cairo_set_source_rgb(cr, grey, grey, grey);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
  };
  int frames = 0;
  // Started after the surface, layout and font are made, so only painting is timed.
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    rect(0, 0, kWidth, kHeight, 1);
    for (double y : {0.0, kHeight - kBar}) {
      rect(0, y, kWidth, kBar, 0.96);
      rect(0, y, kWidth, 0.5, 0.8);
    }
    text("Downloads", 17, kWidth / 2 - 40, 12);
    text("Edit", 15, kWidth - 50, 12);
    text("Sort", 15, kWidth - 120, kHeight - 32);
    for (int row = 0; row < kRows; ++row) {
      // Row 39 starts at 44 + 39 * 17 = 707 and ends at 724, where the lower bar begins.
      double y = kBar + row * kRowHeight;
      rect(0, y, kWidth, kRowHeight, 1);
      rect(10, y + kRowHeight - 0.5, kWidth - 10, 0.5, 0.8);
      // The separator's grey is still the source here, so black has to be set again for each row.
      cairo_set_source_rgb(cr, 0, 0, 0);
      text("Row " + std::to_string(row) + " of the list", 12, 10, y + 1);
    }
    cairo_surface_flush(surface);
    ++frames;
  }
  // Taken before the cleanup below, which would otherwise count as drawing.
  floorSecondsPerFrame = secondsSince(start) / frames;
  state.counters["frames_per_second"] = 1 / floorSecondsPerFrame;
  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
// Benches run in the order they are registered, so this one has to stay above those that report
// against it.
BENCHMARK(BM_CairoFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FullScreen(benchmark::State& state) {
  Screen screen;
  int frames = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // Marks the whole window on each pass, so that every update has a full screen to draw.
    screen.window->setNeedsDisplay();
    screen.renderer.update(screen.window.get());
    ++frames;
  }
  report(state, frames, secondsSince(start));
}
BENCHMARK(BM_FullScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OneLabelChanged(benchmark::State& state) {
  Screen screen;
  // Row 20, in the middle of the table. The bare pointer keeps nothing alive, so the loop changes
  // only the text and never reloads the table.
  Label* label = screen.table->cellForRowAtIndexPath(IndexPath::forRow(kRows / 2))->textLabel();
  int frames = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // The frame number makes each text differ from the last, so no pass sets a label to what it
    // already shows.
    label->setText("Changed " + std::to_string(frames));
    screen.renderer.update(screen.window.get());
    ++frames;
  }
  report(state, frames, secondsSince(start));
}
BENCHMARK(BM_OneLabelChanged)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
