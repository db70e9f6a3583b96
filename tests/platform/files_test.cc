#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/random_text.h"
#include "support/test_env.h"

namespace zep {
namespace {

using testing::RandomTexts;
using testing::ReadFile;
using testing::TempDir;
using testing::TestEnv;
using testing::WriteFile;

// Every line GetLine gives for `bytes` with a buffer of `size` bytes.
std::vector<std::string> Lines(const std::string& bytes, int size) {
  TempDir dir;
  TestEnv env(dir.path());
  WriteFile(dir / "f.txt", bytes);
  FileReader in;
  EXPECT_TRUE(in.Open(env, "f.txt"));
  std::vector<std::string> out;
  std::vector<char> buf(static_cast<std::size_t>(size));
  while (in.GetLine(buf.data(), size)) out.emplace_back(buf.data());
  EXPECT_FALSE(in.Failed());
  return out;
}

TEST(TextReading, DosTextModeAsFgetsFillsABuffer) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    std::string bytes;
    int size;
    V lines;
  } cases[] = {
      {"crlf reads as lf", "AB\r\nCD\r\n", 80, V{"AB\n", "CD\n"}},
      {"lone cr stays", "A\rB\n", 80, V{"A\rB\n"}},
      {"last line without end", "AB\nCD", 80, V{"AB\n", "CD"}},
      // A Ctrl-Z is passed over as if it were not there: the end-of-file
      // mark (Ctrl-Z bytes and nothing after them) ends the text, and no
      // other Ctrl-Z hides anything.
      {"ctrl-z at the end", "AB\r\nCD\r\n\032", 80, V{"AB\n", "CD\n"}},
      {"more ctrl-z at the end", "AB\r\nCD\032\032\032", 80, V{"AB\n", "CD"}},
      {"ctrl-z with lines after it", "AB\r\n\032CD\r\n", 80, V{"AB\n", "CD\n"}},
      {"ctrl-z at the start of a line", "\032AB\r\n\032\032CD", 80, V{"AB\n", "CD"}},
      {"ctrl-z inside a line", "AB\032CD", 80, V{"ABCD"}},
      {"ctrl-z counts toward no piece", "AB\032\032CDEF", 5, V{"ABCD", "EF"}},
      {"ctrl-z between cr and lf", "AB\r\032\032\nCD", 80, V{"AB\n", "CD"}},
      {"ctrl-z after a last cr", "AB\r\032", 80, V{"AB\r"}},
      {"nothing but ctrl-z", "\032\032", 80, V{}},
      {"long line in pieces", "ABCDEFG\n", 4, V{"ABC", "DEF", "G\n"}},
      {"line end fits exactly", "ABC\n", 5, V{"ABC\n"}},
      {"line end in next piece", "ABC\nD", 4, V{"ABC", "\n", "D"}},
      {"empty file", "", 80, V{}},
      {"nul bytes kept", std::string("A\0B\n", 4), 80, V{"A"}},
      {"trailing cr", "AB\r", 80, V{"AB\r"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Lines(c.bytes, c.size), c.lines) << c.name;
}

TEST(TextReading, CountsTheLinesThatHoldZeroBytes) {
  TempDir dir;
  TestEnv env(dir.path());
  WriteFile(dir / "f.txt", std::string("A\0B\nCD\n\0\nEF\0", 12));
  FileReader in;
  ASSERT_TRUE(in.Open(env, "f.txt"));
  char buf[80];
  int lines = 0;
  while (in.GetLine(buf, sizeof buf)) ++lines;
  EXPECT_EQ(lines, 4);
  EXPECT_EQ(in.ZeroLines(), 3);
  ASSERT_TRUE(in.Open(env, "f.txt"));  // a new file starts from 0
  EXPECT_EQ(in.ZeroLines(), 0);
}

TEST(TextReading, LineEndsAndCtrlZAtEveryPlaceOfALongLine) {
  // The scan for line ends takes blocks of bytes: a CR, LF or Ctrl-Z must be
  // found wherever it stands, and a piece must stop at the buffer's width.
  for (std::size_t at = 0; at < 40; ++at) {
    std::string head(at, 'x');
    std::string tail(40 - at, 'y');
    EXPECT_EQ(Lines(head + "\n" + tail, 180), (std::vector<std::string>{head + "\n", tail})) << at;
    EXPECT_EQ(Lines(head + "\r\n" + tail, 180), (std::vector<std::string>{head + "\n", tail}))
        << at;
    EXPECT_EQ(Lines(head + "\r" + tail + "\n", 180),
              (std::vector<std::string>{head + "\r" + tail + "\n"}))
        << at;
    EXPECT_EQ(Lines(head + "\x1a" + tail, 180), (std::vector<std::string>{head + tail})) << at;
    EXPECT_EQ(Lines(head + "\r\x1a\n" + tail, 180), (std::vector<std::string>{head + "\n", tail}))
        << at;
    std::string line = head + tail + "\n";  // 41 characters
    int size = static_cast<int>(at) + 2;    // pieces of at + 1
    std::vector<std::string> pieces;
    for (std::size_t i = 0; i < line.size(); i += at + 1) pieces.push_back(line.substr(i, at + 1));
    EXPECT_EQ(Lines(line, size), pieces) << at;
  }
}

TEST(TextReading, TellSaysWhereTheNextPieceStarts) {
  TempDir dir;
  TestEnv env(dir.path());
  WriteFile(dir / "f.txt", "AB\r\nCDEFG\r\nH\x1aI\r\n");
  FileReader in;
  ASSERT_TRUE(in.Open(env, "f.txt"));
  char buf[4];
  std::vector<std::uint64_t> marks;
  std::vector<std::string> pieces;
  for (;;) {
    marks.push_back(in.Tell());
    if (!in.GetLine(buf, sizeof buf)) break;
    pieces.emplace_back(buf);
  }
  EXPECT_EQ(pieces, (std::vector<std::string>{"AB\n", "CDE", "FG\n", "HI\n"}));
  EXPECT_EQ(marks, (std::vector<std::uint64_t>{0, 4, 7, 11, 16}));
}

TEST(TextReading, CrLfAcrossTheReadBuffer) {
  // A CR at the very end of the 64 KiB read buffer with its LF after it.
  std::string line(65535, 'x');
  auto lines = Lines(line + "\r\nEND\r\n", 70000);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], line + "\n");
  EXPECT_EQ(lines[1], "END\n");
}

