#pragma once
// A function run in a forked child process that the test steps through: the child tells what it
// reached (Tell) and waits for the test's word to go on (WaitForGo); what it returns is its exit
// status. Two processes at work on the same files, the way two copies of a program are.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/FileDescriptor.h"

namespace testsupport {

class ChildProcess {
public:
    // The child's end of the two pipes.
    class Side {
    public:
        // One line to the test (no line break in it).
        void Tell(const std::string& line)
        {
            const std::string out = line + "\n";
            platform::WriteAll(toParent_, out.data(), out.size());
        }
        // Blocks until the test calls Go (or ends).
        void WaitForGo()
        {
            char go;
            while (::read(fromParent_, &go, 1) < 0 && errno == EINTR) {
            }
        }

    private:
        friend class ChildProcess;
        int toParent_ = -1;
        int fromParent_ = -1;
    };

    // Forks at once. The child runs body and leaves with _exit: no destructor and no buffered
    // output of the test process runs twice. An exception out of body is exit status 100.
    explicit ChildProcess(const std::function<int(Side&)>& body)
    {
        int up[2], down[2];
        if (::pipe2(up, O_CLOEXEC) != 0 || ::pipe2(down, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ < 0)
            throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::close(up[0]);
            ::close(down[1]);
            Side side;
            side.toParent_ = up[1];
            side.fromParent_ = down[0];
            int status = 100;
            try {
                status = body(side);
            } catch (...) {
            }
            ::_exit(status);
        }
        ::close(up[1]);
        ::close(down[0]);
        fromChild_ = up[0];
        toChild_ = down[1];
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess()
    {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
        ::close(fromChild_);
        ::close(toChild_);
    }

    // The next line the child told; "" when it ended (or stayed silent for timeoutMs).
    std::string Heard(int timeoutMs = 30000)
    {
        std::string line;
        for (;;) {
            pollfd ready{fromChild_, POLLIN, 0};
            if (::poll(&ready, 1, timeoutMs) <= 0)
                return line;
            char c;
            const ssize_t got = ::read(fromChild_, &c, 1);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0 || c == '\n')
                return line;
            line += c;
        }
    }
    // Lets the child go on from its WaitForGo.
    void Go()
    {
        const char go = 1;
        while (::write(toChild_, &go, 1) < 0 && errno == EINTR) {
        }
    }
    // Ends the child as a crash or a kill would: no clean-up of its own runs.
    void Kill() { ::kill(pid_, SIGKILL); }
    // The child's exit status once it has ended; minus the signal number when a signal ended it.
    int Wait()
    {
        if (!reaped_) {
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            reaped_ = true;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        }
        return status_;
    }

private:
    pid_t pid_ = -1;
    int fromChild_ = -1;
    int toChild_ = -1;
    bool reaped_ = false;
    int status_ = 0;
};

}  // namespace testsupport
