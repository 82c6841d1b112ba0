#include "proxylist/proxy_line_parser.h"

#include <gtest/gtest.h>

#include "text/codec.h"

namespace lumvex {
namespace {

ProxyEntry Row(std::string address, std::string port, std::string location = "") {
  ProxyEntry entry;
  entry.cells[kColAddress] = std::move(address);
  entry.cells[kColPort] = std::move(port);
  entry.cells[kColLocation] = std::move(location);
  return entry;
}

TEST(ParseProxyLineTest, LineFormsGiveTheirRows) {
  using Rows = std::vector<ProxyEntry>;
  struct Case {
    std::string_view line;
    Rows rows;
  };
  const Case cases[] = {
      {"1.2.3.4:8080", {Row("1.2.3.4", "8080")}},
      // Blanks around the line, the address and the port go (tabs and U+3000 too).
      {" 1.2.3.4 : 80 ", {Row("1.2.3.4", "80")}},
      {"\t\xE3\x80\x80proxy.example:3128\xE3\x80\x80", {Row("proxy.example", "3128")}},
      // @type#location: one row with the location; text after a second "#" is cut.
      {"1.2.3.4:80@HTTP#广东省", {Row("1.2.3.4", "80", "广东省")}},
      {"1.2.3.4:80@HTTP#广东#省", {Row("1.2.3.4", "80", "广东")}},
      // @type alone: the type is dropped.
      {"1.2.3.4:80@HTTP", {Row("1.2.3.4", "80")}},
      // @type;location: two rows, the second with the location.
      {"1.2.3.4:80@HTTP;广东省", {Row("1.2.3.4", "80"), Row("1.2.3.4", "80", "广东省")}},
      // "@", "#" and ";": the "#" row, then the ";" row.
      {"1.2.3.4:80@HTTP#北京;上海",
       {Row("1.2.3.4", "80", "北京;上海"), Row("1.2.3.4", "80", "上海")}},
      // A "#" at the very end gives no "#" row (its second piece is dropped).
      {"1.2.3.4:80@HTTP#", {}},
      // The port ends at a blank, ";" or "#" even without "@" (lists with a country after it).
      {"1.2.3.4:80;x", {Row("1.2.3.4", "80")}},
      {"1.2.3.4:8080 US elite", {Row("1.2.3.4", "8080")}},
      // Two colons: the text between them is the port.
      {"1.2.3.4:80:90", {Row("1.2.3.4", "80")}},
      // IPv6 only in brackets.
      {"[::1]:8080", {Row("[::1]", "8080")}},
      {"[2001:db8::7]:80@HTTP#x", {Row("[2001:db8::7]", "80", "x")}},
      {"::1:8080", {}},
      // No proxy: no colon, no address, no port, a port out of range or not a number, an
      // address with a blank or a control character inside.
      {"1.2.3.4", {}},
      {"", {}},
      {"1.2.3.4:", {}},
      {":80", {}},
      {"1.2.3.4:0", {}},
      {"1.2.3.4:65536", {}},
      {"1.2.3.4:80x", {}},
      {"1.2.3 .4:80", {}},
      {"1.2.3.4\x1B]0;title\x07:80", {}},
      {"<html><body>Not Found</body></html>", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseProxyLine(c.line), c.rows) << c.line;
}

TEST(ParseProxyLineTest, SchemesNameTheProtocol) {
  // A SOCKS row keeps its scheme with the address and shows its protocol in the type column.
  const auto socks = [](std::string address, std::string type, std::string location = "") {
    ProxyEntry entry = Row(std::move(address), "1080", std::move(location));
    entry.cells[kColType] = std::move(type);
    return entry;
  };
  using Rows = std::vector<ProxyEntry>;
  struct Case {
    std::string_view line;
    Rows rows;
  };
  const Case cases[] = {
      // "http://" is what no scheme means: the row of today.
      {"http://1.2.3.4:1080", {Row("1.2.3.4", "1080")}},
      {"HTTP://1.2.3.4:1080@HTTP#x", {Row("1.2.3.4", "1080", "x")}},
      {"socks4://1.2.3.4:1080", {socks("socks4://1.2.3.4", "SOCKS4")}},
      {"socks4a://1.2.3.4:1080", {socks("socks4a://1.2.3.4", "SOCKS4")}},
      {" SOCKS5://proxy.example:1080 ", {socks("socks5://proxy.example", "SOCKS5")}},
      {"socks5h://[::1]:1080", {socks("socks5h://[::1]", "SOCKS5")}},
      {"socks5://1.2.3.4:1080@SOCKS5;广东省",
       {socks("socks5://1.2.3.4", "SOCKS5"), socks("socks5://1.2.3.4", "SOCKS5", "广东省")}},
      // "://" later in the line is no scheme.
      {"1.2.3.4:1080@HTTP#http://x", {Row("1.2.3.4", "1080", "http")}},
      // Other schemes, a scheme without an address, a blank after it: no row.
      {"https://1.2.3.4:1080", {}},
      {"socks://1.2.3.4:1080", {}},
      {"ftp://1.2.3.4:21", {}},
      {"socks5://", {}},
      {"socks5://:1080", {}},
      {"socks5:// 1.2.3.4:1080", {}},
      {"socks5://socks5://1.2.3.4:1080", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseProxyLine(c.line), c.rows) << c.line;
}

TEST(ParseProxyLineTest, ALoginStaysWithTheAddress) {
  const auto socks = [](std::string address, std::string port) {
    ProxyEntry entry = Row(std::move(address), std::move(port));
    entry.cells[kColType] = "SOCKS5";
    return entry;
  };
  using Rows = std::vector<ProxyEntry>;
  struct Case {
    std::string_view line;
    Rows rows;
  };
  const Case cases[] = {
      // Read as a login, not as host "admin" and port 8080 with a type "127.0.0.8".
      {"admin:8080@127.0.0.8:31000", {Row("admin:8080@127.0.0.8", "31000")}},
      {"socks5://bob:4444@127.0.0.10:31022", {socks("socks5://bob:4444@127.0.0.10", "31022")}},
      {"http://u:p@proxy.example:3128", {Row("u:p@proxy.example", "3128")}},
      {"u:p@[::1]:3128", {Row("u:p@[::1]", "3128")}},
      // A password may hold ':' and URL syntax; it ends at the '@' before the host.
      {"u:a:b#c%41/d@1.2.3.4:80", {Row("u:a:b#c%41/d@1.2.3.4", "80")}},
      {"u:@1.2.3.4:80", {Row("u:@1.2.3.4", "80")}},
      // The list tails still follow the port.
      {"u:p@1.2.3.4:80@HTTP#广东省", {Row("u:p@1.2.3.4", "80", "广东省")}},
      // "@" after a port starts a type, which is never a host and port.
      {"1.2.3.4:8080@HTTP", {Row("1.2.3.4", "8080")}},
      {"1.2.3.4:8080@a.b:x", {Row("1.2.3.4", "8080")}},
      // No user, no ':' in the login, a blank inside it, a host after it that is not one.
      {":p@1.2.3.4:80", {}},
      {"user@1.2.3.4:80", {}},
      {"u s:p@1.2.3.4:80", {}},
      {"u:p@-rf:80", {}},
      {"u:p@1.2.3.4", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseProxyLine(c.line), c.rows) << c.line;
}

TEST(ParseProxyLineTest, HostsAreJudgedByTheirText) {
  // Whatever looks the host up later (curl, the desktop) never sees these.
  for (const char* bad : {"-rf:80", "..:80", "_:80", "1.2.3.4.5:80", "999.999.999.999:80",
                          "a..b:80", "a_b.example:80", "-a.example:80", "a-.example:80", "1.2.3:80",
                          "256.1.1.1:80", "[1.2.3.4]:80", "[::g]:80", "a/b:80"}) {
    EXPECT_EQ(ParseProxyLine(bad), std::vector<ProxyEntry>{}) << bad;
  }
  for (const char* good : {"0.0.0.0:80", "255.255.255.255:80", "localhost:80", "a-b.c9.example:80",
                           "1.2.3.4a:80", "xn--fiqs8s.example:80"}) {
    EXPECT_EQ(ParseProxyLine(good).size(), 1u) << good;
  }
}

TEST(ParseProxyLinesTest, EveryLineEndWorks) {
  const std::vector<ProxyEntry> expected = {Row("1.1.1.1", "80"), Row("2.2.2.2", "8080")};
  for (const std::string_view text :
       {"1.1.1.1:80\r\n2.2.2.2:8080", "1.1.1.1:80\n2.2.2.2:8080\n", "1.1.1.1:80\r2.2.2.2:8080\r",
        "1.1.1.1:80\r\n\r\njunk\r\n2.2.2.2:8080\r\n",
        "\xEF\xBB\xBF"
        "1.1.1.1:80\n\r2.2.2.2:8080"}) {
    EXPECT_EQ(ParseProxyLines(text), expected) << text;
  }
  EXPECT_TRUE(ParseProxyLines("").empty());
}

TEST(ExportTextTest, LinesJoinedByCrLfWithoutTrailingLineEnd) {
  EXPECT_EQ(ExportText({}), "");
  EXPECT_EQ(ExportText(CompactRows({Row("1.1.1.1", "80", "x")})), "1.1.1.1:80");
  EXPECT_EQ(ExportText(CompactRows({Row("1.1.1.1", "80"), Row("2.2.2.2", "8080")})),
            "1.1.1.1:80\r\n2.2.2.2:8080");
}

TEST(DecodeImportBytesTest, GbkIsTheDefaultAndUtf8IsRecognised) {
  const std::string utf8 = "1.1.1.1:80@HTTP#广东省\r\n";
  const std::string gbk = text::EncodeGbk(utf8);
  ASSERT_NE(gbk, utf8);
  EXPECT_EQ(DecodeImportBytes(gbk), utf8);
  // Valid UTF-8 that is not valid GBK.
  ASSERT_FALSE(IsValidGbk(utf8));
  EXPECT_EQ(DecodeImportBytes(utf8), utf8);
  // Valid UTF-8 that is valid GBK too ("鏈湴娴嬭瘯"): UTF-8 wins.
  const std::string both = "1.1.1.1:80@HTTP#本地测试";
  ASSERT_TRUE(IsValidGbk(both));
  EXPECT_EQ(DecodeImportBytes(both), both);
  // With a byte-order mark, which is dropped.
  EXPECT_EQ(DecodeImportBytes("\xEF\xBB\xBF" + utf8), utf8);
  // Plain ASCII is the same either way.
  EXPECT_EQ(DecodeImportBytes("1.1.1.1:80"), "1.1.1.1:80");
  // Neither: decoded as GBK with replacement characters, the rest kept.
  const std::string broken = "1.1.1.1:80\xFF\r\n2.2.2.2:90";
  const std::string decoded = DecodeImportBytes(broken);
  EXPECT_NE(decoded.find("2.2.2.2:90"), std::string::npos);
}

TEST(DecodeImportBytesTest, Utf8Validity) {
  EXPECT_TRUE(IsValidUtf8("abc 广东"));
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));          // overlong
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(IsValidUtf8("\xE5\xB9"));          // cut short
  EXPECT_FALSE(IsValidUtf8("\xF5\x80\x80\x80"));  // past U+10FFFF
}

}  // namespace
}  // namespace lumvex
