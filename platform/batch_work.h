#pragma once
// For a helper thread that does the program's bulk work (making rows, writing a file's blocks):
// when it wakes, it takes a processor that is free, or waits for its turn, instead of taking
// the processor from the thread that is running there. That is most often the main thread that
// just handed it the work and goes on reading, writing and drawing, which every helper waits
// for in the end. Where the system refuses, the thread stays as it was.
void RunAsBatchWork();
