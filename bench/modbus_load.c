/* The load of the serve figures, from libmodbus clients against a lock-step
 * server on 127.0.0.1 (qvsim serve --lock-step or its floor):
 *
 *   modbus_load PORT step N SECONDS
 *     one client writes N to STEP again and again: prints cycles/s
 *   modbus_load PORT clients K SECONDS
 *     K clients at once (one process each), each in turn writing a raw count,
 *     reading 16 input registers and stepping one cycle: prints requests/s
 *
 * Every request must succeed; a failure ends the load with status 1. */
#include <errno.h>
#include <modbus/modbus.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static modbus_t* connect_to(int port) {
  modbus_t* c = modbus_new_tcp("127.0.0.1", port);
  if (!c || modbus_connect(c) != 0) {
    fprintf(stderr, "modbus_load: cannot connect to 127.0.0.1:%d: %s\n", port, modbus_strerror(errno));
    exit(1);
  }
  return c;
}

static void must(int ok, const char* what) {
  if (ok) return;
  fprintf(stderr, "modbus_load: %s failed: %s\n", what, modbus_strerror(errno));
  exit(1);
}

/* Requests of one client until the end: how many. */
static unsigned long client_loop(int port, int k, double end) {
  modbus_t* c = connect_to(port);
  uint16_t registers[16];
  unsigned long requests = 0;
  for (unsigned i = 0; now() < end; ++i) {
    must(modbus_write_register(c, 1 + k % 2, (uint16_t)(2000 + (k * 131 + i) % 500)) == 1, "a raw count's write");
    must(modbus_read_input_registers(c, 0, 16, registers) == 16, "a read of input registers");
    must(modbus_write_register(c, 0, 1) == 1, "a step");
    requests += 3;
  }
  modbus_close(c);
  modbus_free(c);
  return requests;
}

static int clients(int port, int k, double seconds) {
  int results[2];
  if (pipe(results) != 0) return 1;
  const double start = now(), end = start + seconds;
  for (int i = 0; i < k; ++i) {
    if (fork() == 0) {
      const unsigned long n = client_loop(port, i, end);
      if (write(results[1], &n, sizeof n) != (ssize_t)sizeof n) _exit(1);
      _exit(0);
    }
  }
  close(results[1]);
  unsigned long total = 0, n = 0;
  int failed = 0, status = 0;
  while (read(results[0], &n, sizeof n) == (ssize_t)sizeof n) total += n;
  while (wait(&status) > 0) failed |= !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  if (failed) return 1;
  printf("%.1f requests/s\n", (double)total / (now() - start));
  return 0;
}

static int steps(int port, int n, double seconds) {
  modbus_t* c = connect_to(port);
  unsigned long cycles = 0;
  const double start = now();
  while (now() - start < seconds) {
    must(modbus_write_register(c, 0, (uint16_t)n) == 1, "a step");
    cycles += (unsigned long)n;
  }
  printf("%.1f cycles/s\n", (double)cycles / (now() - start));
  modbus_close(c);
  modbus_free(c);
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: modbus_load PORT step N SECONDS | modbus_load PORT clients K SECONDS\n");
    return 2;
  }
  const int port = atoi(argv[1]), n = atoi(argv[3]);
  const double seconds = atof(argv[4]);
  if (strcmp(argv[2], "step") == 0 && n > 0 && n < 65536) return steps(port, n, seconds);
  if (strcmp(argv[2], "clients") == 0 && n > 0 && n <= 64) return clients(port, n, seconds);
  fprintf(stderr, "modbus_load: unknown load '%s %s'\n", argv[2], argv[3]);
  return 2;
}
