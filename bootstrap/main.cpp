// The executable's entry point; everything it does lives in the quorvel_bootstrap library (command_line.h).
#include "bootstrap/command_line.h"

#include <csignal>

int main(int argc, char** argv) {
    // An ignored SIGCHLD survives exec and makes the kernel reap children itself, so no exit status of a
    // started launcher or installer could be waited for.
    std::signal(SIGCHLD, SIG_DFL);
    return quorvel_bootstrap::run_bootstrapper(argc, argv);
}
