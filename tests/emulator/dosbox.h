// DOSBox for the tests, run headless: no window (SDL's dummy video driver),
// no sound, its home and configuration in a directory of the test's own, so
// that tests run side by side and nothing outside that directory is
// touched. Drive C: is a test's host drive; drive D: is the helper's own
// directory, which holds the batch file and whatever DOS writes for the test
// to read.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/test_env.h"

namespace zep::testing {

class Dosbox {
 public:
  // The DOSBox program, or "" where it is not installed.
  static std::string Program();

  Dosbox();

  // A file on drive D: (DOS creates files under upper-case names).
  std::string D(const std::string& name) const { return dir_ / ("d/" + name); }
  // A directory of the helper's own that DOSBox does not see, for a test's
  // configuration files.
  std::string Scratch(const std::string& name) const { return dir_ / name; }

  // The environment of a DOSBox run: SDL's dummy drivers, HOME in the
  // helper's directory.
  std::map<std::string, std::string> Vars() const;

  // A configuration without window, sound, MIDI, serial ports or keyboard
  // layout whose [autoexec] section holds `autoexec`, line by line.
  static std::string Config(const std::vector<std::string>& autoexec);

  // Mounts `drive_c` as C: and D: as D:, runs `batch` (DOS command lines,
  // written as D:\RUN.BAT with CR LF line ends) from drive C: and exits.
  // True when DOSBox ran the whole batch and ended by itself within a
  // minute; console() then holds what DOSBox printed.
  bool Run(const std::string& drive_c, const std::vector<std::string>& batch);
  const std::string& console() const { return console_; }

 private:
  TempDir dir_;
  std::string console_;
};

// The names and sizes of the files in a DIR listing that DOS wrote (CR LF
// lines: "NAME     EXT           1,234 date time"), each name as DOS shows
// it, NAME.EXT, or NAME alone for a file without an extension;
// subdirectories are left out. `count` gets the listing's "N File(s)".
std::map<std::string, long long> DirListing(const std::string& dir_text, int* count);

}  // namespace zep::testing
