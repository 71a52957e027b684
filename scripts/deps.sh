#!/usr/bin/env bash
# Installs what a fresh machine lacks to build and test the tree (Debian packages).
set -euo pipefail
need=()
have() { dpkg -s "$1" >/dev/null 2>&1; }
for p in cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev libncurses-dev clang libclang-rt-dev pkg-config sox tmux; do
  have "$p" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${need[*]} (run as root to install them)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${need[@]}"
fi
