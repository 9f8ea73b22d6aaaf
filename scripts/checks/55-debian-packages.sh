#!/usr/bin/env bash
# The Debian packages as a Debian user meets them: builds them from a copy of the tree with
# dpkg-buildpackage, holds them to lintian (no error, no warning), installs them with apt into a
# clean root made from the archive, and there runs the installed tools, builds the C example
# against libtarvik-int-dev with CMake and with pkg-config, and runs the Python module. Then it
# installs, upgrades, reinstalls, removes and purges tarvik-tools there with a tarvikd running
# against the simulator (steps/service-upgrades.sh).
#
# The clean root is a minimal Debian of the host's own release and archive (mmdebstrap, variant
# apt): nothing of this machine's installed packages reaches it, so every Depends must be right
# for the packages to work there. apt installs our packages and the example's compiler in the
# same run, which takes about a minute where a full debootstrap of the base system takes several.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
work=$(mktemp -d)
chroot_dir=$work/root
cleanup() {
  for mount in dev/pts proc; do
    # A process of the root that is still ending keeps its mount busy for a moment.
    if mountpoint -q "$chroot_dir/$mount" 2>/dev/null; then
      umount "$chroot_dir/$mount" 2>/dev/null || { sleep 1; umount "$chroot_dir/$mount"; } || umount --lazy "$chroot_dir/$mount"
    fi
  done
  rm -rf "$work"
}
trap cleanup EXIT

# Debian's own Python and compilers build the packages, whatever else is first on PATH.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin

echo "-- build the packages"
mkdir "$work/src"
git ls-files -z --cached --others --exclude-standard | grep -zv '^build/' | tar -cf - --null -T - | tar -xf - -C "$work/src"
(cd "$work/src" && dpkg-buildpackage -b -uc -us -j"$(nproc)" >"$work/build.log" 2>&1) || { tail -40 "$work/build.log"; exit 1; }
mapfile -t debs < <(ls "$work"/*.deb | grep -v -- -dbgsym_)
for deb in "${debs[@]}"; do
  echo "$(basename "$deb"):"
  dpkg-deb -c "$deb" | awk '$6 !~ /\/$/ { print "   ", $6 }' | grep -v '/usr/share/doc/'
done

echo "-- the previous tarvik-tools, to upgrade from"
# The same package under a lower version: upgrading from it runs the old package's prerm and the
# new one's preinst and postinst, as every upgrade from now on does.
tools_deb=$(ls "$work"/tarvik-tools_*.deb)
tools_version=$(dpkg-deb -f "$tools_deb" Version)
dpkg-deb -R "$tools_deb" "$work/previous-tree"
sed -i "s/^Version: .*/Version: $tools_version~previous/" "$work/previous-tree/DEBIAN/control"
mkdir "$work/previous"
dpkg-deb --root-owner-group -b "$work/previous-tree" "$work/previous/" >/dev/null
echo "tarvik-tools $tools_version~previous"

echo "-- lintian"
lintian --fail-on error,warning "$work"/*.changes
echo "lintian: no error, no warning"

echo "-- install into a clean root"
. /etc/os-release
# The host's own archive: the first of its source lists.
for sources in /etc/apt/sources.list.d/*.sources /etc/apt/sources.list; do [ -s "$sources" ] && break; done
# apt outside the root hands the packages' paths to dpkg inside it: they must be there as well.
debdir=$work/debs
mkdir "$debdir" && cp "${debs[@]}" "$debdir/"
includes=(--include=gcc,libc6-dev,make,cmake,pkgconf)
for deb in "$debdir"/*.deb; do includes+=("--include=$deb"); done
mmdebstrap --quiet --variant=apt "${includes[@]}" --setup-hook="mkdir -p \"\$1$debdir\" && cp $debdir/*.deb \"\$1$debdir/\"" \
  "$VERSION_CODENAME" "$chroot_dir" "$sources" \
  || { echo "mmdebstrap could not make the clean root"; exit 1; }
mount -t proc proc "$chroot_dir/proc"
mount --bind /dev/pts "$chroot_dir/dev/pts"
mkdir "$chroot_dir/check"
cp "${debs[@]}" "$chroot_dir/check/"
cp -r examples "$chroot_dir/check/"
cp scripts/checks/steps/in-debian-root.sh "$chroot_dir/check/"
chroot "$chroot_dir" /bin/bash /check/in-debian-root.sh
mkdir "$chroot_dir/check/previous"
cp "$work"/previous/*.deb "$chroot_dir/check/previous/"
cp scripts/checks/steps/service-upgrades.sh scripts/checks/steps/stand-in-systemctl "$chroot_dir/check/"
chroot "$chroot_dir" /bin/bash /check/service-upgrades.sh
echo "Debian packages: ok"
