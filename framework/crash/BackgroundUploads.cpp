/*
 * Keeps each upload's thread beside its cancel flag in one locked list, which the destructor takes
 * over and ends.
 */
#include "framework/crash/BackgroundUploads.h"

namespace ZEV {

BackgroundUploads::~BackgroundUploads()
{
    std::vector<Running> ending;
    {
        std::lock_guard<std::mutex> guard(lock);
        ending.swap(running);
    }
    // Every flag is set before the first join, so the uploads wind down together, not in turn.
    for (auto& upload : ending)
        *upload.cancel = true;
    for (auto& upload : ending)
        upload.thread.join();
}

void BackgroundUploads::start(std::shared_ptr<std::atomic<bool>> cancel, Upload upload)
{
    std::lock_guard<std::mutex> guard(lock);
    running.push_back({ std::thread(std::move(upload)), std::move(cancel) });
}

BackgroundUploads& BackgroundUploads::shared()
{
    static BackgroundUploads uploads;
    return uploads;
}

} // namespace ZEV
