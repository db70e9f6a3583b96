// The page that zepdump --html makes, as a browser and a validator see it:
// well formed to the letter, and drawn by headless Chromium.
#include <gtest/gtest.h>

#include <sstream>

#include "support/test_env.h"
#include "zepdump/screenshot.h"
#include "zepdump/tables.h"

namespace zep {
namespace {

using testing::FindProgram;
using testing::MakeTable;
using testing::ReadFile;
using testing::RunBinary;
using testing::TempDir;
using testing::WriteFile;

const std::string kScripts = ZEP_SOURCE_DIR "/tests/zepdump/";

// A page of a table whose descriptions hold what a page must escape: the
// echo list's free text, with '<', '&', quotes and DOS bytes above 127.
struct PageTest : ::testing::Test {
  TempDir dir;
  std::string page = dir / "zep.html";

  PageTest() {
    TableImage t = MakeTable("12-20", {
                                          {"E12/001", 0, "1220", "100/200", "GENERAL"},
                                          {"E12/002", 9, "1211", "100/200", "J\x84GER <&> \"Q\""},
                                          {"E12/003", 2, "1218", "100/300", "</td></table>"},
                                          {"E12/004", 5, "1215", "100/300", "\xB0\xB1\xB2 & \x01"},
                                      });
    WriteFile(dir / "ZEP.DAT", testing::TableBytes(t));
    auto r = RunBinary(ZEPDUMP_BINARY, dir.path(), {}, {"--html", dir / "ZEP.DAT"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    WriteFile(page, r.out);
  }
};

TEST_F(PageTest, ValidatesAsHtmlAndShowsTheDescriptionsAsText) {
  const std::string python = FindProgram("python3");
  if (python.empty()) GTEST_SKIP() << "python3 is not installed: the page's strict check needs it";
  auto r = RunBinary(python, dir.path(), {}, {kScripts + "check_page.py", page});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The page's text, as a browser reads it (UTF-8).
  for (const char* text : {"J\xC3\xA4GER <&> \"Q\"", "</td></table>",
                           "\xE2\x96\x91\xE2\x96\x92\xE2\x96\x93 & \xE2\x90\x81"}) {
    EXPECT_NE(r.out.find(text), std::string::npos) << text;
  }
  // The check finds what it looks for.
  WriteFile(dir / "bad.html", ReadFile(page) + "<p>a & b");
  auto bad = RunBinary(python, dir.path(), {}, {kScripts + "check_page.py", dir / "bad.html"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("bare '<' or '&'"), std::string::npos) << bad.err;

  const std::string tidy = FindProgram("tidy");
  if (tidy.empty()) GTEST_SKIP() << "tidy is not installed: the page is not checked by it";
  auto t = RunBinary(tidy, dir.path(), {}, {"-errors", "-q", page});
  EXPECT_EQ(t.status, 0) << t.err;
  EXPECT_EQ(t.err, "");
}

TEST_F(PageTest, HeadlessChromiumDrawsIt) {
  const std::string chromium = FindProgram("chromium");
  const std::string timeout = FindProgram("timeout");
  const std::string python = FindProgram("python3");
  if (chromium.empty() || timeout.empty() || python.empty()) {
    GTEST_SKIP() << "chromium, timeout or python3 is not installed: the page is not drawn";
  }
  const std::string png = dir / "zep.png";
  const std::vector<std::string> args =
      testing::ScreenshotCommand(chromium, dir / "profile", 900, 700, png, page);
  auto r = RunBinary(timeout, dir.path(), {{"HOME", dir.path()}}, args);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(testing::PathExists(png)) << r.err;

  // The picture: its size, rows of detail, and the bars in their colours at
  // the threshold of 1 day: red for 9 and 5 days, orange for 2, and amber in
  // the table of counts only.
  auto seen = RunBinary(python, dir.path(), {},
                        {kScripts + "check_png.py", png, "c62828", "ef6c00", "f9a825", "222222"});
  ASSERT_EQ(seen.status, 0) << seen.err;
  std::istringstream in(seen.out);
  int width = 0, height = 0, detail = 0, red = 0, orange = 0, amber = 0, ink = 0;
  in >> width >> height >> detail >> red >> orange >> amber >> ink;
  EXPECT_EQ(width, 900);
  EXPECT_EQ(height, 700);
  EXPECT_GT(detail, 100) << "a blank page";
  // A bar is 14 pixels high; the longest is 300 wide, the others in
  // proportion; a swatch of the table of counts is 14 by 14.
  EXPECT_GT(red, 14 * (300 + 166)) << seen.out;
  EXPECT_GT(orange, 14 * (66 + 14) - 100) << seen.out;
  EXPECT_GT(amber, 14 * 14 - 40) << seen.out;
  EXPECT_GT(ink, 200) << "no text drawn: " << seen.out;
}

// On a phone 420 pixels wide (mobile emulation: without a viewport line
// the page would be laid out 980 pixels wide and shown shrunk) the page is
// laid out as wide as the screen and nothing scrolls sideways; on a screen
// 1200 pixels wide it is drawn as a table. Measured from outside the page
// through Chromium's DevTools protocol: the page holds no script.
TEST_F(PageTest, FitsAPhoneAndAWideScreen) {
  const std::string chromium = FindProgram("chromium");
  const std::string timeout = FindProgram("timeout");
  const std::string python = FindProgram("python3");
  if (chromium.empty() || timeout.empty() || python.empty()) {
    GTEST_SKIP() << "chromium, timeout or python3 is not installed: the page is not drawn";
  }
  struct Screen {
    int width;
    const char* kind;
  } screens[] = {{420, "mobile"}, {1200, "desktop"}};
  for (const Screen& screen : screens) {
    const std::string png = dir / ("zep-" + std::to_string(screen.width) + ".png");
    auto r = RunBinary(timeout, dir.path(), {{"HOME", dir.path()}},
                       {"90", python, kScripts + "measure_page.py", chromium, page,
                        std::to_string(screen.width), png, screen.kind});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream in(r.out);
    int inner = 0, scroll_width = 0, scroll_height = 0;
    in >> inner >> scroll_width >> scroll_height;
    EXPECT_EQ(inner, screen.width) << r.out;
    EXPECT_LE(scroll_width, screen.width) << "the page scrolls sideways: " << r.out;
    auto seen = RunBinary(python, dir.path(), {}, {kScripts + "check_png.py", png, "c62828"});
    ASSERT_EQ(seen.status, 0) << seen.err;
    std::istringstream shown(seen.out);
    int width = 0, height = 0, detail = 0, red = 0;
    shown >> width >> height >> detail >> red;
    EXPECT_EQ(width, screen.width);
    EXPECT_EQ(height, scroll_height);
    // The bars of 9 and 5 days, whole: 300 and 166 pixels wide, 14 high.
    EXPECT_GT(red, 14 * (300 + 166)) << seen.out;
  }
  // The same measure of a page without its viewport line finds the fault.
  std::string text = ReadFile(page);
  const std::string viewport =
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  ASSERT_NE(text.find(viewport), std::string::npos);
  text.erase(text.find(viewport), viewport.size());
  WriteFile(dir / "shrunk.html", text);
  auto r = RunBinary(timeout, dir.path(), {{"HOME", dir.path()}},
                     {"90", python, kScripts + "measure_page.py", chromium, dir / "shrunk.html",
                      "420", dir / "shrunk.png", "mobile"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, 4), "980 ") << r.out;
}

}  // namespace
}  // namespace zep
