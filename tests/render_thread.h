// A second thread for the render loop's turns in the native tests: it runs one task at a time while the
// caller waits, so the order stays deterministic, and the calls it makes carry its own thread.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "tests/test_support.h"

class RenderThread {
  public:
    RenderThread() : worker([this] { serve(); }) {}
    ~RenderThread() {
        run(nullptr);
        worker.join();
    }
    // The exit code, when the task ended the process. Anything else the task throws (the fake's word for a
    // call Windows would crash on) is thrown here, on the test's thread.
    std::optional<win::UINT> run(std::function<void()> work) {
        std::unique_lock lock(mutex);
        task = std::move(work);
        pending = true;
        changed.notify_all();
        changed.wait(lock, [this] { return !pending; });
        if (thrown) std::rethrow_exception(std::exchange(thrown, nullptr));
        return ended;
    }
    std::thread::id id() const { return worker.get_id(); }

  private:
    void serve() {
        for (;;) {
            std::unique_lock lock(mutex);
            changed.wait(lock, [this] { return pending; });
            if (!task) {
                pending = false;
                changed.notify_all();
                return;
            }
            try {
                ended = exitCodeOf(task);
            } catch (...) {
                thrown = std::current_exception();
            }
            pending = false;
            changed.notify_all();
        }
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> task;
    bool pending = false;
    std::optional<win::UINT> ended;
    std::exception_ptr thrown;
    std::thread worker;
};
