#include "reports/zep_err.h"

#include "reports/report_text.h"

namespace zep {

namespace {

// One entry line, two tabs in.
template <std::size_t N>
void WriteEntry(FileWriter& out, const char (&entry)[N]) {
  out.Print("\t\t%.*s\n", FieldLength(entry), entry);
}

}  // namespace

void ZepErrHeading(const RunState& rs, FileWriter& out) {
  out.Print("******************************************************************************\n");
  out.Print("ZEP v1.10 Error Report                        Date: %s-%s-%s    Time: %s:%s\n",
            rs.month, rs.day, rs.year, rs.hour, rs.min);
  out.Print("******************************************************************************\n");
}

int ErrorLines(const RunState& rs) {
  return ListCount(rs.e1, kRoutDatSize) + ListCount(rs.e2, kMessListSize) +
         ListCount(rs.e3, kMessListSize) + rs.e4 + ListCount(rs.e5, kEchoErrSize) +
         ListCount(rs.e6, kEchoErrSize) + ListCount(rs.e7, kFfileSize);
}

void ZepErrHostFiles(const RunState& rs, FileWriter& out) {
  out.Print("Host File Errors:\n");
  const int n = ListCount(rs.HostFileErrCount, kHostFileErrSize + 1);
  for (int i = 0; i < n; ++i) {
    out.Print("\t%.*s\n", FieldLength(rs.HostFileErrs[i]), rs.HostFileErrs[i]);
  }
}

void ZepErrRoutInst(const RunState& rs, FileWriter& out) {
  out.Print("Routing Instruction Errors:\n");
  if (rs.e1 != 0) {
    out.Print("\tDuplications\n");
    out.Print("\t\tEcho    Source 1  Source 2\n");
    const int n = ListCount(rs.e1, kRoutDatSize);
    for (int i = 0; i < n; ++i) {
      const Data2& d = rs.RoutDat[i];
      out.Print("\t\t%.*s %.*s   %.*s\n", FieldLength(d.EchoID), d.EchoID, FieldLength(d.Source1),
                d.Source1, FieldLength(d.Source2), d.Source2);
    }
  }
  if (rs.e4 != 0) {
    out.Print("\tEchos in Routing Instructions not in Message Distribution\n");
    const int s1 = rs.table.InUse();
    for (int i = 1; i < s1; ++i) {
      if (rs.table.EchoData[i].ConMessDist == 0) WriteEntry(out, rs.table.EchoData[i].EchoID);
    }
  }
}

void ZepErrMessDist(const RunState& rs, FileWriter& out) {
  out.Print("Message Distribution Errors:\n");
  if (rs.e2 != 0) {
    out.Print("\tDuplications:\n");
    const int n = ListCount(rs.e2, kMessListSize);
    for (int i = 0; i < n; ++i) WriteEntry(out, rs.MessDup[i]);
  }
  if (rs.e3 != 0) {
    out.Print("\tEchos in Message Distribution not in Routing Instructions\n");
    const int n = ListCount(rs.e3, kMessListSize);
    for (int i = 0; i < n; ++i) WriteEntry(out, rs.MessProb[i]);
  }
}

void ZepErrEchoErr(const RunState& rs, FileWriter& out) {
  out.Print("Echo Listing Errors:\n");
  if (rs.e5 != 0) {
    out.Print("\tEchos Listed as RETIRED still listed in Routing:\n");
    const int n = ListCount(rs.e5, kEchoErrSize);
    for (int i = 0; i < n; ++i) WriteEntry(out, rs.RetEchoErrs[i]);
  }
  if (rs.e6 != 0) {
    out.Print("\tEchos Listed as RENUMBERED still listed in Routing:\n");
    const int n = ListCount(rs.e6, kEchoErrSize);
    for (int i = 0; i < n; ++i) {
      out.Print("\t\t%.*s RENUMBERED to %.*s\n", FieldLength(rs.ChgEchoErrs1[i]),
                rs.ChgEchoErrs1[i], FieldLength(rs.ChgEchoErrs2[i]), rs.ChgEchoErrs2[i]);
    }
  }
}

void ZepErrFfileErr(const RunState& rs, FileWriter& out) {
  out.Print("F File Errors:\n");
  out.Print("\tGarbage F Files in MAILIN Directory\n");
  const int n = ListCount(rs.e7, kFfileSize);
  for (int i = 0; i < n; ++i) WriteEntry(out, rs.Ffileprob[i]);
}

bool ReportZepErr(RunState& rs, Env& env) {
  const bool none = rs.e1 == 0 && rs.e2 == 0 && rs.e3 == 0 && rs.e4 == 0 && rs.e5 == 0 &&
                    rs.e6 == 0 && rs.e7 == 0 && rs.HostFileErrCount == 0;
  if (none) {
    env.Say("\r\nNo Errors Found. Writing %s.", rs.ZEPErrFile);
  } else {
    env.Say("\r\nWriting %s...", rs.ZEPErrFile);
  }
  FileWriter out;
  if (!out.Create(env, rs.ZEPErrFile, FileWriter::Mode::kText)) {
    ReportNotCreated(rs, env, out, rs.ZEPErrFile);
    return false;
  }
  ZepErrHeading(rs, out);
  if (none) {
    out.Print("\r\nNo Errors Found.");
  } else {
    if (rs.HostFileErrCount != 0) ZepErrHostFiles(rs, out);
    if (rs.e1 != 0 || rs.e4 != 0) ZepErrRoutInst(rs, out);
    if (rs.e2 != 0 || rs.e3 != 0) ZepErrMessDist(rs, out);
    if (rs.e5 != 0 || rs.e6 != 0) ZepErrEchoErr(rs, out);
    if (rs.e7 != 0) ZepErrFfileErr(rs, out);
    out.Print("\n\n");
  }
  if (FinishReport(env, out, rs.ZEPErrFile)) return true;
  rs.WriteFault = 1;
  return false;
}

}  // namespace zep
