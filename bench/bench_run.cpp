// parentmatch-bench-run THREADS: the whole run of parentmatch in the current
// directory, radius from standard input as usual, with the search on THREADS
// threads (0: one per available core). For benchmarks only.
#include <charconv>
#include <cstring>
#include <exception>
#include <iostream>

#include "driver/run_driver.hpp"

int main(int argc, char** argv) {
    unsigned threads = 0;
    if (argc != 2 ||
        std::from_chars(argv[1], argv[1] + std::strlen(argv[1]), threads).ec != std::errc()) {
        std::cerr << "usage: parentmatch-bench-run THREADS\n";
        return 2;
    }
    try {
        parentmatch::RunSettings settings;
        settings.threads = threads;
        return parentmatch::runDriver(settings, {std::cin, std::cout, std::cerr});
    } catch (const std::exception& error) {
        std::cerr << "parentmatch-bench-run: " << error.what() << '\n';
    }
    return 1;
}
