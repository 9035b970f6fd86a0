#!/usr/bin/env bash
# Builds GnuPG for Windows from Debian's own gnupg2 source package, against the
# mingw builds of its libraries that Debian ships: gpg.exe, gpg-agent.exe,
# gpgconf.exe and gpg-connect-agent.exe with the DLLs they load, in
# build/gnupg/<key>/bin, where build/gnupg/current points. The key names the source
# version and the versions of everything that goes into the build; a folder that
# is already there is used as it is. The source is fetched once and kept in
# build/gnupg/source, so only the first run needs the package registry.
# Last line: the bin folder.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${ZOLT_BUILD_ROOT:-$root/build}/gnupg
jobs=${ZOLT_BUILD_JOBS:-$(nproc)}
host=x86_64-w64-mingw32
mingw=/usr/$host
cc=$host-gcc-posix
programs=(g10/gpg.exe agent/gpg-agent.exe tools/gpgconf.exe tools/gpg-connect-agent.exe)
libraries=(libgpg-error-mingw-w64-dev libgcrypt-mingw-w64-dev libassuan-mingw-w64-dev
           libksba-mingw-w64-dev libnpth-mingw-w64-dev libz-mingw-w64-dev)

fail() { echo "build-gnupg: $*" >&2; exit 1; }
# The installed version; nothing for a package that is not installed.
version_of() { dpkg-query -W -f='${Status} ${Version}\n' "$1" 2>/dev/null | sed -n 's/^install ok installed //p'; }

for pkg in "${libraries[@]}" gcc-mingw-w64-x86-64-posix dpkg-dev bzip2; do
    [ -n "$(version_of "$pkg")" ] || fail "package $pkg is not installed (scripts/deps.sh installs it)"
done

mkdir -p "$out"
# Two builds at once would share the source folder and the work folder.
exec 9>"$out/.lock"
flock 9

# The source, fetched with apt through a deb-src list of our own and a private
# apt state, so that the system's apt configuration stays as it is.
source_dir=$out/source
fetch_source() {
    local state=$source_dir/apt
    rm -rf "$state"
    mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$state/parts" "$state/etc"
    # The machine's own sources, same URIs and options, as deb-src.
    local list parts
    eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"
    : >"$state/etc/sources.list"
    local f
    for f in "$list" "$parts"*.list; do
        [ -f "$f" ] || continue
        sed -nE 's/^[[:space:]]*deb(-src)?[[:space:]]/deb-src /p' "$f" >>"$state/etc/sources.list"
    done
    for f in "$parts"*.sources; do
        [ -f "$f" ] || continue
        sed -E 's/^([Tt]ypes:).*/\1 deb-src/' "$f" >"$state/parts/$(basename "$f")"
    done
    local apt=(-o Dir::State="$state" -o Dir::Cache="$state/cache"
               -o Dir::Etc::sourcelist="$state/etc/sources.list" -o Dir::Etc::sourceparts="$state/parts")
    # apt's download user cannot enter a folder of ours; root fetches itself.
    [ "$(id -u)" = 0 ] && apt+=(-o APT::Sandbox::User=root)
    # A source that has no source index fails alone; whether ours came through
    # is for apt-get source to say.
    apt-get "${apt[@]}" update >"$state/update.log" 2>&1 || true
    mkdir -p "$source_dir/files.tmp"
    if ! (cd "$source_dir/files.tmp" && apt-get "${apt[@]}" source --download-only gnupg2) >"$state/source.log" 2>&1; then
        tail -n 20 "$state/update.log" "$state/source.log" >&2
        fail "could not fetch gnupg2's source package (the first run needs Debian's package registry)"
    fi
    rm -rf "$source_dir/files"
    mv "$source_dir/files.tmp" "$source_dir/files"
    rm -rf "$state"
}
dsc=$(ls "$source_dir"/files/gnupg2_*.dsc 2>/dev/null | head -n 1 || true)
if [ -z "$dsc" ]; then
    fetch_source
    dsc=$(ls "$source_dir"/files/gnupg2_*.dsc 2>/dev/null | head -n 1 || true)
    [ -n "$dsc" ] || fail "apt fetched no gnupg2_*.dsc"
