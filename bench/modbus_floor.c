/* The floor of `qvsim serve --lock-step`: a minimal Modbus TCP server on
 * libmodbus (modbus_receive, modbus_reply on a mapping of the same table
 * sizes), with the module loaded as a host must; a count N written to
 * holding register 0 (STEP) runs N cycles before the reply, copies the
 * instance data's first bytes into the input registers once, and leaves the
 * register at 0 again. Clients are multiplexed with select; nothing else.
 *
 *   modbus_floor MODULE COILS DISCRETE HOLDING INPUT
 * prints "listening on 127.0.0.1:PORT" (a free port) and serves until killed. */
#include <arpa/inet.h>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include "floor_module.h"

/* A write of N > 0 to register 0 in this request: N, else 0. */
static unsigned step_count(const uint8_t* q, int header) {
  const uint8_t function = q[header];
  const unsigned address = (unsigned)q[header + 1] << 8 | q[header + 2];
  if (address != 0) return 0;
  if (function == MODBUS_FC_WRITE_SINGLE_REGISTER) return (unsigned)q[header + 3] << 8 | q[header + 4];
  if (function == MODBUS_FC_WRITE_MULTIPLE_REGISTERS) return (unsigned)q[header + 6] << 8 | q[header + 7];
  return 0;
}

static void step(struct FloorModule* m, modbus_mapping_t* map, unsigned n) {
  for (unsigned k = 0; k < n; ++k) floor_module_cycle(m);
  const size_t bytes = 2u * (size_t)map->nb_input_registers;
  memcpy(map->tab_input_registers, m->entry->instanceData,
         bytes < m->entry->instanceSize ? bytes : m->entry->instanceSize);
}

static int listen_any_port(void) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  struct sockaddr_in a;
  socklen_t n = sizeof a;
  memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (s < 0 || bind(s, (struct sockaddr*)&a, sizeof a) != 0 || listen(s, 64) != 0) return -1;
  getsockname(s, (struct sockaddr*)&a, &n);
  printf("listening on 127.0.0.1:%u\n", (unsigned)ntohs(a.sin_port));
  fflush(stdout);
  return s;
}

int main(int argc, char** argv) {
  struct FloorModule m;
  if (argc != 6 || floor_module_open(argv[1], &m) != 0) {
    fprintf(stderr, "usage: modbus_floor MODULE COILS DISCRETE HOLDING INPUT\n");
    return 2;
  }
  modbus_t* ctx = modbus_new_tcp("127.0.0.1", 0);
  modbus_mapping_t* map = modbus_mapping_new(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]));
  const int listener = listen_any_port();
  if (!ctx || !map || listener < 0) return 1;
  map->tab_bits[0] = 1; /* RUN */
  step(&m, map, 0);
  const int header = modbus_get_header_length(ctx);
  uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
  fd_set all;
  FD_ZERO(&all);
  FD_SET(listener, &all);
  int top = listener;
  for (;;) {
    fd_set ready = all;
    if (select(top + 1, &ready, NULL, NULL, NULL) < 0) return 1;
    for (int fd = 0; fd <= top; ++fd) {
      if (!FD_ISSET(fd, &ready)) continue;
      if (fd == listener) {
        const int c = accept(listener, NULL, NULL);
        const int on = 1;
        if (c < 0) continue;
        setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        FD_SET(c, &all);
        if (c > top) top = c;
        continue;
      }
      modbus_set_socket(ctx, fd);
      const int n = modbus_receive(ctx, query);
      if (n > 0) {
        const unsigned count = step_count(query, header);
        if (count) step(&m, map, count);
        modbus_reply(ctx, query, n, map);
        if (count) map->tab_registers[0] = 0;
      } else if (n < 0) {
        close(fd);
        FD_CLR(fd, &all);
      }
    }
  }
}
