# Sourced by the scripts that run the program under Wine. Sets up the
# environment and gives `ensure_wine_prefix DIR`, which makes a prefix once.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver

if [ ! -x "$WINE" ]; then
  echo "wine64 is not installed at $WINE (run scripts/install-deps.sh)" >&2
  exit 1
fi

ensure_wine_prefix() {
  export WINEPREFIX="$1"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Creating a Wine prefix in $WINEPREFIX (once; takes a few seconds)"
    mkdir -p "$WINEPREFIX"
    # Wine's helper processes inherit our output: send it to a file, never a pipe.
    "$WINE" wineboot -i >"$WINEPREFIX.log" 2>&1
    "$WINESERVER" -w
  fi
}
