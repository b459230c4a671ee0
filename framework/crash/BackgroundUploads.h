#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ZEV {

// Uploads on threads of their own: starting one never waits, and nothing on
// the message thread waits for one. When the set ends (the shared one when
// the bundle is unloaded or the program exits) every upload still running is
// cancelled and waited for, so none runs on in code that is gone; an upload
// sees its cancel within a fraction of a second and has its own deadline.
class BackgroundUploads {
public:
    using Upload = std::function<void()>;

    BackgroundUploads() = default;
    ~BackgroundUploads();
    BackgroundUploads(const BackgroundUploads&) = delete;
    BackgroundUploads& operator=(const BackgroundUploads&) = delete;

    // Runs upload on a new thread; cancel is what the upload watches.
    void start(std::shared_ptr<std::atomic<bool>> cancel, Upload upload);

    // The bundle's own set.
    static BackgroundUploads& shared();

private:
    struct Running {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> cancel;
    };
    std::mutex lock;
    std::vector<Running> running;
};

} // namespace ZEV