// fgets in DOS text mode, byte by byte: what GetLine must give whatever way
// it takes through its read buffer. Fills `buf` (of `size` bytes, at least 2)
// from `text` at `*pos` and touches no byte after the terminator. `text` is
// the file with its Ctrl-Z bytes taken out (WithoutCtrlZ).
bool ModelGetLine(const std::string& text, std::size_t* pos, char* buf, int size) {
  int out = 0;
  while (out < size - 1 && *pos < text.size()) {
    char c = text[*pos];
    if (c == '\r' && *pos + 1 < text.size() && text[*pos + 1] == '\n') {
      buf[out++] = '\n';
      *pos += 2;
      break;
    } else {
      buf[out++] = c;
      ++*pos;
      if (c == '\n') break;
    }
  }
  if (out == 0) return false;  // fgets leaves the buffer as it was
  buf[out] = '\0';
  return true;
}

// A file as the text reader sees it: a Ctrl-Z is passed over as if it were
// not there.
std::string WithoutCtrlZ(std::string text) {
  std::erase(text, '\x1a');
  return text;
}

TEST(TextReading, EveryLineAndEveryBufferByteAsByteByByte) {
  // Random texts read with buffers of many sizes; some texts run past the
  // 64 KiB read buffer. The caller's buffer must come out byte for byte as
  // the model leaves it, including the bytes after the terminator.
  TempDir dir;
  TestEnv env(dir.path());
  RandomTexts random;
  for (int round = 0; round < 120; ++round) {
    std::size_t length = round < 6 ? 70000 + random.Next(70000) : random.Next(400);
    std::string text = random.Text(length, round % 3 == 0 ? 50 : 1000000);
    WriteFile(dir / "T.TXT", text);
    for (int size : {2, 3, 8, 9, 10, 16, 17, 24, 80, 100, 180, 70000}) {
      if (round >= 6 && size == 70000) continue;
      FileReader in;
      ASSERT_TRUE(in.Open(env, "T.TXT"));
      std::vector<char> got(static_cast<std::size_t>(size), '#');
      std::vector<char> want(got);
      const std::string seen = WithoutCtrlZ(text);
      std::size_t pos = 0;
      for (int line = 0;; ++line) {
        bool want_more = ModelGetLine(seen, &pos, want.data(), size);
        bool got_more = in.GetLine(got.data(), size);
        ASSERT_EQ(got_more, want_more) << "round " << round << " size " << size << " line " << line;
        ASSERT_EQ(got, want) << "round " << round << " size " << size << " line " << line;
        if (!want_more) break;
      }
      EXPECT_FALSE(in.Failed());
    }
  }
}

