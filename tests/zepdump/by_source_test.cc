/*
 * Checks how the echos of a table are gathered by the source that sends them, and how the result
 * prints as text, CSV and JSON. One table of 22 echos feeds everything but a last check on an
 * empty table: SummarizeSources turns it and a threshold in days into an ordered list of
 * summaries, and FormatBySource prints that list. The first test pins the order and the numbers,
 * the other three pin the whole output to the letter. An echo altered in the shared table
 * therefore has to be followed through the expectations of all four tests.
 */
#include "zepdump/by_source.h"

#include <gtest/gtest.h>

#include "zepdump/tables.h"

namespace zep {
namespace {

using testing::MakeTable;

// One source of each kind, in echo ID order (so the sources interleave as
// they do in a real table).
TableImage Sources() {
  // The stamp date is 12-20, and where an echo's last day is a real day its count of days fits it:
  // 10 days go with 1210, 5 with 1215. E10/022 is the exception, with 2 days beside 1219, so that
  // 100/700 shows the latest day being judged by the last days and not by the counts. Echos of one
  // source are not neighbours (100/100 has E10/001, 003 and 007), so grouping cannot rely on
  // adjacent records.
  return MakeTable("12-20",
                   {
                       {"E10/001", 10, "1210", "100/100"},  // all silent since one day: down
                       {"E10/002", 5, "1215", "100/200"},   // half silent
                       {"E10/003", 10, "1210", "100/100"},
                       {"E10/004", 0, "1220", "100/200"},
                       {"E10/005", 7, "1213", "100/300"},  // one echo says nothing of a link
                       {"E10/006", 0, " NA ", "SPONSOR", "OWN", 1},
                       {"E10/007", 10, "1210", "100/100"},
                       {"E10/008", 0, " NA ", "SPONSOR", "OWN", 1},
                       {"E10/009", 4, "1216", ""},  // no source: no link either
                       {"E10/010", 4, "1216", ""},
                       {"E10/011", 3, "1217", "100/400"},  // all silent, since other days
                       {"E10/012", 8, "1212", "100/400"},
                       {"E10/013", 5, "1215", "100/500"},  // down, with a never received echo
                       {"E10/014", 9, "None", "100/500"},
                       {"E10/015", 5, "1215", "100/500"},
                       {"E10/016", 6, "DOWN", "100/600"},  // one echo with a day only
                       {"E10/017", 6, "1214", "100/600"},
                       {"E10/018", 9, "1211", "100/050"},  // down, as many silent as 100/100
                       {"E10/019", 9, "1211", "100/050"},
                       {"E10/020", 9, "1211", "100/050"},
                       {"E10/021", 2, "1218", "100/700"},  // equal days, two last days
                       {"E10/022", 2, "1219", "100/700"},
                   });
}

// A source looks down here when all its echos are silent and at least two share its latest day.
// 100/400 is all silent but stopped on 1217 and 1212, so only one echo is on the latest day and
// the link is not blamed. 100/500 still looks down, because its "None" echo has no day and the
// other two agree on 1215.
TEST(SummarizeSources, WhichLinksLookDownAndInWhatOrder) {
  const TableImage t = Sources();
  // The rows stand in the expected order: links that look down, then sources all silent, then the
  // rest, with more silent echos first and equal numbers by source name. That puts 100/050 ahead
  // of 100/100 although its echos come later in the table. The echos without a source go last,
  // even though both are silent.
  struct Row {
    const char* source;
    std::size_t echos, silent;
    // Taken over the silent echos only: 100/200 has echos of 5 and 0 days, and both its shortest
    // and its longest are 5.
    int shortest, longest;
    // Taken over silent and received echos alike, so 100/200 has 1220 from the echo that still
    // arrives. Marks such as " NA " are no day, which leaves SPONSOR with an empty one.
    const char* latest;
    std::size_t on_latest;
    bool all_silent, looks_down;
  } rows[] = {
      {"100/050", 3, 3, 9, 9, "1211", 3, true, true},
      {"100/100", 3, 3, 10, 10, "1210", 3, true, true},
      {"100/500", 3, 3, 5, 9, "1215", 2, true, true},
      {"100/400", 2, 2, 3, 8, "1217", 1, true, false},
      {"100/600", 2, 2, 6, 6, "1214", 1, true, false},
      {"100/700", 2, 2, 2, 2, "1219", 1, true, false},
      {"100/300", 1, 1, 7, 7, "1213", 1, true, false},
      {"100/200", 2, 1, 5, 5, "1220", 1, false, false},
      {"SPONSOR", 2, 0, 0, 0, "", 0, false, false},
      {"", 2, 2, 4, 4, "1216", 2, true, false},
  };
  std::vector<SourceSummary> sources = SummarizeSources(t, 1);
  // Must stop the test on a mismatch, since the loop uses the index of a summary to read the rows.
  ASSERT_EQ(sources.size(), std::size(rows));
  for (std::size_t k = 0; k < sources.size(); ++k) {
    const SourceSummary& s = sources[k];
    const Row& r = rows[k];
    EXPECT_EQ(s.source, r.source) << k;
    EXPECT_EQ(s.records.size(), r.echos) << r.source;
    EXPECT_EQ(s.silent, r.silent) << r.source;
    // Without a silent echo there is no shortest or longest silence, so the zeros in the SPONSOR
    // row are not compared.
    if (s.silent > 0) {
      EXPECT_EQ(s.shortest, r.shortest) << r.source;
      EXPECT_EQ(s.longest, r.longest) << r.source;
    }
    EXPECT_EQ(s.latest_day, r.latest) << r.source;
    EXPECT_EQ(s.on_latest_day, r.on_latest) << r.source;
    EXPECT_EQ(s.all_silent, r.all_silent) << r.source;
    EXPECT_EQ(s.looks_down, r.looks_down) << r.source;
  }
  // The rows carry no kind, so it is checked by position: 8 is SPONSOR and 9 the echos without a
  // source.
  EXPECT_EQ(sources[8].kind, SourceKind::kSponsor);
  EXPECT_EQ(sources[9].kind, SourceKind::kNone);

  // At a threshold of 10 days only 100/100 is all silent still.
  std::vector<std::string> down;
  // The threshold is inclusive: the 10 days of 100/100 still count as silent at 10, while the 9
  // days of 100/050 fall short.
  for (const SourceSummary& s : SummarizeSources(t, 10)) {
    if (s.looks_down) down.push_back(s.source);
  }
  EXPECT_EQ(down, std::vector<std::string>{"100/100"});
  // A table without echos has no source.
  EXPECT_TRUE(SummarizeSources(MakeTable("12-20", {}), 1).empty());
}

// The threshold of 1 is given twice, once to decide what is silent and once for the heading, and
// the two have to agree.
std::string Form(DumpForm form) {
  const TableImage t = Sources();
  return FormatBySource(SummarizeSources(t, 1), t, "/bbs/c/gt/ZEP.DAT", 1, form);
}

// The Link column stays blank for the echos without a source, although their summary is all
// silent. SPONSOR shows dashes and "None" where it has no silence and no day.
TEST(FormatBySource, Text) {
  EXPECT_EQ(Form(DumpForm::kText),
            "File:   /bbs/c/gt/ZEP.DAT\n"
            "Stamp:  date 12-20  time 01:00  year 1994\n"
            "Quiet:  at least 1 day without mail\n"
            "\n"
            "Source      Echos Silent Shortest Longest Latest Link\n"
            "100/050         3      3        9       9 1211   LOOKS DOWN\n"
            "100/100         3      3       10      10 1210   LOOKS DOWN\n"
            "100/500         3      3        5       9 1215   LOOKS DOWN\n"
            "100/400         2      2        3       8 1217   all silent\n"
            "100/600         2      2        6       6 1214   all silent\n"
            "100/700         2      2        2       2 1219   all silent\n"
            "100/300         1      1        7       7 1213   all silent\n"
            "100/200         2      1        5       5 1220\n"
            "SPONSOR         2      0        -       - None\n"
            "(no source)     2      2        4       4 1216\n"
            "\n"
            "Links that look down: 100/050, 100/100, 100/500\n");
}

// Here the echos without a source keep an empty name and do report all_silent as 1, unlike the
// blank in the text form. Missing silences are empty fields, not zeros.
TEST(FormatBySource, Csv) {
  EXPECT_EQ(Form(DumpForm::kCsv),
            "source,echos,silent,shortest,longest,latest_day,all_silent,looks_down\n"
            "\"100/050\",3,3,9,9,\"1211\",1,1\n"
            "\"100/100\",3,3,10,10,\"1210\",1,1\n"
            "\"100/500\",3,3,5,9,\"1215\",1,1\n"
            "\"100/400\",2,2,3,8,\"1217\",1,0\n"
            "\"100/600\",2,2,6,6,\"1214\",1,0\n"
            "\"100/700\",2,2,2,2,\"1219\",1,0\n"
            "\"100/300\",1,1,7,7,\"1213\",1,0\n"
            "\"100/200\",2,1,5,5,\"1220\",0,0\n"
            "\"SPONSOR\",2,0,,,\"\",0,0\n"
            "\"\",2,2,4,4,\"1216\",1,0\n");
}

// What SPONSOR lacks is null, so a reader can tell it from a silence of 0 days. The links that
// look down are listed again by name at the end, in the order of the sources.
TEST(FormatBySource, Json) {
  EXPECT_EQ(
      Form(DumpForm::kJson),
      "{\n"
      "  \"file\": \"/bbs/c/gt/ZEP.DAT\",\n"
      "  \"stamp\": {\"date\": \"12-20\", \"time\": \"01:00\", \"year\": \"1994\"},\n"
      "  \"days\": 1,\n"
      "  \"sources\": [\n"
      "    {\"source\": \"100/050\", \"echos\": 3, \"silent\": 3, \"shortest\": 9, \"longest\": 9, "
      "\"latest_day\": \"1211\", \"all_silent\": true, \"looks_down\": true},\n"
      "    {\"source\": \"100/100\", \"echos\": 3, \"silent\": 3, \"shortest\": 10, \"longest\": "
      "10, \"latest_day\": \"1210\", \"all_silent\": true, \"looks_down\": true},\n"
      "    {\"source\": \"100/500\", \"echos\": 3, \"silent\": 3, \"shortest\": 5, \"longest\": 9, "
      "\"latest_day\": \"1215\", \"all_silent\": true, \"looks_down\": true},\n"
      "    {\"source\": \"100/400\", \"echos\": 2, \"silent\": 2, \"shortest\": 3, \"longest\": 8, "
      "\"latest_day\": \"1217\", \"all_silent\": true, \"looks_down\": false},\n"
      "    {\"source\": \"100/600\", \"echos\": 2, \"silent\": 2, \"shortest\": 6, \"longest\": 6, "
      "\"latest_day\": \"1214\", \"all_silent\": true, \"looks_down\": false},\n"
      "    {\"source\": \"100/700\", \"echos\": 2, \"silent\": 2, \"shortest\": 2, \"longest\": 2, "
      "\"latest_day\": \"1219\", \"all_silent\": true, \"looks_down\": false},\n"
      "    {\"source\": \"100/300\", \"echos\": 1, \"silent\": 1, \"shortest\": 7, \"longest\": 7, "
      "\"latest_day\": \"1213\", \"all_silent\": true, \"looks_down\": false},\n"
      "    {\"source\": \"100/200\", \"echos\": 2, \"silent\": 1, \"shortest\": 5, \"longest\": 5, "
      "\"latest_day\": \"1220\", \"all_silent\": false, \"looks_down\": false},\n"
      "    {\"source\": \"SPONSOR\", \"echos\": 2, \"silent\": 0, \"shortest\": null, \"longest\": "
      "null, \"latest_day\": null, \"all_silent\": false, \"looks_down\": false},\n"
      "    {\"source\": \"\", \"echos\": 2, \"silent\": 2, \"shortest\": 4, \"longest\": 4, "
      "\"latest_day\": \"1216\", \"all_silent\": true, \"looks_down\": false}\n"
      "  ],\n"
      "  \"looks_down\": [\"100/050\", \"100/100\", \"100/500\"]\n"
      "}\n");
}

}  // namespace
}  // namespace zep
