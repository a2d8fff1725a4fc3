#pragma once
// A small file system that is full, for the tests of what a full disk says.
//
// The body runs in a child process with its own user and mount namespaces,
// where a tmpfs of a few hundred kilobytes is mounted over `dir`; it fills
// the disk when it likes (fill()) and writes what it saw into files outside
// `dir`, which the test reads afterwards. Where the system does not allow
// such namespaces the test is skipped.

#include <functional>
#include <string>

namespace testing_support {

// Runs `body(dir)` on a fresh tmpfs mounted at `dir` (made when missing).
// Returns the body's exit code, or -1 when the file system could not be
// made here (the caller skips).
int with_small_disk(const std::string& dir, const std::function<int()>& body, int kilobytes = 512);

// Fills the file system holding `dir` to the last byte.
void fill(const std::string& dir);

}  // namespace testing_support
