// Random DOS texts for the text readers' tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zep::testing {

// Random texts rich in the bytes that matter (line ends, CRs, Ctrl-Z, tabs,
// NULs, bytes above 0x7F) and in long runs of plain bytes.
class RandomTexts {
 public:
  std::uint32_t Next(std::uint32_t n) {
    seed_ = seed_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>((seed_ >> 33) % n);
  }
  // About `length` bytes, with a Ctrl-Z now and then when `ctrlz_rarity` is
  // small.
  std::string Text(std::size_t length, std::uint32_t ctrlz_rarity) {
    static const std::string specials("\r\n\x1a\t\0\xff\x1b\x19 ", 9);
    std::string text;
    while (text.size() < length) {
      std::uint32_t r = Next(100);
      if (r < 8)
        text += "\r\n";
      else if (r < 12)
        text += specials[Next(static_cast<std::uint32_t>(specials.size()))];
      else if (Next(ctrlz_rarity) == 0)
        text += '\x1a';
      else
        text.append(Next(40), static_cast<char>('!' + Next(90)));
    }
    return text;
  }

 private:
  std::uint64_t seed_ = 12345;
};

}  // namespace zep::testing
