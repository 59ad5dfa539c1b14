# Sourced by run.sh and test.sh: installs what the build needs and builds into build/.
PACKAGES="cmake ninja-build g++ pkg-config qt6-base-dev qt6-translations-l10n qt6-qpa-plugins libsqlite3-dev sqlite3 libcurl4-openssl-dev libssl-dev libx11-dev googletest libgtest-dev libgmock-dev libcpp-httplib-dev xvfb xauth poppler-utils hamradio-files libbenchmark-dev fonts-dejavu-core fonts-dejavu-extra fonts-liberation qtkeychain-qt6-dev libsecret-1-0 gnome-keyring dbus"

install_missing() {
  local missing=()
  for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  else
    echo "Missing packages. Run as root:"
    echo "  apt-get update && apt-get install -y ${missing[*]}"
    exit 1
  fi
}

# With target names, builds only those (and what they need); with none, everything.
build() {
  cmake -S "$ROOT" -B "$ROOT/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  if [ $# -gt 0 ]; then
    cmake --build "$ROOT/build" -j"$(nproc)" --target "$@"
  else
    cmake --build "$ROOT/build" -j"$(nproc)"
  fi
}
