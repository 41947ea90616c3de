/*
 * Passes the command line to RunSigmora2 and returns its result as the exit code.
 */
#include "Startup.h"

int main(int argc, char** argv) { return workbench::RunSigmora2(argc, argv); }
