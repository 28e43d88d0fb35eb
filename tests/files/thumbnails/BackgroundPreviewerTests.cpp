#include "files/thumbnails/BackgroundPreviewer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include <zlib.h>

#include "common/CommonUtils.h"
#include "files/thumbnails/PreviewSize.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Files.h"
#include "platform/ui/ImageDecoding.h"
#include "tests/media/engine/MediaFiles.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"

namespace tandor {
namespace {

namespace fs = std::filesystem;
using mediatest::encode;
using mediatest::hex;
using mediatest::Rgb;

constexpr Rgb kRed{230, 20, 20}, kBlue{30, 40, 220};

class BackgroundPreviewerTest : public ::testing::Test {
 protected:
  fs::path file(const std::string& name) const { return home.path() / "Documents" / name; }

  // A solid PNG picture of that size.
  fs::path image(const std::string& name, int width, int height, Rgb colour = kRed) {
    fs::path path = file(name);
    encode("-f lavfi -i color=c=" + hex(colour) + ":s=" + std::to_string(width) + "x" + std::to_string(height) +
               " -frames:v 1",
           path);
    return path;
  }

  // A BMP file of that size in one colour, written by hand (odd sizes stay exact).
  fs::path bitmap(const std::string& name, int width, int height, Rgb colour) {
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    const std::uint32_t size = 54 + rowBytes * height;
    std::string bytes(size, '\0');
    auto put = [&](std::size_t at, std::uint32_t value, int count) {
      for (int i = 0; i < count; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, size, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, width, 4);
    put(22, height, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        std::size_t at = 54 + y * rowBytes + x * 3;
        bytes[at] = static_cast<char>(colour.b);
        bytes[at + 1] = static_cast<char>(colour.g);
        bytes[at + 2] = static_cast<char>(colour.r);
      }
    }
    platform::writeFileAtomically(file(name), bytes);
    return file(name);
  }

  // A PNG of black rows of that size, written by hand: small on disk however large it claims
  // to be, as the zero rows compress to almost nothing.
  fs::path blackPng(const std::string& name, std::uint32_t width, std::uint32_t height) {
    std::string out("\x89PNG\r\n\x1a\n", 8);
    auto chunk = [&](const char* type, const std::string& data) {
      std::string typed = std::string(type, 4) + data;
      auto be = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(v >> shift);
      };
      be(static_cast<std::uint32_t>(data.size()));
      out += typed;
      const auto* typedBytes = reinterpret_cast<const Bytef*>(typed.data());
      be(static_cast<std::uint32_t>(crc32(0, typedBytes, static_cast<uInt>(typed.size()))));
    };
    std::string header;
    for (std::uint32_t v : {width, height}) {
      for (int shift = 24; shift >= 0; shift -= 8) header += static_cast<char>(v >> shift);
    }
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
    chunk("IHDR", header);
    // Each row: filter byte 0 and three zero bytes a pixel.
    const std::string row(1 + static_cast<std::size_t>(width) * 3, '\0');
    z_stream stream{};
    deflateInit(&stream, Z_BEST_SPEED);
    std::string compressed;
    std::vector<unsigned char> buffer(1 << 16);
    for (std::uint32_t y = 0; y <= height; ++y) {
      const bool last = y == height;
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
      stream.avail_in = last ? 0 : static_cast<uInt>(row.size());
      do {
        stream.next_out = buffer.data();
        stream.avail_out = static_cast<uInt>(buffer.size());
        deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
        compressed.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - stream.avail_out);
      } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    chunk("IDAT", compressed);
    chunk("IEND", "");
    platform::writeFileAtomically(file(name), out);
    return file(name);
  }

  // The walk's thread runs at idle priority: while other work keeps every core busy, it gets only
  // the moments they leave over, so a walk of a hundred files can take minutes there.
  static constexpr auto kWalkPatience = testsupport::kPatience * 5 * testsupport::kSlowdown;

  // Runs a whole walk of the Documents folder.
  void walk() {
    previewer.start();
    EXPECT_TRUE(testsupport::waitUntil([&] { return previewer.walkFinished(); }, kWalkPatience));
    previewer.stop();
  }

  static platform::RGBAImage preview(const fs::path& path) {
    auto bytes = platform::readFile(CommonUtils::previewFilename(path.string()));
    return bytes ? platform::decodeImage(*bytes) : platform::RGBAImage{};
  }
  static bool marked(const fs::path& path) { return fs::exists(path.string() + ".previewfailed"); }

