#!/bin/sh
# Installs what is missing, as root or through sudo:
#   sh scripts/install-packages.sh PACKAGE...              these Debian packages
#   sh scripts/install-packages.sh --build-deps [PROFILES] what debian/control's Build-Depends
#                                                          names for these build profiles
#                                                          (comma-separated, for example
#                                                          nocheck), from the project's root
# debian/control is the one list of what the build needs; the scripts take it from there.
set -e
build_deps=""
profiles=""
if [ "$1" = "--build-deps" ]; then
    build_deps=1
    profiles=$2
    [ -f debian/control ] || { echo "run from the project's root: no debian/control here" >&2; exit 1; }
fi

missing=""
if [ -n "$build_deps" ]; then
    # apt's simulation lists what it would install; on a fresh machine without package lists it
    # fails, and the update below brings them.
    if ! plan=$(apt-get -s -q build-dep ${profiles:+-P "$profiles"} ./ 2>/dev/null) ||
        printf '%s\n' "$plan" | grep -q '^Inst '; then
        missing=" the build dependencies of debian/control (apt-get build-dep${profiles:+ -P $profiles} ./)"
    fi
else
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing="$missing $package"
        fi
    done
fi
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
    as_root=""
elif command -v sudo >/dev/null 2>&1; then
    as_root="sudo"
else
    echo "install these packages first (as root):$missing" >&2
    exit 1
fi
echo "installing:$missing"
# Another install may hold the package lock for a while: wait for it rather than fail.
$as_root apt-get -o DPkg::Lock::Timeout=600 update -qq
if [ -n "$build_deps" ]; then
    DEBIAN_FRONTEND=noninteractive $as_root apt-get -o DPkg::Lock::Timeout=600 build-dep -y -qq \
        --no-install-recommends ${profiles:+-P "$profiles"} ./
else
    DEBIAN_FRONTEND=noninteractive $as_root apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
        --no-install-recommends $missing
fi
