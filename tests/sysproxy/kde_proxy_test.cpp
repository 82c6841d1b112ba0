#include "sysproxy/kde_proxy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "app/temp_dir.h"
#include "platform/file_io.h"

namespace lumvex {
namespace {

using lumvex::testing::TempDir;

class KdeProxyTest : public ::testing::Test {
 protected:
  std::string Path() const { return dir_.File("config/kioslaverc"); }
  KdeProxy Make() {
    return KdeProxy(KdeProxyOptions{Path(), [this] { ++notified_; }});
  }
  std::string Text() const { return ReadWholeFile(Path()).value_or("<unreadable>"); }

  TempDir dir_;
  int notified_ = 0;
};

TEST_F(KdeProxyTest, EnableWritesKdesFormAndLeavesOtherGroupsAlone) {
  ASSERT_TRUE(EnsureDirectory(dir_.File("config")));
  ASSERT_TRUE(WriteWholeFile(Path(),
                             "[Cache Settings]\nMaxCacheSize=5120\n\n[Proxy Settings]\n"
                             "NoProxyFor=localhost\nProxyType=0\n"));
  struct stat before {};
  ASSERT_EQ(stat(Path().c_str(), &before), 0);
  KdeProxy proxy = Make();
  ASSERT_TRUE(proxy.Enable("1.2.3.4", 8080, ProxyKind::kHttpTunnel));
  EXPECT_EQ(Text(),
            "[Cache Settings]\nMaxCacheSize=5120\n\n[Proxy Settings]\n"
            "NoProxyFor=localhost\nProxyType=1\n"
            "httpProxy=http://1.2.3.4 8080\nhttpsProxy=http://1.2.3.4 8080\nsocksProxy=\n");
  EXPECT_EQ(proxy.Read(), (SystemProxySetting{true, "1.2.3.4", 8080}));
  EXPECT_EQ(notified_, 1);
  // Replaced by a rename, not rewritten in place, and no temporary file is left behind.
  struct stat after {};
  ASSERT_EQ(stat(Path().c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.File("config"))) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

// Each kind writes its address where KDE looks for it and empties the other two, whatever an
// earlier switch left there; the local gateway (kind unused) takes http and https to one port and
// socks to another; switching off keeps them.
TEST_F(KdeProxyTest, EachKindWritesItsKeysAndEmptiesTheOthers) {
  struct Case {
    ProxyKind kind;  // kHttp with a SOCKS port of 1080 below: the gateway
    const char* http;
    const char* https;
    const char* socks;
    SystemProxySetting read;
  };
  const Case cases[] = {
      {ProxyKind::kHttp, "http://1.2.3.4 8080", "", "", {true, "1.2.3.4", 8080, false}},
      {ProxyKind::kHttpTunnel,
       "http://1.2.3.4 8080",
       "http://1.2.3.4 8080",
       "",
       {true, "1.2.3.4", 8080, false}},
      {ProxyKind::kSocks, "", "", "socks://1.2.3.4 8080", {true, "1.2.3.4", 8080, true}},
      {ProxyKind::kHttp,
       "http://1.2.3.4 8080",
       "http://1.2.3.4 8080",
       "socks://1.2.3.4 1080",
       {true, "1.2.3.4", 8080, false}},
  };
  ASSERT_TRUE(EnsureDirectory(dir_.File("config")));
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteWholeFile(Path(),
                               "[Proxy Settings]\nProxyType=0\nhttpProxy=http://9.9.9.9 "
                               "99\nhttpsProxy=http://9.9.9.9 99\nsocksProxy=socks://9.9.9.9 "
                               "99\n"));
    KdeProxy proxy = Make();
    const bool gateway = std::string(c.socks).ends_with(" 1080");
    ASSERT_TRUE(gateway ? proxy.EnableGateway("1.2.3.4", 8080, 1080)
                        : proxy.Enable("1.2.3.4", 8080, c.kind));
    EXPECT_EQ(Text(), std::string("[Proxy Settings]\nProxyType=1\nhttpProxy=") + c.http +
                          "\nhttpsProxy=" + c.https + "\nsocksProxy=" + c.socks + "\n");
    EXPECT_EQ(proxy.Read(), c.read);
    ASSERT_TRUE(proxy.Disable());
    SystemProxySetting off = c.read;
    off.enabled = false;
    EXPECT_EQ(proxy.Read(), off);
  }
}

TEST_F(KdeProxyTest, DisableSetsTypeZeroAndKeepsTheAddresses) {
  KdeProxy proxy = Make();
  ASSERT_TRUE(
      proxy.Enable("5.6.7.8", 3128, ProxyKind::kHttpTunnel));  // creates the directory and the file
  ASSERT_TRUE(proxy.Disable());
  EXPECT_EQ(Text(),
            "[Proxy Settings]\nProxyType=0\n"
            "httpProxy=http://5.6.7.8 3128\nhttpsProxy=http://5.6.7.8 3128\nsocksProxy=\n");
  EXPECT_EQ(proxy.Read(), (SystemProxySetting{false, "5.6.7.8", 3128}));
  EXPECT_EQ(notified_, 2);
}

TEST_F(KdeProxyTest, ReadsTheColonFormAndAMissingFileAsOff) {
  KdeProxy proxy = Make();
  EXPECT_EQ(proxy.Read(), SystemProxySetting{});
  ASSERT_TRUE(EnsureDirectory(dir_.File("config")));
  ASSERT_TRUE(WriteWholeFile(Path(), "[Proxy Settings]\nProxyType=1\nhttpProxy=http://h:81/\n"));
  EXPECT_EQ(proxy.Read(), (SystemProxySetting{true, "h", 81}));
}

TEST_F(KdeProxyTest, Ipv6GoesInBracketsAndEveryAddressFormReadsBack) {
  ASSERT_TRUE(Make().Enable("::1", 3128, ProxyKind::kHttpTunnel));
  EXPECT_EQ(Text(),
            "[Proxy Settings]\nProxyType=1\nhttpProxy=http://[::1] 3128\n"
            "httpsProxy=http://[::1] 3128\nsocksProxy=\n");
  const std::pair<const char*, SystemProxySetting> cases[] = {
      {"h 82", {true, "h", 82}},
      {"http://[2001:db8::8]:8080/", {true, "2001:db8::8", 8080}},
      {"http://[::1]", {true, "::1", 0}},
      {"", {true, "", 0}}};
  for (const auto& [line, expected] : cases) {
    ASSERT_TRUE(WriteWholeFile(
        Path(), std::string("[Proxy Settings]\nProxyType=1\nhttpProxy=") + line + "\n"));
    EXPECT_EQ(Make().Read(), expected) << line;
  }
}

TEST_F(KdeProxyTest, AFileThatCannotBeReadIsNeverReplaced) {
  // A directory where the file should be: it cannot be read, so it must not be overwritten.
  ASSERT_TRUE(EnsureDirectory(dir_.File("config")));
  ASSERT_TRUE(EnsureDirectory(Path()));
  KdeProxy proxy = Make();
  EXPECT_FALSE(proxy.Enable("1.2.3.4", 8080, ProxyKind::kHttpTunnel));
  EXPECT_FALSE(proxy.Disable());
  EXPECT_TRUE(DirectoryExists(Path()));
  EXPECT_EQ(notified_, 0);
}

TEST(KioslavercPathTest, FollowsXdgConfigHomeThenHome) {
  auto env = [](std::map<std::string, std::string> vars) {
    return [vars](const char* name) -> const char* {
      auto it = vars.find(name);
      return it == vars.end() ? nullptr : it->second.c_str();
    };
  };
  EXPECT_EQ(KioslavercPath(env({{"XDG_CONFIG_HOME", "/x/cfg"}, {"HOME", "/home/u"}})),
            "/x/cfg/kioslaverc");
  EXPECT_EQ(KioslavercPath(env({{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}})),
            "/home/u/.config/kioslaverc");
  EXPECT_EQ(KioslavercPath(env({{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/home/u"}})),
            "/home/u/.config/kioslaverc");
  EXPECT_EQ(KioslavercPath(env({})), "");
  EXPECT_FALSE(KdeProxy(KdeProxyOptions{}).Available());
}

// KDE keeps an HTTP proxy's login in its address, percent-encoded so that KIO reads it as a URL;
// the next proxy without one drops it. A SOCKS login has no place there and is refused.
TEST_F(KdeProxyTest, AnHttpLoginGoesIntoTheAddress) {
  KdeProxy proxy = Make();
  ASSERT_TRUE(proxy.Enable("1.2.3.4", 8080, ProxyKind::kHttpTunnel, {"bob", "p:w#%/x"}));
  const std::string text = Text();
  EXPECT_NE(text.find("httpProxy=http://bob:p%3Aw%23%25%2Fx@1.2.3.4 8080\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("httpsProxy=http://bob:p%3Aw%23%25%2Fx@1.2.3.4 8080\n"), std::string::npos)
      << text;
  EXPECT_EQ(proxy.Read(), (SystemProxySetting{true, "1.2.3.4", 8080}));
  ASSERT_TRUE(proxy.Enable("::1", 3128, ProxyKind::kHttp, {"u", ""}));
  EXPECT_NE(Text().find("httpProxy=http://u:@[::1] 3128\n"), std::string::npos) << Text();
  EXPECT_EQ(proxy.Read(), (SystemProxySetting{true, "::1", 3128}));
  ASSERT_TRUE(proxy.Enable("5.6.7.8", 80, ProxyKind::kHttp));
  EXPECT_EQ(Text().find('@'), std::string::npos) << Text();

  EXPECT_FALSE(proxy.Enable("5.6.7.8", 1080, ProxyKind::kSocks, {"bob", "pw"}));
  EXPECT_EQ(Text().find("socks://"), std::string::npos) << Text();
}

}  // namespace
}  // namespace lumvex
