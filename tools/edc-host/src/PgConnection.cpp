#include "PgConnection.h"

#include <cctype>
#include <cstring>

#include "InputError.h"

namespace edc_host {

namespace {

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool IsUri(const std::string& target) {
  return StartsWith(target, "postgresql://") || StartsWith(target, "postgres://");
}

// The parsed options of a target; null when libpq cannot read it (its reason in `error`).
using Options = std::unique_ptr<PQconninfoOption, void (*)(PQconninfoOption*)>;
Options Parse(const std::string& target, std::string& error) {
  char* err = nullptr;
  Options options(PQconninfoParse(target.c_str(), &err), PQconninfoFree);
  if (err) {
    error = err;
    PQfreemem(err);
    while (!error.empty() && std::isspace(static_cast<unsigned char>(error.back()))) error.pop_back();
  }
  return options;
}

// libpq's texts end with a line break and may go on over several lines, indented: one line here.
std::string Trimmed(const char* text) {
  std::string out;
  for (const char* c = text ? text : ""; *c; ++c) {
    if (*c != '\n') {
      out += *c;
      continue;
    }
    while (c[1] == '\t' || c[1] == ' ') ++c;
    out += ' ';
  }
  while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back()))) out.pop_back();
  return out.empty() ? "no reason given" : out;
}

// The SQLSTATEs after which a new connection may succeed: connection exceptions (08), the server
// shutting down or starting up (57P01-57P03).
bool TransientState(const char* state) {
  if (!state) return false;
  return StartsWith(state, "08") || std::strcmp(state, "57P01") == 0 || std::strcmp(state, "57P02") == 0 ||
         std::strcmp(state, "57P03") == 0;
}

}  // namespace

bool IsPostgresTarget(const std::string& target) {
  if (IsUri(target)) return true;
  // key=value: only when the first key is one of libpq's, so that a file named "a=b.db" stays a file.
  std::size_t at = 0;
  while (at < target.size() && std::isspace(static_cast<unsigned char>(target[at]))) ++at;
  const std::size_t start = at;
  while (at < target.size() && (std::isalnum(static_cast<unsigned char>(target[at])) || target[at] == '_'))
    ++at;
  const std::string key = target.substr(start, at - start);
  while (at < target.size() && std::isspace(static_cast<unsigned char>(target[at]))) ++at;
  if (key.empty() || at == target.size() || target[at] != '=') return false;
  Options defaults(PQconndefaults(), PQconninfoFree);
  for (const PQconninfoOption* o = defaults.get(); o && o->keyword; ++o)
    if (key == o->keyword) return true;
  return false;
}

namespace {

// A URI's user info with a colon: a password, even where libpq reads the URI otherwise (an unencoded
// slash in it ends the host part for libpq).
bool UriPasswordGiven(const std::string& target) {
  if (!IsUri(target)) return false;
  const std::size_t hostStart = target.find("://") + 3;
  const std::size_t at = target.rfind('@', target.find('?', hostStart));
  const std::size_t colon = target.find(':', hostStart);
  return at != std::string::npos && at >= hostStart && colon < at;
}

// Whether a target may carry a password anywhere.
bool MayCarryPassword(const std::string& target) {
  return target.find("password") != std::string::npos || UriPasswordGiven(target);
}

// The target as written, with the password taken out where it stands where it should.
std::string WithoutPassword(const std::string& target) {
  std::string shown;
  if (IsUri(target)) {
    // scheme://user:password@host/db?password=...: the user info's password and the query's go.
    shown = target;
    if (UriPasswordGiven(target)) {
      const std::size_t hostStart = target.find("://") + 3;
      shown = target.substr(0, target.find(':', hostStart)) +
              target.substr(target.rfind('@', target.find('?', hostStart)));
    }
    const std::size_t query = shown.find('?');
    if (query != std::string::npos) {
      std::string kept;
      std::size_t from = query + 1;
      while (from <= shown.size()) {
        std::size_t end = shown.find('&', from);
        if (end == std::string::npos) end = shown.size();
        const std::string pair = shown.substr(from, end - from);
        if (!pair.empty() && !StartsWith(pair, "password=")) kept += (kept.empty() ? "" : "&") + pair;
        from = end + 1;
      }
      shown = shown.substr(0, query) + (kept.empty() ? "" : "?" + kept);
    }
    return shown;
  }
  // key=value pairs: the password pair goes, its value quoted or not.
  for (std::size_t at = 0; at < target.size();) {
    std::size_t end = at;
    while (end < target.size() && std::isspace(static_cast<unsigned char>(target[end]))) ++end;
    const std::size_t keyAt = end;
    while (end < target.size() && !std::isspace(static_cast<unsigned char>(target[end])) &&
           target[end] != '=')
      ++end;
    const std::string key = target.substr(keyAt, end - keyAt);
    while (end < target.size() && std::isspace(static_cast<unsigned char>(target[end]))) ++end;
    if (end < target.size() && target[end] == '=') {
      ++end;
      while (end < target.size() && std::isspace(static_cast<unsigned char>(target[end]))) ++end;
      if (end < target.size() && target[end] == '\'') {
        for (++end; end < target.size() && target[end] != '\''; ++end)
          if (target[end] == '\\') ++end;
        if (end < target.size()) ++end;
      } else {
        for (; end < target.size() && !std::isspace(static_cast<unsigned char>(target[end])); ++end)
          if (target[end] == '\\') ++end;
      }
    }
    end = std::min(end, target.size());
    if (key != "password") shown += target.substr(at, end - at);
    at = end;
  }
  while (!shown.empty() && std::isspace(static_cast<unsigned char>(shown.front()))) shown.erase(0, 1);
  return shown;
}

}  // namespace

