#include "echotable/calendar.h"

#include <bit>
#include <cstring>

#include "platform/ascii_text.h"
#include "platform/file_writer.h"
#include "platform/files.h"
#include "platform/fixed_text.h"
#include "platform/text_reader.h"

namespace zep {

namespace {

// The file: a head of kCalendarHeadSize bytes, the log days newest first
// (kCalendarDaySize bytes each), then the echo rows (kCalendarRowSize
// bytes each), every number two bytes, least significant first. The head
// of version 1 ended before the prior stamp.
constexpr char kMagic[6] = {'Z', 'E', 'P', 'H', 'I', 'S'};
constexpr std::size_t kHeadSizeV1 = 36;
constexpr std::size_t HeadSize(int version) {
  return version == 1 ? kHeadSizeV1 : kCalendarHeadSize;
}
constexpr int kWords = (kCalendarDays + 63) / 64;
constexpr uint64_t kLastWordMask = (uint64_t{1} << (kCalendarDays % 64)) - 1;

void Put16(unsigned char* p, int v) {
  const auto u = static_cast<uint16_t>(v);
  p[0] = static_cast<unsigned char>(u & 0xFF);
  p[1] = static_cast<unsigned char>(u >> 8);
}
int Get16(const unsigned char* p) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

// The leading number of a text of digits, or 0.
int Digits(const char* p, std::size_t n) {
  int v = 0;
  for (std::size_t k = 0; k < n && p[k] >= '0' && p[k] <= '9'; ++k) v = v * 10 + (p[k] - '0');
  return v;
}

// The bits of `row` below `n`.
int MailBelow(const CalendarRow& row, int n) {
  int count = 0;
  for (int w = 0; w < kWords && n > 0; ++w, n -= 64) {
    const uint64_t word = n >= 64 ? row.mail[w] : row.mail[w] & ((uint64_t{1} << n) - 1);
    count += std::popcount(word);
  }
  return count;
}

// The year of a stamp's day.
int StampYearOf(const Data& stamp) { return Digits(stamp.EchoDay, sizeof stamp.EchoDay); }

}  // namespace

LogDate LogDateOf(int year, const char* date_text) {
  LogDate d;
  d.year = static_cast<int16_t>(year);
  d.month = static_cast<uint8_t>(Digits(date_text, 2));
  d.day = static_cast<uint8_t>(date_text[0] != '\0' && date_text[1] != '\0' && date_text[2] == '-'
                                   ? Digits(date_text + 3, 2)
                                   : 0);
  return d;
}

void Calendar::OpenDay(int year, const char* date_text) {
  if (days < kCalendarDays) ++days;
  std::memmove(&date[1], &date[0], sizeof date[0] * (days - 1));
  date[0] = LogDateOf(year, date_text);
  ++behind;
  if (!deferring || behind == kDeferredCloses) MoveRows();
}

void Calendar::SettleRows() {
  deferring = false;
  MoveRows();
}

void Calendar::MoveRows() {
  const int by = behind;
  if (by == 0) return;
  behind = 0;
  for (int i = 1; i < rows; ++i) {
    CalendarRow& r = row[i];
    for (int w = kWords - 1; w > 0; --w)
      r.mail[w] = (r.mail[w] << by) | (r.mail[w - 1] >> (64 - by));
    r.mail[0] = (r.mail[0] << by) | (recent[i] >> (64 - by));
    r.mail[kWords - 1] &= kLastWordMask;
    recent[i] = 0;
    r.known = static_cast<int16_t>(r.known + by < kCalendarDays ? r.known + by : kCalendarDays);
  }
}

void Calendar::ShiftYears(int by) {
  for (int k = 0; k < days; ++k) date[k].year = static_cast<int16_t>(date[k].year + by);
}

void Calendar::DropNewest(int k) {
  if (k <= 0) return;
  MoveRows();  // the rows are compacted below: no day close may still wait
  if (k > days) k = days;
  days = static_cast<int16_t>(days - k);
  std::memmove(&date[0], &date[k], sizeof date[0] * days);
  for (int d = days; d < kCalendarDays; ++d) date[d] = LogDate{};
  const int words = k / 64, bits = k % 64;
  int kept = 1;
  for (int i = 1; i < rows; ++i) {
    const CalendarRow& r = row[i];
    if (r.known <= k) continue;
    CalendarRow moved;
    std::memcpy(moved.EchoID, r.EchoID, sizeof moved.EchoID);
    moved.known = static_cast<int16_t>(r.known - k);
    for (int w = 0; w + words < kWords; ++w) {
      moved.mail[w] = r.mail[w + words] >> bits;
      if (bits != 0 && w + words + 1 < kWords)
        moved.mail[w] |= r.mail[w + words + 1] << (64 - bits);
    }
    row[kept++] = moved;
  }
  if (rows > 0) rows = static_cast<int16_t>(kept);
}

void MarkReceived(Calendar& cal, const EchoTable& table) {
  const int n = table.InUse();
  for (int i = 1; i < n; ++i) {
    if (table.EchoData[i].ConRec == 1) cal.Mark(i);
  }
}

void AlignCalendar(Calendar& cal, const EchoTable& table) {
  if (table.FreshStamp()) {
    cal.days = 0;
  } else if (cal.days == 0) {
    // What the table gives: its stamp's day is open.
    cal.rows = 0;
    cal.OpenDay(StampYearOf(table.EchoData[0]), table.StampDate());
  }
  std::vector<CalendarRow> rows(static_cast<std::size_t>(table.InUse() > 0 ? table.InUse() : 1));
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const char* id = table.EchoData[i].EchoID;
    const CalendarRow* old = cal.days > 0 ? FindRow(cal, id) : nullptr;
    if (old != nullptr) {
      rows[i] = *old;
    } else {
      SetText(rows[i].EchoID, std::string_view(id, strnlen(id, sizeof rows[i].EchoID - 1)));
      rows[i].known = cal.days > 0 ? 1 : 0;
    }
  }
  cal.rows = static_cast<int16_t>(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) cal.row[i] = rows[i];
}

