#include "testcase/Runner.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "testcase/Text.h"

namespace vantor_agent {

namespace {

constexpr std::size_t kExcerptCharacters = 200;
constexpr std::size_t kMaxColumns = 65535;

// A wait's deadline: the step's own bound or the whole test case's, whichever comes first, and which
// one that is, for the text of a time-out.
struct StepBound {
  Clock::time_point deadline;
  std::string within;  // "within 10 s", "within the request's wait time of 30 s"

  StepBound(Clock::time_point caseDeadline, std::chrono::seconds caseBound, std::chrono::seconds step) {
    const Clock::time_point own = Clock::now() + step;
    if (own <= caseDeadline) {
      deadline = own;
      within = "within " + std::to_string(step.count()) + " s";
    } else {
      deadline = caseDeadline;
      within = "within the request's wait time of " + std::to_string(caseBound.count()) + " s";
    }
  }
};

std::chrono::seconds CaseBound(const Bounds& bounds) {
  return bounds.waitTime.count() > 0 ? bounds.waitTime : kDefaultWaitTime;
}

// The whole test case's end: its bound from now, or the request's own end when that comes first.
Clock::time_point CaseDeadline(const Bounds& bounds) {
  const Clock::time_point own = Clock::now() + CaseBound(bounds);
  return bounds.deadline == Clock::time_point{} ? own : std::min(own, bounds.deadline);
}

// The last output as an error text shows it: masked, valid UTF-8, its last 200 characters, one line.
std::string Excerpt(const Terminal& terminal, const SecretMask& mask) {
  const std::string last = LastCharacters(ValidUtf8(mask(terminal.lastSeen())), kExcerptCharacters);
  return "last output: " + (last.empty() ? std::string("(nothing)") : Quoted(last));
}

// A text of the test case or the profile, as written.
std::string InQuotes(const std::string& text) { return "\"" + text + "\""; }

std::string CutText(const Terminal& terminal) {
  return "output cut at " + std::to_string(terminal.outputLimit()) + " bytes";
}

std::string TimeOutText(const std::string& what, const StepBound& bound, const Terminal& terminal,
                        const SecretMask& mask) {
  std::string text = what + " not seen " + bound.within + "; ";
  if (terminal.cut()) text += CutText(terminal) + "; ";
  return text + Excerpt(terminal, mask);
}

// The text a device shows of a failed wait: its reason and what was seen last.
std::string WaitFailure(const WaitResult& result, const std::string& what, const StepBound& bound,
                        const Terminal& terminal, const SecretMask& mask) {
  if (result.outcome == WaitOutcome::Closed) return terminal.closedReason() + "; " + Excerpt(terminal, mask);
  return TimeOutText(what, bound, terminal, mask);
}

bool HasControlCharacter(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
}

// One POSIX shell word: in single quotes, each ' as '\''.
std::string ShellWord(const std::string& value) {
  std::string word = "'";
  for (const char c : value) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

std::optional<int64_t> Count(const std::string& text) {
  if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const unsigned long long n = std::stoull(text);
  if (n > static_cast<unsigned long long>(std::numeric_limits<int64_t>::max())) return std::nullopt;
  return static_cast<int64_t>(n);
}

std::string Group(const boost::match_results<std::string_view::const_iterator>& match, unsigned group) {
  return match[group].matched ? match[group].str() : std::string();
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// A step as it will run: its send text filled in.
struct Planned {
  const Step* step;
  std::string text;
  bool secret = false;
};

class Run {
 public:
  Run(Terminal& terminal, const PromptSet& prompts, const LogSink& log, const TestCase& testCase,
      const Values& values, const Bounds& bounds)
      : m_terminal(terminal),
        m_prompts(prompts),
        m_log(log),
        m_case(testCase),
        m_values(values),
        m_bounds(bounds) {
    for (const auto& [name, value] : values) {
      if (value.secret || IsSecretPlaceholder(name)) m_mask.add(value.text);
    }
  }

  RunResult go() {
    m_caseDeadline = CaseDeadline(m_bounds);
    m_terminal.setOutputLimit(m_bounds.outputLimit);
    std::vector<Planned> plan;
    for (const Step& step : m_case.steps()) {
      if (!step.when.empty() &&
          (step.whenEquals ? value(step.when) != *step.whenEquals : value(step.when).empty())) {
        log(where(step.line) + ": step skipped, " + step.when +
            (step.whenEquals ? " is not " + *step.whenEquals : " is empty"));
        continue;
      }
      if (!prepare(step, plan)) return fail();
    }
    for (const Planned& planned : plan) {
      try {
        if (!runStep(planned)) return fail();
      } catch (const std::exception& exc) {
        // A regex that is too costly for this output, or a channel that failed on a send.
        m_result.error = where(planned.step->line) + ": " + exc.what();
        return fail();
      }
    }
    m_result.ok = true;
    return std::move(m_result);
  }

 private:
  std::string where(int line) const { return m_case.name() + " line " + std::to_string(line); }

  std::string value(const std::string& name) const {
    const auto found = m_values.find(name);
    return found == m_values.end() ? std::string() : found->second.text;
  }

  void log(const std::string& line) const {
    if (m_log) m_log(m_mask(line));
  }

  RunResult fail() {
    m_result.ok = false;
    m_result.error = m_mask(m_result.error);
    if (m_result.error.empty()) m_result.error = m_case.name() + ": failed";
    log(m_result.error);
    return std::move(m_result);
  }

  bool prepare(const Step& step, std::vector<Planned>& plan) {
    Planned planned{&step, "", false};
    if (step.send) {
      planned.secret = step.send->secret;
      for (const SendPiece& piece : step.send->pieces) {
        if (piece.placeholder.empty()) {
          planned.text += piece.literal;
          continue;
        }
        const auto found = m_values.find(piece.placeholder);
        if (found == m_values.end()) {
          m_result.error =
              where(step.send->line) + ": ${" + piece.placeholder + "} has no value in this request";
          return false;
        }
        // A line end in a value would send a second command line.
        if (HasControlCharacter(found->second.text)) {
          m_result.error = where(step.send->line) + ": the value of ${" + piece.placeholder +
                           "} holds a control character; nothing was sent";
          return false;
        }
        planned.text += piece.shellWord ? ShellWord(found->second.text) : found->second.text;
        if (found->second.secret || IsSecretPlaceholder(piece.placeholder)) planned.secret = true;
      }
      if (step.send->secret) m_mask.add(planned.text);
    }
    if (step.expect.kind == ExpectKind::Prompt && m_prompts.prompts.empty()) {
      m_result.error =
          where(step.expect.line) + ": the step waits for a prompt, and the session profile has none";
      return false;
    }
    plan.push_back(std::move(planned));
    return true;
  }

  bool runStep(const Planned& planned) {
    const Step& step = *planned.step;
    const StepBound bound(
        m_caseDeadline, CaseBound(m_bounds),
        step.timeoutSeconds ? std::chrono::seconds(*step.timeoutSeconds) : m_bounds.stepTimeout);
    if (step.send) {
      log(where(step.send->line) + ": send " + (planned.secret ? "(secret)" : InQuotes(planned.text)));
      m_terminal.send(planned.text, step.send->lineEnd, bound.deadline);
    }
    Expectation expected;
    std::string what;
    switch (step.expect.kind) {
      case ExpectKind::Prompt:
        expected.tails = m_prompts.prompts;
        what = "prompt";
        break;
      case ExpectKind::Literal:
        expected.tails = {step.expect.text};
        what = InQuotes(step.expect.text);
        break;
      case ExpectKind::Regex:
        expected.regex = &step.expect.regex;
        what = "regex " + InQuotes(step.expect.text);
        break;
      case ExpectKind::Closed:
        expected.closed = true;
        what = "end of the connection";
        break;
    }
    const WaitResult result = m_terminal.wait(expected, bound.deadline);
    const bool ok =
        expected.closed ? result.outcome == WaitOutcome::Closed : result.outcome == WaitOutcome::Matched;
    if (!ok) {
      m_result.error = where(step.expect.line) + ": " + WaitFailure(result, what, bound, m_terminal, m_mask);
      return false;
    }
    if (m_terminal.cut()) {
      m_result.notes.push_back(m_mask(where(step.line) + ": " + CutText(m_terminal)));
      log(m_result.notes.back());
    }
    return failures(step) && capture(step) && ports(step) && counters(step);
  }

  // A text that leaves the runner: masked, then valid UTF-8.
  std::string clean(const std::string& text) const { return ValidUtf8(m_mask(text)); }

  using Match = boost::match_results<std::string_view::const_iterator>;
  using Iterator = boost::regex_iterator<std::string_view::const_iterator>;

  // The reply counts its columns in 16 bits.
  bool columnsOf(const Match& match, const Capture& capture) {
    const unsigned groups = static_cast<unsigned>(match.size()) - 1;
    if (m_result.columns.size() + std::max(groups, 1u) > kMaxColumns) {
      m_result.error =
          where(capture.pattern.line) + ": more than " + std::to_string(kMaxColumns) + " result columns";
      return false;
    }
    if (groups == 0) m_result.columns.push_back(clean(Group(match, 0)));
    for (unsigned g = 1; g <= groups; ++g) m_result.columns.push_back(clean(Group(match, g)));
    return true;
  }

  // A device's own failure text ("% Invalid input", "No such file") fails the test case with its line.
  bool failures(const Step& step) {
    const std::string_view output = m_terminal.output();
    for (const FailRule& rule : step.failures) {
      Match match;
      if (!boost::regex_search(output.begin(), output.end(), match, rule.pattern.regex)) continue;
      const std::size_t at = static_cast<std::size_t>(match[0].first - output.begin());
      const std::size_t newline = at == 0 ? std::string_view::npos : output.rfind('\n', at - 1);
      const std::size_t begin = newline == std::string_view::npos ? 0 : newline + 1;
      const std::size_t end = std::min(output.find('\n', at), output.size());
      std::string line = m_mask(std::string(output.substr(begin, end - begin)));
      if (line.size() > kExcerptCharacters) line = line.substr(0, kExcerptCharacters) + "...";
      m_result.error = where(rule.pattern.line) + ": the device reported " + Quoted(ValidUtf8(line));
      return false;
    }
    return true;
  }

  bool capture(const Step& step) {
    const std::string_view output = m_terminal.output();
    for (const Capture& c : step.captures) {
      if (c.all) {
        for (Iterator it(output.begin(), output.end(), c.pattern.regex), end; it != end; ++it) {
          if (!columnsOf(*it, c)) return false;
        }
        continue;
      }
      Match match;
      if (!boost::regex_search(output.begin(), output.end(), match, c.pattern.regex)) {
        // Past the cut the device's output is not searched, though the excerpt may show it.
        m_result.error = where(c.pattern.line) + ": capture regex " + InQuotes(c.pattern.text) +
                         " found nothing; " + (m_terminal.cut() ? CutText(m_terminal) + "; " : "") +
                         Excerpt(m_terminal, m_mask);
        return false;
      }
      if (!columnsOf(match, c)) return false;
    }
    return true;
  }

  bool ports(const Step& step) {
    const std::string_view output = m_terminal.output();
    for (const PortsRule& rule : step.ports) {
      for (Iterator it(output.begin(), output.end(), rule.pattern.regex), end; it != end; ++it) {
        PortReading port{clean(Group(*it, rule.nameGroup)), Upper(clean(Group(*it, rule.statusGroup)))};
        if (port.name.empty()) {
          m_result.error = where(rule.pattern.line) + ": ports regex " + InQuotes(rule.pattern.text) +
                           " matched " + Quoted(clean(it->str())) + " with an empty name";
          return false;
        }
        m_result.ports.push_back(std::move(port));
      }
    }
    return true;
  }

  bool counters(const Step& step) {
    const std::string_view output = m_terminal.output();
    for (const CountersRule& rule : step.counters) {
      for (Iterator it(output.begin(), output.end(), rule.pattern.regex), end; it != end; ++it) {
        CounterReading reading;
        reading.port = clean(Group(*it, rule.portGroup));
        for (const auto& [group, into] :
             {std::pair{rule.txGroup, &reading.tx}, std::pair{rule.rxGroup, &reading.rx}}) {
          const std::string text = Group(*it, group);
          const std::optional<int64_t> count = Count(text);
          if (!count) {
            m_result.error = where(rule.pattern.line) + ": counter " + Quoted(clean(text)) + " of port " +
                             Quoted(reading.port) + " is not a count from 0 to " +
                             std::to_string(std::numeric_limits<int64_t>::max());
            return false;
          }
          *into = *count;
        }
        m_result.counters.push_back(std::move(reading));
      }
    }
    return true;
  }

  Terminal& m_terminal;
  const PromptSet& m_prompts;
  const LogSink& m_log;
  const TestCase& m_case;
  const Values& m_values;
  const Bounds& m_bounds;
  SecretMask m_mask;
  Clock::time_point m_caseDeadline;
  RunResult m_result;
};

}  // namespace

Runner::Runner(Terminal& terminal, PromptSet prompts, LogSink log)
    : m_terminal(terminal), m_prompts(std::move(prompts)), m_log(std::move(log)) {}

RunResult Runner::run(const TestCase& testCase, const Values& values, const Bounds& bounds) {
  return Run(m_terminal, m_prompts, m_log, testCase, values, bounds).go();
}

RunResult Login(Terminal& terminal, const std::string& userName, const std::string& password,
                const PromptSet& prompts, const Bounds& bounds, const LogSink& log) {
  SecretMask mask;
  mask.add(password);
  const Clock::time_point caseDeadline = CaseDeadline(bounds);
  RunResult result;
  const auto say = [&](const std::string& line) {
    if (log) log(mask(line));
  };
  const auto failed = [&](const std::string& text) {
    result.error = mask(text);
    say(result.error);
    return result;
  };
  // Waits for one of `tails`; the index of the one found, or -1 with the error set.
  const auto await = [&](std::vector<std::string> tails, const std::string& what) {
    const StepBound bound(caseDeadline, CaseBound(bounds), bounds.stepTimeout);
    Expectation expected;
    expected.tails = std::move(tails);
    const WaitResult seen = terminal.wait(expected, bound.deadline);
    if (seen.outcome == WaitOutcome::Matched) return static_cast<int>(seen.tail);
    result.error = WaitFailure(seen, what, bound, terminal, mask);
    return -1;
  };
  const auto withPrompts = [&](std::vector<std::string> first) {
    first.insert(first.end(), prompts.prompts.begin(), prompts.prompts.end());
    return first;
  };
  // A line end in either would type a line of its own.
  if (HasControlCharacter(userName))
    return failed("the user name holds a control character; nothing was sent");
  if (HasControlCharacter(password))
    return failed("the password holds a control character; nothing was sent");
  terminal.setOutputLimit(bounds.outputLimit);
  try {
    if (await({prompts.loginPrompt}, "login prompt " + InQuotes(prompts.loginPrompt)) < 0)
      return failed(result.error);
    say("login: send " + InQuotes(userName));
    terminal.send(userName, true, caseDeadline);
    const int asked =
        await(withPrompts({prompts.passwordPrompt}), "password prompt " + InQuotes(prompts.passwordPrompt));
    if (asked < 0) return failed(result.error);
    if (asked > 0) {
      result.ok = true;  // a command prompt: no password needed
      return result;
    }
    say("login: send (secret)");
    terminal.send(password, true, caseDeadline);
    const int answer =
        await(withPrompts({prompts.loginPrompt, prompts.passwordPrompt}), "prompt after the login");
    if (answer < 0) return failed(result.error);
    if (answer < 2) {
      return failed(std::string("authentication refused: the device asked for the ") +
                    (answer == 0 ? "login" : "password") + " again");
    }
  } catch (const ChannelError& exc) {
    return failed(exc.what());
  }
  result.ok = true;
  return result;
}

}  // namespace vantor_agent
