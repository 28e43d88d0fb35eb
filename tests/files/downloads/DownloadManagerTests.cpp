/*
 * Runs a real DownloadManager against the fixture's loopback server and checks the files, rows,
 * alerts and saved lists it leaves behind. A test typically fills `files`, sets `adjust` to cut or
 * withhold an answer, starts a download and waits with runUntil until an entry reaches a state or
 * the list is empty. Checks placed straight after a call, with no wait between, pin down what the
 * manager must do at once. On disk, a ".download-" file holds the transfer in progress, a
 * "Partial-" file the parts joined so far, and the list file with its part lists what a restart
 * needs. Putting a newly loaded object into `manager` plays the restart.
 */
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <fstream>

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "shell/Nelvora.h"
#include "tests/files/downloads/DownloadManagerFixture.h"

namespace tandor::testing {

namespace fs = std::filesystem;

// The row must exist as soon as the call returns and be gone once the file has its final name. No
// save is called here, yet the list file is read back, so the manager itself must have written an
// empty list by the time the last row leaves.
TEST_F(DownloadManagerTest, ASingleDownloadBecomesAFileAndLeavesTheList) {
  files["/movie.mp4"] = patternBytes(400000);
  manager->downloadFileFileName(url("/movie.mp4"), "movie.mp4");
  ASSERT_EQ(manager->downloads().size(), 1u);
  EXPECT_GE(updateCount, 1);
  ASSERT_TRUE(waitUntilNoDownloads());
  EXPECT_TRUE(fileText(downloads() / "movie.mp4") == files["/movie.mp4"]);
  EXPECT_FALSE(fs::exists(downloads() / ".download-movie.mp4"));
  EXPECT_TRUE(takeAlerts().empty());
  auto reloaded = DownloadManager::loadDownloadManagerFromFile(DownloadManager::listFilePath());
  ASSERT_TRUE(reloaded);
  EXPECT_TRUE(reloaded->downloads().empty());
}

// "/missing.bin" is not put into `files`, so serve() answers 404 with an HTML body. That body is
// the error page that must end up neither under the download's name nor in its temporary file.
TEST_F(DownloadManagerTest, FailuresShowTheErrorAndKeepNoErrorPage) {
  manager->downloadFileFileName(url("/missing.bin"), "missing.bin");
  auto entry = entryNamed("missing.bin");
  ASSERT_TRUE(entry);
  ASSERT_TRUE(runUntil([&] { return entry->status == DownloadObject::kPausedOrFailed; }));
  auto alerts = takeAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  // takeAlerts joins title and message with "|", so these 15 characters are the whole title and
  // the separator. The wording of the message is left open.
  EXPECT_EQ(alerts[0].substr(0, 15), "Download Error|");
  EXPECT_FALSE(fs::exists(downloads() / "missing.bin"));
  // The temporary may be absent or empty, both are accepted. Bytes of the error page in it would
  // be taken for the start of the file by a later resume.
  EXPECT_EQ(
      fs::exists(downloads() / ".download-missing.bin") ? fs::file_size(downloads() / ".download-missing.bin") : 0u,
      0u);
}

TEST_F(DownloadManagerTest, AFailedDownloadResumedByItsButtonEndsByteIdentical) {
  files["/big.bin"] = patternBytes(600000);
  auto entry = downloadCutOnce("/big.bin", "big.bin");
  EXPECT_EQ(takeAlerts().size(), 1u);
  // The size is read from disk instead of being taken as the 250000 bytes sent before the cut,
  // because the resume has to continue from what was really written.
  auto kept = fs::file_size(downloads() / ".download-big.bin");
  EXPECT_GT(kept, 0u);

  pressResume(entry);
  ASSERT_TRUE(waitUntilNoDownloads());
  EXPECT_TRUE(fileText(downloads() / "big.bin") == files["/big.bin"]);
  auto ranges = server.requests();
  ASSERT_EQ(ranges.size(), 2u);
  // Request 0 is the one that was cut, request 1 the resume. With 250000 bytes kept, for example,
  // the header must be "bytes=250000-"; an offset that differs from the file's size would leave a
  // gap or a repeat, which the position-dependent pattern bytes would show.
  EXPECT_EQ(ranges[1].header("Range"), "bytes=" + std::to_string(kept) + "-");
  EXPECT_TRUE(takeAlerts().empty());
}

TEST_F(DownloadManagerTest, AResumeOfAFileChangedOnTheServerFetchesTheNewFileWhole) {
  files["/report.bin"] = patternBytes(600000, 1);
  auto entry = downloadCutOnce("/report.bin", "report.bin");
  // Drops the alert of the cut, which is not the subject here.
  takeAlerts();
  {
    // serve() looks up `files` under this mutex while it answers, so the file is swapped under the
    // same lock.
    std::lock_guard lock(mutex);
    files["/report.bin"] = patternBytes(500000, 2);
  }
  pressResume(entry);
  ASSERT_TRUE(waitUntilNoDownloads());
  EXPECT_TRUE(fileText(downloads() / "report.bin") == patternBytes(500000, 2));
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_TRUE(server.requests()[1].header("Range").has_value());
  // The resume still asks for a range, but ties it to the tag of the old 600000 bytes. That tag no
  // longer fits the file, so the server answers with the new file from its first byte, and the
  // manager must replace the old piece instead of appending to it.
  EXPECT_EQ(server.requests()[1].header("If-Range"), testsupport::contentTag(patternBytes(600000, 1)));
}

// Names are given out at the start, before any transfer has finished: "same.bin" is on disk, the
// first download takes "same-2.bin", and the next two must skip names that so far belong to
// running downloads, which gives "same-3.bin" and "same-4.bin".
TEST_F(DownloadManagerTest, DownloadsUnderANameInUseGetFreeVariantsShownInTheList) {
  files["/a.bin"] = patternBytes(700000, 3);
  files["/b.bin"] = patternBytes(900000, 4);
  files["/part1"] = "first part ";
  files["/part2"] = "second part";
  fs::create_directories(downloads());
  platform::writeFileAtomically(downloads() / "same.bin", std::string("kept"));
  // The link's target does not exist, so a check that follows links would call the name free. The
  // name has to count as taken, and the link must still be a link at the end.
  fs::create_symlink("/nowhere", downloads() / "link.bin");
  manager->downloadFileFileName(url("/a.bin"), "same.bin");
  manager->downloadFileFileName(url("/b.bin"), "same.bin");
  manager->downloadFilesFileName({url("/part1"), url("/part2")}, "same.bin");
  manager->downloadFileFileName(url("/a.bin"), "link.bin");
  std::vector<std::string> titles;
  for (const auto& item : manager->getItems()) {
    // Keeps the rows of downloads and passes over rows for files already in the folder, such as
    // "same.bin".
    if (dynamic_cast<DownloadListItem*>(item.get())) titles.push_back(item->description());
  }
  // Newest first, so the order is the reverse of the four starts.
  EXPECT_EQ(titles, (std::vector<std::string>{"link-2.bin", "same-4.bin", "same-3.bin", "same-2.bin"}));
  ASSERT_TRUE(waitUntilNoDownloads());
  EXPECT_EQ(fileText(downloads() / "same.bin"), "kept");
  EXPECT_TRUE(fileText(downloads() / "same-2.bin") == files["/a.bin"]);
  EXPECT_TRUE(fileText(downloads() / "same-3.bin") == files["/b.bin"]);
  EXPECT_EQ(fileText(downloads() / "same-4.bin"), "first part second part");
  EXPECT_TRUE(fileText(downloads() / "link-2.bin") == files["/a.bin"]);
  EXPECT_TRUE(fs::is_symlink(downloads() / "link.bin"));
  EXPECT_TRUE(takeAlerts().empty());
}

// Files made under the download's name (and its first variant) while it runs, by another
// program: they keep their bytes, and the download takes the next free name, shown in the list.
TEST_F(DownloadManagerTest, AFileMadeUnderTheNameWhileDownloadingIsNeverReplaced) {
  struct Case {
    const char* what;
    std::vector<std::string> parts;  // one for a single download
    std::string name;
    std::string madeWhenAsked;  // the part whose request makes the files
    std::vector<std::string> made;
    std::string expected;
  };
  // The folder is emptied before each case, so the wanted name is free at the start and the clash
  // arises during the transfer. In the second case "late.bin" and "late-2.bin" both appear, which
  // leaves "late-3.bin". The two cases with parts make the file at the first and at the last part,
  // since the name may be lost at either end of the joining.
  const std::vector<Case> cases = {
      {"single", {"/a.bin"}, "late.bin", "/a.bin", {"late.bin"}, "late-2.bin"},
      {"single, variant taken too", {"/a.bin"}, "late.bin", "/a.bin", {"late.bin", "late-2.bin"}, "late-3.bin"},
      {"parts, during the first", {"/p1", "/p2", "/p3"}, "late.ts", "/p1", {"late.ts"}, "late-2.ts"},
      {"parts, during the last", {"/p1", "/p2", "/p3"}, "late.ts", "/p3", {"late.ts"}, "late-2.ts"},
  };
  files["/a.bin"] = patternBytes(300000, 5);
  files["/p1"] = patternBytes(70000, 6);
  files["/p2"] = patternBytes(50000, 7);
  files["/p3"] = patternBytes(30000, 8);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    fs::remove_all(downloads(), ec);
    fs::create_directories(downloads());
    // The folder is copied into the handler, while `c` is held by reference, so each round
    // installs a handler of its own. It writes the files before the answer goes out, which puts
    // them on disk before the download can finish.
    adjust = [&, folder = downloads()](const testsupport::TestHttpRequest& r, testsupport::TestHttpResponse&) {
      if (r.target != c.madeWhenAsked) return;
      for (const auto& name : c.made) platform::writeFileAtomically(folder / name, "made by another program: " + name);
    };
    std::string expectedBytes;
    std::vector<std::string> addresses;
    for (const auto& part : c.parts) {
      // Bytes of the parts in list order; for a single download this is just the one file.
      expectedBytes += files[part];
      addresses.push_back(url(part));
    }
    if (c.parts.size() == 1) {
      manager->downloadFileFileName(addresses[0], c.name);
    } else {
      manager->downloadFilesFileName(addresses, c.name);
    }
    ASSERT_TRUE(waitUntilNoDownloads());
    for (const auto& name : c.made) EXPECT_EQ(fileText(downloads() / name), "made by another program: " + name);
    EXPECT_TRUE(fileText(downloads() / c.expected) == expectedBytes);
    // Brings the rows up to date with the folder before they are compared. The list must show the
    // other program's files and the download under the name it finally got; both sides are sorted
    // because order does not matter here.
    manager->refresh();
    std::vector<std::string> listed;
    for (const auto& item : manager->getItems()) listed.push_back(item->description());
    std::vector<std::string> expectedList = c.made;
    expectedList.push_back(c.expected);
    std::sort(listed.begin(), listed.end());
    std::sort(expectedList.begin(), expectedList.end());
    EXPECT_EQ(listed, expectedList);
    EXPECT_TRUE(takeAlerts().empty());
  }
}

