#!/usr/bin/env bash
# Installs the build into a temporary folder and checks that the program, its
# manual page, its menu entry, icons and metadata are where they belong, that
# the page renders cleanly and the entry and metadata validate, and that `make
# uninstall` takes back exactly what `make install` put there.
#   install_test.sh SOURCE_DIR BUILD_DIR [EMULATOR...]
set -euo pipefail
source_dir=$1
build_dir=$2
run=("${@:3}")  # what starts a program of this build: nothing, or an emulator

fail() { echo "install test: $*" >&2; exit 1; }
# Each tool this test needs, and the Debian package that has it.
for tool_and_package in groff:groff-base man:man-db zcat:gzip setsid:util-linux make:make \
                        desktop-file-validate:desktop-file-utils appstreamcli:appstream; do
  tool=${tool_and_package%%:*}
  command -v "$tool" >/dev/null ||
    fail "needs $tool, which is not installed (apt-get install ${tool_and_package#*:})"
done

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build_dir" --prefix "$prefix/usr" >/dev/null
DESTDIR="$prefix/staged" cmake --install "$build_dir" --prefix /opt/sf >/dev/null

program=$prefix/usr/bin/somma-frazioni
page=$prefix/usr/share/man/man1/somma-frazioni.1.gz
[[ -x $program ]] || fail "no program at $program"
[[ -f $page ]] || fail "no manual page at $page"
[[ -x $prefix/staged/opt/sf/bin/somma-frazioni ]] || fail "DESTDIR not honoured"

# The installed program runs: without a terminal it shows the sum and exits 255.
output=$(printf '1 2 1 3 1 6\n' | setsid -w "${run[@]}" "$program" || true)
[[ $output == *"La frazione risultante e':  6 / 6" ]] || fail "installed program gave: $output"

warnings=$(zcat "$page" | groff -man -ww -z 2>&1)
[[ -z $warnings ]] || fail "groff warns: $warnings"
rendered=$(MANPAGER=cat MANWIDTH=80 man -l "$page" 2>&1)
[[ $rendered == *"SOMMA-FRAZIONI(1)"* && $rendered == *"STATO DI USCITA"* ]] ||
  fail "man -l shows: $rendered"
# The same source makes the guide for Windows; its paragraphs are not shown here.
[[ $rendered == *SIGPIPE* && $rendered != *ERRORLEVEL* ]] ||
  fail "the manual page shows the wrong system's paragraphs: $rendered"

# The desktop's menu entry and the software centre's metadata, as their own
# validators see them.
share=$prefix/usr/share
desktop-file-validate "$share/applications/somma-frazioni.desktop" ||
  fail "desktop-file-validate refuses the menu entry"
appstreamcli validate --no-net --pedantic "$share/metainfo/org.example.somma_frazioni.metainfo.xml" >/dev/null ||
  fail "appstreamcli refuses the metadata: $(appstreamcli validate --no-net --pedantic \
    "$share/metainfo/org.example.somma_frazioni.metainfo.xml")"
[[ -f $share/icons/hicolor/scalable/apps/somma-frazioni.svg && -f $share/icons/hicolor/48x48/apps/somma-frazioni.png ]] ||
  fail "no icon in the hicolor theme"

# What a desktop and a software centre read of them: the entry's categories
# as a key file gives them (a terminal program's entry is ConsoleOnly, so
# that a desktop without terminals hides it), the desktop file that the
# metadata launches installed, and a release in the metadata for every entry
# of the changelog, on the day the changelog gives it.
python3 - "$share" "$source_dir/debian/changelog" <<'PYTHON' || fail "the entry or the metadata says otherwise"
import configparser, email.utils, re, sys, xml.etree.ElementTree as tree
share, changelog = sys.argv[1:]
entry = configparser.ConfigParser(interpolation=None, strict=True)
entry.optionxform = str
entry.read(f"{share}/applications/somma-frazioni.desktop", encoding="utf-8")
categories = entry["Desktop Entry"]["Categories"].rstrip(";").split(";")
assert {"Education", "Math", "ConsoleOnly"} <= set(categories), categories
metadata = tree.parse(f"{share}/metainfo/org.example.somma_frazioni.metainfo.xml").getroot()
launched = metadata.find("launchable[@type='desktop-id']").text
open(f"{share}/applications/{launched}").close()
text = open(changelog, encoding="utf-8").read()
days = [email.utils.parsedate_to_datetime(date).date().isoformat() for date in re.findall(r"^ -- .*>  (.*)$", text, re.M)]
versions = re.findall(r"^somma-frazioni \(([^)]+)\)", text, re.M)
releases = [(r.get("version"), r.get("date")) for r in metadata.iter("release")]
assert releases == list(zip(versions, days)), (releases, list(zip(versions, days)))
assert all(r.find("description/p").text for r in metadata.iter("release"))
PYTHON

# A software centre's catalogue, composed from the installed files where
# appstream-compose is there: the entry keeps its icon and its keywords.
if appstreamcli compose --help >/dev/null 2>&1; then
  appstreamcli compose --no-net --origin=test --prefix=/usr --result-root="$prefix/catalogue" "$prefix" >/dev/null ||
    fail "appstreamcli compose failed"
  catalogue=$(zcat "$prefix"/catalogue/usr/share/swcatalog/xml/test.xml.gz)
  [[ $catalogue == *'<icon type="stock">somma-frazioni</icon>'* && $catalogue == *'<icon type="cached"'* &&
     $catalogue == *'<keyword>minimo comune multiplo</keyword>'* ]] || fail "the composed catalogue holds: $catalogue"
  compgen -G "$prefix/catalogue/usr/share/swcatalog/icons/test/64x64/*.png" >/dev/null ||
    fail "the composed catalogue has no icon"
fi

# The Makefile's install and uninstall, staged, beside a file of another
# program in the shared bin/.
staged=$prefix/make
mkdir -p "$staged/usr/local/bin"
touch "$staged/usr/local/bin/another-program"
make_here() {
  env -u MAKEFLAGS -u MAKELEVEL -u TYPED make -s -C "$source_dir" "$1" BUILD_DIR="$build_dir" \
    PREFIX=/usr/local DESTDIR="$staged" >/dev/null
}
make_here install
installed=$(cd "$staged" && find . -type f | sort | paste -sd ' ' -)
[[ $installed == "./usr/local/bin/another-program ./usr/local/bin/somma-frazioni "\
"./usr/local/share/applications/somma-frazioni.desktop ./usr/local/share/doc/somma-frazioni/README.md "\
"./usr/local/share/icons/hicolor/48x48/apps/somma-frazioni.png "\
"./usr/local/share/icons/hicolor/scalable/apps/somma-frazioni.svg ./usr/local/share/man/man1/somma-frazioni.1.gz "\
"./usr/local/share/metainfo/org.example.somma_frazioni.metainfo.xml" ]] ||
  fail "make install installed: $installed"
make_here uninstall
left=$(cd "$staged" && find . -type f -o -type d -name somma-frazioni | paste -sd ' ' -)
[[ $left == "./usr/local/bin/another-program" ]] || fail "make uninstall left: $left"
echo "installed, rendered and uninstalled"