// Reads `path` (whose bytes are `text`) with NextLine, taking every fifth
// piece through GetLine so that the two kinds of call meet: every piece must
// be the model's (ModelGetLine), and at the place in the file where a
// reading by GetLine alone has it (the model knows no file offsets).
void ExpectNextLineAsTheModel(Env& env, const char* path, const std::string& text, int size,
                              const std::string& what) {
  FileReader by_copy;
  FileReader in_place;
  ASSERT_TRUE(by_copy.Open(env, path));
  ASSERT_TRUE(in_place.Open(env, path));
  const std::string seen = WithoutCtrlZ(text);
  std::size_t pos = 0;
  std::vector<char> want(static_cast<std::size_t>(size));
  std::vector<char> copied(static_cast<std::size_t>(size));
  std::vector<char> mixed(static_cast<std::size_t>(size));
  // With room for no character a piece is empty and reading never ends.
  const int pieces = size == 1 ? 3 : INT32_MAX;
  for (int line = 0; line < pieces; ++line) {
    const bool want_more = size == 1 ? ((want[0] = '\0'), pos < seen.size())
                                     : ModelGetLine(seen, &pos, want.data(), size);
    ASSERT_EQ(by_copy.GetLine(copied.data(), size), want_more) << what << " line " << line;
    if (line % 5 == 4) {
      const bool got_more = in_place.GetLine(mixed.data(), size);
      ASSERT_EQ(got_more, want_more) << what << " line " << line;
      ASSERT_EQ(in_place.Tell(), by_copy.Tell()) << what << " line " << line;
      if (!want_more) break;
      // A zero byte inside the piece hides its rest: the shown part is compared.
      EXPECT_STREQ(mixed.data(), want.data()) << what << " line " << line;
      continue;
    }
    const char* piece = nullptr;
    std::size_t len = 0;
    const bool got_more = in_place.NextLine(size, &piece, &len);
    ASSERT_EQ(got_more, want_more) << what << " line " << line;
    ASSERT_EQ(in_place.Tell(), by_copy.Tell()) << what << " line " << line;
    if (!want_more) break;
    ASSERT_LT(len, static_cast<std::size_t>(size)) << what << " line " << line;
    ASSERT_EQ(std::string(piece, len), std::string(want.data(), len)) << what << " line " << line;
    ASSERT_EQ(want[len], '\0') << what << " line " << line;
    ASSERT_EQ(piece[len], '\0') << what << " line " << line;
    // The slack is readable (the sanitizers check it).
    volatile char last = piece[len + FileReader::kLineSlack - 1];
    (void)last;
  }
  EXPECT_FALSE(in_place.Failed());
}

TEST(TextReading, NextLineGivesTheModelsPiecesInPlace) {
  TempDir dir;
  TestEnv env(dir.path());
  RandomTexts random;
  const int sizes[] = {1, 2, 3, 8, 9, 16, 17, 80, 180, 65535, 65536, 65537, 70000};
  for (int round = 0; round < 60; ++round) {
    std::size_t length = round < 6 ? 70000 + random.Next(140000) : random.Next(400);
    std::string text = random.Text(length, round % 3 == 0 ? 50 : 1000000);
    WriteFile(dir / "T.TXT", text);
    for (int size : sizes) {
      ExpectNextLineAsTheModel(env, "T.TXT", text, size,
                               "round " + std::to_string(round) + " size " + std::to_string(size));
    }
  }
  // Line ends, lone CRs and Ctrl-Z at and around the 64 KiB boundaries of
  // the read buffer, after lines that leave the boundary at every place.
  for (const char* end : {"\r\n", "\n", "\r", "\rx\n", "\x1a", "\r\x1a\n"}) {
    for (std::size_t before = 65530; before < 65542; ++before) {
      std::string text = std::string(before, 'x') + end + "END\r\n" + std::string(70000, 'y') + end;
      WriteFile(dir / "B.TXT", text);
      for (int size : {180, 65536, 65537, 70000}) {
        ExpectNextLineAsTheModel(
            env, "B.TXT", text, size,
            "before " + std::to_string(before) + " size " + std::to_string(size));
      }
    }
  }
}

