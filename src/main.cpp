#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "driver/command_line.hpp"
#include "driver/interrupt_watch.hpp"
#include "driver/output_set.hpp"
#include "driver/terminal.hpp"

namespace {

// Every exception ends here as a line of its own words; the output sets of the
// run have removed their temporaries on the way, so the old reports stand.
int run(int argc, char** argv, parentmatch::RunLeftovers& leftovers) {
    try {
        // The one piece of state shared with the signal watcher; it lives as
        // long as the watcher, which is made before any other thread.
        parentmatch::PendingFiles pending;
        const parentmatch::InterruptWatch watch(pending);
        const std::vector<std::string> arguments(argc > 0 ? argv + 1 : argv, argv + argc);
        return parentmatch::runCommandLine(arguments, {std::cin, std::cout, std::cerr},
                                           parentmatch::standardErrorIsTerminal(), pending,
                                           leftovers);
    } catch (const std::bad_alloc&) {
        std::cout.flush();
        std::cerr << "parentmatch: out of memory\n";
    } catch (const std::length_error&) {
        // A size beyond what the library can hold at all: memory too, in effect.
        std::cout.flush();
        std::cerr << "parentmatch: out of memory\n";
    } catch (const std::system_error& error) {
        // A thread or lock the system refused.
        std::cout.flush();
        std::cerr << "parentmatch: the system refused a resource: " << error.code().message()
                  << '\n';
    } catch (...) {
        std::cout.flush();
        std::cerr << "parentmatch: unexpected error\n";
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // The run's tables and candidates, still reachable from here: std::exit
    // ends the process without the walk over them that freeing would be. The
    // run has flushed and checked its output and joined its threads by now.
    parentmatch::RunLeftovers leftovers;
#ifdef SIGXFSZ
    // Past the file-size limit a write then fails, and the run removes its
    // temporaries and says so, instead of being ended with them in place.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    std::exit(run(argc, argv, leftovers));
}
