#include "platform/batch_work.h"

#include <pthread.h>
#include <sched.h>

void RunAsBatchWork() {
  // Batch threads are never preempted for on waking, and do not preempt others when they wake.
  sched_param parameters{};
  pthread_setschedparam(pthread_self(), SCHED_BATCH, &parameters);
}
