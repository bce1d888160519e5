#pragma once
// A FIFO in place of a file, and a watch that tells whether anybody opened it for reading. A reader
// of a FIFO waits in open() until a writer comes; the watch is that writer, so a code that opens the
// FIFO is set free (it reads an empty file) and the test can check that it never opened it, without
// hanging and without a timed assert.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace testsupport {

class FifoWatch {
public:
    explicit FifoWatch(const std::string& path)
        : path_(path)
    {
        if (mkfifo(path.c_str(), 0600) != 0)
            throw std::runtime_error("mkfifo failed: " + path);
        watcher_ = std::thread([this] {
            while (!stop_) {
                // Succeeds only while a reader waits in open().
                const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    opened_ = true;
                    close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;
    ~FifoWatch()
    {
        stop_ = true;
        watcher_.join();
    }

    // Whether a reader has opened the FIFO so far.
    bool Opened() const { return opened_; }

private:
    std::string path_;
    std::atomic<bool> stop_{false}, opened_{false};
    std::thread watcher_;
};

}  // namespace testsupport