// The withheld answer keeps the request open, so the pause hits a transfer that has reached the
// server and cannot finish by itself. A pause leaves the entry in the list with kPausedOrFailed
// and no request, the same status as a failure, but without an alert.
TEST_F(DownloadManagerTest, PauseAndCancelShowNoErrorAndCancelRemovesTheTemporaryFile) {
  files["/slow.bin"] = patternBytes(100000);
  adjust = [](const testsupport::TestHttpRequest&, testsupport::TestHttpResponse& answer) { answer.withhold = true; };
  manager->downloadFileFileName(url("/slow.bin"), "slow.bin");
  auto entry = entryNamed("slow.bin");
  ASSERT_TRUE(runUntil([&] { return !server.requests().empty(); }));
  UIDownloadManagerButton button;
  button.downloadObject = entry;
  manager->pauseDownloadEvent(button);
  EXPECT_EQ(entry->status, DownloadObject::kPausedOrFailed);
  EXPECT_FALSE(entry->fileRequest);
  manager->cancelDownloadEvent(button);  // an entry without a request
  EXPECT_TRUE(manager->downloads().empty());
  EXPECT_FALSE(fs::exists(downloads() / ".download-slow.bin"));
  // Lets callbacks that are already queued run first, so that a late failure report from the
  // stopped request would still show up as an alert in the next check.
  platform::RunLoop::main().poll();
  EXPECT_TRUE(takeAlerts().empty());
}