namespace {

// A stamp's date, time and year as the calendar keeps them (its own, and
// the prior one).
void SetFields(char (&date)[8], char (&time)[8], char (&year)[5], const Data& stamp) {
  CopyText(date, stamp.EchoID);
  CopyText(time, stamp.Source);
  CopyText(year, stamp.EchoDay);
}

}  // namespace

void StampCalendar(Calendar& cal, const EchoTable& table) {
  SetFields(cal.stamp_date, cal.stamp_time, cal.stamp_year, table.EchoData[0]);
}

bool SameStamp(const Calendar& cal, const Data& stamp) {
  return StampIs(stamp, cal.stamp_date, cal.stamp_time, cal.stamp_year);
}

void SetPriorStamp(Calendar& cal, const Data& stamp) {
  SetFields(cal.prior_date, cal.prior_time, cal.prior_year, stamp);
}

CalendarFit FitCalendar(Calendar& cal, const Data& stamp) {
  if (SameStamp(cal, stamp)) return CalendarFit::kSame;
  // Only the night that began from this very table is a run ahead of it;
  // a table without a day (a first run's, a new one) has no day to go back
  // to.
  if (!StampIs(stamp, cal.prior_date, cal.prior_time, cal.prior_year) || stamp.EchoID[0] == '\0')
    return CalendarFit::kOther;
  const LogDate day = LogDateOf(StampYearOf(stamp), stamp.EchoID);
  int k = 0;
  while (k < cal.days && !(cal.date[k] == day)) ++k;
  if (k == cal.days) return CalendarFit::kOther;
  cal.DropNewest(k);
  SetFields(cal.stamp_date, cal.stamp_time, cal.stamp_year, stamp);
  // The table's own night before is not known.
  SetPriorStamp(cal, Data{});
  return CalendarFit::kRunAhead;
}

