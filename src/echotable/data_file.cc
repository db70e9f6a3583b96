#include "echotable/data_file.h"

#include "echotable/echo_sort.h"
#include "platform/files.h"
#include "platform/fixed_text.h"

namespace zep {

namespace {

template <std::size_t N>
bool Terminate(char (&field)[N]) {
  if (strnlen(field, N) < N) return false;
  field[N - 1] = '\0';
  return true;
}

int TerminateTexts(Data& d) {
  return Terminate(d.EchoID) + Terminate(d.EchoDay) + Terminate(d.EchoName) + Terminate(d.Source) +
         Terminate(d.sysop) + Terminate(d.NetNode);
}

}  // namespace

LoadResult GetData(RunState& rs, Env& env) {
  env.Say("\r\nReading Data from ZEP.DAT...");
  FormatText(rs.gtfile, "%sZEP.DAT", rs.gtpath);
  rs.s1 = 0;
  FileReader in;
  if (!FileExists(env, rs.gtfile)) return LoadResult::kNoRecord;
  if (!in.Open(env, rs.gtfile)) {
    env.Say("\r\nERROR! Cannot read %s (%s). ZEP Terminated.", rs.gtfile, in.Reason().c_str());
    return LoadResult::kUnreadable;
  }
  unsigned char bytes[kRecordSize];
  int count = 0;
  int repaired = 0;
  for (;;) {
    std::size_t got = in.Read(bytes, kRecordSize);
    if (got < kRecordSize) break;
    if (count == kMaxRecords) {
      env.Say("\r\nERROR! %s holds more than %d records. ZEP Terminated.", rs.gtfile, kMaxRecords);
      return LoadResult::kTooLarge;
    }
    rs.EchoData[count] = DecodeRecord(bytes);
    repaired += TerminateTexts(rs.EchoData[count]);
    ++count;
  }
  if (in.Failed()) {
    env.Say("\r\nERROR! Cannot read %s (%s). ZEP Terminated.", rs.gtfile, in.Reason().c_str());
    return LoadResult::kUnreadable;
  }
  if (count == 0) {
    env.Say("\r\n%s holds no whole record; starting a new table.", rs.gtfile);
    return LoadResult::kNoRecord;
  }
  if (repaired > 0) {
    env.Say("\r\nWARNING! %d text fields of %s had no end; each was ended at its width.", repaired,
            rs.gtfile);
  }
  // Every table ZEP saves begins with the stamp, whose date is empty or
  // begins with a digit; saving over anything else would lose it.
  const char first = rs.EchoData[0].EchoID[0];
  if (first != '\0' && !(first >= '0' && first <= '9')) {
    env.Say(
        "\r\nERROR! %s does not begin with the last-run stamp: it is no ZEP table. ZEP "
        "Terminated.",
        rs.gtfile);
    return LoadResult::kNotATable;
  }
  rs.s1 = static_cast<int16_t>(count);
  for (int i = 1; i < rs.s1; ++i) rs.EchoData[i].RoutCheck = 0;
  for (int i = 1; i + 1 < rs.s1; ++i) {
    if (KeyCompare(rs.EchoData[i].EchoID, rs.EchoData[i + 1].EchoID) > 0) {
      env.Say("\r\nWARNING! %s was not in order of echo ID; it is sorted.", rs.gtfile);
      sSort(rs);
      break;
    }
  }
  return LoadResult::kLoaded;
}

void SaveData(RunState& rs, Env& env) {
  env.Say("\r\nSaving Data to %sZEP.DAT", rs.gtpath);
  FormatText(rs.gtfile, "%sZEP.DAT", rs.gtpath);
  FileWriter out;
  if (out.Create(env, rs.gtfile, FileWriter::Mode::kBinary)) {
    // The table this run loaded stays beside the new one as ZEP.BAK.
    string180 backup;
    FormatText(backup, "%sZEP.BAK", rs.gtpath);
    if (rs.initfile == 0) out.KeepOldAs(env, backup);
    int n = rs.s1;
    if (n > kMaxRecords) n = kMaxRecords;
    unsigned char bytes[kRecordSize];
    for (int i = 0; i < n; ++i) {
      EncodeRecord(rs.EchoData[i], bytes);
      out.Write(bytes, kRecordSize);
    }
    const bool saved = out.Commit();
    if (!out.KeepFault().empty()) {
      env.Say("\r\nWARNING! Cannot keep the previous ZEP.DAT as %s (%s).", backup,
              out.KeepFault().c_str());
    }
    if (saved) return;
  }
  env.Say("\r\nERROR! Cannot write %s (%s); the previous ZEP.DAT is kept.", rs.gtfile,
          out.Reason().c_str());
  rs.WriteFault = 1;
}

}  // namespace zep
