/*
 * Standard output is flushed by the caller or, while a Flusher lives, by its worker thread, and an
 * atomic flag tells flush_progress which. The state is shared by the whole file, so two Flushers
 * must not live at once.
 */
#include "solver/progress.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

namespace vontra {

namespace {

std::atomic<bool> flusher_running{false};
std::mutex mutex;
std::condition_variable wake;
bool stopping = false;
std::thread worker;

}  // namespace

void flush_progress() {
  if (!flusher_running.load(std::memory_order_relaxed)) std::fflush(stdout);
}

Flusher::Flusher() {
  stopping = false;
  try {
    worker = std::thread([] {
      std::unique_lock<std::mutex> lock(mutex);
      while (!wake.wait_for(lock, std::chrono::milliseconds(50), [] { return stopping; })) std::fflush(stdout);
    });
  } catch (const std::system_error&) {
    return;  // no thread: every request flushes at once
  }
  flusher_running.store(true);
}

Flusher::~Flusher() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Set under the mutex, so the worker cannot miss the change between its test and its sleep.
    stopping = true;
  }
  wake.notify_one();
  if (worker.joinable()) worker.join();
  flusher_running.store(false);
  std::fflush(stdout);
}

}  // namespace vontra