  // Whether the middle of the picture is near `colour` (JPEG moves colours a little).
  static bool middleIs(const platform::RGBAImage& picture, Rgb colour) {
    if (picture.isEmpty()) return false;
    const std::uint8_t* p = picture.pixels.data() + ((picture.height / 2) * picture.width + picture.width / 2) * 4;
    return std::abs(p[0] - colour.r) + std::abs(p[1] - colour.g) + std::abs(p[2] - colour.b) < 60;
  }

  testsupport::TempHome home;
  BackgroundPreviewer previewer;
};

TEST(PreviewSizeTest, KeepsSmallPicturesAndScalesTheLongerSideTo100) {
  struct Case {
    int width, height;
    PreviewSize expected;
  };
  for (const auto& c : std::vector<Case>{{40, 30, {40, 30}},
                                         {400, 300, {100, 75}},
                                         {300, 400, {75, 100}},
                                         {101, 50, {100, 49}},
                                         {100, 100, {100, 100}},
                                         {200, 200, {100, 100}}}) {
    EXPECT_EQ(previewSize(c.width, c.height), c.expected) << c.width << " x " << c.height;
  }
}

TEST_F(BackgroundPreviewerTest, ImagePreviewsHaveTheSizeRuleAndNoMarker) {
  struct Case {
    const char* name;
    int width, height, expectedWidth, expectedHeight;
  };
  for (const auto& c : std::vector<Case>{{"small.png", 40, 30, 40, 30},
                                         {"wide.png", 400, 300, 100, 75},
                                         {"tall.png", 300, 400, 75, 100},
                                         {"odd.bmp", 101, 50, 100, 49}}) {
    SCOPED_TRACE(c.name);
    fs::path path = std::string(c.name).ends_with(".bmp") ? bitmap(c.name, c.width, c.height, kRed)
                                                          : image(c.name, c.width, c.height);
    EXPECT_TRUE(previewer.generatePreview(path.string()));
    platform::RGBAImage picture = preview(path);
    EXPECT_EQ(picture.width, c.expectedWidth);
    EXPECT_EQ(picture.height, c.expectedHeight);
    EXPECT_TRUE(middleIs(picture, kRed));
    EXPECT_FALSE(marked(path));
  }
}

TEST_F(BackgroundPreviewerTest, PicturesAboveTheDecodingCapAreScaledOrRefused) {
  // A JPEG picture of 36 million pixels is decoded at half its size; a PNG picture of as many
  // cannot be and gives no preview, without decoding it (the attempt still ends normally).
  fs::path jpeg = image("camera.jpg", 9000, 4000, kBlue);
  fs::path png = blackPng("poster.png", 6000, 6000);
  EXPECT_LT(fs::file_size(png), 1u << 20);
  EXPECT_TRUE(previewer.generatePreview(jpeg.string()));
  platform::RGBAImage picture = preview(jpeg);
  EXPECT_EQ(picture.width, 100);
  EXPECT_EQ(picture.height, 44);
  EXPECT_TRUE(middleIs(picture, kBlue));
  EXPECT_TRUE(previewer.generatePreview(png.string()));
  EXPECT_FALSE(fs::exists(CommonUtils::previewFilename(png.string())));
  EXPECT_FALSE(marked(png));
}

TEST_F(BackgroundPreviewerTest, AnEightSecondVideoIsSampledAtItsMiddle) {
  fs::path path = file("clip é.mkv");  // a name beyond ASCII opens as UTF-8
  ASSERT_TRUE(encode(
      mediatest::colourSequence({kRed, kBlue}, 4, 160, 120) + " -map '[v]' -c:v libx264 -g 1 -preset ultrafast", path));
  previewer.generatePreview(path.string());
  platform::RGBAImage picture = preview(path);
  EXPECT_EQ(picture.width, 100);
  EXPECT_EQ(picture.height, 75);
  EXPECT_TRUE(middleIs(picture, kBlue)) << "not the picture at 4 s";
  EXPECT_FALSE(marked(path));
}

TEST_F(BackgroundPreviewerTest, PreviewsAreUprightAndInProportion) {
  using mediatest::Corner;
  // Phone recordings turned by their display matrix (through the movie thumbnails and through
  // the media library), a movie of wide samples, and photos turned by their EXIF orientation:
  // each preview shows the picture as it is meant to be seen.
  struct Case {
    const char* name;
    std::string arguments;  // how the movie is made; empty for a photo
    int turn;               // the movie's display rotation, or the photo's EXIF orientation
    int expectedWidth, expectedHeight;
    Corner expectedCorner;
  };
  const std::string movie = mediatest::cornerMarked(160, 120) + " -map '[v]' -c:v libx264 -preset ultrafast";
  const std::vector<Case> cases = {
      {"turned 90.mp4", movie, 90, 75, 100, Corner::BottomLeft},
      {"turned 180.mov", movie, 180, 100, 75, Corner::BottomRight},
      {"turned 270.mov", movie, 270, 75, 100, Corner::TopRight},
      {"wide samples.mkv",
       mediatest::cornerMarked(64, 48, 1, ",setsar=2") + " -map '[v]' -c:v libx264 -preset ultrafast", 0, 100, 37,
       Corner::TopLeft},
      {"photo 1.jpg", "", 1, 100, 50, Corner::TopLeft},
      {"photo 2.jpg", "", 2, 100, 50, Corner::TopRight},
      {"photo 3.jpg", "", 3, 100, 50, Corner::BottomRight},
      {"photo 4.jpg", "", 4, 100, 50, Corner::BottomLeft},
      {"photo 5.jpg", "", 5, 50, 100, Corner::TopLeft},
      {"photo 6.jpg", "", 6, 50, 100, Corner::TopRight},
      {"photo 7.jpg", "", 7, 50, 100, Corner::BottomRight},
      {"photo 8.jpg", "", 8, 50, 100, Corner::BottomLeft},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = file(c.name);
    if (c.arguments.empty()) {
      ASSERT_TRUE(encode(mediatest::cornerMarked(400, 200) + " -map '[v]' -frames:v 1", path));
      mediatest::addExifOrientation(path, c.turn);
    } else if (c.turn != 0) {
      ASSERT_TRUE(mediatest::encodeTurned(c.arguments, c.turn, path));
    } else {
      ASSERT_TRUE(encode(c.arguments, path));
    }
    previewer.generatePreview(path.string());
    const platform::RGBAImage picture = preview(path);
    EXPECT_EQ(picture.width, c.expectedWidth);
    EXPECT_EQ(picture.height, c.expectedHeight);
    EXPECT_EQ(mediatest::redCorner(picture), c.expectedCorner);
  }
}

TEST_F(BackgroundPreviewerTest, AMovieWhoseOnlyKeyPictureIsItsFirstGetsAPreview) {
  // Six seconds sampled at three, where no key picture follows: the one before it is taken.
  fs::path path = file("screen recording.mkv");
  ASSERT_TRUE(encode(
      mediatest::colourSequence({kRed, kBlue}, 3, 160, 120) + " -map '[v]' -c:v libx264 -g 1000 -preset ultrafast",
      path));
  previewer.generatePreview(path.string());
  platform::RGBAImage picture = preview(path);
  EXPECT_EQ(picture.width, 100);
  EXPECT_EQ(picture.height, 75);
  EXPECT_TRUE(middleIs(picture, kRed)) << "not the key picture at the start";
  EXPECT_FALSE(marked(path));
}

TEST_F(BackgroundPreviewerTest, AnMp3WithTwoArtworksKeepsTheLaterOne) {
  fs::path red = image("red.png", 60, 60, kRed), blue = image("blue.png", 60, 30, kBlue);
  fs::path path = file("song.mp3");
  ASSERT_TRUE(encode(mediatest::tone(1, 44100) + " -i '" + red.string() + "' -i '" + blue.string() +
                         "' -map 0 -map 1 -map 2 -c:a libmp3lame -c:v copy -disposition:v attached_pic"
                         " -id3v2_version 3",
                     path));
  previewer.generatePreview(path.string());
  platform::RGBAImage picture = preview(path);
  // The cover keeps its proportions, as a picture's preview does.
  EXPECT_EQ(picture.width, 60);
  EXPECT_EQ(picture.height, 30);
  EXPECT_TRUE(middleIs(picture, kBlue));
  EXPECT_FALSE(marked(path));

  // Without artwork: neither preview nor marker, so it is tried again next time.
  fs::path plain = file("plain.mp3");
  ASSERT_TRUE(encode(mediatest::tone(1, 44100) + " -c:a libmp3lame", plain));
  previewer.generatePreview(plain.string());
  EXPECT_FALSE(fs::exists(CommonUtils::previewFilename(plain.string())));
  EXPECT_FALSE(marked(plain));
}

TEST_F(BackgroundPreviewerTest, FailuresLeaveTheMarkerAndASecondCallDoesNothing) {
  fs::path broken = file("broken.avi");
  platform::writeFileAtomically(broken, std::string_view("RIFF not really a movie"));
  previewer.generatePreview(broken.string());
  EXPECT_TRUE(marked(broken));
  EXPECT_FALSE(fs::exists(CommonUtils::previewFilename(broken.string())));

  fs::path made = image("made.png", 20, 20);
  previewer.generatePreview(made.string());
  const std::string previewName = CommonUtils::previewFilename(made.string());
  platform::writeFileAtomically(previewName, std::string_view("kept"));
  for (const auto& path : {broken, made}) previewer.generatePreview(path.string());
  EXPECT_EQ(platform::readFile(previewName), platform::Data({'k', 'e', 'p', 't'}));
  EXPECT_FALSE(fs::exists(CommonUtils::previewFilename(broken.string())));

  // An image that cannot be loaded is tried again next time.
  fs::path notImage = file("fake.png");
  platform::writeFileAtomically(notImage, std::string_view("no picture"));
  previewer.generatePreview(notImage.string());
  EXPECT_FALSE(marked(notImage));
}

// The bytes this process has read so far.
std::uint64_t bytesReadByProcess() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return 0;
}

