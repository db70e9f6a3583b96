#include "platform/stretch_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/random_text.h"
#include "support/test_env.h"

namespace zep {
namespace {

using testing::RandomTexts;
using testing::TempDir;
using testing::TestEnv;
using testing::WriteFile;

struct Piece {
  std::uint64_t offset;
  std::string text;
  bool operator==(const Piece& other) const = default;
};

void PrintTo(const Piece& p, std::ostream* os) {
  *os << p.offset << ":" << ::testing::PrintToString(p.text);
}

// A random text with no Ctrl-Z in it (which would end it early) unless
// `keep_ctrlz`.
std::string LongText(RandomTexts& random, std::size_t length, bool keep_ctrlz = false) {
  std::string text = random.Text(length, 1000000);
  if (!keep_ctrlz)
    for (char& c : text)
      if (c == '\x1a') c = 'Z';
  return text;
}

// What a whole reading gave.
struct Reading {
  std::vector<Piece> pieces;
  int zero_lines = 0;
  std::uint64_t end = 0;
  bool failed = false;
};

// A work that hands every piece back whole: its offset, its length, its
// bytes, and `padding` units more, so that a stretch's output fills up.
class Recorder : public StretchReader::Work {
 public:
  explicit Recorder(std::size_t padding) : padding_(padding) {}
  void Begin() override {}
  bool Piece(const char* text, std::size_t len, std::uint64_t offset,
             StretchReader::Units& out) override {
    const std::size_t words = (len + 7) / 8;
    if (!out.Room(2 + words + padding_)) return false;
    EXPECT_EQ(text[len], '\0');
    volatile char last =
        text[len + StretchReader::kLineSlack - 1];  // readable (the sanitizers see)
    (void)last;
    out.Push(offset);
    out.Push(len);
    for (std::size_t w = 0; w < words; ++w) {
      std::uint64_t unit = 0;
      std::memcpy(&unit, text + 8 * w, len - 8 * w < 8 ? len - 8 * w : 8);
      out.Push(unit);
    }
    for (std::size_t i = 0; i < padding_; ++i) out.Push(0);
    return true;
  }

