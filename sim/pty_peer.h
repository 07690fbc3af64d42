// Serves a simulated CP290 on the master side of a pseudo-terminal; the program opens
// the slave path as its serial device. The peer keeps a slave descriptor of its own so
// that the master never sees a hang-up while the program has the port closed.
#ifndef VANTOREL_SIM_PTY_PEER_H
#define VANTOREL_SIM_PTY_PEER_H

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "sim/device.h"

namespace cp290sim {

class PtyPeer {
  public:
    explicit PtyPeer(Device& device);
    ~PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    // Creates the pty pair (raw). False with a message on failure.
    bool open(std::string& error);
    const std::string& slave_path() const { return slavePath_; }

    // Serves until stop() is called. Blocks in poll() between bytes and events.
    void run();
    // Ends run() from another thread or a signal handler.
    void stop();
    // The device disappears: both sides of the pair close (after run() has ended).
    void vanish();

    // Monotonic milliseconds, the device's time base.
    static std::int64_t now_ms();
    // Guards the device while run() is serving (tests reading its log or memory).
    std::mutex& mutex() { return mutex_; }

  private:
    Device& device_;
    int master_ = -1;
    int slave_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::string slavePath_;
    std::vector<std::uint8_t> outbox_;
    std::mutex mutex_;
};

}  // namespace cp290sim

#endif
