# Shared by scripts/run and scripts/test: the Debian packages the project needs and a
# function that installs the missing ones.

YVN_PACKAGES=(
  cmake ninja-build g++ lld pkg-config clang-format
  qt6-base-dev qt6-websockets-dev qt6-multimedia-dev qt6-positioning-dev qt6-httpserver-dev
  qt6-translations-l10n
  libqt6sql6-sqlite qtkeychain-qt6-dev qcoro-qt6-dev libgl-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gnome-keyring dbus dbus-x11 libsecret-tools
  fonts-noto-cjk fonts-arphic-ukai xvfb xauth x11-utils imagemagick
  pulseaudio pulseaudio-utils
  mingw-w64 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  python3 curl valgrind poppler-utils openssl pngquant
  clang-15 libfuzzer-15-dev
)

yvn_install_missing() {
  local missing=()
  local package
  for package in "${YVN_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

yvn_jobs() {
  nproc 2>/dev/null || echo 2
}
