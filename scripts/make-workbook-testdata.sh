#!/usr/bin/env bash
# Writes the workbooks of testdata/workbooks/ that the tests cannot write themselves with soffice
# alone; run by hand, the results are committed (the tests need none of these tools):
# - password_segreta.xls: doc/specxls/esempio_liste.fods saved by LibreOffice Calc with the password
#   "segreta" (through its UNO interface: Debian package python3-uno);
# - excel95_gnumeric.xls: the same lists saved by Gnumeric (package gnumeric) as Excel 5.0/95;
# - matrice_gnumeric.xls: lists whose names and numbers are array formulas, saved by Gnumeric as
#   Excel 97-2003 (LibreOffice 7.4 writes a text array formula's value as the number 0).
set -euo pipefail
cd "$(dirname "$0")/.."

out=testdata/workbooks
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

run_soffice() {
    soffice --headless --norestore "-env:UserInstallation=file://$work/profile" "$@" \
        > "$work/soffice.log" 2>&1 || { cat "$work/soffice.log" >&2; exit 1; }
}

cat > "$work/matrice.fods" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2"
  office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet>
<table:table table:name="Matrice">
<table:table-row><table:table-cell table:formula="of:=UPPER(&quot;lista &quot; &amp; &quot;matrice&quot;)"
  table:number-matrix-columns-spanned="1" table:number-matrix-rows-spanned="1"/></table:table-row>
<table:table-row><table:table-cell/></table:table-row>
<table:table-row><table:table-cell table:formula="of:=ROW()-2" table:number-matrix-columns-spanned="1"
  table:number-matrix-rows-spanned="1"/><table:table-cell table:formula="of:=UPPER(&quot;rossi mario&quot;)"
  table:number-matrix-columns-spanned="1" table:number-matrix-rows-spanned="1"/></table:table-row>
<table:table-row><table:table-cell office:value-type="float" office:value="2"><text:p>2</text:p></table:table-cell>
  <table:table-cell office:value-type="string"><text:p>BIANCHI ANNA</text:p></table:table-cell></table:table-row>
</table:table>
</office:spreadsheet></office:body></office:document>
EOF
cp doc/specxls/esempio_liste.fods "$work/esempio.fods"
run_soffice --convert-to ods --outdir "$work" "$work/matrice.fods" "$work/esempio.fods"
ssconvert -T Gnumeric_Excel:excel_biff8 "$work/matrice.ods" "$out/matrice_gnumeric.xls"
ssconvert -T Gnumeric_Excel:excel_biff7 "$work/esempio.ods" "$out/excel95_gnumeric.xls"

cat > "$work/password.py" <<'EOF'
import os, subprocess, sys, time
import uno
from com.sun.star.beans import PropertyValue

def prop(name, value):
    p = PropertyValue()
    p.Name, p.Value = name, value
    return p

source, target, password, profile = sys.argv[1:5]
office = subprocess.Popen(["soffice", "--headless", "--norestore", "-env:UserInstallation=file://" + profile,
                           "--accept=pipe,name=selvanto-testdata;urp;"])
local = uno.getComponentContext()
resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
for _ in range(120):
    try:
        context = resolver.resolve("uno:pipe,name=selvanto-testdata;urp;StarOffice.ComponentContext")
        break
    except Exception:
        time.sleep(0.5)
desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
document = desktop.loadComponentFromURL(uno.systemPathToFileUrl(os.path.abspath(source)), "_blank", 0,
                                        (prop("Hidden", True),))
document.storeToURL(uno.systemPathToFileUrl(os.path.abspath(target)),
                    (prop("FilterName", "MS Excel 97"), prop("Password", password)))
document.close(True)
try:
    desktop.terminate()
except Exception:
    pass
office.wait(timeout=60)
EOF
/usr/bin/python3 "$work/password.py" doc/specxls/esempio_liste.fods "$out/password_segreta.xls" segreta \
    "$work/uno-profile"
ls -l "$out"