// The first part arrives and is joined, the second is withheld, so the cancel finds a joined file
// as well as a part in progress. Both have to go, while the two files written by the test stay.
TEST_F(DownloadManagerTest, CancellingAMultiPartDownloadRemovesOnlyItsOwnParts) {
  files["/a.ts"] = patternBytes(40000, 1);
  files["/b.ts"] = patternBytes(20000, 2);
  adjust = [](const testsupport::TestHttpRequest& r, testsupport::TestHttpResponse& answer) {
    if (r.target == "/b.ts") answer.withhold = true;
  };
  fs::create_directories(downloads());
  platform::writeFileAtomically(downloads() / "other.txt", std::string_view("another file"));
  manager->downloadFilesFileName({url("/a.ts"), url("/b.ts")}, "film.ts");
  // The address of the row is that of the part being fetched, so "/b.ts" means that "/a.ts" is
  // done. The check for an empty list guards the index.
  ASSERT_TRUE(
      runUntil([&] { return !manager->downloads().empty() && manager->downloads()[0]->fileUrl == url("/b.ts"); }));
  // Made under the download's name while its second part runs: a person's file, not a part.
  platform::writeFileAtomically(downloads() / "film.ts", std::string_view("made meanwhile"));
  ASSERT_TRUE(fs::exists(downloads() / "Partial-film.ts"));
  UIDownloadManagerButton button;
  button.downloadObject = manager->downloads()[0];
  manager->cancelDownloadEvent(button);
  EXPECT_TRUE(manager->downloads().empty());
  EXPECT_FALSE(fs::exists(downloads() / "Partial-film.ts"));
  EXPECT_FALSE(fs::exists(downloads() / ".download-film.ts"));
  EXPECT_EQ(fileText(downloads() / "film.ts"), "made meanwhile");
  EXPECT_EQ(fileText(downloads() / "other.txt"), "another file");
}

TEST_F(DownloadManagerTest, CellularDownloadsAreThrottledWithAWarning) {
  // 2 MiB at 17476 bytes per second takes about 120 seconds, so the transfer is still running when
  // the two-second window ends.
  files["/cell.bin"] = patternBytes(2 << 20);
  // The override has to be set before the download starts, because the warning is expected as soon
  // as the start returns. TearDown removes both the override and the shared bandwidth limit, which
  // would otherwise slow the tests that follow.
  platform::Reachability::setOverride(platform::NetworkStatus::ReachableViaWWAN);
  manager->downloadFileFileName(url("/cell.bin"), "cell.bin");
  auto alerts = takeAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0],
            "Download Warning|You are downloading over a cellular network. Network policy requires bandwidth "
            "throttling and your download will be slow. We suggest using Wifi to download for faster downloading "
            "experience.");
  auto entry = entryNamed("cell.bin");
  // The window opens after the first bytes have come in, so the time for connecting does not lower
  // the measured rate.
  ASSERT_TRUE(runUntil([&] { return entry->bytesReceived > 0; }));
  auto start = std::chrono::steady_clock::now();
  auto startBytes = entry->bytesReceived;
  platform::RunLoop::main().runFor(std::chrono::seconds(2));  // a window to measure the rate over
  // Divides by the time that really passed, as the run loop may overrun its two seconds. The bound
  // below is 3 x 17476 = 52428 bytes per second; without the limit, the 2 MiB arriving within the
  // window would give about a million.
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double rate = (entry->bytesReceived - startBytes) / seconds;
  // 17,476 B/s with a burst of one piece: far below the megabytes per second of loopback.
  EXPECT_LT(rate, 3.0 * DownloadManager::kCellularBytesPerSecond);
  EXPECT_GT(entry->bytesReceived, 0u);
}

