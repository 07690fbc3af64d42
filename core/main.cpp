// Entry point of vantorel: a batch command runs without the full-screen program (and
// without a terminal); everything else is the start-up sequence of core/startup.
#include <iostream>

#include "core/batch.h"
#include "core/cmdline.h"
#include "core/startup.h"

int main(int argc, char** argv) {
    const CommandLine line = parse_command_line(argc, argv);
    if (line.error.empty() && !line.help && !line.version && line.batch != BatchCommand::none)
        return run_batch(line, argc > 0 ? argv[0] : "", std::cout, std::cerr);
    return vantorel_main(argc, argv, std::cout, std::cerr);
}
