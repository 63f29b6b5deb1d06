#include "platform/frontend.h"
#include "viewer/morvanti.h"

int main(int argc, char** argv) { return pc::RunWithFrontEnd(argc, argv, viewer::MorvantiMain); }
