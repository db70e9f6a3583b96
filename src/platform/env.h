// The services of the machine that ZEP runs on: environment variables, the
// clock, the console and the place relative paths count from.
//
// `PosixEnv` (posix_env.h) is the real one; tests use their own with a fixed
// clock, a captured console and variables of their own. Everything that opens
// a file takes an Env, because a DOS path means nothing until the
// `ZEP_DRIVE_X` variables of that Env have said where its drive lies.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace zep {

struct DateTime {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  int hour = 0;
  int minute = 0;
};

class Env {
 public:
  virtual ~Env() = default;

  // The value of an environment variable, or nullptr when it is not set.
  virtual const char* GetEnv(const char* name) = 0;

  // The system date and time, read when asked.
  virtual DateTime Now() = 0;

  // The directory that relative paths (and relative ZEP_DRIVE_X values)
  // count from: the directory the program was started in.
  virtual std::string StartDir() = 0;

  // Clears the screen (where there is one to clear).
  virtual void ClearScreen() = 0;

  // Writes the banner to standard output, as given.
  virtual void WriteBanner(std::string_view text) = 0;

  // Opens the message window (rows 10 to 24 on a terminal).
  virtual void OpenWindow() = 0;

  // Writes one console message, as given (messages begin with "\r\n").
  virtual void WriteConsole(std::string_view text) = 0;

  // True when the console is a terminal (the message window scrolls there);
  // false when the messages go out as plain lines, as into a log file.
  virtual bool ConsoleIsTerminal() = 0;

  // Flushes standard output and the console.
  virtual void Flush() = 0;

  // The calls on a file that FileFault may make fail.
  enum class FileCall {
    kStat,  // stat: whether anything is there, and what
    kOpen,  // open, and opendir of a directory searched
    kRead,  // every read of an opened file, and every readdir
  };

  // A seam for the tests of a failing disk: the error (an errno value) that
  // `call` on the Linux path `path` is to fail with, in place of making it;
  // 0 to make it. The file classes ask it before each such call. The real
  // Env fails nothing.
  virtual int FileFault(const std::string& path, FileCall call) {
    (void)path;
    (void)call;
    return 0;
  }

  // printf-style console message.
  [[gnu::format(printf, 2, 3)]] void Say(const char* fmt, ...);

  // Maps a DOS or POSIX path to the Linux path that stands for it. A DOS
  // path "X:\DIR\FILE" counts from the directory named by ZEP_DRIVE_X, and
  // so does a rooted path without a drive ("\DIR\FILE") once a default
  // drive is set; in a DOS path "." stays and ".." goes up, but never above
  // the drive's root, so a DOS path never leaves its drive's directory. A
  // relative path ("TMP\RT", "X:TMP") counts from the DOS current directory
  // (DosCurrentDir) when there is one, so it stays on its drive too. Every
  // other path is taken as it is, a relative one from StartDir(). Both
  // `/` and `\` separate. Each component is matched exactly first, then
  // without regard to ASCII letter case; a component that matches nothing is
  // kept as given, so a file about to be created gets the name as given.
  // Returns false (and says once per drive on the console which variable to
  // set) when the drive has no ZEP_DRIVE_X variable. A variable that names
  // no directory is said once per drive too ("ERROR! ZEP_DRIVE_C=/srv/bbs/x:
  // no such directory."); the path is mapped all the same, so what lies
  // under it is not found.
  bool MapPath(const char* path, std::string* out);

  // The Linux directory that ZEP_DRIVE_X names for `drive` (made absolute
  // from StartDir()), in `root`; false when the variable is not set. When it
  // is set but names no directory, `fault` says why ("no such directory",
  // "not a directory", or the system's reason); else `fault` is empty.
  bool DriveRoot(char drive, std::string* root, std::string* fault);

  // The DOS path that the existing Linux file or directory `linux_path`
  // stands for, when it lies inside a ZEP_DRIVE_X directory (the innermost
  // one, should they nest): "X:\" and the components below the drive's
  // directory, in upper case, separated by backslashes. Directories are
  // compared as the file system knows them, so a link or a second spelling
  // of a drive's directory is found too. False when it lies inside none.
  bool DosPathOf(const std::string& linux_path, std::string* dos);

  // The DOS current directory that a relative path counts from: StartDir()
  // as DOS names it when it lies inside a ZEP_DRIVE_X directory, else the
  // root of the default drive ("C:\"); false when there is neither.
  bool DosCurrentDir(std::string* dos);

  // The drive of a rooted path that names none, as DOS takes the current
  // drive for it: the run sets the drive of the host directory. 0 (as at
  // the start): such a path is a Linux path.
  void SetDefaultDrive(char drive) { default_drive_ = drive; }

 private:
  std::set<char> warned_drives_;
  char default_drive_ = 0;
};

}  // namespace zep
