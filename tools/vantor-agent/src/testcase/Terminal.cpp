#include "testcase/Terminal.h"

#include <algorithm>

namespace vantor_agent {

namespace {

constexpr std::size_t kTailBytes = 4096;
constexpr std::size_t kMaxControlSequence = 64;
constexpr std::size_t kMaxStringSequence = 4096;  // OSC, DCS and the like (window titles)
constexpr int kMaxDrainReads = 16;
constexpr auto kQuiet = std::chrono::milliseconds(100);
constexpr auto kMaxSettle = std::chrono::seconds(1);
// While output streams in, a regex is searched at most this often; a match is still seen at the end.
constexpr auto kRegexInterval = std::chrono::milliseconds(20);

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::size_t TrimmedEnd(const std::string& text) {
  std::size_t end = text.size();
  while (end > 0 && IsBlank(text[end - 1])) --end;
  return end;
}

bool EndsWith(const std::string& text, const std::string& tail) {
  const std::size_t end = TrimmedEnd(text);
  std::string wanted = tail;
  wanted.resize(TrimmedEnd(wanted));
  return !wanted.empty() && end >= wanted.size() &&
         text.compare(end - wanted.size(), wanted.size(), wanted) == 0;
}

}  // namespace

std::string Terminal::EscapeFilter::operator()(const std::string& raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size();) {
    const char c = raw[i];
    const auto u = static_cast<unsigned char>(c);
    switch (m_state) {
      case State::Text:
        ++i;
        if (c == '\x1b') {
          m_state = State::Escape;
          m_length = 0;
        } else if (c == '\r') {
          m_afterCr = true;
          continue;
        } else if (!(c == '\0' && m_afterCr)) {
          out += c;
        }
        m_afterCr = false;
        break;
      case State::Escape:
        if (c == '[') {
          m_state = State::Csi;
        } else if (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_') {
          m_state = State::String;
        } else if (u >= 0x20 && u <= 0x2F) {
          m_state = State::OneMore;  // character sets and the like: one more byte
        } else if (u < 0x20) {
          m_state = State::Text;  // a control character ends the sequence and counts as itself
          continue;
        } else {
          m_state = State::Text;
        }
        ++i;
        break;
      case State::Csi:
        if (u >= 0x40 && u <= 0x7E) {
          m_state = State::Text;
        } else if (u < 0x20 || u > 0x7E || ++m_length > kMaxControlSequence) {
          m_state = State::Text;  // not a sequence after all: the byte counts as text
          continue;
        }
        ++i;
        break;
      case State::String:
        if (c == '\x07') {
          m_state = State::Text;
        } else if (c == '\x1b') {
          m_state = State::StringEscape;
        } else if (++m_length > kMaxStringSequence) {
          m_state = State::Text;  // never ended: give the rest back as text
        }
        ++i;
        break;
      case State::StringEscape:
        m_state = c == '\\' ? State::Text : State::String;
        ++i;
        break;
      case State::OneMore:
        m_state = State::Text;
        ++i;
        break;
    }
  }
  return out;
}

Terminal::Terminal(Channel& channel, std::size_t outputLimit) : m_channel(channel), m_limit(outputLimit) {}

void Terminal::send(const std::string& text, bool lineEnd, Clock::time_point deadline) {
  // What the device sent before this send belongs to no step; it must not pass for this one's output.
  // After a prompt nothing more comes; after a regex match or a failed wait the rest (a prompt) may still
  // be on its way, so that is read until the device has been quiet for a moment.
  const Clock::time_point settleEnd = Clock::now() + kMaxSettle;
  for (int reads = 0; !m_closed; ++reads) {
    const Clock::time_point until = m_settled ? Clock::now() : std::min(settleEnd, Clock::now() + kQuiet);
    std::string got;
    try {
      got = m_channel.read(until);
    } catch (const ChannelError& exc) {
      closeWith(exc.what());
      break;
    }
    if (got.empty()) break;
    m_filter(got);
    if (m_settled ? reads + 1 >= kMaxDrainReads : Clock::now() >= settleEnd) break;
  }
  m_output.clear();
  m_matchEnd = std::string::npos;
  m_cut = false;
  m_tail.clear();
  if (m_closed) throw ChannelError(m_closedReason);
  m_echoText.clear();
  std::copy_if(text.begin(), text.end(), std::back_inserter(m_echoText), [](char c) { return !IsBlank(c); });
  m_echoLineEnd = lineEnd;
  m_echo = m_echoText.empty() && !lineEnd ? Echo::None : Echo::Pending;
  m_regexChecked = false;
  try {
    m_channel.write(lineEnd ? text + m_channel.lineEnd() : text, deadline);
  } catch (const ChannelError& exc) {
    closeWith(exc.what());
    throw;
  }
}

