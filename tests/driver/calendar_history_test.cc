// The receipt calendar after whole runs on random hosts: a log of more than
// a year with days the host did not run, New Years, echos added to and
// dropped from the routing file, nights run twice and mail files waiting in
// MAILIN, runs killed between the save of the calendar and that of the
// table. After a history of nightly runs, and after one first run over the
// same log, ZEP.HIS holds what a plain forward reading of the log gives.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "driver/zep.h"
#include "echotable/calendar.h"
#include "support/test_env.h"

namespace zep {
namespace {

using testing::FreshState;
using testing::MakeDirs;
using testing::TempDir;
using testing::TestEnv;
using testing::WriteFile;
namespace chr = std::chrono;

constexpr int kEchos = 7;

std::string EchoId(int e) {
  char id[8];
  std::snprintf(id, sizeof id, "E12/%03d", e);
  return id;
}

std::string Mmdd(chr::year_month_day d) {
  char s[8];
  std::snprintf(s, sizeof s, "%02u%02u", static_cast<unsigned>(d.month()),
                static_cast<unsigned>(d.day()));
  return s;
}

// What the plain forward reading gives: the log days in order, and for each
// carried echo its first known day and its days with mail.
struct Oracle {
  std::vector<chr::year_month_day> days;  // the log days read, oldest first
  struct Echo {
    int joined = 0;  // index of its first known day
    std::set<int> mail;
    bool received = false;  // has a receipt day ("None" takes no mail file)
  };
  std::map<int, Echo> echos;

  int Open() const { return days.empty() ? 0 : static_cast<int>(days.size()) - 1; }

  // The routing file of a run: new echos join on the open day.
  void Carry(const std::set<int>& carried) {
    for (auto it = echos.begin(); it != echos.end();) {
      it = carried.count(it->first) == 0 ? echos.erase(it) : std::next(it);
    }
    for (int e : carried) {
      if (echos.count(e) == 0) echos[e].joined = Open();
    }
  }
};

// One day of the log: its lines in stretches, each "UNPACK:", packets,
// "PACK:"; a run may come between two stretches.
struct LogDay {
  chr::year_month_day date;
  std::vector<std::vector<int>> stretches;  // the echos of each stretch's packets
};

std::string StretchText(const LogDay& d, std::size_t s) {
  char date[8];
  std::snprintf(date, sizeof date, "%2u-%02u", static_cast<unsigned>(d.date.month()),
                static_cast<unsigned>(d.date.day()));
  std::string text;
  int minute = 0;
  const auto line = [&](const std::string& word) {
    char l[64];
    std::snprintf(l, sizeof l, "%s %02zu:%02d %s\r\n", date, 1 + s, minute++, word.c_str());
    text += l;
  };
  line("UNPACK:");
  for (int e : d.stretches[s]) {
    char name[16];
    std::snprintf(name, sizeof name, "E%s%03d.A12", Mmdd(d.date).c_str(), e);
    line(name);
  }
  line("PACK:");
  return text;
}

class History {
 public:
  explicit History(unsigned seed) : rng_(seed) {
    MakeDirs(drive_ / "start");
    MakeDirs(drive_ / "MAILIN");
    std::string list;
    for (int e = 1; e <= kEchos; ++e) {
      list += EchoId(e) + "  AN_ECHO_______________________ A._SPONSOR_______ 1/100__ ________\r\n";
    }
    WriteFile(drive_ / "GT/ECHOLIST.BBS", list);
  }

