#include "text/proxy_host.h"

#include <gtest/gtest.h>

#include <string>

namespace lumvex::text {
namespace {

TEST(IsProxyHostTest, AddressesAndNames) {
  struct Case {
    std::string host;
    bool taken;
  };
  const Case cases[] = {
      // IPv4: four decimal parts of at most three digits, each up to 255.
      {"1.2.3.4", true},
      {"0.0.0.0", true},
      {"255.255.255.255", true},
      {"010.1.1.1", true},
      {"256.1.1.1", false},
      {"999.999.999.999", false},
      {"1.2.3", false},
      {"1.2.3.4.5", false},
      {"1..3.4", false},
      {"1.2.3.4.", false},
      {"0001.2.3.4", false},
      {"1234", false},
      // IPv6 only in brackets, as inet_pton reads it.
      {"[::1]", true},
      {"[2001:db8::7]", true},
      {"[::ffff:1.2.3.4]", true},
      {"[fe80::1%eth0]", false},
      {"[1.2.3.4]", false},
      {"[]", false},
      {"::1", false},
      // DNS names: letters, digits and inner hyphens, at least one letter.
      {"localhost", true},
      {"proxy.example", true},
      {"a-b.c9.example", true},
      {"1.2.3.4a", true},
      {"-rf", false},
      {"..", false},
      {"_", false},
      {"a_b.example", false},
      {"a..b", false},
      {".a", false},
      {"a.", false},
      {"-a.example", false},
      {"a-.example", false},
      {"a b", false},
      {"a\x1B", false},
      {"北京", false},
      {"", false},
      {std::string(63, 'a') + ".example", true},
      {std::string(64, 'a') + ".example", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsProxyHost(c.host), c.taken) << c.host;
  // 253 bytes in all at most: four labels of 63 and one of 1, joined by dots, is 257.
  const std::string label(63, 'a');
  EXPECT_TRUE(IsProxyHost(label + "." + label + "." + label + "." + std::string(61, 'b')));
  EXPECT_FALSE(IsProxyHost(label + "." + label + "." + label + "." + std::string(62, 'b')));
}

TEST(ReadLoginPrefixTest, UserColonPasswordAt) {
  struct Case {
    std::string_view text;
    std::optional<LoginPrefix> expected;
  };
  const auto login = [](std::string user, std::string password, std::size_t length) {
    return std::optional<LoginPrefix>(LoginPrefix{{std::move(user), std::move(password)}, length});
  };
  const Case cases[] = {
      {"bob:4444@127.0.0.10:31022", login("bob", "4444", 9)},
      {"u:@h:1", login("u", "", 3)},
      {"u:a:b@h:1", login("u", "a:b", 6)},
      {"u:%41#/?@h:1", login("u", "%41#/?", 9)},
      {"u:p@q@h:1", login("u", "p", 4)},  // the first '@' ends it
      {"1.2.3.4:80", std::nullopt},
      {"user@h:1", std::nullopt},
      {":p@h:1", std::nullopt},
      {"u s:p@h:1", std::nullopt},
      {"u:p\t@h:1", std::nullopt},
      {"u:p\x7F@h:1", std::nullopt},
      {"u:p|q@h:1", std::nullopt},  // '|' would cut the list file's cells
  };
  for (const Case& c : cases) {
    const std::optional<LoginPrefix> got = ReadLoginPrefix(c.text);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
    if (!got) continue;
    EXPECT_EQ(got->login, c.expected->login) << c.text;
    EXPECT_EQ(got->length, c.expected->length) << c.text;
  }
}

TEST(MaskPasswordTest, OnlyThePasswordIsHidden) {
  struct Case {
    std::string_view address;
    std::string_view shown;
    std::string_view without_login;
  };
  const Case cases[] = {
      {"admin:8080@127.0.0.8:31000", "admin:***@127.0.0.8:31000", "127.0.0.8:31000"},
      {"socks5://bob:4444@127.0.0.10:31022", "socks5://bob:***@127.0.0.10:31022",
       "socks5://127.0.0.10:31022"},
      {"http://u:@h:1", "http://u:***@h:1", "http://h:1"},
      {"u:a:b@[::1]:80", "u:***@[::1]:80", "[::1]:80"},
      {"1.2.3.4:80", "1.2.3.4:80", "1.2.3.4:80"},
      {"socks5://1.2.3.4:80", "socks5://1.2.3.4:80", "socks5://1.2.3.4:80"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MaskPassword(c.address), c.shown) << c.address;
    ProxyLogin login;
    EXPECT_EQ(WithoutLogin(c.address, &login), c.without_login) << c.address;
    EXPECT_EQ(login.Empty(), c.address == c.without_login) << c.address;
  }
}

}  // namespace
}  // namespace lumvex::text
