#pragma once
// A proxy on a Unix socket in front of a server that cuts one connection right after the server answered
// its nth COMMIT, before the answer reaches the client: the transaction is committed, and the client cannot
// know it. Counts the COMMITs (simple queries) of every connection that goes through it.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace edc_results_pg_test {

class CommitCutProxy {
 public:
  // Listens in `dir` (as a server's socket folder, port 5432) and passes on to the server's socket in
  // `serverDir`; cuts the answer of COMMIT number `cutAt` (1-based).
  CommitCutProxy(const std::string& dir, const std::string& serverDir, int cutAt);
  ~CommitCutProxy();
  CommitCutProxy(const CommitCutProxy&) = delete;
  CommitCutProxy& operator=(const CommitCutProxy&) = delete;

  int Commits() const { return m_commits; }
  bool Cut() const { return m_cut; }

 private:
  void Accept();
  void Serve(int client);

  std::string m_server;
  int m_cutAt;
  int m_listen = -1;
  std::atomic<int> m_commits{0};
  std::atomic<bool> m_cut{false};
  std::atomic<bool> m_stop{false};
  std::mutex m_mutex;
  std::vector<std::thread> m_threads;
  std::vector<int> m_fds;
  std::thread m_acceptor;
};

}  // namespace edc_results_pg_test
