// The executable's entry point; everything it does lives in the quorvel_bootstrap library (command_line.h).
#include "bootstrap/command_line.h"

int main(int argc, char** argv) {
    return quorvel_bootstrap::run_bootstrapper(argc, argv);
}
