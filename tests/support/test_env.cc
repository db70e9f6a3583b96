#include "support/test_env.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace zep::testing {

TempDir::~TempDir() {
  std::error_code ec;
  // Give back write permission that a test may have taken away.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

bool PathExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

bool MakeSymlink(const std::string& target, const std::string& link) {
  std::error_code ec;
  std::filesystem::create_symlink(target, link, ec);
  return !ec;
}

void MakeDirs(const std::string& path) { std::filesystem::create_directories(path); }

void CopyTree(const std::string& from, const std::string& to) {
  namespace fs = std::filesystem;
  fs::create_directories(to);
  for (const auto& e : fs::recursive_directory_iterator(from)) {
    const fs::path target = fs::path(to) / fs::relative(e.path(), from);
    if (e.is_directory()) {
      fs::create_directories(target);
    } else {
      fs::copy_file(e.path(), target, fs::copy_options::overwrite_existing);
    }
  }
}

void WriteFile(const std::string& path, const std::string& bytes) {
  auto parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TestEnv::TestEnv(std::string start_dir) : start_dir_(std::move(start_dir)) {
  clock.year = 1994;
  clock.month = 3;
  clock.day = 7;
  clock.hour = 9;
  clock.minute = 5;
}

const char* TestEnv::GetEnv(const char* name) {
  auto it = vars_.find(name);
  return it == vars_.end() ? nullptr : it->second.c_str();
}

std::vector<std::string> CommandFor(const std::string& binary) {
  std::vector<std::string> command;
  const std::string emulator = ZEP_TEST_EMULATOR;
  const bool machine_program = binary.rfind("/usr/", 0) == 0 || binary.rfind("/bin/", 0) == 0;
  if (!machine_program) {
    std::istringstream words(emulator);
    for (std::string word; words >> word;) command.push_back(word);
  }
  command.push_back(binary);
  return command;
}

std::string ShellCommandFor(const std::string& binary) {
  std::string command;
  for (const std::string& word : CommandFor(binary)) {
    if (!command.empty()) command += ' ';
    command += '\'' + word + '\'';
  }
  return command;
}

bool UnderEmulator() { return !std::string_view(ZEP_TEST_EMULATOR).empty(); }

ProgramResult RunProgram(const std::string& dir, const std::map<std::string, std::string>& env_vars,
                         const std::vector<std::string>& args, std::optional<RunAs> as) {
  return RunBinary(ZEP_BINARY, dir, env_vars, args, as);
}

std::size_t CountOf(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace zep::testing
