// Child processes.
#pragma once

#include <string>
#include <vector>

namespace qs::lib {

// Runs a program with its arguments (argv[0] is the program: a path, or a name looked up on PATH) and
// returns everything it writes to standard output and standard error, in the order written, without NUL
// bytes. No shell is involved: arguments reach the program as they are. The child's standard input is
// empty. Waits until the child has closed its output and ended. Empty when the program cannot be started.
std::string RunAndCapture(const std::vector<std::string>& argv);

}  // namespace qs::lib