// The parts have different seeds and sizes, so a wrong order or a lost part changes the joined
// bytes. The older "video.ts" makes the download run as "video-2.ts", and its working file is
// named after that variant too.
TEST_F(DownloadManagerTest, ThreePartsAreJoinedInOrderUnderOneRow) {
  files["/a.ts"] = patternBytes(70000, 1);
  files["/b.ts"] = patternBytes(50000, 2);
  files["/c.ts"] = patternBytes(30000, 3);
  fs::create_directories(downloads());
  platform::writeFileAtomically(downloads() / "video.ts", std::string_view("an older file of that name"));
  manager->downloadFilesFileName({url("/a.ts"), url("/b.ts"), url("/c.ts")}, "video.ts");
  ASSERT_EQ(manager->downloads().size(), 1u);
  auto now = platform::Clock::now();
  // The count includes the part being fetched: 3 before anything has arrived, 1 while the last
  // part runs. The word "parts" stays plural for 1.
  EXPECT_EQ(DownloadManager::progressText(*manager->downloads()[0], now),
            "0 bytes/0 bytes - 0 % received. 3 parts left. ");
  ASSERT_TRUE(
      runUntil([&] { return manager->downloads().size() == 1 && manager->downloads()[0]->fileUrl == url("/c.ts"); }));
  EXPECT_NE(DownloadManager::progressText(*manager->downloads()[0], now).find(" 1 parts left. "), std::string::npos);
  ASSERT_TRUE(waitUntilNoDownloads());
  // The older file keeps its name and its bytes; the joined parts take a free variant of it.
  EXPECT_EQ(fileText(downloads() / "video.ts"), "an older file of that name");
  EXPECT_TRUE(fileText(downloads() / "video-2.ts") == files["/a.ts"] + files["/b.ts"] + files["/c.ts"]);
  EXPECT_FALSE(fs::exists(downloads() / "Partial-video-2.ts"));
}

// An error of the file kind in one part does not stop a multi-part download: the manager skips
// that part and goes on, so the result is "/a.ts" followed directly by "/c.ts", without an alert.
TEST_F(DownloadManagerTest, APartFailingWithTheFileErrorIsLeftOutAndTheNextStarts) {
  files["/a.ts"] = patternBytes(40000, 1);
  files["/c.ts"] = patternBytes(30000, 3);
  adjust = [](const testsupport::TestHttpRequest& r, testsupport::TestHttpResponse& answer) {
    if (r.target == "/b.ts") answer.withhold = true;
  };
  files["/b.ts"] = patternBytes(20000, 2);
  manager->downloadFilesFileName({url("/a.ts"), url("/b.ts"), url("/c.ts")}, "joined.ts");
  ASSERT_TRUE(
      runUntil([&] { return !manager->downloads().empty() && manager->downloads()[0]->fileUrl == url("/b.ts"); }));
  auto entry = manager->downloads()[0];
  auto request = entry->fileRequest;
  // The failure is reported by hand, since the withheld answer would not bring one. Cancelling
  // first keeps the real transfer from going on beside the reported failure.
  request->cancel();
  manager->requestFailed(request, {platform::kHttpErrorFileManagement, "cannot write"});
  ASSERT_TRUE(waitUntilNoDownloads());
  EXPECT_TRUE(fileText(downloads() / "joined.ts") == files["/a.ts"] + files["/c.ts"]);
  EXPECT_TRUE(takeAlerts().empty());
}