// A movie's first packets followed by 2 GiB of zeros (a hole, so that it costs no disk): the media
// library would read through them, more than once, looking for what it needs. The attempt gives up
// after a bounded read and leaves the marker, so that the file is not tried again.
TEST_F(BackgroundPreviewerTest, AMovieThatReadsOnWithoutAPictureIsGivenUpAfterABoundedRead) {
  fs::path path = file("hostile.ts");
  ASSERT_TRUE(
      encode(mediatest::colourSequence({kRed, kBlue}, 1, 64, 48) + " -map '[v]' -c:v libx264 -preset ultrafast", path));
  fs::resize_file(path, 2048);
  fs::resize_file(path, std::uintmax_t{2} << 30);
  const std::uint64_t before = bytesReadByProcess();
  previewer.generatePreview(path.string());
  EXPECT_LT(bytesReadByProcess() - before, std::uint64_t{1} << 30);
  EXPECT_TRUE(marked(path));
  EXPECT_FALSE(fs::exists(CommonUtils::previewFilename(path.string())));
}

TEST_F(BackgroundPreviewerTest, TheWalkSkipsBookkeepingFilesAndStopsWhenAsked) {
  fs::path source = image("source.png", 32, 32);
  fs::create_directories(file("sub"));
  fs::copy_file(source, file("sub/deep.png"));
  fs::copy_file(source, file(".hidden.png"));
  EXPECT_FALSE(previewer.processFolder(file("").string())) << "outside a walk it stops at once";
  walk();
  EXPECT_FALSE(preview(file("sub/deep.png")).isEmpty());
  EXPECT_TRUE(preview(file(".hidden.png")).isEmpty());
  EXPECT_FALSE(fs::exists(CommonUtils::previewFilename(CommonUtils::previewFilename(source.string()))));

  // Enough files that the walk is still going when it is asked to stop.
  constexpr int kCount = 120;
  fs::create_directories(file("many"));
  for (int i = 0; i < kCount; ++i) fs::copy_file(source, file("many/" + std::to_string(i) + ".png"));
  auto made = [&] {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(file("many"))) count += entry.path().string().ends_with(".jpg");
    return count;
  };
  previewer.start();
  testsupport::waitUntil([&] { return made() > 0; }, kWalkPatience, std::chrono::milliseconds(1));
  previewer.stop();
  int stoppedAt = made();
  EXPECT_GT(stoppedAt, 0);
  EXPECT_LT(stoppedAt, kCount);
  EXPECT_EQ(made(), stoppedAt) << "the walk went on after stop";

  // A new walk finishes the rest.
  walk();
  EXPECT_EQ(made(), kCount);
}

}  // namespace
}  // namespace tandor
