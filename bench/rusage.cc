// zep_bench_rusage: runs a command and prints its peak resident memory.
//
//   zep_bench_rusage OUTFILE COMMAND [ARG...]
//
// Writes "Maximum resident set size (kbytes): N" to OUTFILE (the line that
// /usr/bin/time -v prints), then exits with the command's status. The
// benchmark uses it where /usr/bin/time is not installed.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: zep_bench_rusage OUTFILE COMMAND [ARG...]\n");
    return 2;
  }
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    return 2;
  }
  if (pid == 0) {
    execvp(argv[2], argv + 2);
    std::perror(argv[2]);
    _exit(127);
  }
  int status = 0;
  struct rusage ru {};
  if (wait4(pid, &status, 0, &ru) < 0) {
    std::perror("wait4");
    return 2;
  }
  std::FILE* f = std::fopen(argv[1], "w");
  if (f == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  std::fprintf(f, "Maximum resident set size (kbytes): %ld\n", ru.ru_maxrss);
  std::fclose(f);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
