#pragma once
// Output files written whole or not at all. The text goes into a hidden temporary file beside the target
// (".NAME.tmp-PID-N" in the same folder, so that the rename stays on one file system), which is synced and
// renamed over the target once complete: a full disk, a failed write or a text cut short leaves the previous
// file, or none, never a part of one. A target that is no regular file (a device such as /dev/stdout, a
// pipe) is written in place: it holds nothing to lose. A symbolic link is followed, so the file it names is
// replaced. Temporary files still there when the process ends are removed by its exit handlers.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace edc_host {

// One file being written. Not thread-safe.
class WholeFile {
 public:
  // Makes the temporary file (or opens the target in place). Throws std::runtime_error holding the reason
  // only ("Permission denied", "is a folder").
  explicit WholeFile(const std::string& path);
  ~WholeFile();  // discards what was not committed
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  // True when the target is no regular file and is written in place.
  static bool WrittenInPlace(const std::string& path);

  // Where the text goes: the temporary file, or the target in place. Another writer may fill it by name.
  const std::string& WritePath() const { return m_temp.empty() ? m_target : m_temp; }
  // Throws std::runtime_error holding the OS reason.
  void Write(const std::string& text);
  // Syncs and closes the file and renames it over the target. Throws std::runtime_error holding the OS
  // reason; the temporary file is gone then.
  void Commit();
  // Closes and removes the temporary file; the target stays as it was.
  void Discard();

 private:
  std::string m_target;
  std::string m_temp;  // empty when written in place
  int m_fd = -1;
};

// The JSON report's file, opened before the run: a run that ends out of descriptors (or with anything else
// gone wrong) still has the descriptor to write its report with.
class ReportFile {
 public:
  // Throws InputError when the file cannot be written.
  explicit ReportFile(const std::string& path);
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  using Sink = std::function<void(const std::string&)>;

  const std::string& Path() const { return m_path; }
  // Writes the pieces `produce` hands to its sink, as they come, and puts the file in place of the target.
  // A write that fails throws std::runtime_error naming the file and the reason; that or an exception of
  // `produce` goes on, and the target keeps what it held before (a new one is not made).
  void Write(const std::function<void(const Sink&)>& produce);
  // Gives up the file; the target stays as it was.
  void Abandon();

 private:
  std::string m_path;
  WholeFile m_file;
  bool m_open = true;

  [[noreturn]] void Fail(const std::string& why);
};

// Writes `text` as the whole file `path`. Throws std::runtime_error "cannot write PATH: REASON".
void WriteWholeFile(const std::string& path, const std::string& text);
// The same with the text that `produce` hands to its sink piece by piece.
void WriteWholeFile(const std::string& path, const std::function<void(const ReportFile::Sink&)>& produce);

// An output file written as the run goes and put in place whole when it ends: a WholeFile behind a buffer,
// made when the first buffer full is written (so a short file is made at the end, as WriteWholeFile makes
// it). Errors are std::runtime_error "cannot write PATH: REASON". Not thread-safe.
class StreamedFile {
 public:
  explicit StreamedFile(const std::string& path);
  StreamedFile(const StreamedFile&) = delete;
  StreamedFile& operator=(const StreamedFile&) = delete;

  void Write(const std::string& text);
  void Commit();

 private:
  void Flush();
  [[noreturn]] void Fail(const std::exception& e) const;
  std::string m_path;
  std::unique_ptr<WholeFile> m_file;
  std::string m_buffer;
};

// What an output gathers for its end (the steps of a page, a series' points) kept on disk rather than in
// memory once it outgrows a buffer: an unnamed file in the output's folder (the temporary folder for an
// output written in place), gone with its descriptor. Errors are std::runtime_error "cannot write OUTPUT:
// REASON". Not thread-safe.
class Spool {
 public:
  // `output`: the file (or folder) it gathers for.
  explicit Spool(const std::string& output);
  ~Spool();
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  void Write(const char* data, std::size_t size);
  void Write(const std::string& text) { Write(text.data(), text.size()); }
  // Everything written so far, in pieces from the start.
  void ReadAll(const std::function<void(const char*, std::size_t)>& piece);

  // Reads what was written from the start, a piece of a given size at a time.
  class Reader {
   public:
    explicit Reader(Spool& spool);
    // False at the end (nothing is read then).
    bool Read(void* data, std::size_t size);
    bool ReadString(std::string& text);  // as WriteString wrote it

   private:
    Spool& m_spool;
    uint64_t m_offset = 0;  // of m_chunk in the file
    std::string m_chunk;
    std::size_t m_at = 0;
    bool m_inBuffer = false;  // m_chunk is done, the rest is the spool's buffer
  };
  template <typename T>
  void WriteValue(const T& value) {
    Write(reinterpret_cast<const char*>(&value), sizeof value);
  }
  void WriteString(const std::string& text);

 private:
  void Open();
  void Flush();
  [[noreturn]] void Fail(int error) const;
  std::string m_output;
  int m_fd = -1;
  uint64_t m_size = 0;  // on disk
  std::string m_buffer;
};

}  // namespace edc_host
