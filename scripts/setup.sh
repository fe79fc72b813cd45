#!/bin/sh
# Installs the Debian packages that building and testing Pluvo need, when they are missing.
# Usage: scripts/setup.sh [package...]   (extra packages are installed as well)
set -e

packages="cmake make g++ ccache pkg-config qtbase5-dev libxapian-dev libgit2-dev git qttranslations5-l10n libkf5sonnet-dev sonnet-plugins hunspell-fr desktop-file-utils appstream dpkg-dev file lintian man-db gzip clang libclang-rt-14-dev xvfb xauth xdotool x11-utils matchbox-window-manager wmctrl nodejs node-parse5 poppler-utils $*"
missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
if [ -n "$missing" ]; then
    echo "Installing:$missing"
    if [ "$(id -u)" -ne 0 ]; then
        SUDO=sudo
    fi
    $SUDO apt-get update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
fi
