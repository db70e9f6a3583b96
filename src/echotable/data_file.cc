#include "echotable/data_file.h"

#include "platform/ascii_text.h"
#include "platform/file_writer.h"
#include "platform/files.h"
#include "platform/fixed_text.h"
#include "platform/text_reader.h"

namespace zep {

namespace {

template <std::size_t N>
bool Terminate(char (&field)[N]) {
  if (HasEnd(field)) return false;
  field[N - 1] = '\0';
  return true;
}

int TerminateTexts(Data& d) {
  return Terminate(d.EchoID) + Terminate(d.EchoDay) + Terminate(d.EchoName) + Terminate(d.Source) +
         Terminate(d.sysop) + Terminate(d.NetNode);
}

}  // namespace

LoadResult GetData(EchoTable& table, Env& env, const char* gtpath, std::uint64_t* size) {
  PathText path;
  FormatText(path, "%sZEP.DAT", gtpath);
  table.s1 = 0;
  FileReader in;
  // Never read through a link at its name: the run's start refuses one
  // there, and one put there since is refused the same way.
  const bool opened = in.Open(env, path, AtLink::kRefuse);
  if (!opened && in.Absent()) return LoadResult::kAbsent;
  env.Say("\r\nReading Data from ZEP.DAT...");
  if (!opened && in.Refused()) {
    env.Say("\r\nERROR! Cannot use %s (%s). ZEP Terminated.", path, in.Reason().c_str());
    return LoadResult::kUnreadable;
  }
  if (!opened) {
    env.Say("\r\nERROR! Cannot read %s (%s). ZEP Terminated.", path, in.Reason().c_str());
    return LoadResult::kUnreadable;
  }
  unsigned char bytes[kRecordSize];
  int count = 0;
  int repaired = 0;
  for (;;) {
    std::size_t got = in.Read(bytes, kRecordSize);
    if (got < kRecordSize) break;
    if (count == kMaxRecords) {
      env.Say("\r\nERROR! %s holds more than %d records. ZEP Terminated.", path, kMaxRecords);
      return LoadResult::kTooLarge;
    }
    table.EchoData[count] = DecodeRecord(bytes);
    repaired += TerminateTexts(table.EchoData[count]);
    ++count;
  }
  if (in.Failed()) {
    env.Say("\r\nERROR! Cannot read %s (%s). ZEP Terminated.", path, in.Reason().c_str());
    return LoadResult::kUnreadable;
  }
  if (count == 0) {
    if (size != nullptr) *size = in.Size();
    return LoadResult::kNoRecord;
  }
  if (repaired > 0) {
    env.Say("\r\nWARNING! %d text fields of %s had no end; each was ended at its width.", repaired,
            path);
  }
  // Every table ZEP saves begins with the stamp, whose date is empty or
  // begins with a digit; saving over anything else would lose it.
  const char first = table.StampDate()[0];
  if (first != '\0' && !(first >= '0' && first <= '9')) {
    env.Say(
        "\r\nERROR! %s does not begin with the last-run stamp: it is no ZEP table. ZEP "
        "Terminated.",
        path);
    return LoadResult::kNotATable;
  }
  table.s1 = static_cast<int16_t>(count);
  for (int i = 1; i < table.s1; ++i) table.EchoData[i].RoutCheck = 0;
  for (int i = 1; i + 1 < table.s1; ++i) {
    if (KeyCompare(table.EchoData[i].EchoID, table.EchoData[i + 1].EchoID) > 0) {
      env.Say("\r\nWARNING! %s was not in order of echo ID; it is sorted.", path);
      sSort(table);
      break;
    }
  }
  return LoadResult::kLoaded;
}

bool SaveData(const EchoTable& table, Env& env, const char* gtpath, bool keep_old) {
  env.Say("\r\nSaving Data to %sZEP.DAT", gtpath);
  PathText path;
  FormatText(path, "%sZEP.DAT", gtpath);
  FileWriter out;
  PathText backup;
  FormatText(backup, "%sZEP.BAK", gtpath);
  // The table is never written through a link at its name.
  if (out.Create(env, path, FileWriter::Mode::kBinary, AtLink::kRefuse)) {
    // The table this run loaded stays beside the new one as ZEP.BAK.
    if (keep_old) out.KeepOldAs(env, backup);
    unsigned char bytes[kRecordSize];
    for (int i = 0; i < table.InUse(); ++i) {
      EncodeRecord(table.EchoData[i], bytes);
      out.Write(bytes, kRecordSize);
    }
    const bool saved = out.Commit();
    if (!out.KeepFault().empty()) {
      env.Say("\r\nWARNING! Cannot keep the previous ZEP.DAT as %s (%s).", backup,
              out.KeepFault().c_str());
    }
    if (saved) return true;
  }
  env.Say("\r\nERROR! Cannot write %s (%s); the previous ZEP.DAT is kept.", path,
          out.Reason().c_str());
  return false;
}

}  // namespace zep
