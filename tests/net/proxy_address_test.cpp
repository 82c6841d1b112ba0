#include "net/proxy_address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lumvex {
namespace {

// What a text reads as, and the "host:port" it gives back (brackets restored, leading zeros of
// the port gone); a case without an address is text that is refused.
TEST(ProxyAddressTest, ReadsSchemeLoginHostAndPort) {
  using S = ProxyScheme;
  struct Case {
    const char* text;
    std::optional<ProxyAddress> parsed = std::nullopt;
    const char* host_port = "";
  };
  const Case cases[] = {
      {"1.2.3.4:8080", ProxyAddress{S::kHttp, "1.2.3.4", 8080}, "1.2.3.4:8080"},
      {"proxy.example-1.org:1", ProxyAddress{S::kHttp, "proxy.example-1.org", 1},
       "proxy.example-1.org:1"},
      {"h:65535", ProxyAddress{S::kHttp, "h", 65535}, "h:65535"},
      {"1.2.3.4:08080", ProxyAddress{S::kHttp, "1.2.3.4", 8080}, "1.2.3.4:8080"},
      {"[::1]:3128", ProxyAddress{S::kHttp, "::1", 3128}, "[::1]:3128"},
      {"[2001:db8::8]:3128", ProxyAddress{S::kHttp, "2001:db8::8", 3128}, "[2001:db8::8]:3128"},
      {"[::ffff:1.2.3.4]:80", ProxyAddress{S::kHttp, "::ffff:1.2.3.4", 80}, "[::ffff:1.2.3.4]:80"},
      // Each scheme, in any letter case; "http://" is what no scheme means.
      {"http://127.0.0.1:8080", ProxyAddress{S::kHttp, "127.0.0.1", 8080}, "127.0.0.1:8080"},
      {"HTTP://proxy.example:3128", ProxyAddress{S::kHttp, "proxy.example", 3128},
       "proxy.example:3128"},
      {"socks4://1.2.3.4:1080", ProxyAddress{S::kSocks4, "1.2.3.4", 1080}, "1.2.3.4:1080"},
      {"socks4a://1.2.3.4:1080", ProxyAddress{S::kSocks4a, "1.2.3.4", 1080}, "1.2.3.4:1080"},
      {"Socks5://1.2.3.4:1080", ProxyAddress{S::kSocks5, "1.2.3.4", 1080}, "1.2.3.4:1080"},
      {"SOCKS5h://[::1]:1080", ProxyAddress{S::kSocks5h, "::1", 1080}, "[::1]:1080"},
      // A login stays apart from host and port; the password may hold ':'.
      {"admin:8080@127.0.0.8:31000", ProxyAddress{S::kHttp, "127.0.0.8", 31000, {"admin", "8080"}},
       "127.0.0.8:31000"},
      {"http://u:a:b@[::1]:3128", ProxyAddress{S::kHttp, "::1", 3128, {"u", "a:b"}}, "[::1]:3128"},
      {"socks5://bob:4444@127.0.0.10:31022",
       ProxyAddress{S::kSocks5, "127.0.0.10", 31022, {"bob", "4444"}}, "127.0.0.10:31022"},
      // Letters before "://" that name no scheme are a login's user.
      {"x1://pw@1.2.3.4:80", ProxyAddress{S::kHttp, "1.2.3.4", 80, {"x1", "//pw"}}, "1.2.3.4:80"},
      // Ports out of range or not decimal.
      {"1.2.3.4:0"},
      {"1.2.3.4:65536"},
      {"1.2.3.4:123456"},
      {"1.2.3.4:80a"},
      {"1.2.3.4:-80"},
      {"1.2.3.4:"},
      {"1.2.3.4: 80"},
      {"[::1]:65536"},
      // Hosts that are none.
      {":"},
      {""},
      {":8080"},
      {"a b:80"},
      {"北京:80"},
      {"-rf:80"},
      {"a\n:80"},
      {"..:80"},
      {"_:80"},
      {"1.2.3.4.5:80"},
      {"999.999.999.999:80"},
      {"::1:80"},
      {"[]:80"},
      {"[1.2.3.4]:80"},
      {"[fe80::1%eth0]:80"},
      {"[::g]:80"},
      {"::1]:80"},
      // Wrong shape: no port, two ports, blanks, a broken login or scheme.
      {"1.2.3.4"},
      {"1.2.3.4:80:80"},
      {" 1.2.3.4:80"},
      {"[::1]"},
      {"[::1]x:80"},
      {"[::1]:80:80"},
      {"user@1.2.3.4:80"},
      {"u:p@:80"},
      {"u:p@[::1]"},
      {"https://1.2.3.4:80"},
      {"socks6://1.2.3.4:80"},
      {"socks5://"},
      {"socks5://1.2.3.4"},
      {"socks5://socks5://1.2.3.4:80"},
      {" socks5://1.2.3.4:80"},
  };
  for (const Case& c : cases) {
    const std::optional<ProxyAddress> parsed = ParseProxyAddress(c.text);
    EXPECT_EQ(parsed, c.parsed) << c.text;
    if (parsed && c.parsed) {
      EXPECT_EQ(parsed->HostPort(), c.host_port) << c.text;
    }
  }
}

// Duplicate rows of one proxy: the same scheme, host and port, whatever the letter case.
TEST(ProxyAddressTest, SameProxyComparesSchemeHostAndPort) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"1.2.3.4:80", "1.2.3.4:80", true},
      {"1.2.3.4:80", "1.2.3.4:080", true},
      {"Proxy.Example:80", "proxy.example:80", true},
      {"SOCKS5://1.2.3.4:1080", "socks5://1.2.3.4:1080", true},
      {"[2001:DB8::1]:80", "[2001:db8::1]:80", true},
      {"http://1.2.3.4:80", "1.2.3.4:80", true},
      {"u:p@1.2.3.4:80", "1.2.3.4:80", true},  // the login is how, not which
      {"1.2.3.4:80", "1.2.3.4:81", false},
      {"1.2.3.4:80", "1.2.3.5:80", false},
      {"1.2.3.4:1080", "socks5://1.2.3.4:1080", false},  // HTTP and SOCKS on one port
      {"socks4://1.2.3.4:1080", "socks5://1.2.3.4:1080", false},
      {"socks4://1.2.3.4:1080", "socks4a://1.2.3.4:1080", false},
      {"socks5://1.2.3.4:1080", "socks5h://1.2.3.4:1080", false},
      // Not addresses: only the very same text.
      {":", ":", true},
      {"a b:80", "a b:80", true},
      {"a b:80", "A B:80", false},
      {":", "1.2.3.4:80", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameProxyAddress(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(SameProxyAddress(c.b, c.a), c.same) << c.b << " / " << c.a;
  }
}

}  // namespace
}  // namespace lumvex
