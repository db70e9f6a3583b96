#include "emulator/dosbox.h"

#include <cctype>
#include <cstdio>
#include <sstream>

namespace zep::testing {

std::string Dosbox::Program() { return FindProgram("dosbox"); }

Dosbox::Dosbox() {
  MakeDirs(dir_ / "d");
  MakeDirs(dir_ / "home");
}

std::map<std::string, std::string> Dosbox::Vars() const {
  return {{"HOME", dir_ / "home"}, {"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};
}

std::string Dosbox::Config(const std::vector<std::string>& autoexec) {
  std::string conf =
      "[sdl]\nfullscreen=false\noutput=surface\nusescancodes=false\n"
      "[cpu]\ncycles=max\n"
      "[mixer]\nnosound=true\n"
      "[midi]\nmpu401=none\nmididevice=none\n"
      "[sblaster]\nsbtype=none\n"
      "[gus]\ngus=false\n"
      "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
      "[joystick]\njoysticktype=none\n"
      "[serial]\nserial1=disabled\nserial2=disabled\nserial3=disabled\nserial4=disabled\n"
      "[dos]\nkeyboardlayout=none\n"
      "[ipx]\nipx=false\n"
      "[autoexec]\n";
  for (const std::string& line : autoexec) conf += line + "\n";
  return conf;
}

bool Dosbox::Run(const std::string& drive_c, const std::vector<std::string>& batch) {
  std::string bat = "@ECHO OFF\r\n";
  for (const std::string& line : batch) bat += line + "\r\n";
  // The last line says that DOS got to the end of the batch.
  bat += "ECHO done>D:\\DONE.TXT\r\n";
  WriteFile(D("RUN.BAT"), bat);
  std::string done = D("DONE.TXT");
  std::remove(done.c_str());
  WriteFile(dir_ / "run.conf",
            Config({"mount c \"" + drive_c + "\"", "mount d \"" + dir_ / "d" + "\"",
                    "c:", "call d:\\run.bat", "exit"}));
  // DOSBox takes well under a second; `timeout` ends one that waits for a
  // keyboard that is not there.
  ProgramResult r = RunBinary(FindProgram("timeout"), dir_.path(), Vars(),
                              {"-k", "5", "60", Program(), "-conf", dir_ / "run.conf"});
  console_ = "DOSBox exit status " + std::to_string(r.status) + "\n" + r.out + r.err;
  return r.status == 0 && PathExists(done);
}

std::map<std::string, long long> DirListing(const std::string& dir_text, int* count) {
  std::map<std::string, long long> files;
  *count = -1;
  std::istringstream in(dir_text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t files_word = line.find(" File(s)");
    if (files_word != std::string::npos) {
      *count = std::stoi(line.substr(0, files_word));
      continue;
    }
    // An entry: the name in columns 0 to 7, the extension in 9 to 11, then
    // the size (or <DIR>) and the date.
    if (line.size() < 13 || line[0] == ' ' || line.find("<DIR>") != std::string::npos) continue;
    auto trimmed = [&](std::size_t from, std::size_t n) {
      std::string s = line.substr(from, n);
      while (!s.empty() && s.back() == ' ') s.pop_back();
      return s;
    };
    std::string name = trimmed(0, 8);
    std::string ext = trimmed(9, 3);
    if (name.find("Directory") == 0) continue;
    std::istringstream rest(line.substr(12));
    std::string size_word;
    rest >> size_word;
    std::string digits;
    for (char c : size_word) {
      if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
    }
    if (digits.empty()) continue;
    files[ext.empty() ? name : name + "." + ext] = std::stoll(digits);
  }
  return files;
}

}  // namespace zep::testing
