#!/usr/bin/env bash
# `lumvexip proxy` against a keyfile GSettings store of its own, read back with the gsettings tool;
# then the same on a KDE session (kioslaverc), and a store that loses its writes.
# Usage: proxy_command_test.sh PATH_TO_LUMVEXIP
set -uo pipefail

program=${1:?path to lumvexip expected}
command -v gsettings >/dev/null || { echo "SKIP: gsettings is not installed"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export GSETTINGS_BACKEND=keyfile XDG_CONFIG_HOME=$work/config HOME=$work
unset XDG_CURRENT_DESKTOP DBUS_SESSION_BUS_ADDRESS

failures=0
check() {  # check DESCRIPTION EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}
gs() { gsettings get "$@" 2>&1; }

out=$("$program" proxy status --data-dir "$work/data"); check "status of a fresh store" "0 off" "$? $out"
out=$("$program" proxy set --no-probe 1.2.3.4:8080 --data-dir "$work/data"); check "set" "0 on 1.2.3.4:8080" "$? $out"
check "mode" "'manual'" "$(gs org.gnome.system.proxy mode)"
check "http host" "'1.2.3.4'" "$(gs org.gnome.system.proxy.http host)"
check "http port" "8080" "$(gs org.gnome.system.proxy.http port)"
# Not known to tunnel (nothing checked it): https stays direct.
check "https host" "''" "$(gs org.gnome.system.proxy.https host)"
check "https port" "0" "$(gs org.gnome.system.proxy.https port)"
out=$("$program" proxy status); check "status while on" "0 on 1.2.3.4:8080" "$? $out"
out=$("$program" proxy off); check "off" "0 off" "$? $out"
check "mode after off" "'none'" "$(gs org.gnome.system.proxy mode)"
check "host kept after off" "'1.2.3.4'" "$(gs org.gnome.system.proxy.http host)"
out=$("$program" proxy set --no-probe '[::1]:3128'); check "set IPv6" "0 on [::1]:3128" "$? $out"
# In brackets: GLib's resolver makes http://HOST:PORT of the host as it stands.
check "IPv6 host in brackets" "'[::1]' 3128" \
  "$(gs org.gnome.system.proxy.http host) $(gs org.gnome.system.proxy.http port)"
out=$("$program" proxy set --no-probe 1.2.3.4:8080); check "set again" "0 on 1.2.3.4:8080" "$? $out"
out=$("$program" proxy off); check "off again" "0 off" "$? $out"
for bad in "1.2.3.4:" ":" "a b:80" "1.2.3.4:65536" "1.2.3.4:0" "::1:3128" "[::1]" "[1.2.3.4]:80" \
           "socks6://1.2.3.4:80" "https://1.2.3.4:80" "-rf:80" "..:80" "_:80" "1.2.3.4.5:80" \
           "999.999.999.999:80" "user@1.2.3.4:80"; do
  "$program" proxy set --no-probe "$bad" >/dev/null 2>&1
  check "set $bad is bad usage" "2" "$?"
done
"$program" proxy >/dev/null 2>&1; check "no action" "2" "$?"
"$program" proxy set --no-probe >/dev/null 2>&1; check "set without address" "2" "$?"
check "bad addresses changed nothing" "'none' '1.2.3.4'" \
  "$(gs org.gnome.system.proxy mode) $(gs org.gnome.system.proxy.http host)"

# "http://" is what no scheme means. A refused address is echoed with its control bytes escaped
# and without its password.
out=$("$program" proxy set --no-probe http://1.2.3.4:8080); check "set http://" "0 on 1.2.3.4:8080" "$? $out"
"$program" proxy off >/dev/null
err=$("$program" proxy set --no-probe $'u:hunter2@1.2.3.4\e[31m:80' 2>&1 >/dev/null)
check "refusal escaped" "2 proxy set: not a proxy address ([SCHEME://][USER:PASSWORD@]HOST:PORT, port 1-65535): u:***@1.2.3.4\\x1B[31m:80" \
  "$? $(head -1 <<<"$err")"

# A login: GNOME's authentication keys for http, cleared by the next proxy without one; SOCKS
# has no such keys, so a SOCKS login is refused and nothing is written.
out=$("$program" proxy set --no-probe 'admin:pa:ss@127.0.0.8:31000'); check "set with a login" "0 on 127.0.0.8:31000" "$? $out"
check "login keys" "'127.0.0.8' true 'admin' 'pa:ss'" "$(gs org.gnome.system.proxy.http host) \
$(gs org.gnome.system.proxy.http use-authentication) $(gs org.gnome.system.proxy.http authentication-user) \
$(gs org.gnome.system.proxy.http authentication-password)"
out=$("$program" proxy set --no-probe 127.0.0.9:31000); check "set without a login" "0 on 127.0.0.9:31000" "$? $out"
check "login keys cleared" "false '' ''" "$(gs org.gnome.system.proxy.http use-authentication) \
$(gs org.gnome.system.proxy.http authentication-user) $(gs org.gnome.system.proxy.http authentication-password)"
err=$("$program" proxy set socks5://bob:4444@127.0.0.10:31022 2>&1 >/dev/null)
check "SOCKS login refused" "2 proxy set: the desktop's proxy setting keeps no login for a SOCKS proxy: socks5://bob:***@127.0.0.10:31022" \
  "$? $(head -1 <<<"$err")"
check "SOCKS refusal wrote nothing" "'' '127.0.0.9'" "$(gs org.gnome.system.proxy.socks host) $(gs org.gnome.system.proxy.http host)"
"$program" proxy off >/dev/null

# A KDE session: kioslaverc too, other groups untouched.
mkdir -p "$work/config"
printf '[Cache Settings]\nMaxCacheSize=5120\n' >"$work/config/kioslaverc"
out=$(XDG_CURRENT_DESKTOP=KDE "$program" proxy set --no-probe 5.6.7.8:3128); check "KDE set" "0 on 5.6.7.8:3128" "$? $out"
check "kioslaverc" "$(printf '[Cache Settings]\nMaxCacheSize=5120\n\n[Proxy Settings]\nProxyType=1\nhttpProxy=http://5.6.7.8 3128\nhttpsProxy=\nsocksProxy=')" \
  "$(cat "$work/config/kioslaverc")"
check "GSettings too on KDE" "'manual' '5.6.7.8'" \
  "$(gs org.gnome.system.proxy mode) $(gs org.gnome.system.proxy.http host)"
out=$(XDG_CURRENT_DESKTOP=KDE "$program" proxy off); check "KDE off" "0 off" "$? $out"
grep -q '^ProxyType=0$' "$work/config/kioslaverc" || { echo "FAIL: ProxyType not 0"; failures=$((failures + 1)); }

# A SOCKS row's address becomes the desktop's SOCKS proxy, alone: the http and https addresses
# are emptied so they draw nothing; off keeps it, as it keeps an HTTP proxy's address.
kget() {  # KDE's own reader when installed (kde-cli-tools), else the file's line
  if command -v kreadconfig5 >/dev/null; then
    kreadconfig5 --file kioslaverc --group "Proxy Settings" --key "$1"
  else
    sed -n "s/^$1=//p" "$work/config/kioslaverc" | tail -1
  fi
}
out=$(XDG_CURRENT_DESKTOP=KDE "$program" proxy set --no-probe socks5://5.6.7.8:1080); check "set socks" "0 on socks://5.6.7.8:1080" "$? $out"
check "socks keys" "'manual' '5.6.7.8' 1080 '' ''" "$(gs org.gnome.system.proxy mode) \
$(gs org.gnome.system.proxy.socks host) $(gs org.gnome.system.proxy.socks port) \
$(gs org.gnome.system.proxy.http host) $(gs org.gnome.system.proxy.https host)"
check "KDE socks" "1 socks://5.6.7.8 1080 [] []" "$(kget ProxyType) $(kget socksProxy) [$(kget httpProxy)] [$(kget httpsProxy)]"
out=$(XDG_CURRENT_DESKTOP=KDE "$program" proxy status); check "status of socks" "0 on socks://5.6.7.8:1080" "$? $out"
out=$(XDG_CURRENT_DESKTOP=KDE "$program" proxy off); check "socks off" "0 off" "$? $out"
check "socks off in both" "'none' 0 '5.6.7.8'" "$(gs org.gnome.system.proxy mode) $(kget ProxyType) $(gs org.gnome.system.proxy.socks host)"
out=$(XDG_CURRENT_DESKTOP=KDE "$program" proxy set --no-probe 1.2.3.4:8080); check "http after socks" "0 on 1.2.3.4:8080" "$? $out"
check "socks emptied" "'' [] 1.2.3.4" "$(gs org.gnome.system.proxy.socks host) [$(kget socksProxy)] $(kget httpProxy | sed 's/^http:\/\///; s/ .*//')"
XDG_CURRENT_DESKTOP=KDE "$program" proxy off >/dev/null
# KDE keeps a login in the address, percent-encoded as KIO reads a URL.
out=$(XDG_CURRENT_DESKTOP=KDE "$program" proxy set --no-probe 'admin:pa:ss@127.0.0.8:31000')
check "KDE login" "0 on 127.0.0.8:31000 http://admin:pa%3Ass@127.0.0.8 31000" "$? $out $(kget httpProxy)"
XDG_CURRENT_DESKTOP=KDE "$program" proxy off >/dev/null

# Switch-off by prior mode, read back by the desktop's own readers: only a manual proxy goes off,
# an automatic setup the proxy was set over comes back. Columns: GNOME mode, KDE ProxyType before;
# both after `off` alone; both after `set` then `off`.
kread() {  # KDE's own reader when installed (kde-cli-tools), else the file's line
  if command -v kreadconfig5 >/dev/null; then
    kreadconfig5 --file kioslaverc --group "Proxy Settings" --key ProxyType
  else
    sed -n 's/^ProxyType=//p' "$work/config/kioslaverc" | tail -1
  fi
}
while read -r gnome kde gnome_off kde_off gnome_on_off kde_on_off; do
  rm -rf "$work/config" "$work/data"; mkdir -p "$work/config"
  gsettings set org.gnome.system.proxy mode "$gnome"
  gsettings set org.gnome.system.proxy autoconfig-url 'http://wpad.test/wpad.dat'
  printf '[Proxy Settings]\nProxyType=%s\nProxy Config Script=http://wpad.test/\n' "$kde" \
    >"$work/config/kioslaverc"
  XDG_CURRENT_DESKTOP=KDE "$program" proxy off --data-dir "$work/data" >/dev/null
  check "off over $gnome/$kde" "'$gnome_off' $kde_off" "$(gs org.gnome.system.proxy mode) $(kread)"
  out=$(XDG_CURRENT_DESKTOP=KDE "$program" proxy set --no-probe 1.2.3.4:8080 --data-dir "$work/data")
  check "set over $gnome/$kde" "0 on 1.2.3.4:8080 'manual' 1" "$? $out $(gs org.gnome.system.proxy mode) $(kread)"
  XDG_CURRENT_DESKTOP=KDE "$program" proxy off --data-dir "$work/data" >/dev/null
  check "set, off over $gnome/$kde" "'$gnome_on_off' $kde_on_off 'http://wpad.test/wpad.dat'" \
    "$(gs org.gnome.system.proxy mode) $(kread) $(gs org.gnome.system.proxy autoconfig-url)"
done <<'TABLE'
none   0 none 0 none 0
manual 1 none 0 none 0
auto   2 auto 2 auto 2
auto   3 auto 3 auto 3
none   4 none 4 none 4
TABLE

# A kioslaverc kept as a link by a dotfile manager stays a link; the file it leads to is edited.
rm -rf "$work/config"; mkdir -p "$work/config" "$work/dotfiles"
printf '[Proxy Settings]\nProxyType=0\n' >"$work/dotfiles/kioslaverc"
ln -s ../dotfiles/kioslaverc "$work/config/kioslaverc"
XDG_CURRENT_DESKTOP=KDE "$program" proxy set --no-probe 5.6.7.8:3128 >/dev/null
check "linked kioslaverc" "link 1" "$([ -L "$work/config/kioslaverc" ] && echo link) $(kread)"
check "link target edited" "1" "$(grep -c '^ProxyType=1$' "$work/dotfiles/kioslaverc")"
XDG_CURRENT_DESKTOP=KDE "$program" proxy off >/dev/null

# No store at all: no schema (an empty schema directory) and not KDE.
mkdir -p "$work/no-schemas"
out=$(GSETTINGS_SCHEMA_DIR=$work/no-schemas XDG_DATA_DIRS=$work/no-schemas "$program" proxy set --no-probe 1.2.3.4:8080 2>/dev/null)
check "set without a store" "1 " "$? $out"

# The memory back end keeps nothing past the process; chosen on purpose it is a store all the same
# (a try that should touch nothing).
out=$(GSETTINGS_BACKEND=memory "$program" proxy set --no-probe 1.2.3.4:8080 2>/dev/null)
check "set in a chosen memory store" "0 on 1.2.3.4:8080" "$? $out"

# dconf without a session bus loses every write: that is a failure, not an "on".
if [ -e /usr/lib/x86_64-linux-gnu/gio/modules/libdconfsettings.so ] || ls /usr/lib/*/gio/modules/libdconfsettings.so >/dev/null 2>&1; then
  out=$(env -u GSETTINGS_BACKEND GSETTINGS_BACKEND=dconf XDG_RUNTIME_DIR=$work/no-bus DISPLAY= \
        "$program" proxy set --no-probe 1.2.3.4:8080 2>/dev/null)
  check "a write dconf lost" "1" "$?"
fi

[ "$failures" -eq 0 ] || exit 1
echo "proxy command: all checks passed"
