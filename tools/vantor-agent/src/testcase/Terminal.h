#pragma once
// A device's command line as a test case sees it, over one Channel: what the device sent, with ANSI/VT
// escape sequences, CR and the echo of the last send taken out, bounded in size, and waits for what a step
// expects. One thread uses a terminal, like its channel; the channel must outlive it.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <boost/regex.hpp>

#include "Channel.h"

namespace vantor_agent {

// What a wait waits for; one of the three.
struct Expectation {
  std::vector<std::string> tails;       // the output ends with one of these (trailing blanks of both ignored)
  const boost::regex* regex = nullptr;  // found anywhere in the output
  bool closed = false;                  // the device closes the connection
};

enum class WaitOutcome { Matched, TimedOut, Closed };

struct WaitResult {
  WaitOutcome outcome = WaitOutcome::TimedOut;
  std::size_t tail = 0;  // which of the tails was found
};

class Terminal {
 public:
  static constexpr std::size_t kDefaultOutputLimit = 1024 * 1024;

  explicit Terminal(Channel& channel, std::size_t outputLimit = kDefaultOutputLimit);

  void setOutputLimit(std::size_t bytes) { m_limit = bytes; }
  std::size_t outputLimit() const { return m_limit; }

  // Starts a new output: forgets the output so far and what the device has sent meanwhile (after a wait
  // that did not end at a prompt, what it sends until it is quiet for 100 ms, at most 1 s), then writes
  // `text` and, with `lineEnd`, the channel's line end. The device's echo of it is not part of the output.
  // Throws ChannelError.
  void send(const std::string& text, bool lineEnd, Clock::time_point deadline);

  // Reads until the output meets `expected` or the deadline passes. Output past the end of an earlier
  // match (of a regex) is kept for this wait; everything up to it is gone. A closed connection gives
  // Closed, also to every later wait, and its reason stays in closedReason().
  WaitResult wait(const Expectation& expected, Clock::time_point deadline);

  // The output of the latest wait, up to the end of its match.
  std::string_view output() const;
  // Whether the output went past the limit; only its first outputLimit() bytes are kept.
  bool cut() const { return m_cut; }
  // The last few KiB the device sent since the latest send, also past the limit, echo included.
  const std::string& lastSeen() const { return m_tail; }
  const std::string& closedReason() const { return m_closedReason; }

 private:
  class EscapeFilter {
   public:
    // `raw` without escape sequences, CR, and the NUL of a telnet CR NUL; sequences may span calls.
    std::string operator()(const std::string& raw);

   private:
    enum class State { Text, Escape, Csi, String, StringEscape, OneMore };
    State m_state = State::Text;
    std::size_t m_length = 0;  // of the sequence so far, to give up on one that never ends
    bool m_afterCr = false;
  };

  enum class Echo { None, Pending };

  WaitResult waitFor(const Expectation& expected, Clock::time_point deadline);
  void append(const std::string& raw);
  void resolveEcho();
  bool matches(const Expectation& expected, WaitResult& result, bool finalCheck);
  void closeWith(const std::string& reason);

  Channel& m_channel;
  std::size_t m_limit;
  EscapeFilter m_filter;
  std::string m_output;  // kept output, at most m_limit bytes
  std::size_t m_matchEnd = std::string::npos;
  bool m_cut = false;
  std::string m_tail;
  Echo m_echo = Echo::None;
  std::string m_echoText;  // the last send without blanks
  bool m_echoLineEnd = false;
  bool m_closed = false;
  std::string m_closedReason;
  Clock::time_point m_lastRegexCheck;
  bool m_regexChecked = true;  // nothing new since the latest regex search
  bool m_settled = false;      // the latest wait ended at a prompt: the device is waiting for input
};

}  // namespace vantor_agent