TEST(TextReading, CtrlZRunsLongerThanTheReadBuffer) {
  // Passed over however many there are, wherever they stand: after a CR
  // (whose LF may follow them), inside a line, at the end.
  const std::string run(200000, '\x1a');
  EXPECT_EQ(Lines("AB\r" + run + "\nCD", 180), (std::vector<std::string>{"AB\n", "CD"}));
  EXPECT_EQ(Lines("AB\r" + run + "CD", 180), (std::vector<std::string>{"AB\rCD"}));
  EXPECT_EQ(Lines("AB" + run + "CD\n" + run, 180), (std::vector<std::string>{"ABCD\n"}));
  EXPECT_EQ(Lines(run + std::string(70000, 'x') + run + "y", 70002),
            (std::vector<std::string>{std::string(70000, 'x') + "y"}));
}

// Every piece of a whole reading from the start: its offset and text.
struct Piece {
  std::uint64_t offset;
  std::string text;
  bool operator==(const Piece& other) const = default;
};

std::vector<Piece> PiecesOf(FileReader& in, int size) {
  std::vector<Piece> out;
  const char* text;
  std::size_t len;
  for (;;) {
    const std::uint64_t offset = in.Tell();
    if (!in.NextLine(size, &text, &len)) break;
    out.push_back(Piece{offset, std::string(text, len)});
  }
  return out;
}

TEST(TextReading, NextLineCutsWorkedPieces) {
  using P = std::vector<Piece>;
  struct Case {
    const char* name;
    std::string bytes;
    int size;
    P pieces;
  } cases[] = {
      {"crlf reads as lf", "AB\r\nCD\r\n", 80, P{{0, "AB\n"}, {4, "CD\n"}}},
      {"lone cr stays", "A\rB\n", 80, P{{0, "A\rB\n"}}},
      {"trailing cr", "AB\r", 80, P{{0, "AB\r"}}},
      {"long line in pieces", "ABCDEFG\n", 4, P{{0, "ABC"}, {3, "DEF"}, {6, "G\n"}}},
      {"line end in next piece", "ABC\nD", 4, P{{0, "ABC"}, {3, "\n"}, {4, "D"}}},
      {"ctrl-z counts toward no piece", "AB\032\032CDEF", 5, P{{0, "ABCD"}, {6, "EF"}}},
      {"ctrl-z inside a line", "AB\r\nH\032I\r\n", 80, P{{0, "AB\n"}, {4, "HI\n"}}},
      {"ctrl-z at the end", "AB\r\n\032\032", 80, P{{0, "AB\n"}}},
      {"zero bytes are in the piece", std::string("A\0B\n", 4), 80,
       P{{0, std::string("A\0B\n", 4)}}},
      {"empty file", "", 80, P{}},
  };
  TempDir dir;
  TestEnv env(dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / "f.txt", c.bytes);
    FileReader in;
    ASSERT_TRUE(in.Open(env, "f.txt"));
    EXPECT_EQ(PiecesOf(in, c.size), c.pieces);
    EXPECT_FALSE(in.Failed());
  }
}

