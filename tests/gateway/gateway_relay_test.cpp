// The relay against upstreams of its own making on loopback: ones that refuse, hang, refuse with
// their own status or botch a SOCKS reply, each in front of a working one; a hostile client; the
// allow list.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "gateway/gateway.h"
#include "gateway/wire_format.h"

namespace lumvex::gateway {
namespace {

// What the working upstream answers, through CONNECT or to a forwarded request.
constexpr char kGoodPage[] = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\ngood";

void SendAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

// Bytes up to and with the first empty line, or up to the end.
std::string ReadHead(int fd) {
  std::string head;
  char c;
  while (head.find("\r\n\r\n") == std::string::npos && ::recv(fd, &c, 1, 0) == 1) head += c;
  return head;
}

std::string ReadExactly(int fd, std::size_t size) {
  std::string bytes(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::recv(fd, bytes.data() + got, size - got, 0);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

std::string ReadToEnd(int fd) {
  std::string bytes;
  char buffer[4096];
  ssize_t n;
  while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
  return bytes;
}

// A loopback server running `serve` on each connection, on a thread of its own; the destructor
// ends them all (a hanging one by shutting its socket).
class ScriptServer {
 public:
  explicit ScriptServer(std::function<void(int fd)> serve) : serve_(std::move(serve)) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listen_fd_, 64);
    socklen_t size = sizeof address;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] {
      for (;;) {
        const int fd = ::accept(listen_fd_, nullptr, nullptr);
        if (fd < 0) return;
        std::lock_guard lock(mutex_);
        ++accepted_;
        fds_.push_back(fd);
        workers_.emplace_back([this, fd] {
          serve_(fd);
          ::shutdown(fd, SHUT_RDWR);  // closed at the end, so that its number is not reused
        });
      }
    });
  }
  ~ScriptServer() {
    ::shutdown(listen_fd_, SHUT_RDWR);
    acceptor_.join();
    ::close(listen_fd_);
    std::lock_guard lock(mutex_);
    for (const int fd : fds_) ::shutdown(fd, SHUT_RDWR);
    for (std::thread& worker : workers_) worker.join();
    for (const int fd : fds_) ::close(fd);
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  int Accepted() const {
    std::lock_guard lock(mutex_);
    return accepted_;
  }

 private:
  std::function<void(int)> serve_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::vector<int> fds_;
  std::vector<std::thread> workers_;
  int accepted_ = 0;
};

// An HTTP proxy that answers every request, and every CONNECT's tunnelled request, with kGoodPage.
void GoodHttpProxy(int fd) {
  if (ReadHead(fd).starts_with("CONNECT")) {
    SendAll(fd, "HTTP/1.1 200 Connection established\r\n\r\n");
    ReadHead(fd);
  }
  SendAll(fd, kGoodPage);
}

// The down events of a gateway, waited for.
struct DownLog {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<std::string, UpstreamFailure>> downs;

