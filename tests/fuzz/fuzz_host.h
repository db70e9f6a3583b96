// What the fuzz targets share: one temporary host per fuzzing process, the
// input cut into the host's files, path texts kept inside that host, and the
// checks that must hold after any phase on any input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "state/run_state.h"
#include "support/test_env.h"

namespace zep::fuzz {

// Ends the process with a message when `cond` is false: libFuzzer then keeps
// the input that did it.
#define FUZZ_CHECK(cond)                                                            \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)

// The temporary host, laid out like a DOS drive: <root>/GT is the host
// directory (GTPATH C:\GT, ZEP_DRIVE_C=<root>), <root>/MAILIN the incoming
// mail. Made on first use and removed when the process ends normally.
class FuzzHost {
 public:
  static FuzzHost& Get();

  const std::string& root() const { return dir_.path(); }
  std::string Root(const std::string& rel) const { return dir_ / rel; }
  std::string Gt(const std::string& name) const { return dir_ / ("GT/" + name); }
  std::string Mailin(const std::string& name) const { return dir_ / ("MAILIN/" + name); }

  // Removes every file of the last input: everything under the root, then
  // makes GT and MAILIN again, empty.
  void Clear();

  // A TestEnv on this host: started in the root, GTPATH C:\GT, ZEP_DRIVE_C
  // the root.
  std::unique_ptr<testing::TestEnv> MakeEnv() const;

 private:
  FuzzHost();
  testing::TempDir dir_;
};

// The input cut at each line that holds only "##" (the separator "\n##\n"),
// into at most `max` parts; the last part keeps the rest, separators and all.
// A missing part is empty.
std::vector<std::string> SplitParts(const uint8_t* data, std::size_t size, std::size_t max);

// Path texts made safe to hand to a run, so that no file outside the
// temporary host is ever read or written: every ".." becomes "._" (Ctrl-Z
// bytes between the dots, which a reader passes over, count as absent) and a
// separator that would begin a path (after the start, white space, "$", "="
// or a zero byte) becomes "_". For routing files and option words.
std::string Confine(std::string_view text);

// Confine for GT.CNF, which also keeps a key's value from being empty (an
// empty directory value names the root of the drive): after every "BB=",
// "LO=" or "DD=" (any case) that is followed by no text, a "_" is put in.
std::string ConfineConfig(std::string_view text);

// The bytes of a run state that must hold after any phase: s1 within the
// table, every counter within its list, every text field of the records in
// use and of the list entries ended inside its field. Aborts otherwise.
void CheckState(const RunState& rs);

// Records 1 to s1 - 1 in ascending order of EchoID.
void CheckSorted(const RunState& rs);

// True when the table holds a record for `id` (found by bSearch).
bool InTable(const RunState& rs, const char* id);

}  // namespace zep::fuzz
