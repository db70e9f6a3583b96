// The routing file walk, shared by the routing instructions reader and the
// message distribution reader, and the token rules of a routing file line.
#pragma once

#include <functional>

#include "platform/env.h"
#include "state/run_state.h"

namespace zep {

// One read of a routing file line: at most 179 characters and the zero.
constexpr int kRoutingLineSize = 180;

// Reads the routing file `path` line by line (each line once, the last one
// also without a line end; a line of more than 179 characters comes in
// pieces, each a line of its own) and hands every line to `reader`, except:
//  - a line that begins with ";" (a comment) is skipped;
//  - a line that begins with "$" is an include line: "$" and the blanks after
//    it are stripped (the line turning upper case), and its first token names
//    a file, looked up under the name itself (relative names count from the
//    current directory) and then under gtpath + the name. That file's lines
//    go to `reader` the same way, except that "$" lines are ordinary lines
//    there (include files do not nest). A line without a name is skipped.
// A file that cannot be opened, or whose read fails (the walk of that file
// then ends), or an include file found in neither place, is named on the
// console and recorded as a host file error; the walk goes on with what is
// left. So is a file with lines that hold zero bytes (each is read up to its
// first zero).
enum class WalkResult {
  kWhole,     // every line of the file and of its include files was read
  kPartial,   // an include file was not found or could not be opened, a
              // read failed, or a line held a zero byte
  kUnopened,  // the file itself could not be opened: nothing was read
};
WalkResult RoutingFileWalk(RunState& rs, Env& env, const char* path,
                           const std::function<void(const char* line)>& reader);

// Token `n` (counted from 1) of `line` (platform/ascii_text.h), as a text
// of its own.
void LineToken(const char* line, int n, char (&token)[kRoutingLineSize]);

// A text built from character positions of a token: each character of
// `pattern` stands for itself, except a digit 1 to 9, which stands for the
// token's character at that position (counted from 1). The text ends where
// the first position that lies at or past the token's end would stand, so
// nothing is read past the token. At most 7 characters are built.
void TokenPick(const char* token, const char* pattern, string8& out);

// The echo ID that a token names: "E" (whatever case the token's first
// character has), characters 2 and 3, "/", characters 5, 6 and 7, by the
// rule of TokenPick (a token "E12/04" gives "E12/04").
void TokenEchoID(const char* token, string8& id);

// The section flag `EndCheck` after a line whose first two tokens are
// `token1` and `token2`: 0 (inside) after the header `word1` `word2`, 1
// (outside) after "END", both compared ignoring case; otherwise as it was.
// True when the section is open after the line.
bool InSection(const char* token1, const char* token2, const char* word1, const char* word2,
               int16_t& EndCheck);

// True when a token can name an echo: its first character is "E" or "e" and
// its fourth is "/".
bool IsEchoToken(const char* token);

}  // namespace zep
