// kestro-own-display: runs a command on a virtual X display of its own and stops the display after.
//   kestro-own-display [-s WIDTHxHEIGHTxDEPTH] command [argument...]
// Exits with the command's status; 77 (a skipped test) when Xvfb cannot start.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/own_display.h"

namespace {

pid_t g_child = -1;

void Forward(int signal) {
  if (g_child > 0) ::kill(g_child, signal);
}

}  // namespace

int main(int argc, char** argv) {
  std::string screen = kestro::test::kDefaultScreen;
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "-s") == 0) {
    screen = argv[2];
    first = 3;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: kestro-own-display [-s WIDTHxHEIGHTxDEPTH] command [argument...]\n");
    return 2;
  }
  kestro::test::OwnDisplay display(screen);
  if (!display.ok()) {
    std::fprintf(stderr, "kestro-own-display: Xvfb did not start\n");
    return 77;
  }
  display.Export();
  g_child = ::fork();
  if (g_child < 0) return 1;
  if (g_child == 0) {
    ::execvp(argv[first], argv + first);
    std::perror(argv[first]);
    ::_exit(127);
  }
  struct sigaction forward {};
  forward.sa_handler = Forward;
  for (int s : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(s, &forward, nullptr);
  int status = 0;
  while (::waitpid(g_child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
