#!/usr/bin/env bash
# Installs every system package the build and the tests need (Debian 12 amd64, as root).
# Idempotent: adds the i386 architecture once, updates the package lists once, installs what is missing.
set -euo pipefail

PACKAGES=(
  g++-multilib cmake make
  libgtest-dev:i386 libgmock-dev:i386 libbenchmark-dev:i386
  locales
  qt6-base-dev:i386 libx11-dev:i386 libxcb1-dev:i386 fonts-liberation2 fonts-dejavu-core xvfb xauth
  xdotool imagemagick openbox
  at-spi2-core python3-gi gir1.2-atspi-2.0
  emf2svg poppler-utils
  openjdk-17-jre-headless:i386 openjdk-17-jre:i386 openjdk-17-jdk-headless jython x11-utils xclip
)

if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  NEED_UPDATE=1
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ] || [ -n "${NEED_UPDATE:-}" ]; then
  if [ "${#missing[@]}" -gt 0 ]; then
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
fi

# A comma-decimal locale, so that tests can show that number texts ignore the process locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