  GatewayEvents Events() {
    GatewayEvents events;
    events.down = [this](const std::string& address, UpstreamFailure failure, int) {
      std::lock_guard lock(mutex);
      downs.emplace_back(address, failure);
      changed.notify_all();
    };
    return events;
  }
};

// A client connection to the gateway, from `from` (127.0.0.1 when empty); reads give up after
// 20 s so a hang fails the test instead of stalling it.
int Connect(int port, const char* from = nullptr) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const timeval limit{20, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  if (from != nullptr) {
    ::inet_pton(AF_INET, from, &address.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return fd;
}

std::unique_ptr<Gateway> StartGateway(GatewayOptions options, GatewayEvents events) {
  options.http_listen = "127.0.0.1:0";
  options.socks_listen = "127.0.0.1:0";
  options.rotation = Rotation::kBest;
  options.upstream_seconds = 1;
  auto gateway = std::make_unique<Gateway>(options, std::move(events));
  const std::optional<std::string> error = gateway->Start();
  EXPECT_FALSE(error.has_value()) << *error;
  return gateway;
}

// The whole reply to a plain request and to a CONNECT'ed one through the HTTP port, and the body
// fetched through the SOCKS5 port.
std::string PlainRequest(int port) {
  const int fd = Connect(port);
  SendAll(fd, "GET http://site.test/ HTTP/1.1\r\nHost: site.test\r\n\r\n");
  std::string reply = ReadToEnd(fd);
  ::close(fd);
  return reply;
}
std::string TunnelledRequest(int port) {
  const int fd = Connect(port);
  SendAll(fd, "CONNECT site.test:80 HTTP/1.1\r\nHost: site.test:80\r\n\r\n");
  std::string reply = ReadHead(fd);
  if (reply.find(" 200 ") != std::string::npos) {
    SendAll(fd, "GET / HTTP/1.1\r\nHost: site.test\r\n\r\n");
    reply = ReadToEnd(fd);
  }
  ::close(fd);
  return reply;
}
std::string SocksRequest(int port) {
  const int fd = Connect(port);
  SendAll(fd, std::string("\x05\x01\x00", 3));
  std::string reply = ReadExactly(fd, 2);
  SendAll(fd, std::string("\x05\x01\x00\x03\x09site.test\x00\x50", 16));
  reply = ReadExactly(fd, 10);
  if (reply.size() == 10 && reply[1] == 0) {
    SendAll(fd, "GET / HTTP/1.1\r\nHost: site.test\r\n\r\n");
    reply = ReadToEnd(fd);
  }
  ::close(fd);
  return reply;
}

TEST(GatewayRelayTest, AFailingUpstreamIsLeftForTheNextBeforeTheClientSeesAnything) {
  const struct {
    const char* name;
    const char* scheme;
    std::function<void(int)> serve;  // null: a port nothing listens on
    UpstreamFailure failure;
    bool marked_down = true;
  } kCases[] = {
      {"refuses", "", nullptr, UpstreamFailure::kRefused},
      {"accepts and hangs", "", [](int fd) { ReadToEnd(fd); }, UpstreamFailure::kTimeout},
      {"wants a login", "",
       [](int fd) {
         ReadHead(fd);
         SendAll(fd, "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic\r\n"
                     "Content-Length: 0\r\n\r\n");
       },
       UpstreamFailure::kProxySaid},
      {"denies by its rules", "",
       [](int fd) {
         ReadHead(fd);
         SendAll(fd, "HTTP/1.1 403 Forbidden\r\nServer: squid/5.7\r\nX-Squid-Error: "
                     "ERR_ACCESS_DENIED 0\r\nContent-Length: 0\r\n\r\n");
       },
       UpstreamFailure::kProxySaid},
      // Left for the next, but not blamed: the site may be what is down.
      {"cannot reach the site", "",
       [](int fd) {
         ReadHead(fd);
         SendAll(fd, "HTTP/1.1 503 Service Unavailable\r\nServer: squid/5.7\r\n"
                     "Content-Length: 0\r\n\r\n");
       },
       UpstreamFailure::kProxySaid, false},
      {"botches its SOCKS5 reply", "socks5h://",
       [](int fd) {
         ReadExactly(fd, 3);
         SendAll(fd, std::string("\x05\x00", 2));
         char request[512];
         if (::recv(fd, request, sizeof request, 0) > 0) SendAll(fd, "HTTP/1.0 400 what\r\n\r\n");
       },
       UpstreamFailure::kHandshakeFailed},
  };
  ScriptServer good(GoodHttpProxy);
  for (const auto& c : kCases) {
    std::optional<ScriptServer> bad;
    std::string bad_address = "127.0.0.1:1";
    if (c.serve) bad_address = bad.emplace(c.serve).Address();
    bad_address = c.scheme + bad_address;
    // Each way in: plain, CONNECT, SOCKS5; the bad upstream is marked down on the first.
    for (int way = 0; way < 3; ++way) {
      DownLog log;
      std::unique_ptr<Gateway> gateway = StartGateway({}, log.Events());
      gateway->SetUpstreams({{bad_address, true, 10}, {good.Address(), true, 1}});
      const std::string reply = way == 0   ? PlainRequest(gateway->HttpPort())
                                : way == 1 ? TunnelledRequest(gateway->HttpPort())
                                           : SocksRequest(gateway->SocksPort());
      EXPECT_NE(reply.find("good"), std::string::npos) << c.name << " way " << way << ": " << reply;
      gateway->Stop();
      ASSERT_EQ(log.downs.size(), c.marked_down ? 1u : 0u) << c.name << " way " << way;
      if (!c.marked_down) continue;
      EXPECT_EQ(log.downs[0].first, bad_address) << c.name;
      EXPECT_EQ(log.downs[0].second, c.failure) << c.name << " way " << way;
      EXPECT_EQ(gateway->WorkingCount(), 1u) << c.name;
    }
  }
}

TEST(GatewayRelayTest, WithNoUpstreamWorkingTheClientIsToldSo) {
  DownLog log;
  std::unique_ptr<Gateway> gateway = StartGateway({}, log.Events());
  gateway->SetUpstreams({{"127.0.0.1:1", true, 1}});
  const std::string plain = PlainRequest(gateway->HttpPort());
  EXPECT_TRUE(plain.starts_with("HTTP/1.1 502 Bad Gateway\r\n")) << plain;
  EXPECT_TRUE(plain.ends_with("\r\n\r\nno upstream proxy works\n")) << plain;
  // Now down, none is left to try: SOCKS5 general failure.
  EXPECT_EQ(SocksRequest(gateway->SocksPort()), std::string("\x05\x01\x00\x01\0\0\0\0\0\0", 10));
}

TEST(GatewayRelayTest, ReplyBytesThatReachedTheClientAreNeverRetried) {
  // The first upstream sends the start of a reply and dies: the client keeps what it got, and no
  // second upstream is asked.
  ScriptServer cut([](int fd) {
    ReadHead(fd);
    SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart");
  });
  ScriptServer good(GoodHttpProxy);
  std::unique_ptr<Gateway> gateway = StartGateway({}, {});
  gateway->SetUpstreams({{cut.Address(), true, 10}, {good.Address(), true, 1}});
  const std::string reply = PlainRequest(gateway->HttpPort());
  EXPECT_TRUE(reply.ends_with("\r\n\r\npart")) << reply;
  EXPECT_EQ(good.Accepted(), 0);
}

TEST(GatewayRelayTest, AClientHeadWithoutEndIsRefusedNotBuffered) {
  std::unique_ptr<Gateway> gateway = StartGateway({}, {});
  const int fd = Connect(gateway->HttpPort());
  SendAll(fd, "GET http://site.test/ HTTP/1.1\r\n");
  const std::string endless(64 * 1024, 'x');
  SendAll(fd, "X-Long: " + endless);
  const std::string reply = ReadToEnd(fd);
  EXPECT_TRUE(reply.starts_with("HTTP/1.1 431 ")) << reply.substr(0, 80);
  ::close(fd);
}

TEST(GatewayRelayTest, ClientsOutsideTheAllowListAreClosedAtOnce) {
  const struct {
    std::vector<AllowRange> allow;
    const char* from;
    bool served;
  } kCases[] = {
      {{{"127.0.0.1", 32}}, "127.0.0.2", false},
      {{{"127.0.0.1", 32}}, "127.0.0.1", true},
      {{}, "127.0.0.2", true},  // no list: any loopback client
      {{{"10.0.0.0", 8}}, "127.0.0.1", false},
  };
  for (const auto& c : kCases) {
    GatewayOptions options;
    options.allow = c.allow;
    std::unique_ptr<Gateway> gateway = StartGateway(options, {});
    const int fd = Connect(gateway->HttpPort(), c.from);
    SendAll(fd, "GET http://site.test/ HTTP/1.1\r\n\r\n");
    const std::string reply = ReadToEnd(fd);
    // Served: told that no upstream works; refused: closed without a word.
    EXPECT_EQ(reply.starts_with("HTTP/1.1 502"), c.served) << c.from << ": " << reply;
    EXPECT_EQ(reply.empty(), !c.served) << c.from;
    ::close(fd);
  }
}

TEST(GatewayRelayTest, StartRefusesAnOpenRelay) {
  const struct {
    const char* listen;
    std::vector<AllowRange> allow;
    bool starts;
  } kCases[] = {
      {"0.0.0.0:0", {}, false},
      {"0.0.0.0:0", {{"127.0.0.0", 8}}, true},
      {"[::1]:0", {}, true},
      {"localhost:0", {}, false},  // a name is no listen address
  };
  for (const auto& c : kCases) {
    GatewayOptions options;
    options.http_listen = c.listen;
    options.allow = c.allow;
    Gateway gateway(options, {});
    const std::optional<std::string> error = gateway.Start();
    EXPECT_EQ(!error.has_value(), c.starts) << c.listen << ": " << error.value_or("");
    EXPECT_EQ(gateway.HttpPort() != 0, c.starts) << c.listen;
  }
}

TEST(GatewayWireTest, ClientTargetsAreReadStrictly) {
  // What a client names goes into request lines upstream: nothing may smuggle bytes there.
  const struct {
    const char* target;
    bool absolute;    // an absolute-form target, else a CONNECT authority
    const char* host;  // nullptr: refused
    int port;
    const char* path;
  } kCases[] = {
      {"site.test:443", false, "site.test", 443, ""},
      {"[::1]:8080", false, "::1", 8080, ""},
      {"::1:8080", false, nullptr, 0, ""},
      {"a b:80", false, nullptr, 0, ""},
      {"site.test\r\nX-Evil: 1:80", false, nullptr, 0, ""},
      {"site.test:0", false, nullptr, 0, ""},
      {"site.test:65536", false, nullptr, 0, ""},
      {"http://site.test/p?q=1#frag", true, "site.test", 80, "/p?q=1"},
      {"HTTP://Site.test:8080", true, "Site.test", 8080, "/"},
      {"http://[::1]/x", true, "::1", 80, "/x"},
      {"http://user:pw@site.test/", true, nullptr, 0, ""},
      {"https://site.test/", true, nullptr, 0, ""},
      {"/origin/form", true, nullptr, 0, ""},
  };
  for (const auto& c : kCases) {
    std::optional<Destination> destination;
    std::string path;
    if (c.absolute) {
      if (std::optional<AbsoluteTarget> target = ParseAbsoluteTarget(c.target)) {
        destination = target->destination;
        path = target->path;
      }
    } else {
      destination = ParseAuthority(c.target);
    }
    ASSERT_EQ(destination.has_value(), c.host != nullptr) << c.target;
    if (!destination) continue;
    EXPECT_EQ(destination->host, c.host) << c.target;
    EXPECT_EQ(destination->port, c.port) << c.target;
    EXPECT_EQ(path, c.path) << c.target;
  }
}

TEST(GatewayWireTest, AForwardedHeadClosesAndCarriesOnlyTheUpstreamsLogin) {
  const std::optional<RequestHead> head = ParseRequestHead(
      "GET http://site.test/ HTTP/1.1\r\nHost: site.test\r\nProxy-Connection: keep-alive\r\n"
      "Proxy-Authorization: Basic Y2xpZW50OnNlY3JldA==\r\nConnection: keep-alive\r\n\r\n");
  ASSERT_TRUE(head.has_value());
  EXPECT_EQ(ForwardedHead(*head, head->target, {"u", "p"}),
            "GET http://site.test/ HTTP/1.1\r\nHost: site.test\r\n"
            "Proxy-Authorization: Basic dTpw\r\nConnection: close\r\n\r\n");
  // Through a tunnel: origin form, and no login for the site to see.
  EXPECT_EQ(ForwardedHead(*head, "/", {"u", "p"}),
            "GET / HTTP/1.1\r\nHost: site.test\r\nConnection: close\r\n\r\n");
}

}  // namespace
}  // namespace lumvex::gateway