TEST(TextReading, RegionsFromLineStartsGiveThePiecesOfTheWholeReading) {
  // From line starts found backwards from random offsets, up to a later
  // line start or the end: the pieces of a reading from the start that lie
  // there, the same zero-byte lines, and nothing after.
  TempDir dir;
  TestEnv env(dir.path());
  RandomTexts random;
  for (int round = 0; round < 12; ++round) {
    std::string text = random.Text(round < 4 ? 300000 + random.Next(100000) : random.Next(3000),
                                   round % 2 == 0 ? 50 : 1000000);
    if (round == 5) text = std::string(150000, 'n');           // never a line end
    if (round == 7) text = std::string(200000, '\n');          // nothing but line ends
    if (round == 9) text = std::string(150000, 'a') + "\r\n";  // its only line end last
    WriteFile(dir / "T.TXT", text);
    FileReader in;
    ASSERT_TRUE(in.Open(env, "T.TXT"));
    ASSERT_EQ(in.Size(), text.size());
    for (int size : {2, 17, 180}) {
      ASSERT_TRUE(in.Open(env, "T.TXT"));
      const std::vector<Piece> whole = PiecesOf(in, size);
      for (int k = 0; k < 8; ++k) {
        const std::uint64_t at = random.Next(static_cast<std::uint32_t>(text.size() + 1));
        std::uint64_t from = 0;
        ASSERT_TRUE(in.LineStartBefore(at, &from));
        ASSERT_LE(from, at);
        ASSERT_TRUE(from == 0 || text[from - 1] == '\n');
        for (std::uint64_t i = from; i < at; ++i) ASSERT_NE(text[i], '\n');
        std::uint64_t end = text.size();
        if (k % 2 == 1 && at < text.size()) {
          const std::size_t lf = text.find('\n', at);
          if (lf != std::string::npos) end = lf + 1;
        }
        std::vector<Piece> want;
        for (const Piece& p : whole) {
          if (p.offset >= from && p.offset < end) want.push_back(p);
        }
        const int zeros_before = in.ZeroLines();
        in.ReadRegion(from, end);
        const std::vector<Piece> got = PiecesOf(in, size);
        ASSERT_EQ(got, want) << "round " << round << " size " << size << " from " << from << " to "
                             << end;
        int zeros = 0;
        for (const Piece& p : want) zeros += p.text.find('\0') != std::string::npos;
        EXPECT_EQ(in.ZeroLines() - zeros_before, zeros);
        EXPECT_FALSE(in.Failed());
      }
    }
  }
}

TEST(TextReading, ShrinkingFilesAndReadErrors) {
  TempDir dir;
  TestEnv env(dir.path());
  WriteFile(dir / "T.TXT", std::string(100000, 'x') + "\r\n");
  FileReader in;
  ASSERT_TRUE(in.Open(env, "T.TXT"));
  const std::uint64_t size = in.Size();
  // Cut short after it was opened: a region up to the end it had, or a
  // look backwards from there, finds it shrunk.
  std::filesystem::resize_file(dir / "T.TXT", 50000);
  std::uint64_t start = 0;
  EXPECT_FALSE(in.LineStartBefore(size, &start));
  EXPECT_TRUE(in.Failed());
  EXPECT_EQ(in.Reason(), "the file shrank while it was read");
  ASSERT_TRUE(in.Open(env, "T.TXT"));
  WriteFile(dir / "T.TXT", "AB\r\nCD\r\n");
  in.ReadRegion(0, 8);
  EXPECT_EQ(PiecesOf(in, 180), (std::vector<Piece>{{0, "AB\n"}, {4, "CD\n"}}));
  std::filesystem::resize_file(dir / "T.TXT", 4);
  in.ReadRegion(0, 8);
  EXPECT_EQ(PiecesOf(in, 180), (std::vector<Piece>{{0, "AB\n"}}));
  EXPECT_TRUE(in.Failed());
  EXPECT_EQ(in.Reason(), "the file shrank while it was read");
  // A file whose reading fails (this one at offset 0), read either way.
  for (int way = 0; way < 2; ++way) {
    FileReader bad;
    ASSERT_TRUE(bad.Open(env, "/proc/self/mem"));
    if (way == 0) {
      EXPECT_FALSE(bad.LineStartBefore(100, &start));
    } else {
      bad.ReadRegion(0, 100);
      EXPECT_TRUE(PiecesOf(bad, 180).empty());
    }
    EXPECT_TRUE(bad.Failed());
    EXPECT_NE(bad.Reason().find("read error"), std::string::npos) << bad.Reason();
  }
}