// A part that cannot join the others because the disk is full (here: files are limited to 100000
// bytes) stops the download with an error: the joined file keeps only whole parts, nothing is left
// under the download's name as if it were complete, and a resume once there is room fetches that
// part again and ends with every part. Exits with 0 when all of this holds.
TEST_F(DownloadManagerTest, APartThatCannotJoinTheOthersStopsTheDownloadAndAResumeEndsWhole) {
  // In this style the child process runs the test again from its start, with its own server and
  // manager. A plain fork would carry over only the calling thread. The signal setting and the
  // file limit below also stay inside the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  files["/a.ts"] = patternBytes(70000, 1);
  files["/b.ts"] = patternBytes(50000, 2);
  files["/c.ts"] = patternBytes(30000, 3);
  // The faults seen, one bit each.
  auto downloadOntoAFullDisk = [&] {
    ::signal(SIGXFSZ, SIG_IGN);
    // "/a.ts" (70000) and "/b.ts" (50000) each fit as files of their own, but joined they need
    // 120000, so the failure falls on the joining and not on the transfer. With SIGXFSZ ignored,
    // the write over the limit returns an error instead of ending the process. The hard limit
    // stays unlimited so that the soft one can be raised again.
    rlimit full{100000, RLIM_INFINITY};
    // 100 lies outside the fault bits, which add up to 31 at most, so a limit that could not be
    // set is told apart from a failed check.
    if (::setrlimit(RLIMIT_FSIZE, &full) != 0) std::_Exit(100);
    manager->downloadFilesFileName({url("/a.ts"), url("/b.ts"), url("/c.ts")}, "video.ts");
    bool stopped = runUntil([&] {
      return manager->downloads().size() == 1 && manager->downloads()[0]->status == DownloadObject::kPausedOrFailed;
    });
    auto alerts = takeAlerts();
    int faults = 0;
    if (!stopped) faults |= 1;
    if (alerts.size() != 1 || !alerts[0].starts_with("Download Error|")) faults |= 2;
    // 30000 bytes of "/b.ts" would still fit under the limit, so a piece of it may get written.
    // The joined file has to be back at exactly "/a.ts", or the resume would append the part after
    // its own beginning.
    if (fileText(downloads() / "Partial-video.ts") != files["/a.ts"]) faults |= 4;
    if (fs::exists(downloads() / "video.ts") || fs::exists(downloads() / "video-2.ts")) faults |= 8;
    rlimit room{RLIM_INFINITY, RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &room);
    // Without a stopped entry there may be no row to take, so the button is pressed only in that
    // case.
    if (stopped) pressResume(manager->downloads()[0]);
    if (!waitUntilNoDownloads() ||
        fileText(downloads() / "video.ts") != files["/a.ts"] + files["/b.ts"] + files["/c.ts"]) {
      faults |= 16;
    }
    return faults;
  };
  // The child's exit code carries the faults: 6, for example, is 2 + 4, a wrong alert and a wrong
  // joined file. std::_Exit ends the child without running destructors or exit handlers.
  EXPECT_EXIT(std::_Exit(downloadOntoAFullDisk()), ::testing::ExitedWithCode(0), "");
}

TEST_F(DownloadManagerTest, BackgroundSuspendsAndSavesForegroundContinues) {
  files["/long.bin"] = patternBytes(500000);
  // Counted in the server's handler and read by the waiting test, hence atomic. The first request
  // is withheld so that the suspend meets a running transfer; the one made after resume() is
  // answered.
  std::atomic<int> requests{0};
  adjust = [&](const testsupport::TestHttpRequest&, testsupport::TestHttpResponse& answer) {
    if (++requests == 1) answer.withhold = true;
  };
  manager->downloadFileFileName(url("/long.bin"), "long.bin");
  ASSERT_TRUE(runUntil([&] { return requests == 1; }));
  manager->suspend();
  auto entry = entryNamed("long.bin");
  // A suspended entry has a status of its own, so resume() can continue it without a button,
  // unlike one that was paused or has failed. The saved file must hold the same status for a
  // restart.
  EXPECT_EQ(entry->status, DownloadObject::kSuspended);
  ASSERT_TRUE(manager->save(DownloadManager::listFilePath()));
  auto saved = platform::KeyedUnarchiver::unarchiveRootObjectFromFile(DownloadManager::listFilePath());
  ASSERT_TRUE(saved);
  EXPECT_EQ((*saved)["downloads"].array().at(0)["status"].integerValue(), DownloadObject::kSuspended);
  manager->resume();
  ASSERT_TRUE(waitUntilNoDownloads());
  EXPECT_TRUE(fileText(downloads() / "long.bin") == files["/long.bin"]);
  EXPECT_TRUE(takeAlerts().empty());
}

// No resume button is pressed: entries saved as running or suspended continue after the load. The
// list is built by hand, since a manager would not have saved the two names that lead out of the
// folder.
TEST_F(DownloadManagerTest, ARestartContinuesTheSavedDownloadsFromTheirTemporaryFiles) {
  files["/kept.bin"] = patternBytes(300000);
  fs::create_directories(downloads());
  // The first 123456 bytes are on disk, so the request after the restart must begin at offset
  // 123456 and carry the saved validator in If-Range. Without the validator, a file changed in the
  // meantime could be joined to old bytes.
  platform::writeFileAtomically(downloads() / ".download-kept.bin", files["/kept.bin"].substr(0, 123456));
  platform::Array saved;
  auto record = [&](const std::string& name, int status) {
    DownloadObject entry;
    entry.fileUrl = url("/kept.bin");
    entry.fileName = name;
    entry.status = status;
    entry.validator = testsupport::contentTag(files["/kept.bin"]);
    saved.push_back(platform::KeyedArchiver::archive(entry));
  };
  record("kept.bin", DownloadObject::kRunning);  // the process ended while it ran
  record("../escape.bin", DownloadObject::kSuspended);
  record("sub/inner.bin", DownloadObject::kSuspended);
  platform::Dictionary root{{platform::KeyedArchiver::classKey, platform::Value(DownloadManager::archiveClassName)},
                            {"downloads", platform::Value(std::move(saved))}};
  ASSERT_TRUE(platform::KeyedArchiver::archiveRootObjectToFile(platform::Value(std::move(root)),
                                                               DownloadManager::listFilePath()));
  manager = DownloadManager::loadDownloadManagerFromFile(DownloadManager::listFilePath());
  ASSERT_TRUE(manager);
  ASSERT_EQ(manager->downloads().size(), 1u);  // names that leave the folder are dropped
  ASSERT_TRUE(waitUntilNoDownloads());
  EXPECT_TRUE(fileText(downloads() / "kept.bin") == files["/kept.bin"]);
  EXPECT_EQ(server.requests().at(0).header("Range"), "bytes=123456-");
  EXPECT_EQ(server.requests().at(0).header("If-Range"), testsupport::contentTag(files["/kept.bin"]));
  EXPECT_FALSE(fs::exists(home.path() / "Documents" / "escape.bin"));
}

