// kit51: runs an Intel HEX program on the virtual kit (see --help).
#include <iostream>
#include <string>
#include <vector>

#include "kit51/kit51_runner.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return ktx::kit::kit51Main(args, std::cout, std::cerr);
}