const CalendarRow* FindRow(const Calendar& cal, const char* echo_id) {
  int low = 1, high = cal.rows - 1;
  while (low <= high) {
    const int mid = (low + high) / 2;
    const int order = KeyCompare(cal.row[mid].EchoID, echo_id);
    if (order == 0) return &cal.row[mid];
    if (order < 0) {
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  return nullptr;
}

std::vector<unsigned char> EncodeCalendar(const Calendar& cal) {
  const int rows = cal.rows > 1 ? cal.rows - 1 : 0;
  std::vector<unsigned char> out(kCalendarHeadSize + kCalendarDaySize * cal.days +
                                 kCalendarRowSize * rows);
  unsigned char* p = out.data();
  std::memcpy(p, kMagic, sizeof kMagic);
  Put16(p + 6, kCalendarVersion);
  std::memcpy(p + 8, cal.stamp_date, 8);
  std::memcpy(p + 16, cal.stamp_time, 8);
  std::memcpy(p + 24, cal.stamp_year, 5);
  Put16(p + 30, cal.days);
  Put16(p + 32, rows);
  std::memcpy(p + 36, cal.prior_date, 8);
  std::memcpy(p + 44, cal.prior_time, 8);
  std::memcpy(p + 52, cal.prior_year, 5);
  p += kCalendarHeadSize;
  for (int k = 0; k < cal.days; ++k, p += kCalendarDaySize) {
    Put16(p, cal.date[k].year);
    p[2] = cal.date[k].month;
    p[3] = cal.date[k].day;
  }
  for (int i = 1; i <= rows; ++i, p += kCalendarRowSize) {
    const CalendarRow& r = cal.row[i];
    std::memcpy(p, r.EchoID, 8);
    Put16(p + 8, r.known);
    for (std::size_t b = 0; b < kCalendarMarkBytes; ++b) {
      p[10 + b] = static_cast<unsigned char>((r.mail[b / 8] >> (8 * (b % 8))) & 0xFF);
    }
  }
  return out;
}

bool DecodeCalendar(const unsigned char* bytes, std::size_t size, Calendar* cal,
                    std::string* reason, int* version) {
  *version = 0;
  if (size < kCalendarHeadSize || std::memcmp(bytes, kMagic, sizeof kMagic) != 0) {
    *reason = "it is no receipt calendar";
    return false;
  }
  *version = Get16(bytes + 6);
  if (*version != kCalendarVersion && *version != 1) {
    *reason = "it is of calendar version " + std::to_string(*version) + ", not " +
              std::to_string(kCalendarVersion);
    return false;
  }
  const std::size_t head = HeadSize(*version);
  if (size < head) {
    *reason = "its size does not match its counts";
    return false;
  }
  const int days = Get16(bytes + 30);
  const int rows = Get16(bytes + 32);
  if (days < 0 || days > kCalendarDays || rows < 0 || rows > kMaxRecords - 1) {
    *reason = "its counts of days and echos are out of range";
    return false;
  }
  if (size != head + kCalendarDaySize * days + kCalendarRowSize * rows) {
    *reason = "its size does not match its counts";
    return false;
  }
  Calendar& c = *cal;
  c = Calendar{};
  std::memcpy(c.stamp_date, bytes + 8, 8);
  std::memcpy(c.stamp_time, bytes + 16, 8);
  std::memcpy(c.stamp_year, bytes + 24, 5);
  if (head > kHeadSizeV1) {
    std::memcpy(c.prior_date, bytes + 36, 8);
    std::memcpy(c.prior_time, bytes + 44, 8);
    std::memcpy(c.prior_year, bytes + 52, 5);
  }
  if (!HasEnd(c.stamp_date) || !HasEnd(c.stamp_time) || !HasEnd(c.stamp_year) ||
      !HasEnd(c.prior_date) || !HasEnd(c.prior_time) || !HasEnd(c.prior_year)) {
    *reason = "its stamp has a text without its end";
    return false;
  }
  c.days = static_cast<int16_t>(days);
  const unsigned char* p = bytes + head;
  for (int k = 0; k < days; ++k, p += kCalendarDaySize) {
    c.date[k].year = static_cast<int16_t>(Get16(p));
    c.date[k].month = p[2];
    c.date[k].day = p[3];
  }
  c.rows = static_cast<int16_t>(rows + 1);
  for (int i = 1; i <= rows; ++i, p += kCalendarRowSize) {
    CalendarRow& r = c.row[i];
    std::memcpy(r.EchoID, p, 8);
    r.known = static_cast<int16_t>(Get16(p + 8));
    if (!HasEnd(r.EchoID) || r.known < 0 || r.known > days) {
      *reason = "echo row " + std::to_string(i) + " is out of range";
      return false;
    }
    if (i > 1 && KeyCompare(c.row[i - 1].EchoID, r.EchoID) >= 0) {
      *reason = "its echos are not in order of echo ID";
      return false;
    }
    for (std::size_t b = 0; b < kCalendarMarkBytes; ++b) {
      r.mail[b / 8] |= static_cast<uint64_t>(p[10 + b]) << (8 * (b % 8));
    }
    // Marks beyond the echo's known days mean nothing.
    for (int w = 0; w < kWords; ++w) {
      const int from = r.known - 64 * w;
      if (from <= 0) {
        r.mail[w] = 0;
      } else if (from < 64) {
        r.mail[w] &= (uint64_t{1} << from) - 1;
      }
    }
  }
  return true;
}

CalendarLoad ReadCalendar(Env& env, const char* path, Calendar* cal, std::string* reason,
                          AtLink links) {
  FileReader in;
  if (!in.Open(env, path, links)) {
    if (in.Absent()) return CalendarLoad::kMissing;
    *reason = in.Reason();
    return CalendarLoad::kUnreadable;
  }
  // No calendar is larger than this; a larger file is no calendar.
  constexpr std::size_t kLargest =
      kCalendarHeadSize + kCalendarDaySize * kCalendarDays + kCalendarRowSize * (kMaxRecords - 1);
  std::vector<unsigned char> bytes(kLargest + 1);
  const std::size_t got = in.Read(bytes.data(), bytes.size());
  if (in.Failed()) {
    *reason = in.Reason();
    return CalendarLoad::kUnreadable;
  }
  int version = 0;
  if (got > kLargest) {
    *reason = "it is larger than any receipt calendar";
    return CalendarLoad::kDamaged;
  }
  if (!DecodeCalendar(bytes.data(), got, cal, reason, &version)) return CalendarLoad::kDamaged;
  return CalendarLoad::kRead;
}

void GetCalendar(Calendar& cal, Env& env, const char* gtpath, const EchoTable& table, bool* keep) {
  PathText path;
  FormatText(path, "%sZEP.HIS", gtpath);
  cal = Calendar{};
  *keep = true;
  std::string reason;
  // Never read through a link at its name, as it is never written through
  // one: a link there is a calendar that cannot be read, left as it is.
  switch (ReadCalendar(env, path, &cal, &reason, AtLink::kRefuse)) {
    case CalendarLoad::kMissing:
      return;
    case CalendarLoad::kUnreadable:
      env.Say(
          "\r\nWARNING! Cannot read %s (%s); it is left as it is, and no receipt calendar is "
          "kept in this run.",
          path, reason.c_str());
      *keep = false;
      break;
    case CalendarLoad::kDamaged:
      env.Say("\r\nWARNING! %s cannot be used (%s); the receipt calendar starts afresh.", path,
              reason.c_str());
      break;
    case CalendarLoad::kRead: {
      char date[sizeof cal.stamp_date], time[sizeof cal.stamp_time], year[sizeof cal.stamp_year];
      CopyText(date, cal.stamp_date);
      CopyText(time, cal.stamp_time);
      CopyText(year, cal.stamp_year);
      switch (FitCalendar(cal, table.EchoData[0])) {
        case CalendarFit::kSame:
          return;
        case CalendarFit::kRunAhead:
          env.Say(
              "\r\nWARNING! %s is a run ahead of the table (stamp %s %s, year %s); its days "
              "after %s are dropped and read again from the log.",
              path, date, time, year, table.StampDate());
          return;
        case CalendarFit::kOther:
          break;
      }
      env.Say(
          "\r\nWARNING! %s was saved with another table (stamp %s %s, year %s); its days are "
          "dropped.",
          path, date, time, year);
      break;
    }
  }
  cal = Calendar{};
}

bool SaveCalendar(Calendar& cal, Env& env, const char* gtpath, const EchoTable& table) {
  PathText path;
  FormatText(path, "%sZEP.HIS", gtpath);
  StampCalendar(cal, table);
  const std::vector<unsigned char> bytes = EncodeCalendar(cal);
  FileWriter out;
  if (out.Create(env, path, FileWriter::Mode::kBinary, AtLink::kRefuse)) {
    out.Write(bytes.data(), bytes.size());
    if (out.Commit()) return true;
  }
  env.Say("\r\nERROR! Cannot write %s (%s); the previous receipt calendar is kept.", path,
          out.Reason().c_str());
  return false;
}

Rhythm RhythmOf(const CalendarRow& row, int no_days) {
  Rhythm r;
  const int known = row.known;
  r.mail_7 = MailBelow(row, known < 7 ? known : 7);
  r.mail_30 = MailBelow(row, known < 30 ? known : 30);
  r.mail_90 = MailBelow(row, known < 90 ? known : 90);
  r.mail_365 = MailBelow(row, known < 365 ? known : 365);
  int newest = 0;
  while (newest < known && !row.Mail(newest)) ++newest;
  if (newest == known) return r;
  const int end = newest + kUsualWindow < known ? newest + kUsualWindow : known;
  int mail = 0, run = 0, longest = 0;
  for (int k = newest; k < end; ++k) {
    if (row.Mail(k)) {
      ++mail;
      run = 0;
    } else if (++run > longest) {
      longest = run;
    }
  }
  if (mail < kUsualMailDays) return r;
  r.usual_silence = longest;
  r.beyond_usual = no_days > longest;
  return r;
}

}  // namespace zep