// The bytes are in the address itself, so there is no request, no row and no update notification,
// and the file is there when the call returns. The 12 base64 characters with one "=" decode to 8
// bytes, the PNG signature.
TEST_F(DownloadManagerTest, ADataImageAddressIsWrittenAtOnceWithoutARow) {
  manager->downloadFileFileName("data:image/png;base64,iVBORw0KGgo=", "picture.png");
  EXPECT_TRUE(manager->downloads().empty());
  EXPECT_EQ(updateCount, 0);
  EXPECT_EQ(fileText(downloads() / "picture.png"), std::string("\x89PNG\r\n\x1a\n", 8));
}

// 5242880 is 5 x 1024 x 1024. A download of exactly that size adds nothing to the count, one byte
// more adds 1.
TEST_F(DownloadManagerTest, SignificantEventOnlyAboveFiveMegabytes) {
  auto& defaults = platform::UserDefaults::standard();
  for (std::size_t size : {std::size_t{5242880}, std::size_t{5242881}}) {
    SCOPED_TRACE(size);
    std::string path = "/f" + std::to_string(size);
    files[path] = patternBytes(size);
    // Reports are counted apart from the call that makes them. Waiting before the first reading
    // keeps earlier reports out of the difference, and the second wait makes sure that this
    // download's own report is in it.
    Nelvora::sharedInstance().waitUntilReportsCounted();
    auto before = defaults.integerForKey(kNelvoraSignificantEventCount);
    manager->downloadFileFileName(url(path), "f" + std::to_string(size));
    ASSERT_TRUE(waitUntilNoDownloads());
    Nelvora::sharedInstance().waitUntilReportsCounted();
    EXPECT_EQ(defaults.integerForKey(kNelvoraSignificantEventCount) - before, size > 5242880 ? 1 : 0);
  }
}

TEST(DownloadManagerText, FormatBytesSize) {
  // Units change at exact powers of 1024, before rounding: 1048575 is still in kB and rounds to
  // 1024.0. Megabytes have two decimals, and gigabytes are cut to whole ones, so 1.5 x 1024^3
  // gives "1.0 GB" and one byte less than 5 x 1024^3 gives "4.0 GB". There is no larger unit,
  // hence "1024.0 GB".
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0 bytes"},         {1023, "1023 bytes"},   {1024, "1.0 kB"},          {1572864, "1.50 MB"},
      {1048575, "1024.0 kB"}, {1610612736, "1.0 GB"}, {5368709119ull, "4.0 GB"}, {1099511627776ull, "1024.0 GB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(DownloadManager::formatBytesSize(bytes), text) << bytes;
}

TEST_F(DownloadManagerTest, RowsShowEachDownloadNewestFirstWithItsProgressAndButtons) {
  platform::ManualClock clock;
  fs::create_directories(downloads());
  platform::writeFileAtomically(downloads() / "done.txt", std::string_view("x"));
  manager->refresh();
  files["/first.bin"] = patternBytes(10);
  files["/second.bin"] = patternBytes(10);
  // Both answers are withheld, so no arriving bytes overwrite the numbers that are set by hand
  // below.
  adjust = [](const testsupport::TestHttpRequest&, testsupport::TestHttpResponse& answer) { answer.withhold = true; };
  manager->downloadFileFileName(url("/first.bin"), "first.bin");
  manager->downloadFileFileName(url("/second.bin"), "second.bin");
  auto first = entryNamed("first.bin");
  first->status = DownloadObject::kPausedOrFailed;
  // Start time and clock make the rate exact: 524288 bytes in 2 seconds are 262144 per second,
  // shown as 256.0 kB/s, and 524288 of 2097152 is 25 %. The paused status gives the row its resume
  // button.
  first->timeStarted = clock.now();
  first->contentLength = 2097152;
  first->bytesReceived = 524288;
  clock.advanceSeconds(2);

  auto items = manager->getItems();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]->description(), "second.bin");
  EXPECT_EQ(items[1]->description(), "first.bin");
  EXPECT_EQ(items[2]->description(), "done.txt");

  platform::TableViewCell cell;
  cell.setFrame({0, 0, 600, 100});
  cell.textLabel()->setText("first.bin");
  manager->decorateItemCellItem(cell, *items[1]);
  manager->decorateItemCellItem(cell, *items[1]);  // a reused cell shows one set of views
  std::vector<std::string> texts;
  const platform::ProgressView* bar = nullptr;
  for (const auto& view : cell.subviews()) {
    // Leaves out the cell's own text label, which the decoration empties; name, address and
    // progress stand in labels added to the cell.
    if (auto* label = dynamic_cast<platform::Label*>(view.get()); label && label != cell.textLabel()) {
      texts.push_back(label->text());
    }
    if (auto* progress = dynamic_cast<platform::ProgressView*>(view.get())) bar = progress;
  }
  EXPECT_EQ(cell.textLabel()->text(), "");
  EXPECT_EQ(texts, (std::vector<std::string>{"first.bin", url("/first.bin"),
                                             "512.0 kB/2.00 MB - 25 % received. (256.0 kB/s)"}));
  ASSERT_TRUE(bar);
  EXPECT_FLOAT_EQ(bar->progress(), 0.25f);
  ASSERT_TRUE(cell.accessoryView());
  auto& buttons = cell.accessoryView()->subviews();
  ASSERT_EQ(buttons.size(), 2u);
  auto* resume = dynamic_cast<UIDownloadManagerButton*>(buttons[0].get());
  auto* cancel = dynamic_cast<UIDownloadManagerButton*>(buttons[1].get());
  ASSERT_TRUE(resume && cancel);
  EXPECT_EQ(resume->frame().origin.x, 0);
  EXPECT_EQ(cancel->frame().origin.x, 40);
  EXPECT_EQ(resume->downloadObject, first);
  // Sends a real touch event, which proves that the button is wired to the manager's cancel and
  // carries the right entry.
  cancel->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
  EXPECT_FALSE(entryNamed("first.bin"));
}

