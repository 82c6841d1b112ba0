#include "sysproxy/proxy_address.h"

#include <gtest/gtest.h>

#include <string>

namespace lumvex {
namespace {

TEST(ProxyAddressTest, TakesHostAndPortInRange) {
  EXPECT_EQ(ParseProxyAddress("1.2.3.4:8080"), (ProxyAddress{"1.2.3.4", 8080}));
  EXPECT_EQ(ParseProxyAddress("proxy.example-1.org:1"), (ProxyAddress{"proxy.example-1.org", 1}));
  EXPECT_EQ(ParseProxyAddress("h:65535"), (ProxyAddress{"h", 65535}));
  EXPECT_EQ(ParseProxyAddress("1.2.3.4:08080")->Text(), "1.2.3.4:8080");
}

// A SOCKS row's address: any of its schemes, in any case, is the desktop's one SOCKS setting.
TEST(ProxyAddressTest, TakesASocksSchemeInFront) {
  for (const char* scheme : {"socks4://", "socks4a://", "socks5://", "SOCKS5h://"}) {
    const std::string text = std::string(scheme) + "1.2.3.4:1080";
    EXPECT_EQ(ParseProxyAddress(text), (ProxyAddress{"1.2.3.4", 1080, true})) << text;
    EXPECT_EQ(ParseProxyAddress(text)->Text(), "socks://1.2.3.4:1080");
  }
  for (const char* bad : {"socks5://", "socks5://1.2.3.4", "socks6://1.2.3.4:80",
                          "socks5://socks5://1.2.3.4:80", " socks5://1.2.3.4:80"}) {
    EXPECT_FALSE(ParseProxyAddress(bad)) << bad;
  }
}

// "http://" names what no scheme means, as a user may write it; a login stays apart from the
// address the desktop shows.
TEST(ProxyAddressTest, TakesHttpSchemeAndALogin) {
  struct Case {
    const char* text;
    ProxyAddress parsed;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080", {"127.0.0.1", 8080}},
      {"HTTP://proxy.example:3128", {"proxy.example", 3128}},
      {"admin:8080@127.0.0.8:31000", {"127.0.0.8", 31000, false, {"admin", "8080"}}},
      {"http://u:a:b@[::1]:3128", {"::1", 3128, false, {"u", "a:b"}}},
      {"socks5://bob:4444@127.0.0.10:31022", {"127.0.0.10", 31022, true, {"bob", "4444"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseProxyAddress(c.text), c.parsed) << c.text;
    EXPECT_EQ(ParseProxyAddress(c.text)->Text().find('@'), std::string::npos) << c.text;
  }
}

TEST(ProxyAddressTest, RefusesWhatIsNotHostColonPort) {
  for (const char* bad : {":",
                          "",
                          "1.2.3.4:",
                          ":8080",
                          "a b:80",
                          "1.2.3.4:0",
                          "1.2.3.4:65536",
                          "1.2.3.4:123456",
                          "1.2.3.4:80a",
                          "1.2.3.4:-80",
                          "1.2.3.4",
                          "::1:80",
                          "1.2.3.4:80:80",
                          " 1.2.3.4:80",
                          "1.2.3.4: 80",
                          "北京:80",
                          "-h:80",
                          "a\n:80",
                          "-rf:80",
                          "..:80",
                          "_:80",
                          "1.2.3.4.5:80",
                          "999.999.999.999:80",
                          "user@1.2.3.4:80",
                          "u:p@:80",
                          "u:p@[::1]",
                          "https://1.2.3.4:80"}) {
    EXPECT_FALSE(ParseProxyAddress(bad)) << bad;
  }
}

TEST(ProxyAddressTest, TakesIpv6InBracketsAndGivesTheHostWithoutThem) {
  for (const char* host : {"::1", "2001:db8::8", "::ffff:1.2.3.4"}) {
    const std::string text = "[" + std::string(host) + "]:3128";
    const auto parsed = ParseProxyAddress(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(*parsed, (ProxyAddress{host, 3128}));
    EXPECT_EQ(parsed->Text(), text);  // the brackets come back for display
  }
  for (const char* bad : {"[::1]", "[::1]:", "[::1]:65536", "[]:80", "[1.2.3.4]:80", "[::1]x:80",
                          "[::1]:80:80", "[fe80::1%eth0]:80", "[::g]:80", "::1]:80"}) {
    EXPECT_FALSE(ParseProxyAddress(bad)) << bad;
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
      {"1.2.3.4:80", "1.2.3.4:81", false},
      {"1.2.3.4:80", "1.2.3.5:80", false},
      {"1.2.3.4:1080", "socks5://1.2.3.4:1080", false},  // HTTP and SOCKS on one port
      {"socks4://1.2.3.4:1080", "socks5://1.2.3.4:1080", false},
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

TEST(ProxyAddressTest, CaptionCarriesTheFirstWordOfTheLocation) {
  EXPECT_EQ(IeProxyCaption("1.2.3.4:8080", "北京市 电信"), "1.2.3.4:8080 | 北京市");
  EXPECT_EQ(IeProxyCaption("1.2.3.4:8080", "北京市"), "1.2.3.4:8080 | 北京市");
  EXPECT_EQ(IeProxyCaption("1.2.3.4:8080", ""), "1.2.3.4:8080");
  EXPECT_EQ(IeProxyCaption("1.2.3.4:8080", "   "), "1.2.3.4:8080");
  // Leading spaces are not a word of their own.
  EXPECT_EQ(IeProxyCaption("1.2.3.4:8080", "  上海 联通"), "1.2.3.4:8080 | 上海");
}

TEST(ProxyAddressTest, CaptionAddressIsTheTextBeforeTheFirstBar) {
  EXPECT_EQ(CaptionAddress("1.2.3.4:8080 | 北京市"), "1.2.3.4:8080");
  EXPECT_EQ(CaptionAddress("1.2.3.4:8080"), "1.2.3.4:8080");
  EXPECT_EQ(CaptionAddress("1.2.3.4:8080 | a | b"), "1.2.3.4:8080");
  EXPECT_EQ(CaptionAddress(""), "");
}

}  // namespace
}  // namespace lumvex
