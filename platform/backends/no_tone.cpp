// A build without SDL reaches no sound card: the callers fall back to the terminal bell or to
// silence, as they do where no card exists.
#include "platform/backends/tone.h"

bool PlayTone(int, int) {
  return false;
}