// What is saved for a multi-part download is its part's index and the joined size, never its list
// of parts; a restart reads the list, cuts off a part joined after the last save, and ends whole.
TEST_F(DownloadManagerTest, ARestartContinuesAMultiPartDownloadFromItsSavedPart) {
  auto parts = serveThreeParts();
  // Holding back the second part fixes the point of the save: "/a.ts" is joined, "/b.ts" is
  // current and "/c.ts" has not begun.
  adjust = [](const testsupport::TestHttpRequest& r, testsupport::TestHttpResponse& answer) {
    if (r.target == "/b.ts") answer.withhold = true;
  };
  manager->downloadFilesFileName(parts, "film.ts");
  ASSERT_TRUE(
      runUntil([&] { return !manager->downloads().empty() && manager->downloads()[0]->fileUrl == url("/b.ts"); }));
  UIDownloadManagerButton pause;
  pause.downloadObject = manager->downloads()[0];
  manager->pauseDownloadEvent(pause);
  // The pause itself has written the list, as no save is called here. The address of "/c.ts" must
  // be missing from it, because the addresses of the parts belong in the part list file checked
  // next.
  EXPECT_EQ(fileText(DownloadManager::listFilePath()).find("/c.ts"), std::string::npos);
  EXPECT_TRUE(fs::exists(DownloadManager::partListPath("film.ts")));
  // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
  // before the load. They make the joined file longer than the saved size, and the restart must
  // cut them off.
  std::ofstream(DownloadManager::partialFilePath("film.ts"), std::ios::app) << "a part joined after the save";

  {
    std::lock_guard lock(mutex);
    adjust = nullptr;
  }
  manager = DownloadManager::loadDownloadManagerFromFile(DownloadManager::listFilePath());
  ASSERT_TRUE(manager && entryNamed("film.ts"));
  EXPECT_EQ(DownloadManager::progressText(*entryNamed("film.ts"), platform::Clock::now()),
            "0 bytes/0 bytes - 0 % received. 2 parts left. ");
  // The entry was saved as paused, so unlike a suspended one it waits for its button.
  pressResume(entryNamed("film.ts"));
  ASSERT_TRUE(waitUntilNoDownloads());
  EXPECT_TRUE(fileText(downloads() / "film.ts") == files["/a.ts"] + files["/b.ts"] + files["/c.ts"]);
  EXPECT_FALSE(fs::exists(DownloadManager::partListPath("film.ts")));
}

// A list saved before the parts had a list of their own names the parts not yet finished.
TEST_F(DownloadManagerTest, AMultiPartDownloadSavedWithItsRemainingPartsContinues) {
  files["/a.ts"] = patternBytes(40000, 1);
  files["/b.ts"] = patternBytes(30000, 2);
  fs::create_directories(downloads());
  platform::writeFileAtomically(DownloadManager::partialFilePath("old.ts"), files["/a.ts"]);
  DownloadObject entry;
  entry.fileUrl = url("/b.ts");
  entry.fileName = "old.ts";
  entry.status = DownloadObject::kSuspended;
  platform::Dictionary record = platform::KeyedArchiver::archive(entry).dictionary();
  // The old form of the record: the remaining parts stand in the entry itself and include the
  // current one, while "/a.ts" is already in the joined file. No part list file is made, so the
  // load has to work from this key.
  record["filemultipleurl"] = platform::Value(platform::Array{platform::Value(url("/b.ts"))});
  platform::Dictionary root{{platform::KeyedArchiver::classKey, platform::Value(DownloadManager::archiveClassName)},
                            {"downloads", platform::Value(platform::Array{platform::Value(std::move(record))})}};
  ASSERT_TRUE(platform::KeyedArchiver::archiveRootObjectToFile(platform::Value(std::move(root)),
                                                               DownloadManager::listFilePath()));
  manager = DownloadManager::loadDownloadManagerFromFile(DownloadManager::listFilePath());
  ASSERT_TRUE(manager);
  ASSERT_TRUE(waitUntilNoDownloads());
  EXPECT_TRUE(fileText(downloads() / "old.ts") == files["/a.ts"] + files["/b.ts"]);
}

