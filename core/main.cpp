// Entry point of vantorel; the start-up sequence itself lives in core/startup.
#include <iostream>

#include "core/startup.h"

int main(int argc, char** argv) { return vantorel_main(argc, argv, std::cout, std::cerr); }
