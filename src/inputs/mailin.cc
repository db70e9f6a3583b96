#include "inputs/mailin.h"

#include "inputs/packet_name.h"
#include "platform/ascii_text.h"
#include "platform/dir_search.h"
#include "platform/fixed_text.h"

namespace zep {

void Getfiles(RunState& rs, Env& env) {
  rs.e7 = 0;
  const char drive = rs.gtpath[0];
  char f_filedir[180];
  FormatText(f_filedir, "%c:\\MAILIN\\F*.*", drive);
  env.Say("\r\nReading directory %c:\\MAILIN...", drive);
  env.Flush();  // shown while a large directory is read
  const char letter = UpperAsciiChar(drive);
  if (letter < 'A' || letter > 'Z' || rs.gtpath[1] != ':') return;

  int left_out = 0;
  DirSearch search;
  char name[13];
  for (bool more = search.First(env, f_filedir, name); more; more = search.Next(name)) {
    Getfilesbreakdown(rs, name, &left_out);
  }
  if (left_out > 0) {
    SayHostFileError(
        rs, env,
        "\r\nERROR! More than %d garbage F files in %c:\\MAILIN: %d left out of the error "
        "report.",
        kFfileSize, drive, left_out);
  }
}

void Getfilesbreakdown(RunState& rs, const char* f, int* left_out) {
  char key[8];
  char j[5];
  int found = 0;
  int pos = 0;
  if (ReadPacketName(f, key, j)) bSearch(rs.table, key, &pos, &found);
  if (found == 1) {
    Data& rec = rs.table.EchoData[pos];
    if (KeyCompare(j, rec.EchoDay) > 0) {
      rec.ConRec = 1;
      SetText(rec.EchoDay, j);
      rec.NoDays = 0;
    }
    return;
  }
  if (rs.e7 < kFfileSize) {
    SetText(rs.Ffileprob[rs.e7], f);
    ++rs.e7;
  } else {
    ++*left_out;
  }
}

}  // namespace zep