// A part whose server stops mid-body stops the download at that part: the joined file holds the
// whole parts before it and nothing of it, and a resume fetches it again and ends whole.
TEST_F(DownloadManagerTest, APartCutMidBodyIsLeftOutOfTheJoinedFileUntilAResume) {
  auto parts = serveThreeParts();
  auto cuts = std::make_shared<int>(0);
  // The part is tested first, so the counter goes up for "/b.ts" alone and just its first request
  // is cut. The counter is shared because the handler, a member of the fixture, outlives this
  // function.
  adjust = [cuts](const testsupport::TestHttpRequest& r, testsupport::TestHttpResponse& answer) {
    if (r.target == "/b.ts" && ++*cuts == 1) answer.cutAfterBodyBytes = 10000;
  };
  manager->downloadFilesFileName(parts, "cut.ts");
  auto entry = entryNamed("cut.ts");
  ASSERT_TRUE(entry && runUntil([&] { return entry->status == DownloadObject::kPausedOrFailed; }));
  EXPECT_EQ(takeAlerts().size(), 1u);
  EXPECT_EQ(entry->fileUrl, url("/b.ts"));
  // The 10000 bytes that did arrive must not be in the joined file, since the resume fetches the
  // part again from its own start.
  EXPECT_TRUE(fileText(DownloadManager::partialFilePath("cut.ts")) == files["/a.ts"]);
  pressResume(entry);
  ASSERT_TRUE(waitUntilNoDownloads());
  EXPECT_TRUE(fileText(downloads() / "cut.ts") == files["/a.ts"] + files["/b.ts"] + files["/c.ts"]);
}

// A list that is there but cannot be read (a folder in its place) or does not decode may name
// every partial download: the start keeps them all, and their part lists. Only a start without
// any list removes the temporaries that nothing names.
TEST_F(DownloadManagerTest, AStartWithAnUnreadableOrCorruptListKeepsEveryPartialDownload) {
  namespace fs = std::filesystem;
  const fs::path list = DownloadManager::listFilePath();
  const fs::path temporary = downloads() / ".download-x.bin";
  const fs::path partList = DownloadManager::partListPath("film.ts");
  struct Case {
    const char* name;
    std::function<void()> makeList;
    bool kept;
  } cases[] = {
      {"corrupt", [&] { platform::writeFileAtomically(list, "not a keyed archive"); }, true},
      {"unreadable", [&] { fs::create_directory(list); }, true},
      {"missing", [] {}, false},
  };
  for (const auto& c : cases) {
    // Clears what the previous case left in the list's place; remove_all handles the file as well
    // as the folder.
    fs::remove_all(list);
    platform::writeFileAtomically(temporary, std::string(1 << 20, 'x'));
    platform::writeFileAtomically(partList, "[\"http://127.0.0.1/a.ts\"]");
    c.makeList();
    // A manager comes back in all three cases, with an empty list. Just what happens to the
    // leftover files tells the cases apart.
    manager = DownloadManager::loadSavedList();
    ASSERT_TRUE(manager) << c.name;
    EXPECT_TRUE(manager->downloads().empty()) << c.name;
    EXPECT_EQ(fs::exists(temporary), c.kept) << c.name;
    EXPECT_EQ(fs::exists(partList), c.kept) << c.name;
    if (c.kept) {
      // The size is checked too, because a temporary emptied to 0 bytes would still exist.
      EXPECT_EQ(fs::file_size(temporary), 1u << 20) << c.name;
    }
  }
}

// A part list that cannot be read stays on disk, while its download leaves the list.
TEST_F(DownloadManagerTest, AnUnreadablePartListIsKept) {
  namespace fs = std::filesystem;
  manager->downloadFilesFileName(serveThreeParts(), "film.ts");
  manager->suspend();
  ASSERT_TRUE(manager->save(DownloadManager::listFilePath()));
  // Spoiled after the save, so the load finds a good list with a download whose parts cannot be
  // read. The entry is dropped, but the file stays, as it may be the last record of the addresses.
  platform::writeFileAtomically(DownloadManager::partListPath("film.ts"), "{ not a list");
  manager = DownloadManager::loadSavedList();
  EXPECT_TRUE(manager->downloads().empty());
  EXPECT_TRUE(fs::exists(DownloadManager::partListPath("film.ts")));
}

// A download confirmed under a name the list hides would be saved and never seen again.
TEST_F(DownloadManagerTest, ANameTheListHidesIsRefused) {
  files["/a.bin"] = "a";
  // Each name is tried as a single download and as one with parts, which makes two alerts. Both
  // refusals come at once, so nothing has to be waited for.
  for (const char* hidden : {"Info.plist", "clip.mp4.qmpreview.jpg", "bookmarkv1", "history.plist.tmp-1-2"}) {
    manager->downloadFileFileName(url("/a.bin"), hidden);
    manager->downloadFilesFileName({url("/a.bin")}, hidden);
    EXPECT_TRUE(manager->downloads().empty()) << hidden;
    auto alerts = takeAlerts();
    ASSERT_EQ(alerts.size(), 2u) << hidden;
    EXPECT_EQ(alerts[0],
              "Download Error|Files of this name are the browser's own and are not listed. Please save the "
              "download under another name.");
  }
  // Resembles the hidden "history.plist.tmp-1-2", but ".tmp-" with digits after it is not enough
  // to hide a name, so this download must go through and be kept.
  manager->downloadFileFileName(url("/a.bin"), "backup.tmp-2024-05");
  ASSERT_TRUE(waitUntilNoDownloads());
  EXPECT_EQ(fileText(downloads() / "backup.tmp-2024-05"), "a");
  EXPECT_TRUE(takeAlerts().empty());
}

}  // namespace tandor::testing
