/* The board exchange at its plainest, the baseline the library and our provider are set against:
 * C on termios, raw mode, per call write the request, poll, read until the reply is in. No
 * time-out bookkeeping, no checks but the count, and no purge unless --purge asks for the one the
 * library makes before each request. Prints one JSON line with the same fields as end_to_end, so
 * the runs can be set side by side.
 *
 *   termios_loop PORT NAME REQUEST_HEX REPLY_BYTES [--calls N] [--warmup N] [--purge]
 *
 * REQUEST_HEX is the whole request frame, e.g. 0101026C. */
#include <fcntl.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

enum { LongestFrame = 256 };
static const double kLineBaud = 18468.0;

static double seconds_on(clockid_t clock) {
  struct timespec now;
  clock_gettime(clock, &now);
  return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

static int compare_doubles(const void* a, const void* b) {
  const double x = *(const double*)a;
  const double y = *(const double*)b;
  return (x > y) - (x < y);
}

static double quantile(const double* sorted, long count, double q) {
  return sorted[(long)(q * (double)(count - 1) + 0.5)];
}

static size_t parse_hex(const char* text, uint8_t* frame) {
  size_t length = 0;
  while (text[0] != '\0' && text[1] != '\0' && length < LongestFrame) {
    char digits[3] = {text[0], text[1], '\0'};
    frame[length++] = (uint8_t)strtoul(digits, NULL, 16);
    text += 2;
  }
  return length;
}

/* 1 when the whole reply came. */
static int purge_first = 0;

static int exchange(int fd, const uint8_t* request, size_t request_length, uint8_t* reply, size_t reply_length) {
  if (purge_first && tcflush(fd, TCIFLUSH) != 0) return 0;
  if (write(fd, request, request_length) != (ssize_t)request_length) return 0;
  size_t got = 0;
  while (got < reply_length) {
    struct pollfd entry = {fd, POLLIN, 0};
    if (poll(&entry, 1, 750) != 1) return 0;
    const ssize_t n = read(fd, reply + got, reply_length - got);
    if (n <= 0) return 0;
    got += (size_t)n;
  }
  return 1;
}

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: termios_loop PORT NAME REQUEST_HEX REPLY_BYTES [--calls N] [--warmup N] [--purge]\n");
    return 2;
  }
  long calls = 2000;
  long warmup = 10;
  for (int i = 5; i < argc; ++i) {
    if (strcmp(argv[i], "--purge") == 0) purge_first = 1;
    if (strcmp(argv[i], "--calls") == 0 && i + 1 < argc) calls = strtol(argv[++i], NULL, 10);
    if (strcmp(argv[i], "--warmup") == 0 && i + 1 < argc) warmup = strtol(argv[++i], NULL, 10);
  }
  uint8_t request[LongestFrame];
  uint8_t reply[LongestFrame];
  const size_t request_length = parse_hex(argv[3], request);
  const size_t reply_length = (size_t)strtoul(argv[4], NULL, 10);
  if (request_length == 0 || reply_length == 0 || reply_length > LongestFrame || calls < 1) return 2;

  const int fd = open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  struct termios settings;
  if (fd < 0 || tcgetattr(fd, &settings) != 0) {
    perror("termios_loop");
    return 1;
  }
  cfmakeraw(&settings);
  settings.c_cflag |= CLOCAL | CREAD;
  cfsetspeed(&settings, B19200); /* a pseudo-terminal has no wire; the speed is for the form */
  if (tcsetattr(fd, TCSANOW, &settings) != 0) return 1;
  tcflush(fd, TCIFLUSH);

  for (long i = 0; i < warmup; ++i) {
    if (!exchange(fd, request, request_length, reply, reply_length)) return 1;
  }
  double* seconds = malloc((size_t)calls * sizeof *seconds);
  if (seconds == NULL) return 1;
  const double cpu_start = seconds_on(CLOCK_PROCESS_CPUTIME_ID);
  const double run_start = seconds_on(CLOCK_MONOTONIC);
  for (long i = 0; i < calls; ++i) {
    const double start = seconds_on(CLOCK_MONOTONIC);
    if (!exchange(fd, request, request_length, reply, reply_length)) {
      fprintf(stderr, "termios_loop: call %ld got no whole reply\n", i);
      free(seconds);
      return 1;
    }
    seconds[i] = seconds_on(CLOCK_MONOTONIC) - start;
  }
  const double total = seconds_on(CLOCK_MONOTONIC) - run_start;
  const double cpu = seconds_on(CLOCK_PROCESS_CPUTIME_ID) - cpu_start;
  qsort(seconds, (size_t)calls, sizeof *seconds, compare_doubles);
  printf(
      "{\"command\": \"%s\", \"status\": 0, \"request_bytes\": %zu, \"reply_bytes\": %zu, \"line_limit_s\": %.9f, "
      "\"calls\": %ld, \"total_s\": %.9f, \"min_s\": %.9f, \"p10_s\": %.9f, \"median_s\": %.9f, \"p90_s\": %.9f, "
      "\"max_s\": %.9f, \"cpu_s\": %.9f, \"provider\": \"termios%s\"}\n",
      argv[2], request_length, reply_length, (double)(request_length + reply_length) * 10.0 / kLineBaud, calls, total,
      seconds[0], quantile(seconds, calls, 0.1), quantile(seconds, calls, 0.5), quantile(seconds, calls, 0.9),
      seconds[calls - 1], cpu, purge_first ? " with purge" : "");
  free(seconds);
  close(fd);
  return 0;
}
