#!/usr/bin/env bash
# The Windows Installer package as a school's IT deploys it: its contents as
# its tables list them, then, under wine in a prefix of the test's own,
# installed silently for the whole computer, the installed program run with
# its six values from a file, a newer version installed over it, an older one
# refused, and the whole removed silently, with nothing left behind.
#   msi_test.sh MSI VERSION PRODUCT_CODE NEXT_VERSION NEXT_MSI COMMAND...
# where COMMAND builds NEXT_MSI, the same program as NEXT_VERSION.
set -euo pipefail
msi=$1 version=$2 code=$3 next_version=$4 next_msi=$5
shift 5

fail() { echo "msi test: $*" >&2; exit 1; }
for tool_and_package in wine:wine wineserver:wine wineboot:wine winepath:wine msiinfo:msitools; do
  command -v "${tool_and_package%%:*}" >/dev/null ||
    fail "needs ${tool_and_package%%:*}, which is not installed (apt-get install ${tool_and_package#*:})"
done

# ---- what the package holds ----

table() { msiinfo export "$1" "$2" | tail -n +4; }
[[ $(table "$msi" File | cut -f 3 | sort | paste -sd ' ') == "LEGGIMI.txt LICENSE.txt somma-frazioni.exe" ]] ||
  fail "the package holds: $(table "$msi" File)"
[[ $(table "$msi" Directory) == *$'INSTALLDIR\tProgramFiles64Folder\tsomma-frazioni'* ]] ||
  fail "the package installs into: $(table "$msi" Directory)"
# Per machine: every user's Start menu, which is where ProgramMenuFolder is
# when ALLUSERS is 1.
[[ $(table "$msi" Property) == *$'ALLUSERS\t1'* ]] || fail "the package is not per machine"
[[ $(table "$msi" Shortcut) == *$'start_menu_entry\tProgramMenuFolder\tSomma di frazioni\t'*'[INSTALLDIR]somma-frazioni.exe'* ]] ||
  fail "the Start menu entry is: $(table "$msi" Shortcut)"
[[ $(table "$msi" LaunchCondition) == *"Una versione più recente di Somma di frazioni è già installata"* ]] ||
  fail "an older version is refused with: $(table "$msi" LaunchCondition)"
summary=$(msiinfo suminfo "$msi")
[[ $summary == *"Template: x64;1040"* && $summary == *"Subject: Somma di frazioni $version"* ]] ||
  fail "the package's summary is: $summary"

"$@" >/dev/null  # the newer version's package

# ---- installed, upgraded and removed under wine ----

folder=$(mktemp -d)
export WINEPREFIX=$folder/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
trap 'wineserver -k 2>/dev/null || true; rm -rf "$folder"' EXIT
mkdir "$WINEPREFIX"
wineboot --init </dev/null >/dev/null 2>&1
drive=$WINEPREFIX/drive_c
installed=$drive/Program\ Files/somma-frazioni
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

msiexec() { wine msiexec "$1" "$(winepath -w "$2")" /qn </dev/null >/dev/null 2>&1; }
# The entries of "App installate" that are the program's: their keys and versions.
entries() { wine reg query "$uninstall" /s 2>/dev/null | tr -d '\r' |
            grep -E '^HKEY|DisplayName|DisplayVersion|Publisher|HelpLink' | grep -B1 -A3 'Somma di frazioni' || true; }

msiexec /i "$msi" || fail "the package did not install silently"
for file in somma-frazioni.exe LEGGIMI.txt LICENSE.txt; do
  [[ -f $installed/$file ]] || fail "no $file in Program Files\\somma-frazioni"
done
shortcuts=$(find "$drive" -name 'Somma di frazioni.lnk')
[[ -n $shortcuts ]] || fail "no Start menu entry"
listed=$(entries)
[[ $listed == *"{$code}"* && $listed == *"DisplayVersion    REG_SZ    $version"* &&
   $listed == *"HelpLink    REG_SZ    C:\\Program Files\\somma-frazioni\\LEGGIMI.txt"* ]] ||
  fail "App installate lists: $listed"

printf '1 2 1 3 1 6\n' > "$folder/values"
output=$(wine "C:\\Program Files\\somma-frazioni\\somma-frazioni.exe" < "$folder/values" 2>/dev/null || true)
[[ $output == *"La frazione risultante e':  6 / 6"* ]] || fail "the installed program gave: $output"

msiexec /i "$next_msi" || fail "the newer version did not install over the older one"
listed=$(entries)
[[ $(grep -c '^HKEY' <<< "$listed") == 1 && $listed == *"DisplayVersion    REG_SZ    $next_version"* ]] ||
  fail "after the newer version, App installate lists: $listed"
! msiexec /i "$msi" || fail "the older version installed over the newer one"
[[ $(entries) == "$listed" ]] || fail "the older version changed what is installed: $(entries)"

msiexec /x "$next_msi" || fail "the package was not removed silently"
left=$(find "$drive" -iname '*somma*')
[[ -z $left ]] || fail "the removal left: $left"
wine reg query 'HKLM\Software\somma-frazioni' >/dev/null 2>&1 && fail "the removal left its registry key"
[[ -z $(entries) ]] || fail "the removal left in App installate: $(entries)"
echo "installed, run, upgraded, refused the older version and removed, silently"
