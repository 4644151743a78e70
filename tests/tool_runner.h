// Runs a program as a user would (standard input from a string, standard
// output and error captured) for the tests of the tool and the examples.
#ifndef TANSY_TESTS_TOOL_RUNNER_H
#define TANSY_TESTS_TOOL_RUNNER_H

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

extern char** environ;

namespace tansy_test {

struct RunResult {
  int status = -1;  // exit status, or 128 + signal number
  std::string out;
  std::string err;
};

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_file(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary);
  out << data;
}

inline std::string temp_dir() {
  static std::string dir = [] {
    std::string pattern = testing::TempDir() + "tansy_parse_test.XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = mkdtemp(buffer.data());
    return made ? std::string(made) : testing::TempDir();
  }();
  return dir;
}

// Runs `program` with `args`, feeding `input` on standard input.  A nonzero
// `stack_limit` (bytes) caps the program's stack, to show that it does not
// recurse over the input.  `stdout_path` sends standard output elsewhere
// (for example /dev/full) instead of capturing it.
inline RunResult run(const std::string& program, const std::vector<std::string>& args,
                     const std::string& input = "", size_t stack_limit = 0,
                     const char* stdout_path = nullptr) {
  std::string dir = temp_dir();
  std::string in_path = dir + "/stdin", out_path = dir + "/stdout", err_path = dir + "/stderr";
  if (stdout_path) out_path = stdout_path;
  write_file(in_path, input);

  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);

  RunResult result;
  pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "cannot fork";
    return result;
  }
  if (pid == 0) {
    // In the child: only async-signal-safe calls until exec.
    if (stack_limit) {
      struct rlimit limit = {stack_limit, stack_limit};
      setrlimit(RLIMIT_STACK, &limit);
    }
    int in = open(in_path.c_str(), O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execve(program.c_str(), argv.data(), environ);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (result.status == 127) ADD_FAILURE() << "cannot run " << program;
  result.out = stdout_path ? std::string() : read_file(out_path);
  result.err = read_file(err_path);
  return result;
}

inline RunResult tool(const std::vector<std::string>& args, const std::string& input = "") {
  return run(TANSY_PARSE_BINARY, args, input);
}

inline std::string sample_path() { return source_dir() + "/examples/sample.html"; }

inline size_t count_lines(const std::string& text) {
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

}  // namespace tansy_test

#endif  // TANSY_TESTS_TOOL_RUNNER_H
