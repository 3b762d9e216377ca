// The entry point's logic: the mode chosen from the arguments, each command-line mode, and window mode;
// main.cpp only calls it. Pairs with command_line.cpp.
#pragma once

namespace quorvel_bootstrap {

// Runs the mode that the arguments select and returns the process exit status: 0, 1 with one line on
// standard error (the usage line or the failure's message), or 3 when find mode finds no launcher.
int run_bootstrapper(int argc, char** argv);

} // namespace quorvel_bootstrap
