#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "driver/command_line.hpp"
#include "driver/terminal.hpp"

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> arguments(argc > 0 ? argv + 1 : argv, argv + argc);
        return parentmatch::runCommandLine(arguments, {std::cin, std::cout, std::cerr},
                                           parentmatch::standardErrorIsTerminal());
    } catch (const std::exception& error) {
        std::cout.flush();
        std::cerr << "parentmatch: " << error.what() << '\n';
    } catch (...) {
        std::cout.flush();
        std::cerr << "parentmatch: unexpected error\n";
    }
    return 1;
}