std::string ShownTarget(const std::string& target) {
  const std::string shown = WithoutPassword(target);
  std::string error;
  const Options options = Parse(target, error);
  if (!options) return shown;
  std::string password;
  for (const PQconninfoOption* o = options.get(); o->keyword; ++o)
    if (std::strcmp(o->keyword, "password") == 0 && o->val) password = o->val;
  if (password.empty() || shown.find(password) == std::string::npos) return shown;
  // Written in a way the text above does not take apart: libpq's reading of it, without the password.
  std::string pairs;
  for (const PQconninfoOption* o = options.get(); o->keyword; ++o)
    if (o->val && *o->val && std::strcmp(o->keyword, "password") != 0)
      pairs += std::string(pairs.empty() ? "" : " ") + o->keyword + "=" + o->val;
  return pairs;
}

PgConnection::PgConnection(const std::string& target) {
  std::string error;
  const Options options = Parse(target, error);
  bool password = UriPasswordGiven(target);
  for (const PQconninfoOption* o = options ? options.get() : nullptr; o && o->keyword; ++o)
    password = password || (std::strcmp(o->keyword, "password") == 0 && o->val && *o->val);
  if (password)
    throw InputError(ShownTarget(target), 0, 0,
                     "the connection string carries a password; give it in a password file (PGPASSFILE) or a "
                     "service file instead");
  // libpq's reason may quote the text, password and all.
  if (!options)
    throw InputError(ShownTarget(target), 0, 0,
                     MayCarryPassword(target) ? "libpq cannot read the connection string"
                                              : "cannot read the connection string: " + error);
  std::vector<const char*> keys;
  std::vector<const char*> values;
  bool timeout = false;
  for (const PQconninfoOption* o = options.get(); o->keyword; ++o) {
    if (!o->val || !*o->val) continue;
    timeout = timeout || std::strcmp(o->keyword, "connect_timeout") == 0;
    keys.push_back(o->keyword);
    values.push_back(o->val);
  }
  // Every wait has a bound: libpq's own would wait for an unanswered host as long as the system does.
  if (!timeout) {
    keys.push_back("connect_timeout");
    values.push_back("10");
  }
  keys.push_back("fallback_application_name");
  values.push_back("edc-host");
  keys.push_back(nullptr);
  values.push_back(nullptr);
  m_conn = PQconnectdbParams(keys.data(), values.data(), 0);
  if (!m_conn) throw PgError("out of memory", false);
  if (PQstatus(m_conn) != CONNECTION_OK) {
    const std::string text = Trimmed(PQerrorMessage(m_conn));
    PQfinish(m_conn);
    m_conn = nullptr;
    // Whether to try again is the caller's choice: a store retries a lost server within its bound.
    throw PgError(text, true);
  }
  // The server's notices ("relation ... already exists, skipping") are not the user's business.
  PQsetNoticeProcessor(
      m_conn, [](void*, const char*) {}, nullptr);
}

PgConnection::~PgConnection() { PQfinish(m_conn); }

PgResult PgConnection::Check(PGresult* r) {
  PgResult result(r);
  const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
  const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  const char* text = r ? PQresultErrorMessage(r) : nullptr;
  const std::string message = Trimmed(text && *text ? text : PQerrorMessage(m_conn));
  throw PgError(message, PQstatus(m_conn) != CONNECTION_OK || TransientState(state));
}

void PgConnection::Run(const std::string& sql) { Check(PQexec(m_conn, sql.c_str())); }

PgResult PgConnection::Exec(const std::string& sql, const PgParams& params) {
  std::vector<const char*> values;
  for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
  return Check(PQexecParams(m_conn, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                            nullptr, nullptr, 0));
}

void PgConnection::Prepare(const std::string& name, const std::string& sql) {
  Check(PQprepare(m_conn, name.c_str(), sql.c_str(), 0, nullptr));
}

PgResult PgConnection::ExecPrepared(const std::string& name, const std::vector<const char*>& values) {
  return Check(PQexecPrepared(m_conn, name.c_str(), static_cast<int>(values.size()), values.data(), nullptr,
                              nullptr, 0));
}

}  // namespace edc_host
