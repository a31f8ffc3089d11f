/* The file work of a command in a process of its own and nothing else, so that
   a command's whole process can be set against a process's floor too:
     file_floor read FILE       reads FILE whole
     file_floor copy FILE COPY  reads FILE whole and writes it once durably as
                                COPY (temporary file, flush, rename, folder
                                flush), as the in-process floor does
     file_floor peak EXE ARG...  runs EXE and prints its peak memory (ru_maxrss,
                                KB): started from this small process, since
                                a child's ru_maxrss starts at its parent's
                                peak (posix_spawn shares the parent's memory
                                until exec, fork copies it) */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

static char* ReadAll(const char* file, size_t* size) {
  int fd = open(file, O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return NULL;
  char* bytes = malloc((size_t)st.st_size + 1);
  size_t done = 0;
  while (bytes != NULL && done < (size_t)st.st_size) {
    ssize_t n = read(fd, bytes + done, (size_t)st.st_size - done);
    if (n <= 0) break;
    done += (size_t)n;
  }
  close(fd);
  *size = done;
  return bytes;
}

static int WriteOnce(const char* file, const char* bytes, size_t size) {
  char temp[4096];
  snprintf(temp, sizeof temp, "%s.tmp", file);
  int fd = open(temp, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return 1;
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, bytes + done, size - done);
    if (n <= 0) return 1;
    done += (size_t)n;
  }
  if (fsync(fd) != 0 || close(fd) != 0 || rename(temp, file) != 0) return 1;
  char folder[4096];
  snprintf(folder, sizeof folder, "%s", file);
  char* slash = strrchr(folder, '/');
  if (slash != NULL) *slash = '\0';
  int dir = open(slash != NULL ? folder : ".", O_RDONLY | O_DIRECTORY);
  if (dir < 0 || fsync(dir) != 0) return 1;
  close(dir);
  return 0;
}

int main(int argc, char** argv) {
  size_t size = 0;
  if (argc == 3 && strcmp(argv[1], "read") == 0) return ReadAll(argv[2], &size) == NULL;
  if (argc == 4 && strcmp(argv[1], "copy") == 0) {
    char* bytes = ReadAll(argv[2], &size);
    return bytes == NULL || WriteOnce(argv[3], bytes, size);
  }
  if (argc >= 3 && strcmp(argv[1], "peak") == 0) {
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid, argv[2], &actions, NULL, argv + 2, environ) != 0) return 1;
    int status = 0;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid) return 1;
    printf("%ld\n", usage.ru_maxrss);
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  fprintf(stderr, "usage: file_floor read FILE | copy FILE COPY | peak EXE ARG...\n");
  return 2;
}
