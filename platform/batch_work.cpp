#include "platform/batch_work.h"

#include <pthread.h>
#include <sched.h>

void RunAsBatchWork() {
  // Batch threads do not preempt others when they wake. Only a thread of the ordinary kind is
  // changed: one that the user made idle work, or real-time, stays as it was.
  int policy = 0;
  sched_param parameters{};
  if (pthread_getschedparam(pthread_self(), &policy, &parameters) != 0 || policy != SCHED_OTHER) {
    return;
  }
  parameters.sched_priority = 0;
  pthread_setschedparam(pthread_self(), SCHED_BATCH, &parameters);
}
