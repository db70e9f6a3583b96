#include "support/test_host.h"

#include <cstdio>
#include <filesystem>

namespace zep::testing {

namespace {

std::string Format(const char* fmt, int a, int b = 0, int c = 0) {
  char buf[128];
  std::snprintf(buf, sizeof buf, fmt, a, b, c);
  return buf;
}

int Group(int i) { return 12 + (i - 1) / 999; }
int Number(int i) { return (i - 1) % 999 + 1; }

// Packet or mail file name of echo i, received on day `mmdd`.
std::string PacketName(char kind, int mmdd, int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%c%04d%03d.A%02d", kind, mmdd, Number(i), Group(i));
  return buf;
}

}  // namespace

std::string HostEchoId(int i) { return Format("E%02d/%03d", Group(i), Number(i)); }

std::string RoutingText(const HostShape& shape) {
  std::string text = "; generated host\r\nROUTING INSTRUCTIONS\r\n";
  for (int i = 1; i <= shape.echos; ++i) {
    text += "x " + HostEchoId(i) + " y 100/200\r\n";
  }
  text += "END\r\nMESSAGE DISTRIBUTION\r\n";
  for (int i = 1; i <= shape.echos; ++i) text += HostEchoId(i) + " 100/200\r\n";
  return text + "END\r\n";
}

std::string EchoListText(const HostShape& shape) {
  std::string text;
  for (int i = 1; i <= shape.echos; ++i) {
    char line[128];
    std::snprintf(line, sizeof line, "%-8s %-28s %-17s %-7s\r\n", HostEchoId(i).c_str(),
                  Format("GENERATED ECHO %d", i).c_str(), "A. SYSOP", "1/100");
    text += line;
  }
  return text;
}

std::string GbagLogText(const HostShape& shape) {
  std::string text;
  int next = 1;
  for (int d = 0; d < shape.log_days; ++d) {
    int day = 1 + d % 28;
    std::string date = Format(" 3-%02d", day);
    text += date + " 01:00 UNPACK:\r\n";
    for (int p = 0; p < shape.packets_per_day && shape.echos > 0; ++p) {
      text += date + Format(" 01:%02d ", 1 + p % 58) + PacketName('E', 300 + day, next) + "\r\n";
      next = next % shape.echos + 1;
    }
    text += date + " 02:00 PACK:\r\n";
  }
  return text;
}

TestHost::TestHost() {
  MakeDirs(drive_ / "GT");
  MakeDirs(drive_ / "MAILIN");
}

void TestHost::Write(const HostShape& shape) {
  WriteFile(Gt("ROUTING.BBS"), RoutingText(shape));
  WriteFile(Gt("ECHOLIST.BBS"), EchoListText(shape));
  WriteFile(Gt("GBAG.LOG"), GbagLogText(shape));
  int day = 301 + shape.log_days % 28;
  for (int f = 0; f < shape.mail_files; ++f) {
    int i = shape.echos > 0 ? f % shape.echos + 1 : f + 1;
    WriteFile(Mailin(PacketName('F', day, i)), "");
  }
}

std::map<std::string, std::string> TestHost::Vars() const {
  return {{"GTPATH", "C:\\GT"}, {"ZEP_DRIVE_C", root()}};
}

void TestHost::SetUp(TestEnv& env) const {
  for (const auto& [k, v] : Vars()) env.Set(k, v);
}

std::vector<std::string> TestHost::Leftovers() const {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(drive_ / "GT", ec)) {
    std::string name = e.path().filename().string();
    if (name.rfind(".zep-new-", 0) == 0) names.push_back(name);
  }
  return names;
}

}  // namespace zep::testing
