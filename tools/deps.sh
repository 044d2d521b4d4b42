#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing.
# Sourced by ./play and ./test; defines ensure_deps.
DEPS=(cmake g++ make pkg-config nlohmann-json3-dev libcli11-dev libglm-dev
      libgtest-dev libgmock-dev libbenchmark-dev libsdl2-dev libepoxy-dev libstb-dev
      fonts-dejavu-core xvfb libbullet-dev librecast-dev libcurl4-openssl-dev
      libcpp-httplib-dev)

ensure_deps() {
  local missing=()
  local p
  for p in "${DEPS[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local runner=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      runner=(sudo)
    else
      echo "error: packages missing (${missing[*]}) and this user is not root and has no sudo." >&2
      echo "       Install them with: apt-get install ${missing[*]}" >&2
      return 1
    fi
  fi
  export DEBIAN_FRONTEND=noninteractive
  if ! "${runner[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; then
    "${runner[@]}" apt-get update && "${runner[@]}" apt-get install -y --no-install-recommends "${missing[@]}" || {
      echo "error: could not install: ${missing[*]}" >&2
      return 1
    }
  fi
}

# Configures and builds one preset; the number of jobs follows the machine.
build_preset() {
  local preset=$1; shift
  cmake --preset "$preset" >/dev/null || return 1
  cmake --build --preset "$preset" -j "$(nproc)" "$@"
}
