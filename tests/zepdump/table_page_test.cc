/*
 * Checks the HTML page that FormatPage makes from a table, and the escaping done by EscapeHtml.
 * Tables come from MakeTable, which puts a stamp in front of the given echos, so a test states
 * just the ids, days and sources it cares about. One test compares a complete page, and the later
 * ones search for fragments or cut the page into sections. The last argument of FormatPage is the
 * number of days from which an echo counts as quiet, and the counts, the box of links that look
 * down and the group headings all depend on it.
 */
#include "zepdump/table_page.h"

#include <gtest/gtest.h>

#include "zepdump/tables.h"

namespace zep {
namespace {

using testing::MakeTable;

// Markup characters become entities, and an ampersand is escaped even where it already begins an
// entity, so &amp; turns into &amp;amp;. High bytes are read as DOS characters and written as
// numeric references, which keeps the result ASCII: 0x84 gives U+00E4, unlike the CSV and JSON
// dumps, which keep the value 0x84 as the code point. Control bytes map to U+2400 plus their code,
// so a tab (9) gives U+2409, but 0x7F has its own picture at U+2421.
TEST(TablePage, EveryByteBecomesAsciiPageText) {
  struct Case {
    std::string bytes;
    const char* text;
  } cases[] = {
      {"PLAIN TEXT 1/100", "PLAIN TEXT 1/100"},
      {"<b>&amp;\"'", "&lt;b&gt;&amp;amp;&quot;&#39;"},
      {"J\x84GER", "J&#x00E4;GER"},  // a DOS umlaut
      {"\x80\x9F\xB0\xDB\xE1\xFF", "&#x00C7;&#x0192;&#x2591;&#x2588;&#x00DF;&#x00A0;"},
      {"TAB\tCR\r\x01\x7F", "TAB&#x2409;CR&#x240D;&#x2401;&#x2421;"},  // control pictures
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeHtml(c.bytes), c.text) << c.bytes;
}

// With a limit of 2 days, the echos silent for 9, 2 and 3 days are quiet, which gives the count of
// 3. Both echos of 100/300 are among them, so that link goes into the box and is not repeated
// under the sources. 100/200 still receives E12/001 and is listed normally with one silent echo.
// The sponsored echo has " NA " instead of a day, so its group reports its latest receipt as none.
TEST(TablePage, PageOfATable) {
  // 100/300 looks down, 100/200 has one silent echo of two, and the
  // sponsored echo stands apart.
  TableImage t = MakeTable("12-20", {
                                        {"E12/001", 0, "1220", "100/200", "GENERAL"},
                                        {"E12/002", 9, "1211", "100/200", "J\x84GER <&>"},
                                        {"E12/003", 2, "1218", "100/300", "GAMES"},
                                        {"E12/004", 0, " NA ", "SPONSOR", "OWN", 1},
                                        {"E12/005", 3, "1218", "100/300", "CHESS"},
                                    });
  // The longest silence, 9 days, fills the bar's width of 300, and the others are in proportion,
  // rounded down: 3 days give 300 * 3 / 9 = 100, and 2 days give 66. An echo with 0 days gets an
  // svg with a title but no rect. Within each group the longest silence comes first, so E12/005
  // stands before E12/003 although it follows it in the table. The colour of a bar is that of its
  // band in the counts, and a band without echos keeps its row with a 0.
  EXPECT_EQ(
      FormatPage(t, "/bbs/c/gt/ZEP.DAT", 2),
      "<!DOCTYPE html>\n"
      "<html lang=\"en\">\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>ZEP: days without mail</title>\n"
      "<style>\n"
      "body{font-family:sans-serif;font-variant-numeric:tabular-nums;margin:1.5em;color:#222;"
      "background:#fff}\n"
      "table{border-collapse:collapse;margin-bottom:1.5em}\n"
      "th,td{padding:2px 8px;text-align:left;vertical-align:middle}\n"
      "th{border-bottom:1px solid #888}\n"
      "td{border-bottom:1px solid #eee}\n"
      "td.n{text-align:right}\n"
      "td.t{font-family:monospace;white-space:pre}\n"
      "code{overflow-wrap:anywhere}\n"
      ".down{border:2px solid #c62828;background:#fdecea;padding:0 1em;margin-bottom:1.5em}\n"
      "@media (max-width:40em){\n"
      "body{margin:0.5em}\n"
      ".down{padding:0 0.5em}\n"
      "table.echos,table.echos tbody,table.echos tr{display:block}\n"
      "table.echos tr:first-child{display:none}\n"
      "table.echos tr{border-bottom:1px solid #ccc;padding:4px 0}\n"
      "table.echos td{display:inline-block;border:0;padding:1px 8px 1px 0}\n"
      "table.echos td.b{display:block}\n"
      "svg{max-width:100%}\n"
      "}\n"
      "</style>\n"
      "</head>\n"
      "<body>\n"
      "<h1>Echos and their days without mail</h1>\n"
      "<p class=\"stamp\">Newest log day <strong>12-20</strong> (first line at 01:00), read by a "
      "run in <strong>1994</strong>.</p>\n"
      "<p>Table <code>/bbs/c/gt/ZEP.DAT</code>, stamp date 12-20  time 01:00  year 1994.</p>\n"
      "<p>An echo is quiet after 2 days without mail.</p>\n"
      "<h2>Counts</h2>\n"
      "<table class=\"counts\">\n"
      "<tr><th>Echos</th><td></td><td class=\"n\">5</td></tr>\n"
      "<tr><th>Quiet</th><td>2 days or more without mail</td><td class=\"n\">3</td></tr>\n"
      "<tr><th><svg width=\"14\" height=\"14\" viewBox=\"0 0 14 14\"><rect width=\"14\" "
      "height=\"14\" fill=\"#2e7d32\"/></svg></th><td>fewer than 2 days without mail</td><td "
      "class=\"n\">2</td></tr>\n"
      "<tr><th><svg width=\"14\" height=\"14\" viewBox=\"0 0 14 14\"><rect width=\"14\" "
      "height=\"14\" fill=\"#f9a825\"/></svg></th><td>2 to 3 days without mail</td><td "
      "class=\"n\">2</td></tr>\n"
      "<tr><th><svg width=\"14\" height=\"14\" viewBox=\"0 0 14 14\"><rect width=\"14\" "
      "height=\"14\" fill=\"#ef6c00\"/></svg></th><td>4 to 7 days without mail</td><td "
      "class=\"n\">0</td></tr>\n"
      "<tr><th><svg width=\"14\" height=\"14\" viewBox=\"0 0 14 14\"><rect width=\"14\" "
      "height=\"14\" fill=\"#c62828\"/></svg></th><td>8 days or more without mail</td><td "
      "class=\"n\">1</td></tr>\n"
      "<tr><th>Links</th><td>that look down</td><td class=\"n\">1</td></tr>\n"
      "</table>\n"
      "<div class=\"down\">\n"
      "<h2>Links that look down</h2>\n"
      "<h3>100/300: both of its echos silent, none received since 1218</h3>\n"
      "<table class=\"echos\">\n"
      "<tr><th>Echo ID</th><th>Days</th><th>Without "
      "mail</th><th>Description</th><th>Source</th><th>Last day</th></tr>\n"
      "<tr><td class=\"t\">E12/005</td><td class=\"n\">3</td><td class=\"b\"><svg width=\"300\" "
      "height=\"14\" "
      "viewBox=\"0 0 300 14\"><title>3 days without mail</title><rect width=\"100\" height=\"14\" "
      "fill=\"#f9a825\"/></svg></td><td class=\"t\">CHESS</td><td class=\"t\">100/300</td><td "
      "class=\"t\">1218</td></tr>\n"
      "<tr><td class=\"t\">E12/003</td><td class=\"n\">2</td><td class=\"b\"><svg width=\"300\" "
      "height=\"14\" "
      "viewBox=\"0 0 300 14\"><title>2 days without mail</title><rect width=\"66\" height=\"14\" "
      "fill=\"#f9a825\"/></svg></td><td class=\"t\">GAMES</td><td class=\"t\">100/300</td><td "
      "class=\"t\">1218</td></tr>\n"
      "</table>\n"
      "</div>\n"
      "<h2>Echos by source</h2>\n"
      "<h3>100/200: 2 echos, 1 silent for 9 days, latest receipt 1220</h3>\n"
      "<table class=\"echos\">\n"
      "<tr><th>Echo ID</th><th>Days</th><th>Without "
      "mail</th><th>Description</th><th>Source</th><th>Last day</th></tr>\n"
      "<tr><td class=\"t\">E12/002</td><td class=\"n\">9</td><td class=\"b\"><svg width=\"300\" "
      "height=\"14\" "
      "viewBox=\"0 0 300 14\"><title>9 days without mail</title><rect width=\"300\" height=\"14\" "
      "fill=\"#c62828\"/></svg></td><td class=\"t\">J&#x00E4;GER &lt;&amp;&gt;</td><td "
      "class=\"t\">100/200</td><td class=\"t\">1211</td></tr>\n"
      "<tr><td class=\"t\">E12/001</td><td class=\"n\">0</td><td class=\"b\"><svg width=\"300\" "
      "height=\"14\" "
      "viewBox=\"0 0 300 14\"><title>0 days without mail</title></svg></td><td "
      "class=\"t\">GENERAL</td><td class=\"t\">100/200</td><td class=\"t\">1220</td></tr>\n"
      "</table>\n"
      "<h3>SPONSOR (this system&#39;s own echos): 1 echo, none silent, latest receipt none</h3>\n"
      "<table class=\"echos\">\n"
      "<tr><th>Echo ID</th><th>Days</th><th>Without "
      "mail</th><th>Description</th><th>Source</th><th>Last day</th></tr>\n"
      "<tr><td class=\"t\">E12/004</td><td class=\"n\">0</td><td class=\"b\"><svg width=\"300\" "
      "height=\"14\" "
      "viewBox=\"0 0 300 14\"><title>0 days without mail</title></svg></td><td "
      "class=\"t\">OWN</td><td class=\"t\">SPONSOR</td><td class=\"t\"> NA </td></tr>\n"
      "</table>\n"
      "</body>\n"
      "</html>\n");
  // A file without a record still makes a page.
  std::string empty = FormatPage(TableImage{}, "Z", 1);
  // The words in brackets are the same as in the text dump of a table without records.
  EXPECT_NE(empty.find("stamp none (the file holds no whole record).</p>"), std::string::npos);
  // With no echo to group, this sentence has to be there instead of an empty list.
  EXPECT_NE(empty.find("<p>The table holds no echo.</p>"), std::string::npos);
}

// The echo list's retired (RET) and renumbered (REN) echos stand in a group
// of their own: 100/300 looks down for its two silent echos, and its
// retired one is neither in the box nor counted among its echos.
TEST(TablePage, RetiredAndRenumberedEchosStandApartFromTheirLinks) {
  // The marks RET and REN stand in the field that otherwise holds the last day. E12/002 and
  // E12/004 have the longest silences on purpose: if they were counted, the quiet total and the
  // link headings below would change. DOWN is also a mark and not a day, but it does not withdraw
  // an echo, so E12/006 stays with its link.
  TableImage t = MakeTable("12-20", {
                                        {"E12/001", 0, "1220", "100/200", "GENERAL"},
                                        {"E12/002", 40, "RET ", "100/300", "OLD ONE"},
                                        {"E12/003", 3, "1217", "100/300", "GAMES"},
                                        {"E12/004", 12, "REN ", "100/200", "MOVED"},
                                        {"E12/005", 3, "1217", "100/300", "CHESS"},
                                        {"E12/006", 5, "DOWN", "100/200", "DOWN ONE"},
                                    });
  const std::string page = FormatPage(t, "ZEP.DAT", 2);
  // Searches for the whole tag, because the word "down" also occurs in the style sheet near the
  // top of the page.
  const std::size_t box = page.find("<div class=\"down\">");
  const std::size_t box_end = page.find("</div>", box);
  const std::size_t by_source = page.find("<h2>Echos by source</h2>");
  const std::size_t apart = page.find("<h2>Echos the echo list retires or renumbers</h2>");
  // These checks must come before the slices below. substr throws when its start is npos, and the
  // two comparisons also fail if the end of the box or the source heading is missing, since npos
  // is less than nothing. After them the sections are known to follow in the order box, sources,
  // withdrawn echos.
  ASSERT_NE(box, std::string::npos) << page;
  ASSERT_NE(apart, std::string::npos) << page;
  ASSERT_LT(box_end, by_source);
  ASSERT_LT(by_source, apart);
  const std::string in_box = page.substr(box, box_end - box);
  // "Both" shows that the retired third echo of 100/300 is left out of the link's total.
  EXPECT_NE(in_box.find("<h3>100/300: both of its echos silent, none received since 1217</h3>"),
            std::string::npos)
      << in_box;
  EXPECT_NE(in_box.find("E12/003"), std::string::npos);
  EXPECT_NE(in_box.find("E12/005"), std::string::npos);
  EXPECT_EQ(in_box.find("E12/002"), std::string::npos) << "a retired echo in the box";
  // Ends at the next heading; otherwise E12/004, which is listed further down, would be found here
  // too.
  const std::string listed = page.substr(by_source, apart - by_source);
  // E12/006 supplies the 5 silent days and E12/001 the latest receipt. The 12 days of the
  // renumbered E12/004 must not show up as the longest silence.
  EXPECT_NE(listed.find("<h3>100/200: 2 echos, 1 silent for 5 days, latest receipt 1220</h3>"),
            std::string::npos)
      << listed;
  EXPECT_NE(listed.find("E12/006"), std::string::npos) << "an echo the list marks down stays";
  EXPECT_EQ(listed.find("E12/004"), std::string::npos);
  const std::string withdrawn = page.substr(apart);
  EXPECT_NE(withdrawn.find(">E12/002</td>"), std::string::npos);
  EXPECT_NE(withdrawn.find(">E12/004</td>"), std::string::npos);
  // The two literals join to E12/001, a live echo that must not appear in this last section.
  EXPECT_EQ(withdrawn.find("E12/00"
                           "1"),
            std::string::npos);
  // Every echo counted once: 6 echos, of them 2 retired or renumbered.
  EXPECT_NE(page.find("<tr><th>Echos</th><td></td><td class=\"n\">6</td></tr>"), std::string::npos);
  EXPECT_NE(page.find("<tr><th>Retired</th><td>or renumbered by the echo list</td><td "
                      "class=\"n\">2</td></tr>"),
            std::string::npos);
  // Quiet are E12/003, E12/005 and E12/006 with 3, 3 and 5 days. The withdrawn echos, at 40 and 12
  // days, are past the limit as well but are counted in their own row.
  EXPECT_NE(page.find("<tr><th>Quiet</th><td>2 days or more without mail</td><td "
                      "class=\"n\">3</td></tr>"),
            std::string::npos);

  // A table of retired echos alone says so; one without any has no group.
  std::string only = FormatPage(MakeTable("12-20", {{"E12/002", 4, "RET ", "100/300"}}), "Z", 2);
  // The single echo is 4 days silent, over the limit of 2, yet it belongs to no link's group, so
  // the page has to explain why no source is listed.
  EXPECT_NE(only.find("<p>Every echo of the table is retired or renumbered.</p>"),
            std::string::npos);
  // The phrase is taken from the group's heading. The row in the counts says "renumbered", so it
  // would not match.
  EXPECT_EQ(FormatPage(MakeTable("12-20", {{"E12/001", 0, "1220", "100/200"}}), "Z", 2)
                .find("retires or renumbers"),
            std::string::npos);
}

// The top line: the newest log day and the run that read it.
TEST(TablePage, TheTopLineNamesTheNewestLogDayAndItsRun) {
  // Each case pairs a table with a fragment its page must contain. A stamp date of 00-00 means
  // that no log day has been read yet, which is different from a file with no stamp at all. The
  // date <b> shows that stamp text is escaped like any other, so a shorter fragment is enough
  // there.
  struct Case {
    TableImage table;
    const char* line;
  } cases[] = {
      {MakeTable("12-20", {}),
       "<p class=\"stamp\">Newest log day <strong>12-20</strong> (first line at 01:00), read by a "
       "run in <strong>1994</strong>.</p>"},
      {MakeTable("00-00", {}),
       "<p class=\"stamp\">The table holds no log day yet (a new table, year 1994).</p>"},
      {MakeTable("<b>", {}), "Newest log day <strong>&lt;b&gt;</strong>"},
      {TableImage{}, "<p class=\"stamp\">The file holds no stamp.</p>"},
  };
  // The position check adds 6 for the length of "</h1>" and its newline, which gives the place
  // where the stamp paragraph starts. The first "<p" of the page has to be exactly there. If the
  // pair is not found, npos + 6 wraps round to 5, which lies inside the doctype, so the check
  // still fails.
  for (const Case& c : cases) {
    const std::string page = FormatPage(c.table, "Z", 1);
    EXPECT_NE(page.find(c.line), std::string::npos) << page;
    // It stands first under the heading.
    EXPECT_EQ(page.find("<p"), page.find("</h1>\n<p class=\"stamp\">") + 6) << page;
  }
}

}  // namespace
}  // namespace zep
