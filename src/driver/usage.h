// The words that ask zep about itself instead of starting a run: "--help",
// "-h" and "/?" (the DOS habit) for the usage, "--version" for the version.
#pragma once

namespace zep {

// The text that the first such word among `args` asks for, to go to
// standard output as it stands; nullptr when no word asks. Only the exact
// words count (letter case too, as GNU tools have it): "--HELP", "/H" or
// "-v" are ordinary words for the option passes.
const char* AboutText(int argc, char* const* args);

}  // namespace zep
