// The words that have headless Chromium draw a page into a PNG file, under
// `timeout` (the first word, its limit in seconds): Chromium's flags for a
// machine without a network, a profile of the test's own, and no sandbox
// for root, which Chromium's sandbox refuses.
#pragma once

#include <string>
#include <vector>

#include "support/test_env.h"

namespace zep::testing {

inline std::vector<std::string> ScreenshotCommand(const std::string& chromium,
                                                  const std::string& profile, int width, int height,
                                                  const std::string& png, const std::string& page) {
  std::vector<std::string> args = {
      "90",
      chromium,
      "--headless",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--hide-scrollbars",
      "--user-data-dir=" + profile,
      "--window-size=" + std::to_string(width) + "," + std::to_string(height),
      "--screenshot=" + png};
  if (RunningAsRoot()) args.push_back("--no-sandbox");
  args.push_back("file://" + page);
  return args;
}

}  // namespace zep::testing
