# What Qt Multimedia 6.4.2 needs to build with MinGW-w64. Sourced by qt.sh.

# Its Windows sources include some headers with capitals that MinGW spells in lower case (a
# case-insensitive file system never noticed), and its Media Foundation find module looks for
# "Mf", "Mfplat", … where MinGW has libmf.a, libmfplat.a, …: a folder of lower-case links
# searched last, and the libraries named outright.
yvn_qt_multimedia_fixes() {
  local dir="$1" mingw=/usr/x86_64-w64-mingw32
  mkdir -p "$dir"
  local header
  for header in Dbt.h Functiondiscoverykeys_devpkey.h InitGuid.h Mferror.h Mfidl.h \
    Mfreadwrite.h Wmcodecdsp.h; do
    ln -sfn "$mingw/include/${header,,}" "$dir/$header"
  done
  ln -sfn "$YVN_QT/include/QtCore/qurl.h" "$dir/QUrl.h"
  yvn_multimedia_fix_options=("-DCMAKE_CXX_FLAGS=-idirafter $dir" "-DCMAKE_C_FLAGS=-idirafter $dir"
    -DFEATURE_wmf=ON -DFEATURE_ffmpeg=OFF
    -DWMF_MF_LIBRARY="$mingw/lib/libmf.a" -DWMF_MFUUID_LIBRARY="$mingw/lib/libmfuuid.a"
    -DWMF_MFPLAT_LIBRARY="$mingw/lib/libmfplat.a" -DWMF_MFCORE_LIBRARY="$mingw/lib/libmfcore.a"
    -DWMF_PROPSYS_LIBRARY="$mingw/lib/libpropsys.a")
}
