/*
 * Hands the function to a new thread through a Job on the caller's stack, waits for it, then
 * returns its status or rethrows its exception.
 */
#include "common/BigStack.h"

#include <pthread.h>

#include <exception>

namespace tavrin {

namespace {
struct Job {
  const std::function<int()>* f = nullptr;
  int status = 0;
  std::exception_ptr error;
};

void* trampoline(void* p) {
  auto* job = static_cast<Job*>(p);
  try {
    job->status = (*job->f)();
  } catch (...) {
    // An exception must not leave a thread's start function, so it is carried back in the job.
    job->error = std::current_exception();
  }
  return nullptr;
}
}  // namespace

int run_with_big_stack(const std::function<int()>& f, size_t stack_bytes) {
  Job job;
  job.f = &f;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_t th;
  bool started = pthread_attr_setstacksize(&attr, stack_bytes) == 0 &&
                 pthread_create(&th, &attr, trampoline, &job) == 0;
  pthread_attr_destroy(&attr);
  if (!started) return f();  // no big stack to be had: run here
  pthread_join(th, nullptr);
  if (job.error) std::rethrow_exception(job.error);
  return job.status;
}

}  // namespace tavrin