WaitResult Terminal::wait(const Expectation& expected, Clock::time_point deadline) {
  if (m_matchEnd != std::string::npos) {
    m_output.erase(0, m_matchEnd);
    m_matchEnd = std::string::npos;
    m_cut = false;
  }
  m_regexChecked = false;
  m_settled = false;
  const WaitResult result = waitFor(expected, deadline);
  // The echo of a send is looked for in the wait after it only.
  m_echo = Echo::None;
  return result;
}

WaitResult Terminal::waitFor(const Expectation& expected, Clock::time_point deadline) {
  WaitResult result;
  while (true) {
    if (matches(expected, result, m_closed)) return result;
    if (m_closed) {
      result.outcome = WaitOutcome::Closed;
      return result;
    }
    if (Clock::now() >= deadline) {
      if (!matches(expected, result, true)) result.outcome = WaitOutcome::TimedOut;
      return result;
    }
    Clock::time_point until = deadline;
    if (expected.regex != nullptr && !m_regexChecked)
      until = std::min(deadline, m_lastRegexCheck + kRegexInterval);
    try {
      append(m_channel.read(until));
    } catch (const ChannelError& exc) {
      closeWith(exc.what());
    }
  }
}

std::string_view Terminal::output() const {
  std::string_view all(m_output);
  return m_matchEnd == std::string::npos ? all : all.substr(0, m_matchEnd);
}

void Terminal::append(const std::string& raw) {
  const std::string clean = m_filter(raw);
  if (clean.empty()) return;
  m_regexChecked = false;
  m_tail += clean;
  if (m_tail.size() > 2 * kTailBytes) m_tail.erase(0, m_tail.size() - kTailBytes);
  if (m_cut) return;
  m_output += clean;
  if (m_echo == Echo::Pending) resolveEcho();
  if (m_output.size() > m_limit) {
    m_output.resize(m_limit);
    m_cut = true;
  }
}

// The output begins with the echo of the send (blanks aside), and with a line end when one was sent:
// then that goes. While the output could still become the echo, nothing is matched, so a prompt-like
// character in the command itself is not taken for the prompt.
void Terminal::resolveEcho() {
  std::size_t i = 0;
  for (std::size_t j = 0; j < m_echoText.size(); ++i) {
    if (i == m_output.size()) return;
    if (IsBlank(m_output[i])) continue;
    if (m_output[i] != m_echoText[j++]) {
      m_echo = Echo::None;
      return;
    }
  }
  if (m_echoLineEnd) {
    while (i < m_output.size() && IsBlank(m_output[i])) ++i;
    if (i == m_output.size()) return;
    if (m_output[i] != '\n') {
      m_echo = Echo::None;
      return;
    }
    ++i;
  }
  m_output.erase(0, i);
  m_echo = Echo::None;
}

bool Terminal::matches(const Expectation& expected, WaitResult& result, bool finalCheck) {
  if (m_echo == Echo::Pending) return false;
  const std::string& seen = m_cut ? m_tail : m_output;
  for (std::size_t k = 0; k < expected.tails.size(); ++k) {
    if (EndsWith(seen, expected.tails[k])) {
      result.outcome = WaitOutcome::Matched;
      result.tail = k;
      m_matchEnd = m_output.size();
      m_settled = true;
      return true;
    }
  }
  if (expected.regex == nullptr || m_regexChecked) return false;
  const Clock::time_point now = Clock::now();
  if (!finalCheck && now - m_lastRegexCheck < kRegexInterval) return false;
  m_lastRegexCheck = now;
  m_regexChecked = true;
  boost::smatch match;
  if (boost::regex_search(m_output, match, *expected.regex)) {
    m_matchEnd = static_cast<std::size_t>(match[0].second - m_output.begin());
  } else if (m_cut && boost::regex_search(m_tail, match, *expected.regex)) {
    m_matchEnd = m_output.size();
  } else {
    return false;
  }
  result.outcome = WaitOutcome::Matched;
  return true;
}

void Terminal::closeWith(const std::string& reason) {
  if (m_closed) return;
  m_closed = true;
  m_closedReason = reason.empty() ? "connection closed by the device" : reason;
  m_channel.close();
}

}  // namespace vantor_agent