 private:
  std::size_t padding_;
};

Reading ByStretches(Env& env, const char* path, int size, std::uint64_t from, std::uint64_t end,
                    int threads, std::size_t padding = 0) {
  Reading r;
  StretchReader in;
  EXPECT_TRUE(in.Open(
      env, path, size, from, end, [padding] { return std::make_unique<Recorder>(padding); },
      threads));
  const StretchReader::Unit* units;
  std::size_t count;
  while (in.Next(&units, &count)) {
    for (std::size_t i = 0; i < count;) {
      Piece p;
      p.offset = units[i++];
      const std::size_t len = units[i++];
      p.text.resize(len);
      for (std::size_t w = 0; w * 8 < len; ++w, ++i)
        std::memcpy(p.text.data() + 8 * w, &units[i], len - 8 * w < 8 ? len - 8 * w : 8);
      i += padding;
      r.pieces.push_back(p);
    }
  }
  r.zero_lines = in.ZeroLines();
  r.end = in.End();
  r.failed = in.Failed();
  return r;
}

// The same through FileReader::NextLine, one piece after the other.
Reading ByNextLine(Env& env, const char* path, int size, std::uint64_t from, std::uint64_t end) {
  Reading r;
  FileReader in;
  EXPECT_TRUE(in.Open(env, path));
  const char* text;
  std::size_t len;
  int before = 0;  // zero lines before `from`
  for (;;) {
    const std::uint64_t offset = in.Tell();
    if ((offset >= end && offset >= from) || !in.NextLine(size, &text, &len)) break;
    if (offset < from) before = in.ZeroLines();
    if (offset >= from) r.pieces.push_back(Piece{offset, std::string(text, len)});
  }
  r.zero_lines = in.ZeroLines() - before;
  r.end = in.Tell();
  r.failed = in.Failed();
  return r;
}

void ExpectSame(const Reading& got, const Reading& want, const std::string& what) {
  ASSERT_EQ(got.pieces.size(), want.pieces.size()) << what;
  for (std::size_t i = 0; i < want.pieces.size(); ++i)
    ASSERT_EQ(got.pieces[i], want.pieces[i]) << what << " piece " << i;
  EXPECT_EQ(got.zero_lines, want.zero_lines) << what;
  EXPECT_EQ(got.end, want.end) << what;
  EXPECT_EQ(got.failed, want.failed) << what;
}

TEST(StretchReader, GivesThePiecesOfNextLineInOrder) {
  // Random texts long enough for many stretches, read whole by 0, 1 and 3
  // workers, with piece sizes from the smallest to the largest.
  TempDir dir;
  TestEnv env(dir.path());
  RandomTexts random;
  for (int round = 0; round < 8; ++round) {
    const std::size_t length = round < 4 ? 200000 + random.Next(200000) : random.Next(3000);
    // Odd rounds keep their Ctrl-Zs: the text ends at the first.
    std::string text = LongText(random, length, round % 2 == 1);
    WriteFile(dir / "T.TXT", text);
    for (int size : {2, 3, 17, 80, 180, StretchReader::kMaxSize}) {
      const Reading want = ByNextLine(env, "T.TXT", size, 0, UINT64_MAX);
      for (int threads : {0, 1, 3}) {
        ExpectSame(ByStretches(env, "T.TXT", size, 0, UINT64_MAX, threads), want,
                   "round " + std::to_string(round) + " size " + std::to_string(size) +
                       " threads " + std::to_string(threads));
      }
    }
  }
}

TEST(StretchReader, LineEndsAtTheStretchBoundariesAndLongLines) {
  // A line end, a lone CR, a Ctrl-Z or a zero byte just before, at and after
  // the 64 KiB stretch boundaries; lines longer than a stretch; a file with
  // no line end at all.
  TempDir dir;
  TestEnv env(dir.path());
  std::vector<std::string> texts;
  const std::vector<std::string> ends = {"\r\n", "\n", "\r", "\r\r\n", std::string("\0\n", 2),
                                         "\x1a"};
  for (const std::string& end : ends) {
    for (std::size_t before = 65533; before < 65539; ++before) {
      std::string text = std::string(before, 'x') + end;
      text += " 1-02 03:04 END\r\n" + std::string(70000, 'y') + "\r\n" +
              std::string(131072 - 1, 'z') + end + "last";
      texts.push_back(text);
    }
  }
  const std::size_t boundary_texts = texts.size();
  texts.push_back(std::string(300000, 'n'));           // never a line end
  texts.push_back(std::string(200000, '\n'));          // nothing but line ends: full outputs
  texts.push_back(std::string(150000, 'a') + "\r\n");  // ends with its only line end
  texts.push_back("");
  for (std::size_t t = 0; t < texts.size(); ++t) {
    WriteFile(dir / "B.TXT", texts[t]);
    for (int size : {2, 180, StretchReader::kMaxSize}) {
      if (size == 2 && t < boundary_texts) continue;  // one-byte pieces: the short texts only
      const Reading want = ByNextLine(env, "B.TXT", size, 0, UINT64_MAX);
      for (int threads : {0, 2}) {
        ExpectSame(ByStretches(env, "B.TXT", size, 0, UINT64_MAX, threads), want,
                   "text " + std::to_string(t) + " size " + std::to_string(size) + " threads " +
                       std::to_string(threads));
      }
    }
  }
}

TEST(StretchReader, FromAPieceUpToAnEnd) {
  // Reading from pieces the reader told, up to the last piece that starts
  // before an end (itself a told piece, or any offset).
  TempDir dir;
  TestEnv env(dir.path());
  RandomTexts random;
  WriteFile(dir / "T.TXT", LongText(random, 300000));
  const Reading all = ByNextLine(env, "T.TXT", 180, 0, UINT64_MAX);
  ASSERT_GT(all.pieces.size(), 1000u);
  for (std::size_t a : {std::size_t{1}, all.pieces.size() / 3, all.pieces.size() - 2}) {
    const std::uint64_t from = all.pieces[a].offset;
    for (std::uint64_t end :
         {all.pieces[a + 1].offset, all.pieces[all.pieces.size() / 2].offset + 5, from + 70000,
          std::uint64_t{UINT64_MAX}}) {
      const Reading want = ByNextLine(env, "T.TXT", 180, from, end);
      for (int threads : {0, 3}) {
        ExpectSame(ByStretches(env, "T.TXT", 180, from, end, threads), want,
                   "from " + std::to_string(from) + " end " + std::to_string(end));
      }
    }
  }
}

TEST(StretchReader, AFullOutputGoesOnWhereItStopped) {
  // A work that takes much room per piece fills a stretch's output long
  // before the stretch ends: the rest comes in further outputs, in order.
  TempDir dir;
  TestEnv env(dir.path());
  RandomTexts random;
  WriteFile(dir / "T.TXT", LongText(random, 250000));
  const Reading want = ByNextLine(env, "T.TXT", 180, 0, UINT64_MAX);
  for (int threads : {0, 2}) {
    ExpectSame(ByStretches(env, "T.TXT", 180, 0, UINT64_MAX, threads, 700), want,
               "threads " + std::to_string(threads));
  }
}

TEST(StretchReader, ErrorsAndRefusals) {
  TempDir dir;
  TestEnv env(dir.path());
  WriteFile(dir / "T.TXT", "A\r\n");
  auto make = [] { return std::make_unique<Recorder>(0); };
  StretchReader in;
  EXPECT_FALSE(in.Open(env, "MISSING.TXT", 180, 0, UINT64_MAX, make, 2));
  EXPECT_FALSE(in.Reason().empty());
  EXPECT_FALSE(in.Open(env, dir.path().c_str(), 180, 0, UINT64_MAX, make, 2));  // a directory
  EXPECT_FALSE(in.Open(env, "T.TXT", 1, 0, UINT64_MAX, make, 2));
  EXPECT_FALSE(in.Open(env, "T.TXT", StretchReader::kMaxSize + 1, 0, UINT64_MAX, make, 2));
  // A file whose reading fails (this one fails at offset 0).
  for (int threads : {0, 2}) {
    ASSERT_TRUE(in.Open(env, "/proc/self/mem", 180, 0, UINT64_MAX, make, threads));
    const StretchReader::Unit* units;
    std::size_t count;
    while (in.Next(&units, &count)) EXPECT_EQ(count, 0u);
    EXPECT_TRUE(in.Failed());
    EXPECT_NE(in.Reason().find("read error"), std::string::npos) << in.Reason();
    EXPECT_FALSE(in.Next(&units, &count));
  }
}

TEST(StretchReader, ClosingEarlyStopsTheWorkers) {
  // A reader that stops after the first output, and one closed at once,
  // leave no worker waiting (the test would hang or the sanitizers speak).
  TempDir dir;
  TestEnv env(dir.path());
  RandomTexts random;
  WriteFile(dir / "T.TXT", LongText(random, 1000000));
  auto make = [] { return std::make_unique<Recorder>(0); };
  for (int threads : {1, 4}) {
    StretchReader in;
    ASSERT_TRUE(in.Open(env, "T.TXT", 180, 0, UINT64_MAX, make, threads));
    const StretchReader::Unit* units;
    std::size_t count;
    EXPECT_TRUE(in.Next(&units, &count));
    StretchReader closed;
    ASSERT_TRUE(closed.Open(env, "T.TXT", 180, 0, UINT64_MAX, make, threads));
  }
}

}  // namespace
}  // namespace zep