TEST(TextReading, NextLineTerminatorDoesNotShowToRead) {
  // The terminator NextLine writes into its buffer must not show to Read.
  TempDir dir;
  TestEnv env(dir.path());
  WriteFile(dir / "f.txt", "AB\r\nCD\nEF");
  FileReader in;
  ASSERT_TRUE(in.Open(env, "f.txt"));
  const char* text;
  std::size_t len;
  ASSERT_TRUE(in.NextLine(80, &text, &len));
  EXPECT_EQ(std::string(text, len), "AB\n");
  char raw[5] = {};
  EXPECT_EQ(in.Read(raw, 4), 4u);
  EXPECT_EQ(std::string(raw, 4), "CD\nE");
  ASSERT_TRUE(in.NextLine(80, &text, &len));
  EXPECT_EQ(std::string(text, len), "F");
  EXPECT_FALSE(in.NextLine(80, &text, &len));
}

TEST(TextReading, DirectoryIsNoFile) {
  TempDir dir;
  TestEnv env(dir.path());
  testing::MakeDirs(dir / "D");
  FileReader in;
  EXPECT_FALSE(in.Open(env, "D"));
  EXPECT_EQ(FileExists(env, "D"), Exists::kYes);
}

TEST(FileLookup, OnlyNoSuchFileIsAbsent) {
  TempDir dir;
  TestEnv env(dir.path());
  WriteFile(dir / "f.txt", "text\n");
  testing::MakeDirs(dir / "D");
  symlink("loop", (dir / "loop").c_str());
  FileReader in;
  std::string reason;
  // Nothing there: no such file, or a file where a directory of the path
  // should be.
  for (const char* path : {"none.txt", "f.txt/x"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(FileExists(env, path, &reason), Exists::kNo);
    EXPECT_FALSE(in.Open(env, path));
    EXPECT_TRUE(in.Absent());
  }
  // Something there that is no file to read.
  EXPECT_FALSE(in.Open(env, "D"));
  EXPECT_FALSE(in.Absent());
  EXPECT_EQ(in.Reason(), "not an ordinary file");
  // A look that fails otherwise: a link loop, and a failing disk or a
  // refused permission on each call.
  EXPECT_EQ(FileExists(env, "loop", &reason), Exists::kUnknown);
  EXPECT_EQ(reason, std::string("cannot open: ") + std::strerror(ELOOP));
  EXPECT_FALSE(in.Open(env, "loop"));
  EXPECT_FALSE(in.Absent());
  for (int err : {EIO, EACCES}) {
    SCOPED_TRACE(err);
    const std::string cannot = std::string("cannot open: ") + std::strerror(err);
    env.FailFile(dir / "f.txt", Env::FileCall::kStat, err);
    EXPECT_EQ(FileExists(env, "f.txt", &reason), Exists::kUnknown);
    EXPECT_EQ(reason, cannot);
    EXPECT_FALSE(in.Open(env, "f.txt"));
    EXPECT_FALSE(in.Absent());
    EXPECT_EQ(in.Reason(), cannot);
    env.FailFile(dir / "f.txt", Env::FileCall::kStat, 0);
    env.FailFile(dir / "f.txt", Env::FileCall::kOpen, err);
    EXPECT_EQ(FileExists(env, "f.txt"), Exists::kYes);
    EXPECT_FALSE(in.Open(env, "f.txt"));
    EXPECT_FALSE(in.Absent());
    EXPECT_EQ(in.Reason(), cannot);
    env.FailFile(dir / "f.txt", Env::FileCall::kOpen, 0);
    env.FailFile(dir / "f.txt", Env::FileCall::kRead, err);
    ASSERT_TRUE(in.Open(env, "f.txt"));
    char line[80];
    EXPECT_FALSE(in.GetLine(line, sizeof line));
    EXPECT_TRUE(in.Failed());
    EXPECT_EQ(in.Reason(), std::string("read error: ") + std::strerror(err));
    env.FailFile(dir / "f.txt", Env::FileCall::kRead, 0);
  }
  // The seam taken away, the file reads again.
  ASSERT_TRUE(in.Open(env, "f.txt"));
  char line[80];
  ASSERT_TRUE(in.GetLine(line, sizeof line));
  EXPECT_STREQ(line, "text\n");
  if (geteuid() != 0) {  // root searches any directory
    WriteFile(dir / "D/g.txt", "");
    chmod((dir / "D").c_str(), 0);
    EXPECT_EQ(FileExists(env, "D/g.txt"), Exists::kUnknown);
    EXPECT_FALSE(in.Open(env, "D/g.txt"));
    EXPECT_FALSE(in.Absent());
    chmod((dir / "D").c_str(), 0755);
  }
}

TEST(TextWriting, LfStoredAsCrLfAndFileReplacedWhole) {
  TempDir dir;
  TestEnv env(dir.path());
  WriteFile(dir / "R.TXT", "old");
  FileWriter out;
  ASSERT_TRUE(out.Create(env, "R.TXT", FileWriter::Mode::kText));
  out.Print("\r\nA %d\n", 1);
  EXPECT_EQ(ReadFile(dir / "R.TXT"), "old");  // not replaced before Commit
  ASSERT_TRUE(out.Commit());
  EXPECT_EQ(ReadFile(dir / "R.TXT"), "\r\r\nA 1\r\n");
}

TEST(TextWriting, DiscardKeepsTheOldFile) {
  TempDir dir;
  TestEnv env(dir.path());
  WriteFile(dir / "R.TXT", "old");
  {
    FileWriter out;
    ASSERT_TRUE(out.Create(env, "R.TXT", FileWriter::Mode::kBinary));
    out.Write("new", 3);
  }
  EXPECT_EQ(ReadFile(dir / "R.TXT"), "old");
  // No temporary file is left behind.
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST(TextWriting, MissingDirectoryAndReadOnlyFileFail) {
  TempDir dir;
  TestEnv env(dir.path());
  FileWriter out;
  EXPECT_FALSE(out.Create(env, "NODIR/R.TXT", FileWriter::Mode::kText));
  EXPECT_NE(out.Reason().find("No such file"), std::string::npos) << out.Reason();
  WriteFile(dir / "RO.TXT", "keep");
  chmod((dir / "RO.TXT").c_str(), 0444);
  FileWriter ro;
  EXPECT_FALSE(ro.Create(env, "RO.TXT", FileWriter::Mode::kText));
  EXPECT_EQ(ReadFile(dir / "RO.TXT"), "keep");
}

TEST(TextWriting, BinaryKeepsBytes) {
  TempDir dir;
  TestEnv env(dir.path());
  FileWriter out;
  ASSERT_TRUE(out.Create(env, "B.DAT", FileWriter::Mode::kBinary));
  out.Write("a\nb\r", 4);
  ASSERT_TRUE(out.Commit());
  EXPECT_EQ(ReadFile(dir / "B.DAT"), "a\nb\r");
}

// The names in a directory, sorted.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string LinkOf(const std::string& path) {
  std::error_code ec;
  return std::filesystem::read_symlink(path, ec).string();
}

TEST(TextWriting, ALinkInTheFilesPlaceIsWrittenThroughAndStays) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link, what it names
    bool old_target;  // the file the links end at exists before
  };
  const Case cases[] = {
      {"relative link", {{"ZEP.BBS", "../web/zep.bbs"}}, true},
      {"absolute link", {{"ZEP.BBS", "@/web/zep.bbs"}}, true},
      {"chain of links", {{"ZEP.BBS", "LINK2"}, {"LINK2", "../web/zep.bbs"}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TestEnv env(dir / "gt");
    testing::MakeDirs(dir / "gt");
    testing::MakeDirs(dir / "web");
    if (c.old_target) WriteFile(dir / "web/zep.bbs", "old");
    for (const auto& [link, to] : c.links) {
      const std::string target = to[0] == '@' ? dir.path() + to.substr(1) : to;
      ASSERT_EQ(symlink(target.c_str(), (dir / ("gt/" + link)).c_str()), 0);
    }
    FileWriter out;
    ASSERT_TRUE(out.Create(env, "ZEP.BBS", FileWriter::Mode::kText)) << out.Reason();
    EXPECT_EQ(std::filesystem::weakly_canonical(out.Target()),
              std::filesystem::weakly_canonical(dir / "web/zep.bbs"));
    out.Print("new\n");
    ASSERT_TRUE(out.Commit()) << out.Reason();
    EXPECT_EQ(ReadFile(dir / "web/zep.bbs"), "new\r\n");
    for (const auto& [link, to] : c.links) {
      EXPECT_EQ(LinkOf(dir / ("gt/" + link)),
                to[0] == '@' ? dir.path() + to.substr(1) : to);  // the links stay as they were
    }
    EXPECT_EQ(Names(dir / "web"), std::vector<std::string>{"zep.bbs"});  // nothing left over
  }
}

TEST(TextWriting, ALinkThatEndsNowhereFailsAndChangesNothing) {
  TempDir dir;
  TestEnv env(dir.path());
  ASSERT_EQ(symlink("B.BBS", (dir / "A.BBS").c_str()), 0);
  ASSERT_EQ(symlink("A.BBS", (dir / "B.BBS").c_str()), 0);
  ASSERT_EQ(symlink("nodir/x", (dir / "C.BBS").c_str()), 0);
  FileWriter loop;
  EXPECT_FALSE(loop.Create(env, "A.BBS", FileWriter::Mode::kText));
  EXPECT_EQ(loop.Reason(), "cannot follow the link: Too many levels of symbolic links");
  FileWriter missing;
  EXPECT_FALSE(missing.Create(env, "C.BBS", FileWriter::Mode::kText));
  EXPECT_NE(missing.Reason().find("No such file"), std::string::npos) << missing.Reason();
  // A link to a file that does not exist makes none there.
  ASSERT_EQ(symlink("D.TXT", (dir / "D.BBS").c_str()), 0);
  FileWriter dangling;
  EXPECT_FALSE(dangling.Create(env, "D.BBS", FileWriter::Mode::kText));
  EXPECT_TRUE(dangling.Refused());
  EXPECT_EQ(dangling.Reason(), "a symbolic link to nothing; no file is made through a link");
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"A.BBS", "B.BBS", "C.BBS", "D.BBS"}));
  EXPECT_EQ(LinkOf(dir / "A.BBS"), "B.BBS");
}

