#include <exception>
#include <iostream>

#include "driver/run_driver.hpp"

int main(int, char**) {
    try {
        return parentmatch::runDriver({}, {std::cin, std::cout, std::cerr});
    } catch (const std::exception& error) {
        std::cout.flush();
        std::cerr << "parentmatch: " << error.what() << '\n';
    } catch (...) {
        std::cout.flush();
        std::cerr << "parentmatch: unexpected error\n";
    }
    return 1;
}
