/* The floor of a whole hide: a program that reads the input and writes as many bytes, in blocks
 * of 1 MiB, with nothing else to do. A hide must see every byte of its input and write a file of
 * the same size, so it cannot be cheaper than this (cp copies inside the kernel and is no fair
 * floor). Usage: floor_copy INPUT OUTPUT */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
  static char block[1 << 20];
  if (argc != 3) {
    fprintf(stderr, "usage: floor_copy INPUT OUTPUT\n");
    return 2;
  }
  int in = open(argv[1], O_RDONLY);
  int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (in < 0 || out < 0) {
    perror("floor_copy");
    return 1;
  }
  for (;;) {
    ssize_t got = read(in, block, sizeof block);
    if (got < 0) return 1;
    if (got == 0) break;
    for (ssize_t done = 0; done < got;) {
      ssize_t put = write(out, block + done, (size_t)(got - done));
      if (put <= 0) return 1;
      done += put;
    }
  }
  return close(out) == 0 ? 0 : 1;
}