TEST(TextWriting, NewFilesOfRunsThatDidNotFinishAreRemovedAfterAnHour) {
  TempDir dir;
  TestEnv env(dir.path());
  auto age = [&](const std::string& name, int seconds) {
    struct timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ASSERT_EQ(lutimes((dir / name).c_str(), times), 0) << name;
  };
  const int two_hours = 2 * 60 * 60;
  for (const char* name : {".zep-new-a1B2c3", ".zep-new-ZZZZZZ", ".zep-new-fresh1",
                           ".zep-new-notes.txt", "zep-new-abcdef", ".zep-new-abcde", "KEEP.TXT"}) {
    WriteFile(dir / name, "x");
    if (std::string(name) != ".zep-new-fresh1") age(name, two_hours);
  }
  testing::MakeDirs(dir / ".zep-new-dir123");
  age(".zep-new-dir123", two_hours);
  ASSERT_EQ(symlink("KEEP.TXT", (dir / ".zep-new-link12").c_str()), 0);
  age(".zep-new-link12", two_hours);
  age(".zep-new-fresh1", 50 * 60);  // a run of the last hour may still be writing it

  FileWriter out;
  ASSERT_TRUE(out.Create(env, "R.TXT", FileWriter::Mode::kText));
  ASSERT_TRUE(out.Commit());
  EXPECT_EQ(Names(dir.path()),
            (std::vector<std::string>{".zep-new-abcde", ".zep-new-dir123", ".zep-new-fresh1",
                                      ".zep-new-link12", ".zep-new-notes.txt", "KEEP.TXT", "R.TXT",
                                      "zep-new-abcdef"}));
  // One line for each, in the order the directory gives them.
  const std::string a =
      "\r\nRemoved " + dir / ".zep-new-a1B2c3" + ", left there by a run that did not finish.";
  const std::string z =
      "\r\nRemoved " + dir / ".zep-new-ZZZZZZ" + ", left there by a run that did not finish.";
  EXPECT_TRUE(env.console == a + z || env.console == z + a) << env.console;
}

}  // namespace
}  // namespace zep
