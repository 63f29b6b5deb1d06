/*
 * Passes the command line and the demo program to RunWithFrontEnd and exits with its result.
 */
#include "platform/frontend.h"
#include "tests/frontends/demo_program.h"

int main(int argc, char** argv) { return pc::RunWithFrontEnd(argc, argv, demo::FrontEndDemoMain); }
