#include "driver/usage.h"

#include <cstring>

#ifndef ZEP_VERSION
#define ZEP_VERSION "1.10"
#endif

namespace zep {

namespace {

constexpr const char* kUsage =
    "Usage: zep [/R:NAME] [/I:NAME] [/M:NAME] [/D:DAYS] [/B:NAME]\n"
    "Count the days since each echo of a bulletin-board host last had mail, write\n"
    "the reports ZEP.BBS and ZEPERR.LOG, and keep the echo table in ZEP.DAT.\n"
    "\n"
    "An option is known by its first three characters, in any letter case; the\n"
    "rest of the word is its value.\n"
    "  /R:NAME   read both sections of the routing file from NAME in the host\n"
    "              directory (default ROUTING.BBS)\n"
    "  /I:NAME   read the routing instructions from NAME (wins over /R:)\n"
    "  /M:NAME   read the message distribution from NAME (wins over /R:)\n"
    "  /D:DAYS   list the echos not received for at least DAYS days (default 1)\n"
    "  /B:NAME   write the not-received report as NAME in the DD= directory\n"
    "  --check, -t      read what a run reads, say one line for each file and\n"
    "                     setting, write nothing (the status is a run's)\n"
    "  --help, -h, /?   display this help and exit\n"
    "  --version        output version information and exit\n"
    "\n"
    "Environment:\n"
    "  GTPATH        the host directory, as the host names it (C:\\GT)\n"
    "  ZEP_DRIVE_X   the Linux directory that DOS drive X: stands for\n"
    "                  (ZEP_DRIVE_C=/srv/bbs/c)\n"
    "\n"
    "Keys of GT.CNF in the host directory (each optional):\n"
    "  BB=DIR   the directory of ZEP.BBS (default: the host directory)\n"
    "  LO=DIR   the directory of ZEPERR.LOG (default: the host directory)\n"
    "  DD=DIR   the directory of the report that /B: names\n"
    "\n"
    "Exit status:\n"
    " 0  the run went through and wrote every file\n"
    " 1  the run stopped before writing anything (GTPATH or an input file\n"
    "      missing, ZEP.DAT unusable, or another run held the host for 10\n"
    "      minutes)\n"
    " 2  a file could not be written (the messages say which); the others\n"
    "      were written, ZEP.DAT too unless it was the one that failed\n"
    " 3  every file was written, but a host file could not be read whole\n"
    "      (ZEPERR.LOG lists each problem under Host File Errors:)\n"
    "\n"
    "See zep(1) for how the days are counted and what the reports show.\n";

constexpr const char* kVersion = "zep (ZEP) " ZEP_VERSION "\n";

}  // namespace

const char* AboutText(int argc, char* const* args) {
  for (int i = 0; i < argc; ++i) {
    const char* word = args[i];
    if (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0 ||
        std::strcmp(word, "/?") == 0) {
      return kUsage;
    }
    if (std::strcmp(word, "--version") == 0) return kVersion;
  }
  return nullptr;
}

}  // namespace zep
