#!/usr/bin/env bash
# The Debian package, as a user meets it: builds it from the tree (scripts/build-deb.sh), runs
# lintian on it (any error or warning fails), checks the files it holds (check_files.sh), then
# installs it with apt-get, starts the installed program on its own X server until it shows the
# lattice, purges the package and checks that nothing of it remains.
#
# Installing needs root (or sudo without a password); without it, or when a cubiscope package is
# already on the machine, that part is skipped (exit status 77) rather than touching it.
# Usage: check_package.sh SOURCE_DIR WORK_DIR PROGRAM_SNAPSHOT APP_ID DESKTOP_ID ICON_NAME VERSION
set -euo pipefail
source=$1 work=$2 snapshot=$3 app_id=$4 desktop_id=$5 icon=$6 version=$7

rm -rf "$work"
mkdir -p "$work"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

echo "Building the package (log: $work/build.log)"
# At the lowest priority: the end-to-end tests beside it wait for windows and pixels with
# deadlines, the build for nothing.
if ! nice -n 19 "$source/scripts/build-deb.sh" "$work/deb" > "$work/build.log" 2>&1; then
  tail -n 60 "$work/build.log"
  echo "FAIL: the package did not build"
  exit 1
fi
debs=("$work"/deb/cubiscope_*.deb)
deb=${debs[0]}
echo "Built $(basename "$deb")"
packaged=$(dpkg-deb -f "$deb" Version)
[ "$packaged" = "$version" ] ||
  fail "the package's version $packaged (debian/changelog) is not the program's $version (CMakeLists.txt)"

# lintian names each finding with its severity: E: error, W: warning, I: information.
lintian_status=0
# lintian keeps its scratch databases in TMPDIR and leaves them there: in the work folder.
mkdir -p "$work/tmp"
TMPDIR="$work/tmp" lintian --fail-on error,warning --display-info "$deb" > "$work/lintian.txt" 2>&1 ||
  lintian_status=$?
sed 's/^/lintian: /' "$work/lintian.txt"
[ "$lintian_status" -eq 0 ] || fail "lintian found errors or warnings (or did not run)"

# The files, unpacked as dpkg installs them.
root="$work/root"
dpkg-deb -x "$deb" "$root"
sh "$(dirname "$0")/check_files.sh" "$root/usr" /usr/bin/cubiscope "$app_id" "$desktop_id" "$icon" \
  "$work/scratch" || failures=$((failures + 1))
(cd "$root" && find . ! -type d | sed 's/^\.//' | LC_ALL=C sort) > "$work/packaged-files"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi

# Installing, running and purging.
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if sudo -n true 2> /dev/null; then
    sudo=(sudo -n)
  else
    echo "SKIPPED: installing the package needs root or sudo without a password"
    exit 77
  fi
fi
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=600)
status() { dpkg-query -W -f='${db:Status-Status}' cubiscope 2> /dev/null || true; }

# One such test at a time on this machine: they install and purge the same package.
exec 9> /tmp/cubiscope-package-test.lock
flock -w 3600 9

before=$(status)
if [ -n "$before" ] && [ "$before" != not-installed ]; then
  echo "SKIPPED: cubiscope is already on this machine (dpkg status: $before); the test leaves it"
  exit 77
fi

purge() { "${apt[@]}" purge cubiscope > "$work/purge.log" 2>&1; }
trap 'purge || true' EXIT
# Everything it depends on is already here: the build needed it, and the test set installs the
# fonts.
if ! "${apt[@]}" install --no-install-recommends "$deb" > "$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAIL: apt-get could not install the package"
  exit 1
fi
[ "$(status)" = installed ] || fail "dpkg does not list cubiscope as installed after apt-get install"

# dpkg installed exactly the files of the package.
dpkg -L cubiscope > "$work/installed-paths"
while IFS= read -r path; do [ -d "$path" ] || echo "$path"; done < "$work/installed-paths" |
  LC_ALL=C sort > "$work/installed-files"
diff -u "$work/packaged-files" "$work/installed-files" ||
  fail "dpkg installed other files than the package holds"

echo "Starting the installed /usr/bin/cubiscope"
"$snapshot" /usr/bin/cubiscope || fail "the installed program did not show its window with the lattice"

trap - EXIT
if ! purge; then
  cat "$work/purge.log"
  fail "apt-get purge cubiscope failed"
fi
[ "$(status)" = not-installed ] || [ -z "$(status)" ] ||
  fail "dpkg still knows cubiscope after the purge: $(status)"
while IFS= read -r path; do
  if [ -e "$path" ]; then fail "left behind after the purge: $path"; fi
done < "$work/installed-files"
for folder in /usr/share/cubiscope /usr/share/doc/cubiscope; do
  if [ -e "$folder" ]; then fail "left behind after the purge: $folder"; fi
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
rm -rf "$work"
echo "package built, lintian-clean, installed, started, purged: nothing left"
