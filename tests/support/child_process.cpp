#include "support/child_process.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// The forked child, up to exec: only calls safe between fork and exec in a
// process with threads. It leads a process group of its own, so that on
// the time limit whatever it started goes with it, and it is killed if the
// test process dies first. An exec failure goes back on `error_fd`.
[[noreturn]] void become_child(pid_t parent, int out_fd, int err_fd, int error_fd, char** argv, char** env) {
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);
  const int null = open("/dev/null", O_RDONLY);
  dup2(null, 0);
  dup2(out_fd, 1);
  dup2(err_fd, 2);
  execve(argv[0], argv, env);
  const int error = errno;
  [[maybe_unused]] ssize_t n = write(error_fd, &error, sizeof error);
  _exit(127);
}

// errno of a failed exec, 0 once the program runs (the pipe closes on exec).
int exec_error(int error_fd) {
  int error = 0;
  ssize_t n;
  do n = read(error_fd, &error, sizeof error);
  while (n < 0 && errno == EINTR);
  close(error_fd);
  return n == sizeof error ? error : 0;
}

}  // namespace

ChildResult run_child(const std::vector<std::string>& argv_in, const std::vector<std::string>& env_in,
                      double timeout_seconds) {
  ChildResult result;
  std::vector<std::string> argv = argv_in;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.insert(env.end(), env_in.begin(), env_in.end());
  auto argv_c = c_strings(argv);
  auto env_c = c_strings(env);

  int out_pipe[2], err_pipe[2], error_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0 || pipe2(error_pipe, O_CLOEXEC) != 0) {
    result.err = std::string("pipe failed: ") + std::strerror(errno);
    return result;
  }

  const auto start = std::chrono::steady_clock::now();
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) become_child(parent, out_pipe[1], err_pipe[1], error_pipe[1], argv_c.data(), env_c.data());
  if (pid > 0) setpgid(pid, pid);  // as the child does, whichever runs first
  close(out_pipe[1]);
  close(err_pipe[1]);
  close(error_pipe[1]);
  const int failed = pid < 0 ? errno : exec_error(error_pipe[0]);
  if (pid < 0) close(error_pipe[0]);
  if (failed != 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    result.err = std::string("spawn failed: ") + std::strerror(failed);
    return result;
  }

  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_fds = 2;
  const auto deadline = start + std::chrono::duration<double>(timeout_seconds);
  while (open_fds > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      break;
    }
    if (poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) close(f.fd);

  // The child may close its output and go on: it too must end by the
  // deadline. It is waited for without being reaped, so that its group id
  // stays its own until the group is cleared: the child on the time limit,
  // and whatever it left behind in any case.
  while (!result.timed_out) {
    siginfo_t info{};
    waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    if (info.si_pid == pid) break;
    if (std::chrono::steady_clock::now() >= deadline) result.timed_out = true;
    else poll(nullptr, 0, 5);
  }
  kill(-pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

ChildResult run_harness(const std::string& scenario, const std::vector<std::string>& args,
                        const std::vector<std::string>& env, double timeout_seconds) {
  std::vector<std::string> argv = {GF_HARNESS_PATH, scenario};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_child(argv, env, timeout_seconds);
}

std::vector<std::string> lines_with(const std::string& text, const std::string& prefix) {
  std::vector<std::string> found;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) found.push_back(line.substr(prefix.size()));
  return found;
}