fi
source_version=$(sed -n 's/^Version: //p' "$dsc" | head -n 1)

# What goes into the build: the source, the libraries, the compiler and this script.
facts="gnupg2 $source_version"
for pkg in "${libraries[@]}" gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev; do
    facts+=$'\n'"$pkg $(version_of "$pkg")"
done
facts+=$'\n'"build-gnupg.sh $(sha256sum "$0" | cut -c1-16)"
key="$source_version-$(printf '%s\n' "$facts" | sha256sum | cut -c1-12)"
key=${key//[^A-Za-z0-9.+_-]/_}
dest=$out/$key

if [ -f "$dest/bin/gpg.exe" ] && [ -f "$dest/facts.txt" ]; then
    echo "gnupg $source_version: cached in $dest"
else
    started=$SECONDS
    work=$out/work
    rm -rf "$work" "$dest"
    mkdir -p "$work/obj" "$work/bin"
    log=$work/build.log
    echo "gnupg $source_version: building (log: $log)"
    dpkg-source -x "$dsc" "$work/src" >"$log" 2>&1 || { tail -n 20 "$log" >&2; fail "dpkg-source could not unpack $dsc"; }
    flags=(--host=$host CC=$cc LDFLAGS=-static-libgcc
           --with-libgpg-error-prefix=$mingw --with-libgcrypt-prefix=$mingw --with-libassuan-prefix=$mingw
           --with-ksba-prefix=$mingw --with-npth-prefix=$mingw --with-zlib=$mingw
           --disable-ldap --disable-sqlite --disable-gnutls --disable-ntbtls --disable-libdns
           --disable-dirmngr --disable-gpgsm --disable-scdaemon --disable-card-support
           --disable-ccid-driver --disable-wks-tools --disable-g13 --disable-doc --disable-tests
           --disable-bzip2 --disable-nls --without-readline)
    # The libraries' pkg-config files are the mingw ones, never the host's.
    (cd "$work/obj" && PKG_CONFIG_LIBDIR=$mingw/lib/pkgconfig ../src/configure "${flags[@]}") >>"$log" 2>&1 ||
        { tail -n 30 "$log" >&2; fail "configure failed"; }
    # Only what the four programs need; the rest of the tree is never built.
    for step in common regexp kbx "g10 gpg.exe" "agent gpg-agent.exe" "tools gpgconf.exe gpg-connect-agent.exe"; do
        read -r -a words <<<"$step"
        make -C "$work/obj/${words[0]}" -j "$jobs" "${words[@]:1}" >>"$log" 2>&1 ||
            { tail -n 30 "$log" >&2; fail "make in ${words[0]} failed"; }
    done
    for program in "${programs[@]}"; do
        $host-strip -o "$work/bin/$(basename "$program")" "$work/obj/$program"
    done
    # The DLLs the programs load, from the libraries' packages, and theirs in turn.
    wanted=$(for f in "$work"/bin/*.exe; do $host-objdump -p "$f"; done | sed -n 's/^[[:space:]]*DLL Name: //p')
    while [ -n "$wanted" ]; do
        next=
        for dll in $wanted; do
            [ -f "$work/bin/$dll" ] && continue
            found=$(ls "$mingw/bin/$dll" "$mingw/lib/$dll" 2>/dev/null | head -n 1 || true)
            [ -n "$found" ] || continue   # a system DLL
            cp "$found" "$work/bin/"
            next+=" $($host-objdump -p "$found" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '\n' ' ')"
        done
        wanted=$next
    done
    printf '%s\n' "$facts" >"$work/facts.txt"
    mkdir -p "$dest"
    mv "$work/bin" "$dest/bin"
    mv "$work/facts.txt" "$dest/facts.txt"
    rm -rf "$work"
    echo "gnupg $source_version: built in $((SECONDS - started)) s"
fi
# Earlier builds go; the current one is found through a fixed name.
for old in "$out"/*/; do
    old=${old%/}
    case $(basename "$old") in source|current|"$key") ;; *) [ -f "$old/facts.txt" ] && rm -rf "$old" ;; esac
done
ln -sfn "$key" "$out/current"
echo "$dest/bin"
