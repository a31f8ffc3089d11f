#include "cli/fork_server.h"

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace cli {
namespace {

// A request: the file's index, with the child's stdout and stderr attached.
struct Request {
  uint64_t index;
};

// The replies to a request, in order: the child forked (its pid, or the
// errno that kept it from being forked), then, for a forked one, its status.
struct Reply {
  int32_t error;
  int32_t value;  // the pid, then the status as waitpid gives it
};

bool OnlyThread() {
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return false;
  int count = 0;
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(tasks);
  return count == 1;
}

ssize_t SendAll(int socket, const void* data, size_t size, const int* fds, size_t fdCount) {
  iovec part{const_cast<void*>(data), size};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))] = {};
  if (fdCount > 0) {
    message.msg_control = control;
    message.msg_controllen = CMSG_SPACE(fdCount * sizeof(int));
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(fdCount * sizeof(int));
    std::memcpy(CMSG_DATA(header), fds, fdCount * sizeof(int));
  }
  ssize_t sent;
  while ((sent = sendmsg(socket, &message, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
  }
  return sent;
}

// One message, and the two descriptors that came with it (-1 where none did).
ssize_t ReceiveAll(int socket, void* data, size_t size, int fds[2]) {
  iovec part{data, size};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))] = {};
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t got;
  while ((got = recvmsg(socket, &message, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
  }
  fds[0] = fds[1] = -1;
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
    const size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    int received[2] = {-1, -1};
    std::memcpy(received, CMSG_DATA(header), (count < 2 ? count : 2) * sizeof(int));
    for (size_t i = 0; i < count && i < 2; ++i) fds[i] = received[i];
  }
  return got;
}

}  // namespace

ForkServer::ForkServer(ForkServer&& other) noexcept : pid_(other.pid_), socket_(other.socket_) {
  other.pid_ = -1;
  other.socket_ = -1;
}

ForkServer::~ForkServer() { Stop(); }

void ForkServer::Stop() {
  if (socket_ >= 0) close(socket_);  // the server ends when its socket does
  socket_ = -1;
  if (pid_ > 0) {
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
}

std::optional<size_t> ForkServer::StartAll(std::vector<ForkServer>& servers, size_t count) {
  if (!OnlyThread()) return std::nullopt;
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  // Nothing buffered is to be written again by every child.
  std::fflush(nullptr);
  servers.reserve(count);
  const pid_t parent = getpid();
  while (servers.size() < count) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) break;
    const pid_t pid = fork();
    if (pid < 0) {
      close(pair[0]);
      close(pair[1]);
      break;
    }
    if (pid == 0) {
      // The server: it ends with this process, and holds none of the other
      // servers' sockets, whose ends would then never be seen closed.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(0);
      for (ForkServer& other : servers) {
        close(other.socket_);
        other.socket_ = -1;
        other.pid_ = -1;  // not this process's child, nor to be waited for here
      }
      close(pair[0]);
      return ServeUntilAsked(pair[1]);
    }
    close(pair[1]);
    ForkServer server;
    server.pid_ = pid;
    server.socket_ = pair[0];
    servers.push_back(std::move(server));
  }
  return std::nullopt;
}

// Forks a child for every request; returns only in a child, with its file.
std::optional<size_t> ForkServer::ServeUntilAsked(int socket) {
  for (;;) {
    Request request{};
    int fds[2];
    const ssize_t got = ReceiveAll(socket, &request, sizeof request, fds);
    if (got != static_cast<ssize_t>(sizeof request) || fds[0] < 0 || fds[1] < 0) {
      // The batch is done (its end of the socket closed) or it asks wrongly.
      _exit(0);
    }
    const pid_t child = fork();
    if (child == 0) {
      close(socket);
      dup2(fds[0], STDOUT_FILENO);
      dup2(fds[1], STDERR_FILENO);
      close(fds[0]);
      close(fds[1]);
      return static_cast<size_t>(request.index);
    }
    const Reply forked{child < 0 ? errno : 0, child};
    close(fds[0]);
    close(fds[1]);
    if (SendAll(socket, &forked, sizeof forked, nullptr, 0) != static_cast<ssize_t>(sizeof forked)) _exit(0);
    if (child < 0) continue;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const Reply ended{0, status};
    if (SendAll(socket, &ended, sizeof ended, nullptr, 0) != static_cast<ssize_t>(sizeof ended)) _exit(0);
  }
}

namespace {

// The next reply, or false when the server is gone.
bool NextReply(int socket, Reply& reply) {
  int fds[2];
  const ssize_t got = ReceiveAll(socket, &reply, sizeof reply, fds);
  for (int fd : fds) {
    if (fd >= 0) close(fd);
  }
  return got == static_cast<ssize_t>(sizeof reply);
}

}  // namespace

int ForkServer::Start(size_t index, int out, int err, pid_t& child) {
  const Request request{index};
  const int fds[2] = {out, err};
  Reply forked{};
  if (SendAll(socket_, &request, sizeof request, fds, 2) != static_cast<ssize_t>(sizeof request) ||
      !NextReply(socket_, forked)) {
    Stop();
    return EPIPE;
  }
  child = forked.value;
  return forked.error;
}

int ForkServer::Wait(pid_t child, int& status) {
  Reply ended{};
  if (NextReply(socket_, ended)) {
    status = ended.value;
    return 0;
  }
  // Once the server has ended, its child is this process's, as its subreaper.
  Stop();
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace cli
