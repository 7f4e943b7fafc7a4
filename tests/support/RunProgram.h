// Runs another program (an independent reader of our files) and captures what it prints.
#pragma once

#include <string>
#include <vector>

namespace qs::test {

// Starts argv[0] with the arguments (no shell involved), collects its standard output and error into
// output and answers its exit status (-1 when it could not be started or did not exit normally).
int RunProgram(const std::vector<std::string>& argv, std::string& output);

}  // namespace qs::test
