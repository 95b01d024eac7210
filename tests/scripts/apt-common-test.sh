#!/usr/bin/env bash
# scripts/apt-common.sh: root found or its commands told, and deb-src entries added in the
# form of the machine's apt sources (deb822 or one-line), against a copy of /etc/apt's layout.
# Run from the source tree's top: bash tests/scripts/apt-common-test.sh
set -uo pipefail
top=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
expect_eq() { [[ $2 == "$3" ]] || fail "$1"$'\n'"--- expected:"$'\n'"$3"$'\n'"--- got:"$'\n'"$2"; }

# Stand-ins on PATH: apt-get and sudo note that they ran; id says who we are ($fake_uid).
# The real tools the scripts use come through links: the system's folders may hold sudo.
mkdir -p "$work/bin" "$work/nosudo" "$work/tools"
printf '#!/bin/sh\necho "apt-get $*" >> "%s/ran"\n' "$work" > "$work/nosudo/apt-get"
printf '#!/bin/sh\necho "$fake_uid"\n' > "$work/nosudo/id"
printf '#!/bin/sh\necho "sudo $1" >> "%s/ran"\nexec "$@"\n' "$work" > "$work/bin/sudo"
chmod +x "$work"/bin/* "$work"/nosudo/*
cp "$work"/nosudo/* "$work/bin/"
for tool in bash awk sed install dirname grep dpkg-query; do ln -s "$(command -v "$tool")" "$work/tools/$tool"; done

# Runs the function (and arguments) of apt-common.sh in a script named some-script.sh, as
# uid $1, with or without sudo on PATH ($2: bin or nosudo); stdout and stderr into $work/out.
run_as() {
  local uid=$1 bin=$2
  shift 2
  rm -f "$work/ran"
  fake_uid=$uid PATH="$work/$bin:$work/tools" bash -c \
    'source "$1"; shift; "$@"; echo "as_root=[${as_root[*]-}]"' some-script.sh "$top/scripts/apt-common.sh" "$@" \
    > "$work/out" 2>&1
}

# Root: nothing in front; sudo where there is one; neither: the commands to run, and a stop.
run_as 0 nosudo find_root "apt-get update" || fail "root: find_root failed"
expect_eq "root runs directly" "$(tail -n 1 "$work/out")" "as_root=[]"
run_as 1000 bin find_root "apt-get update" || fail "with sudo: find_root failed"
expect_eq "sudo where there is one" "$(tail -n 1 "$work/out")" "as_root=[sudo]"
if run_as 1000 nosudo find_root "apt-get update" "apt-get install --no-install-recommends cmake"; then
  fail "without root or sudo the script went on"
fi
expect_eq "without sudo: what to run as root" "$(cat "$work/out")" \
"some-script.sh: this step needs root, and there is no sudo here. As root (su -), run:
  apt-get update
  apt-get install --no-install-recommends cmake
then run some-script.sh again."

# The deb-src entries of each form, taken from the deb entries only.
mkdir -p "$work/deb822/sources.list.d" "$work/oneline/sources.list.d" "$work/none/sources.list.d"
cat > "$work/deb822/sources.list.d/debian.sources" <<'END'
Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://src.example/debian
Suites: bookworm

Types: deb
URIs: http://off.example/debian
Suites: bookworm
Enabled: no
END
cat > "$work/oneline/sources.list" <<'END'
# deb http://commented.example/debian bookworm main
deb http://deb.debian.org/debian bookworm main contrib
deb-src http://deb.debian.org/debian bookworm main
  deb [arch=amd64 signed-by=/k.gpg] http://security.debian.org/debian-security bookworm-security main
END
echo "# nothing here" > "$work/none/sources.list"

run_as 0 nosudo add_deb_src_entries "$work" "$work/deb822" || { fail "deb822: $(cat "$work/out")"; }
expect_eq "deb822 entries" "$(cat "$work/deb822/sources.list.d/debian-src.sources")" \
"Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
expect_eq "deb822: apt's index updated" "$(cat "$work/ran")" "apt-get update -qq"

run_as 1000 bin add_deb_src_entries "$work" "$work/oneline" || { fail "one-line: $(cat "$work/out")"; }
expect_eq "one-line entries" "$(cat "$work/oneline/sources.list.d/debian-src.list")" \
"deb-src http://deb.debian.org/debian bookworm main contrib
deb-src [arch=amd64 signed-by=/k.gpg] http://security.debian.org/debian-security bookworm-security main"
expect_eq "one-line: through sudo" "$(cat "$work/ran")" $'sudo install\nsudo apt-get\napt-get update -qq'

if run_as 1000 nosudo add_deb_src_entries "$work" "$work/oneline"; then fail "one-line without sudo went on"; fi
grep -q "^  install -m 644 $work/debian-src.list $work/oneline/sources.list.d/debian-src.list$" "$work/out" ||
  fail "without sudo, the file to install is not named: $(cat "$work/out")"

if run_as 0 nosudo add_deb_src_entries "$work" "$work/none"; then fail "no deb entry: went on"; fi
grep -q "no deb entry in $work/none/sources.list" "$work/out" || fail "no deb entry: $(cat "$work/out")"
[[ -e $work/none/sources.list.d/debian-src.list ]] && fail "no deb entry: a file was written"

# The package script as a user without sudo: told what to run, nothing attempted.
fake_uid=1000 PATH="$work/nosudo:$work/tools" bash "$top/scripts/setup-debian.sh" varn-no-such-package > "$work/out" 2>&1 &&
  fail "setup-debian.sh went on without root"
grep -q "apt-get install --no-install-recommends .*varn-no-such-package" "$work/out" ||
  fail "setup-debian.sh: $(cat "$work/out")"
grep -q "sudo: command not found" "$work/out" && fail "setup-debian.sh still calls sudo"

((failures == 0)) && echo "apt-common: all checks passed"
exit $((failures > 0))
