// The packet-name rule: the echo ID and the receipt day that an 8.3 mail
// file name carries by character position, and the echo ID form itself.
//
//   position  0     kind letter (E or Q in the bagger log, F in MAILIN)
//             1-4   receipt day, four characters as they stand
//             5-7   echo number (the three characters after the slash)
//             8, 9  not read (the dot and the first letter of the extension)
//             10-11 the two characters between "E" and the slash
//
// E1130345.A12 carries E12/345, received on day 1130.
#pragma once

#include <cstddef>

namespace zep {

// Builds "E" c1 c2 "/" c3 c4 c5 in `id` (always with a capital E), the form
// every reader gives an echo ID it takes apart from other text. The text
// ends at the first of c1 to c5 that is a zero byte.
void FormEchoID(char (&id)[8], char c1, char c2, char c3, char c4, char c5);

// Reads the `len` characters at `name` by the packet-name rule: true when
// there are at least 12, with the echo ID in `key` and the receipt day in
// `day`. A shorter name carries no echo: false, with both texts empty.
bool ReadPacketName(const char* name, std::size_t len, char (&key)[8], char (&day)[5]);

// The receipt day alone, of a name known to have at least 12 characters.
void ReadReceiptDay(const char* name, char (&day)[5]);

// The same for a zero-terminated name.
bool ReadPacketName(const char* name, char (&key)[8], char (&day)[5]);

}  // namespace zep
