/*
 * Moves one file between memory and a file server through libcurl and describes the outcome in a
 * record that can be turned into JSON. runTransfer builds the URL, refuses jobs it must not
 * attempt, then performs the transfer with callbacks that read from or append to strings. Failures
 * to transfer come back as error text in the record rather than as exceptions. An atomic flag
 * owned by the caller can stop a running transfer from another thread.
 */
#include "vantor_sim/FileTransfer.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace vantor_sim {
namespace {

// How long a refused connection is tried again.
constexpr uint32_t kConnectRetrySec = 5;

// Callers on several threads may arrive together; call_once makes the later ones wait until
// libcurl's process-wide setup has finished.
void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Read position in the job's content. It only points at the string, so the job must outlive the
// transfer.
struct Upload {
  const std::string* data;
  std::size_t offset = 0;
};

// Hands libcurl the next piece and advances the offset; returning 0 signals the end of the data.
// With 10 bytes of content, an offset of 8 and a 16-byte buffer it copies 2, and the next call
// returns 0.
size_t readUpload(char* buffer, size_t size, size_t count, void* user) {
  auto* up = static_cast<Upload*>(user);
  const std::size_t n = std::min(size * count, up->data->size() - up->offset);
  std::copy_n(up->data->data() + up->offset, n, buffer);
  up->offset += n;
  return n;
}

// Returning anything other than the full byte count would make libcurl fail the transfer.
size_t writeDownload(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// A nonzero result tells libcurl to abort, so setting the flag ends a transfer that is already
// under way.
int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

}  // namespace

nlohmann::ordered_json toJson(const TransferRecord& t) {
  return {{"request", t.request},
          {"SessionId", t.sessionId},
          {"direction", t.direction},
          {"protocol", t.protocol},
          {"url", t.url},
          {"file", t.file},
          {"size", t.size},
          {"sha256", t.sha256},
          {"ok", t.ok},
          {"error", t.error}};
}

// Escapes each path segment separately so that the slashes survive: "a b/c.txt" becomes
// "a%20b/c.txt". A leading slash in the file name is kept too, giving a double slash after the
// port.
std::string transferUrl(const TransferJob& job) {
  globalInit();
  std::string path;
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  std::size_t start = 0;
  // The comparison includes the end so that a trailing slash yields one last empty segment and is
  // kept in the path.
  while (start <= job.file.size()) {
    std::size_t end = job.file.find('/', start);
    if (end == std::string::npos) end = job.file.size();
    const std::string segment = job.file.substr(start, end - start);
    char* escaped =
        curl ? curl_easy_escape(curl.get(), segment.c_str(), static_cast<int>(segment.size())) : nullptr;
    if (start > 0) path += '/';
    path += escaped != nullptr ? escaped : segment;
    curl_free(escaped);
    start = end + 1;
  }
  // A colon can only mean an IPv6 address here, and a URL needs brackets around it to tell its
  // colons from the one before the port.
  std::string host = job.host.find(':') != std::string::npos ? "[" + job.host + "]" : job.host;
  return job.protocol + "://" + host + ":" + std::to_string(job.port) + "/" + path;
}

// Binds with port 0, which makes the system choose an unused port, then reads the choice back with
// getsockname.
uint16_t freeLoopbackPort(bool udp) {
  const int fd = ::socket(AF_INET, udp ? SOCK_DGRAM : SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("cannot open a socket to find a free port");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof addr;
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0;
  ::close(fd);
  if (!ok) throw std::runtime_error("cannot find a free loopback port");
  return ntohs(addr.sin_port);
}

// Returns lowercase hex, high half of each byte first, so byte 0xA7 gives "a7". A failed digest
// gives an empty string.
std::string sha256Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
    return std::string();
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned int k = 0; k < length; ++k) {
    out += digits[digest[k] >> 4];
    out += digits[digest[k] & 15];
  }
  return out;
}

