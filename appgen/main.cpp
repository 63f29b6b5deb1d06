// the appgen program: the generator on a real front end
#include "appgen/appgen.h"
#include "platform/frontend.h"

int main(int argc, char** argv) { return pc::RunWithFrontEnd(argc, argv, appgen::AppgenMain); }
