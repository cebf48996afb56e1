#!/bin/sh
# The tests' Wine prefix: `wine_prefix.sh make DIR` makes it afresh (the first start of Wine,
# which sets up its C: drive and registry) and waits until Wine has finished with it;
# `wine_prefix.sh remove DIR` ends every Wine process that runs in it and removes it.
set -eu
action=$1
WINEPREFIX=$2
export WINEPREFIX
case $action in
make)
    "$GARVOK_WINESERVER" -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    "$GARVOK_WINE" wineboot --init
    "$GARVOK_WINESERVER" -w
    ;;
remove)
    if [ -d "$WINEPREFIX" ]; then
        "$GARVOK_WINESERVER" -k 2>/dev/null || true
        "$GARVOK_WINESERVER" -w 2>/dev/null || true
        rm -rf "$WINEPREFIX"
    fi
    ;;
*)
    echo "usage: wine_prefix.sh make|remove DIR" >&2
    exit 2
    ;;
esac
