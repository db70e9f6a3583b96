// The sound table of the table image and forms tests: the stamp, then echos
// in echo ID order, with a comma, a quote, a tab, a backslash and a byte
// above 127 among the texts.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "echotable/data_file.h"
#include "echotable/table_image.h"
#include "support/echo_tables.h"
#include "support/test_env.h"

namespace zep::testing {

inline const EchoFields kSoundEchos[] = {
    {"E12/001", 3, "1217", "GENERAL DISCUSSION", "100/200", "A. SYSOP", "1/100", 1, 0, 0, 0, 1},
    {"E12/002", 12, " NA ", "SYSOPS, \"ONLY\"", "SPONSOR", "B. J\x84GER", "1/200", 1, 0, 0, 1, 1},
    {"E20/001", 0, "None", "NOT IN ECHOLIST.BBS         ", "123/456", "SYSOP            ", "None",
     0, 1, 1, 0, 1},
    {"E20/002", 12, "1219", "TAB\tNAME", "100/300", "C\\D", "1/300", 1, 0, 0, 0, 1},
};

// The sound table as built in memory.
inline TableImage SoundTable() {
  TableImage t;
  t.records.push_back(StampRecord("12-20", "01:00", "1994"));
  for (const EchoFields& e : kSoundEchos) t.records.push_back(EchoRecord(e));
  t.size = t.records.size() * kRecordSize;
  return t;
}

// The sound table as zep leaves it: saved by SaveData in `dir`, and read
// back by ReadTableImage.
inline TableImage SavedAndRead(Env& env, const TempDir& dir) {
  auto table = std::make_unique<EchoTable>();
  for (const Data& d : SoundTable().records) table->EchoData[table->s1++] = d;
  EXPECT_TRUE(SaveData(*table, env, (dir.path() + "/").c_str(), false));
  TableImage t;
  std::string reason;
  EXPECT_TRUE(ReadTableImage(env, (dir / "ZEP.DAT").c_str(), &t, &reason)) << reason;
  return t;
}

}  // namespace zep::testing
