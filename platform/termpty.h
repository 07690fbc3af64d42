// A pseudo-terminal pair for driving the terminal backend without a real terminal:
// the tests and benchmarks run the presenter on the slave side and read what it sends
// from the master side.
#ifndef VANTOREL_PLATFORM_TERMPTY_H
#define VANTOREL_PLATFORM_TERMPTY_H

#include <string>
#include <string_view>

namespace platform {

class PseudoTerminal {
  public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Opens a pair with the given window size. False on failure.
    bool open(int rows, int columns);
    void close();
    void resize(int rows, int columns);
    // Everything the slave side has written, waiting up to waitMs for the first byte and
    // then taking whatever follows without a pause.
    std::string drain(int waitMs);
    // Bytes as if typed at the terminal.
    void type(std::string_view bytes);
    // Whether the slave's line discipline is back in canonical mode with echo (the
    // state a shell expects).
    bool slaveInShellMode() const;

    int master = -1;
    int slave = -1;
};

}  // namespace platform

#endif