namespace {

// The address of a request is the peer's word: the simulated device only reaches file servers on this
// machine (loopback or one of its own interface addresses), so no request can send traffic elsewhere.
bool isAddressOfThisMachine(const std::string& host) {
  if (host == "localhost") return true;
  in_addr v4{};
  in6_addr v6{};
  const bool isV4 = inet_pton(AF_INET, host.c_str(), &v4) == 1;
  const bool isV6 = !isV4 && inet_pton(AF_INET6, host.c_str(), &v6) == 1;
  // Names other than "localhost" are refused without being looked up.
  if (!isV4 && !isV6) return false;
  if (isV4 && (ntohl(v4.s_addr) >> 24) == 127) return true;
  if (isV6 && IN6_IS_ADDR_LOOPBACK(&v6)) return true;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (ifaddrs* a = list; a != nullptr && !found; a = a->ifa_next) {
    // getifaddrs may list an interface that has no address.
    if (a->ifa_addr == nullptr) continue;
    if (isV4 && a->ifa_addr->sa_family == AF_INET)
      found = reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr == v4.s_addr;
    else if (isV6 && a->ifa_addr->sa_family == AF_INET6)
      found = IN6_ARE_ADDR_EQUAL(&reinterpret_cast<const sockaddr_in6*>(a->ifa_addr)->sin6_addr, &v6);
  }
  freeifaddrs(list);
  return found;
}

}  // namespace

TransferRecord runTransfer(const TransferJob& job, const std::atomic<bool>& abort, std::string* fetched) {
  globalInit();
  TransferRecord rec;
  rec.direction = job.upload ? "upload" : "download";
  rec.protocol = job.protocol;
  rec.file = job.file;
  // Filled in before the checks, so that the record of a refused job still shows the URL it asked
  // for.
  rec.url = transferUrl(job);
  if (job.file.empty()) {
    rec.error = "no file name to transfer";
    return rec;
  }
  if (job.host.empty() || job.host == "0.0.0.0") {
    rec.error = "no file-server address to reach (IpAddr \"" + job.host + "\")";
    return rec;
  }
  if (!isAddressOfThisMachine(job.host)) {
    rec.error = "the file server at \"" + job.host +
                "\" is not on this machine; the simulated device reaches only loopback or this machine's own "
                "addresses";
    return rec;
  }
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    rec.error = "libcurl could not start a transfer";
    return rec;
  }
  char errorBuffer[CURL_ERROR_SIZE] = {0};
  std::string received;
  Upload up{&job.content};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, rec.url.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
  // Keeps libcurl from using signals for its timeouts, which would be unsafe in a process with
  // several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // A TFTP server that is not there never answers; the device gives up soon.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 3L);
  // libcurl takes 0 as no time limit, hence the minimum of one second.
  curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(std::max<uint32_t>(job.timeoutSec, 1)));
  // libcurl calls the progress function only while this option is 0; without it the abort flag
  // would go unnoticed during a transfer.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &abort);
  if (job.upload) {
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(c, CURLOPT_READDATA, &up);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(job.content.size()));
    if (job.protocol == "ftp") curl_easy_setopt(c, CURLOPT_FTP_CREATE_MISSING_DIRS, CURLFTP_CREATE_DIR);
  } else {
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeDownload);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &received);
  }
  // A server that is still starting refuses connections for a moment; a device tries again for a while.
  const auto retryUntil = std::chrono::steady_clock::now() +
                          std::chrono::seconds(std::min<uint32_t>(kConnectRetrySec, job.timeoutSec));
  CURLcode code = curl_easy_perform(c);
  // Only a failed connection is retried; other errors end the loop at once. A job with timeoutSec
  // 2 retries for about 2 seconds instead of 5, and one with 0 gets a single attempt.
  while (code == CURLE_COULDNT_CONNECT && !abort && std::chrono::steady_clock::now() < retryUntil) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Each attempt starts from the beginning, so what the last one received, sent or reported must
    // be cleared.
    received.clear();
    up.offset = 0;
    errorBuffer[0] = 0;
    code = curl_easy_perform(c);
  }
  if (code != CURLE_OK) {
    rec.error = std::string(rec.direction == "upload" ? "upload of " : "download of ") + rec.url +
                " failed: " + (errorBuffer[0] != 0 ? errorBuffer : curl_easy_strerror(code));
    return rec;
  }
  const std::string& moved = job.upload ? job.content : received;
  rec.ok = true;
  rec.size = moved.size();
  // The digest must be taken before the move below, because for a download moved refers to
  // received.
  rec.sha256 = sha256Hex(moved);
  if (fetched != nullptr) *fetched = std::move(received);
  return rec;
}

}  // namespace vantor_sim
