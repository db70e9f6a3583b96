// The page with the receipt calendar beside the table, drawn by headless
// Chromium as a desktop and as a phone show it: each echo's strip of days
// and the mark of an echo beyond its usual silence.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "echotable/calendar.h"
#include "platform/fixed_text.h"
#include "support/test_env.h"
#include "zepdump/screenshot.h"
#include "zepdump/tables.h"

namespace zep {
namespace {

using testing::FindProgram;
using testing::MakeTable;
using testing::RunBinary;
using testing::TempDir;
using testing::WriteFile;

const std::string kScripts = ZEP_SOURCE_DIR "/tests/zepdump/";

// Two echos over 120 log days up to 12-20-1994, with the host down for the
// week before 12-10: E12/001 daily, E12/002 daily up to ten days ago.
struct RhythmPage : ::testing::Test {
  TempDir dir;
  std::string page = dir / "zep.html";
  std::string html;
  RhythmPage() {
    TableImage t = MakeTable("12-20", {
                                          {"E12/001", 0, "1220", "100/200", "DAILY"},
                                          {"E12/002", 10, "1210", "100/200", "WENT SILENT"},
                                      });
    WriteFile(dir / "ZEP.DAT", testing::TableBytes(t));
    auto cal = std::make_unique<Calendar>();
    cal->rows = 3;
    SetText(cal->row[1].EchoID, "E12/001");
    SetText(cal->row[2].EchoID, "E12/002");
    const Data& stamp = t.records[0];
    CopyText(cal->stamp_date, stamp.EchoID);
    CopyText(cal->stamp_time, stamp.Source);
    CopyText(cal->stamp_year, stamp.EchoDay);
    // Log days: 8-16 to 12-02, then 12-10 to 12-20.
    for (int month = 8, day = 16, n = 0; month < 13; ++n) {
      char date[8];
      FormatText(date, "%02d-%02d", month, day);
      cal->OpenDay(1994, date);
      cal->Mark(1);
      const bool silent = month == 12 && day >= 10;
      if (!silent) cal->Mark(2);
      day = month == 12 && day == 2 ? 10 : day + 1;
      if (day > (month == 9 || month == 11 ? 30 : 31)) {
        day = 1;
        ++month;
      }
      if (month == 12 && day > 20) break;
    }
    const std::vector<unsigned char> bytes = EncodeCalendar(*cal);
    WriteFile(dir / "ZEP.HIS", std::string(bytes.begin(), bytes.end()));
    auto r = RunBinary(ZEPDUMP_BINARY, dir.path(), {}, {"--html", dir / "ZEP.DAT"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    html = r.out;
    WriteFile(page, html);
  }

  // The picture at `width` pixels: the counts of the strip's colours and
  // of the mark's red.
  std::vector<long> Draw(int width) {
    const std::string chromium = FindProgram("chromium");
    const std::string timeout = FindProgram("timeout");
    const std::string python = FindProgram("python3");
    if (chromium.empty() || timeout.empty() || python.empty()) return {};
    const std::string png = dir / ("zep" + std::to_string(width) + ".png");
    const std::vector<std::string> args =
        testing::ScreenshotCommand(chromium, dir / "profile", width, 1400, png, page);
    auto r = RunBinary(timeout, dir.path(), {{"HOME", dir.path()}}, args);
    EXPECT_EQ(r.status, 0) << r.err;
    auto seen = RunBinary(python, dir.path(), {},
                          {kScripts + "check_png.py", png, "1565c0", "ef9a9a", "e0e0e0", "c62828"});
    EXPECT_EQ(seen.status, 0) << seen.err;
    std::istringstream in(seen.out);
    std::vector<long> v(7);
    for (long& x : v) in >> x;
    return v;
  }
};

TEST_F(RhythmPage, CountsStripsAndTheMark) {
  EXPECT_NE(html.find("<tr><th>Beyond usual</th><td>silent longer than ever in their last 90 "
                      "known days</td><td class=\"n\">1</td></tr>"),
            std::string::npos);
  EXPECT_NE(html.find("<span class=\"beyond\">beyond its usual (0 days)</span>"),
            std::string::npos);
  // 90 calendar days: 82 log days and the week the host was down.
  EXPECT_NE(html.find("<title>Last 90 days: 83 with mail, 0 without, 7 host not running</title>"),
            std::string::npos);
  EXPECT_NE(html.find("<title>Last 90 days: 72 with mail, 11 without, 7 host not running</title>"),
            std::string::npos);
  EXPECT_EQ(html.find("<script"), std::string::npos);
}

TEST_F(RhythmPage, HeadlessChromiumDrawsItOnADesktopAndOnAPhone) {
  const std::vector<long> desktop = Draw(1200);
  if (desktop.empty()) GTEST_SKIP() << "chromium, timeout or python3 is not installed";
  const std::vector<long> phone = Draw(420);
  ASSERT_EQ(desktop.size(), 7U);
  EXPECT_EQ(desktop[0], 1200);
  EXPECT_EQ(phone[0], 420);
  // At 1200 pixels a square is at most 4 by 4 (the strip fits the table's
  // width): 155 days with mail, 11 without, 14 not running, and the
  // swatches of the legend (14 by 14).
  EXPECT_GT(desktop[3], 155 * 9) << "mail";
  EXPECT_GT(desktop[4], 11 * 9) << "no mail";
  EXPECT_GT(desktop[5], 14 * 9) << "host not running";
  EXPECT_GT(desktop[6], 14 * 14) << "the mark";
  // At 420 pixels the strips still show every kind of day and the mark.
  EXPECT_GT(phone[3], 155 * 4) << "mail";
  EXPECT_GT(phone[4], 11 * 2) << "no mail";
  EXPECT_GT(phone[5], 14 * 2) << "host not running";
  EXPECT_GT(phone[6], 14 * 14) << "the mark";
}

}  // namespace
}  // namespace zep
