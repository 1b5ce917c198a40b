#!/usr/bin/env bash
# Installs every Debian package the build, the player and the tests need.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config googletest libgtest-dev libgmock-dev
  # the layout check of the sources
  clang-format
  # compiles reused between builds
  ccache
  # forms and windows
  qt6-base-dev libgl-dev
  # media graphs
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-plugins-ugly gstreamer1.0-libav gstreamer1.0-tools
  # gst-discoverer-1.0 and gst-play-1.0 (checking test media, benchmarks)
  gstreamer1.0-plugins-base-apps
  gstreamer1.0-alsa gstreamer1.0-pulseaudio gstreamer1.0-x
  # DVD title data, Flash movie decompression, the hot key
  libdvdread-dev libdvdnav-dev zlib1g-dev liblzma-dev libx11-dev libxcb1-dev
  # CJK text: the Song face of the forms' "宋体" (AR PL UMing), the Hei face
  # of "黑体" and the fallback (WenQuanYi Zen Hei), and Qt's own texts in
  # Chinese (the file dialogs)
  fonts-arphic-uming fonts-wqy-zenhei qt6-translations-l10n
  # test media and desktop tests
  # (dvdauthor brings spumux, which draws the DVD menus' buttons)
  ffmpeg dvdauthor timgm6mb-soundfont xvfb xauth
  # real window managers for the desktop end-to-end tests, and the keys and
  # the mouse a user would press there
  icewm openbox xdotool
  # the desktops people run: Xfce's, GNOME's and KDE's window managers on X11
  # (KDE's with a decoration of its own, and those three with a session bus),
  # and a Wayland session (weston with Xwayland, Qt's Wayland plugin present
  # as on those desktops); a pager's requests (wmctrl) and screenshots
  # (ImageMagick's import)
  xfwm4 metacity mutter kwin-x11 kwin-decoration-oxygen dbus-daemon
  weston xwayland qt6-wayland wmctrl imagemagick
  # window inspection in the end-to-end tests (xwininfo, xprop)
  x11-utils
  # the help file is opened through xdg-open
  xdg-utils
  # file associations: desktop-file-validate for our desktop entry, and the
  # MIME types xdg-mime and xdg-open give files (without it they ask `file`,
  # which names WMV and WMA "video/x-ms-asf"); update-mime-database for the
  # tests' own MIME database
  desktop-file-utils libfile-mimeinfo-perl shared-mime-info
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
