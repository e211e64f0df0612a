// A print server that takes the connection and never answers: the default
// printer and the queues are asked for with a bounded wait, so the program
// neither hangs at start-up nor when it opens a printer. Its own program,
// since CUPS reads CUPS_SERVER once.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/drawing/gdi.h"
#include "platform/drawing/internal/printer_internal.h"
#include "platform/drawing/printer.h"

namespace {

// Far beyond any bounded wait of the drivers.
constexpr auto kGenerous = std::chrono::seconds(60);

// A unix socket that listens and never accepts: connections wait in its
// backlog, and nothing is ever read or answered.
class SilentServer {
  public:
    SilentServer() {
        char pattern[] = "/tmp/silent_cups.XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            return;
        }
        dir_ = pattern;
        path_ = dir_ + "/cups.sock";
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(fd_, 64) != 0) {
            Close();
        }
    }
    ~SilentServer() {
        Close();
        unlink(path_.c_str());
        rmdir(dir_.c_str());
    }
    bool Listening() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }
    // Lets a question that is still waiting end.
    void Close() {
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
    }

  private:
    std::string dir_;
    std::string path_;
    int fd_ = -1;
};

// Runs call on a thread and waits for it, polling, up to kGenerous; false
// when it has not returned by then (it is left running).
bool ReturnsAtAll(std::function<void()> call) {
    struct Done {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
    };
    const auto done = std::make_shared<Done>();
    std::thread([done, call = std::move(call)] {
        call();
        const std::lock_guard<std::mutex> lock(done->mutex);
        done->done = true;
        done->cv.notify_all();
    }).detach();
    const auto deadline = std::chrono::steady_clock::now() + kGenerous;
    std::unique_lock<std::mutex> lock(done->mutex);
    while (!done->done && std::chrono::steady_clock::now() < deadline) {
        done->cv.wait_for(lock, std::chrono::milliseconds(100));
    }
    return done->done;
}

TEST(SilentPrintServer, NeitherTheDefaultNorAQueueHangsTheProgram) {
    SilentServer server;
    ASSERT_TRUE(server.Listening());
    // Before anything asks CUPS.
    setenv("CUPS_SERVER", server.Path().c_str(), 1);
    InstallPrinterDrivers();

    auto entry = std::make_shared<std::string>();
    const bool returned = ReturnsAtAll([entry] { *entry = DefaultPrinterEntry(); });
    if (!returned) {
        server.Close();  // frees the question that still waits
        FAIL() << "DefaultPrinterEntry did not return within 60 s on a silent print server";
    }
    EXPECT_EQ(*entry, "PDF,pdf,FILE:");

    // Once a run: later asks are answered at once, with the same entry.
    auto again = std::make_shared<std::string>();
    ASSERT_TRUE(ReturnsAtAll([again] { *again = DefaultPrinterEntry(); }));
    EXPECT_EQ(*again, "PDF,pdf,FILE:");

    // The queue driver's own questions are bounded as well.
    auto opened = std::make_shared<bool>(true);
    auto queues = std::make_shared<std::size_t>(1);
    const bool queueReturned = ReturnsAtAll([opened, queues] {
        const HDC dc = CreateDC("cups", "Queue", "Queue", nullptr);
        *opened = static_cast<bool>(dc);
        if (dc) {
            DeleteDC(dc);
        }
        *queues = SystemPrintQueues().size();
    });
    if (!queueReturned) {
        server.Close();
        FAIL() << "a queue lookup did not return within 60 s on a silent print server";
    }
    EXPECT_FALSE(*opened);
    EXPECT_EQ(*queues, 0u);

    // The question that never came back ends once the server goes.
    server.Close();
    const auto deadline = std::chrono::steady_clock::now() + kGenerous;
    while (platform::detail::PrintServerQuestionPending() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    platform::detail::SetPrinterFactory(nullptr);
}

}  // namespace