  int Roll(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

  // Builds the log: from a day in the autumn, `count` log days, with days
  // the host did not run; each echo with a rhythm of its own.
  void MakeLog(int count) {
    chr::sys_days day = chr::year{1993 + Roll(3)} / chr::month{static_cast<unsigned>(9 + Roll(3))} /
                        chr::day{static_cast<unsigned>(1 + Roll(28))};
    int every[kEchos + 1];
    for (int e = 1; e <= kEchos; ++e) every[e] = 1 + Roll(e <= 3 ? 2 : 20);
    for (int n = 0; n < count; ++n) {
      LogDay d;
      d.date = chr::year_month_day{day};
      d.stretches.resize(1 + Roll(2));
      for (int e = 1; e <= kEchos; ++e) {
        if (Roll(every[e]) == 0) d.stretches[Roll(d.stretches.size())].push_back(e);
      }
      log_.push_back(d);
      day += chr::days{Roll(12) == 0 ? 2 + Roll(8) : 1};
    }
  }

  // The nightly runs: stretch after stretch is appended to the log, with a
  // run after most days (some after a stretch), a second run in some
  // nights, the routing file changing now and then, and mail files waiting.
  void RunNights() {
    std::set<int> carried = {1, 2, 3, 4, 5};
    for (std::size_t n = 0; n < log_.size(); ++n) {
      for (std::size_t s = 0; s < log_[n].stretches.size(); ++s) {
        text_ += StretchText(log_[n], s);
        if (s == 0) pending_.push_back({n, -1});
        for (int e : log_[n].stretches[s]) pending_.push_back({n, e});
        const bool last = s + 1 == log_[n].stretches.size();
        if (Roll(last ? 3 : 4) != 0) continue;
        if (Roll(8) == 0) {
          const int e = 1 + Roll(kEchos);
          if (carried.count(e) != 0) {
            carried.erase(e);
          } else {
            carried.insert(e);
          }
        }
        for (int twice = Roll(6) == 0 ? 2 : 1; twice > 0; --twice) Night(carried, n);
      }
    }
  }

  // The whole log at once, read by one run.
  void RunNightsAsOne(const std::set<int>& carried) {
    WriteRouting(carried);
    for (std::size_t n = 0; n < log_.size(); ++n) {
      for (std::size_t s = 0; s < log_[n].stretches.size(); ++s) text_ += StretchText(log_[n], s);
    }
    Run(log_.back().date);
  }

  // The oracle of one first run over the whole log, with `carried`.
  Oracle FirstRunOracle(const std::set<int>& carried) const {
    Oracle o;
    o.Carry(carried);
    for (std::size_t n = 0; n < log_.size(); ++n) {
      o.days.push_back(log_[n].date);
      for (const auto& stretch : log_[n].stretches) {
        for (int e : stretch) Receipt(o, e, static_cast<int>(n));
      }
    }
    return o;
  }

  void WriteRouting(const std::set<int>& carried) {
    std::string text = "ROUTING INSTRUCTIONS\r\n";
    for (int e : carried) text += "x " + EchoId(e) + " y 100/100\r\n";
    text += "END\r\nMESSAGE DISTRIBUTION\r\n";
    for (int e : carried) text += EchoId(e) + "\r\n";
    WriteFile(drive_ / "GT/ROUTING.BBS", text + "END\r\n");
  }

  // A run on the morning after the newest log day; `ahead`: the calendar is
  // a run ahead of the table, which the run says.
  void Run(const chr::year_month_day& newest, bool ahead = false) {
    WriteFile(drive_ / "GT/GBAG.LOG", text_);
    const chr::year_month_day today{chr::sys_days{newest} + chr::days{1}};
    TestEnv env(drive_ / "start");
    env.Set("ZEP_DRIVE_C", drive_.path());
    env.Set("GTPATH", "C:\\GT");
    env.clock = DateTime{static_cast<int>(today.year()), static_cast<int>(unsigned(today.month())),
                         static_cast<int>(unsigned(today.day())), 6, 30};
    auto rs = FreshState();
    ASSERT_EQ(RunZep(*rs, env, 0, nullptr), kExitOk) << env.console;
    const std::size_t said = env.console.find("ZEP.HIS");
    if (ahead) {
      ASSERT_EQ(said, env.console.find("ZEP.HIS is a run ahead of the table")) << env.console;
      ASSERT_EQ(env.console.find("ZEP.HIS", said + 1), std::string::npos) << env.console;
    } else {
      ASSERT_EQ(said, std::string::npos) << env.console;
    }
  }

  // A run killed after it saved its calendar, before its table took the
  // name ZEP.DAT: the table of the run before stays. The next run (the
  // same night, the same mail files) takes it from there.
  void KilledAndRunAgain(const chr::year_month_day& newest) {
    const std::filesystem::path table = drive_ / "GT/ZEP.DAT";
    const std::string before = testing::ReadFile(table.string());
    Run(newest);
    const std::string after = testing::ReadFile(table.string());
    WriteFile(table.string(), before);
    ++interrupted;
    // A run that moved the stamp leaves a calendar a run ahead.
    Run(newest, after.compare(0, kRecordSize, before, 0, kRecordSize) != 0);
  }

  // Compares ZEP.HIS with the oracle.
  void Expect(const Oracle& o, const std::string& what) {
    TestEnv env(drive_ / "start");
    Calendar cal;
    std::string reason;
    ASSERT_EQ(ReadCalendar(env, (drive_ / "GT/ZEP.HIS").c_str(), &cal, &reason),
              CalendarLoad::kRead)
        << reason;
    const int held = std::min<int>(static_cast<int>(o.days.size()), kCalendarDays);
    ASSERT_EQ(cal.days, held) << what;
    for (int k = 0; k < held; ++k) {
      const chr::year_month_day d = o.days[o.days.size() - 1 - static_cast<std::size_t>(k)];
      ASSERT_EQ(cal.date[k].year, static_cast<int>(d.year())) << what << " day " << k;
      ASSERT_EQ(cal.date[k].month, static_cast<unsigned>(d.month())) << what << " day " << k;
      ASSERT_EQ(cal.date[k].day, static_cast<unsigned>(d.day())) << what << " day " << k;
    }
    ASSERT_EQ(cal.rows, static_cast<int>(o.echos.size()) + 1) << what;
    int i = 1;
    for (const auto& [e, echo] : o.echos) {
      const CalendarRow& row = cal.row[i++];
      ASSERT_EQ(std::string(row.EchoID), EchoId(e)) << what;
      const int known = std::min(o.Open() - echo.joined + 1, kCalendarDays);
      ASSERT_EQ(row.known, known) << what << " " << EchoId(e);
      for (int k = 0; k < kCalendarDays; ++k) {
        const bool mail = k < known && echo.mail.count(o.Open() - k) != 0;
        ASSERT_EQ(row.Mail(k), mail) << what << " " << EchoId(e) << " " << k << " days back";
      }
    }
  }

  const std::vector<LogDay>& log() const { return log_; }
  int interrupted = 0;  // runs killed between their two saves
  Oracle& history() { return history_; }
  std::set<int> last_carried;

 private:
  static void Receipt(Oracle& o, int e, int n) {
    auto it = o.echos.find(e);
    if (it == o.echos.end()) return;
    it->second.mail.insert(n);
    it->second.received = true;
  }

  void Night(const std::set<int>& carried, std::size_t n) {
    WriteRouting(carried);
    history_.Carry(carried);
    last_carried = carried;
    // The open day is read again from its first line (the stamp's time):
    // an echo that joins takes its receipts of that day too.
    for (int e : open_receipts_) Receipt(history_, e, history_.Open());
    // The lines new to this run: the echos it carries take their receipts.
    for (const auto& [day, e] : pending_) {
      if (e < 0) {
        history_.days.push_back(log_[day].date);
        open_receipts_.clear();
      } else {
        Receipt(history_, e, static_cast<int>(day));
        open_receipts_.push_back(e);
      }
    }
    pending_.clear();
    // Mail files dated the run's day, for some echos (and one of no echo).
    std::filesystem::remove_all(drive_ / "MAILIN");
    MakeDirs(drive_ / "MAILIN");
    const chr::year_month_day today{chr::sys_days{log_[n].date} + chr::days{1}};
    for (int e = 1; e <= kEchos; ++e) {
      if (Roll(10) != 0) continue;
      char name[16];
      std::snprintf(name, sizeof name, "F%s%03d.A12", Mmdd(today).c_str(), e);
      WriteFile(drive_ / ("MAILIN/" + std::string(name)), "");
      auto it = history_.echos.find(e);
      // A mail file later than the echo's last day is a receipt on the
      // open day; "None" takes none.
      if (it != history_.echos.end() && it->second.received) {
        it->second.mail.insert(history_.Open());
      }
    }
    // Now and then the run is killed between its two saves; never the
    // first, which had no table to keep.
    if (!first_ && Roll(6) == 0) {
      KilledAndRunAgain(log_[n].date);
    } else {
      Run(log_[n].date);
    }
    first_ = false;
  }

  TempDir drive_;
  bool first_ = true;
  std::mt19937 rng_;
  std::vector<LogDay> log_;
  std::string text_;
  Oracle history_;
  // What the log gained since the last run: a new day (echo -1) or a
  // receipt, with the index of its day.
  std::vector<std::pair<std::size_t, int>> pending_;
  std::vector<int> open_receipts_;  // the receipts of the open day read so far
};

TEST(CalendarHistory, NightlyRunsAndOneFirstRunGiveWhatTheLogGives) {
  for (unsigned seed : {1U, 2U, 3U}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    History h(seed);
    h.MakeLog(400);
    h.RunNights();
    ASSERT_GT(h.interrupted, 10);
    h.Expect(h.history(), "nightly runs, some killed between their two saves");

    // One first run over the same log, on a host without the table.
    History first(seed);
    first.MakeLog(400);
    first.WriteRouting(h.last_carried);
    first.RunNightsAsOne(h.last_carried);
    first.Expect(first.FirstRunOracle(h.last_carried), "one first run");
  }
}

}  // namespace
}  // namespace zep
