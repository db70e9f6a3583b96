#include "reports/zep_bbs.h"

#include "platform/file_writer.h"
#include "reports/report_text.h"

namespace zep {

namespace {

// One row of the report; the number's width depends on its size, so a row
// of 0 to 999 days lines up under "Days".
void WriteRow(FileWriter& out, const Data& d) {
  const char* format = d.NoDays <= 9    ? "  %d %.*s %.*s %.*s %.*s %.*s %.*s\n"
                       : d.NoDays <= 99 ? " %d %.*s %.*s %.*s %.*s %.*s %.*s\n"
                                        : "%d %.*s %.*s %.*s %.*s %.*s %.*s\n";
  out.Print(format, static_cast<int>(d.NoDays), FieldLength(d.EchoID), d.EchoID,
            FieldLength(d.EchoName), d.EchoName, FieldLength(d.EchoDay), d.EchoDay,
            FieldLength(d.Source), d.Source, FieldLength(d.sysop), d.sysop, FieldLength(d.NetNode),
            d.NetNode);
}

}  // namespace

float NotReceivedPercent(int not_received, int total) {
  float c1 = static_cast<float>(not_received);
  float c2 = static_cast<float>(total);
  float share = c1 / c2;
  return static_cast<float>(share * 100.0);
}

void CountMissingDist(RunState& rs) {
  const int s1 = rs.table.InUse();
  int missing_dist = 0;
  for (int i = 1; i < s1; ++i) {
    if (rs.table.EchoData[i].ConMessDist == 0) ++missing_dist;
  }
  rs.e4 = static_cast<int16_t>(missing_dist);
}

bool ReportZepbbs(RunState& rs, Env& env) {
  const int s1 = rs.table.InUse();
  CountMissingDist(rs);

  env.Say("\r\nWriting %s...", rs.ZEPfile);
  int NoEchos = 0;
  int count = 0;
  for (int i = 1; i < s1; ++i) {
    if (rs.table.EchoData[i].ConRec == 0) ++count;
  }

  FileWriter out;
  if (!out.Create(env, rs.ZEPfile, FileWriter::Mode::kText)) {
    ReportNotCreated(rs, env, out, rs.ZEPfile);
    return false;
  }
  out.Print("   Zeprolinewatcher v1.10                      Date: %s-%s-%s   Time: %s:%s\n",
            rs.month, rs.day, rs.year, rs.hour, rs.min);
  out.Print("                   Echos that have not been received.\n");
  out.Print("No.                                      Last\n");
  out.Print("Days Echo ID  Description                Day  Source  Sponsor          Net/Node\n");
  out.Print("===============================================================================\n");

  if (count == 0) {
    out.Print("All Echos Received.\n");
    // A host file that could not be used is worth a look on a good night too.
    if (rs.HostFileErrCount != 0) out.Print("\n\t\tCheck file ZEPERR.LOG for errors found!");
  } else {
    for (int i = 1; i < s1; ++i) {
      const Data& d = rs.table.EchoData[i];
      if (d.NoDays > 0) ++NoEchos;
      if (IsListed(d, rs.Days)) WriteRow(out, d);
    }
    float percent = NotReceivedPercent(NoEchos, s1 - 1);
    out.Print("\n\tOf %d total echos, %d echos were NOT received today.", s1 - 1, NoEchos);
    out.Print("\n\t\t%3.1f%% of the echos were not received.", static_cast<double>(percent));
    if (rs.e1 != 0 || rs.e2 != 0 || rs.e3 != 0 || rs.e4 != 0 || rs.e5 != 0 || rs.e6 != 0 ||
        rs.HostFileErrCount != 0) {
      out.Print("\n\n\t\tCheck file ZEPERR.LOG for errors found!");
    }
  }
  if (FinishReport(env, out, rs.ZEPfile)) return true;
  rs.WriteFault = 1;
  return false;
}

}  // namespace zep
