#pragma once
// The report file, opened before the run: a run that ends out of descriptors (or with anything else gone
// wrong) still has the descriptor to write its report with. A file that did not exist before is removed
// again when the run is abandoned before it could report.
#include <functional>
#include <string>

namespace edc_host {

class ReportFile {
 public:
  // Throws InputError when the file cannot be opened for writing.
  explicit ReportFile(const std::string& path);
  ~ReportFile();
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  using Sink = std::function<void(const std::string&)>;

  const std::string& Path() const { return m_path; }
  // Replaces the content with the pieces `produce` hands to its sink, written as they come, and closes the
  // file. A write that fails throws std::runtime_error naming the file and the reason; that or an exception
  // of `produce` goes on, and the file holds nothing of the cut-short text (a new one is removed).
  void Write(const std::function<void(const Sink&)>& produce);
  // Closes it, removing the file when it was made only for this run and never written.
  void Abandon();

 private:
  std::string m_path;
  int m_fd = -1;
  bool m_existed = false;
  bool m_written = false;

  void WriteAll(const std::string& text);
  [[noreturn]] void Fail(const char* what);
};

}  // namespace edc_host
