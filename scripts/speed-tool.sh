# Sourced by the measuring scripts: the host tool they run ($tool), and synthv1 to measure beside
# VINDRA ($synthv1), installed from Debian when missing. $1 names the calling script in messages.
tool="${VINDRA_HOST_SPEED:-build/bench/vindra_host_speed}"
if [ ! -x "$tool" ]; then
    echo "$1: $tool is not built (cmake --build build --target vindra_host_speed)" >&2
    exit 1
fi
synthv1=http://synthv1.sourceforge.net/lv2
if ! dpkg-query -W -f='${Status}' synthv1-lv2 2>/dev/null | grep -q 'install ok installed'; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends synthv1-lv2 >&2
fi
