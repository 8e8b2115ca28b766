#!/usr/bin/env bash
# Makes the encrypted list workbooks of testdata/workbooks/ with programs that are not ours, once;
# the files are committed and the tests never run this. LibreOffice Calc (through python3-uno)
# writes the RC4 form, Apache POI (libapache-poi-java) the RC4 CryptoAPI form; each of them once
# with Excel's default password "VelvetSweatshop" and once with the password "segreta".
# The salts are random, so every run writes other bytes with the same cells.
set -euo pipefail
cd "$(dirname "$0")/.."

out=testdata/workbooks
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# The cells of both forms: list 1 with a mayor and 120 candidates, every other number a formula
# and one name a formula; list 2 with a euro sign in its name (a two-byte string), no mayor and 80
# candidates. The names are long enough that the shared strings go on in a CONTINUE record.
cat > "$work/make_lo.py" << 'EOF'
import os, subprocess, sys, time
import uno
from com.sun.star.beans import PropertyValue

work, out = sys.argv[1], sys.argv[2]

def prop(name, value):
    p = PropertyValue()
    p.Name, p.Value = name, value
    return p

pipe = "selvanto_crypt_%d" % os.getpid()
soffice = subprocess.Popen(["soffice", "--headless", "--invisible", "--norestore",
                            "-env:UserInstallation=file://%s/profile" % work,
                            "--accept=pipe,name=%s;urp;" % pipe])

def connect():
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    for _ in range(120):
        try:
            return resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
        except Exception:
            time.sleep(0.5)
    sys.exit("LibreOffice did not answer")

def fill(doc):
    sheets = doc.Sheets
    while sheets.Count < 2:
        sheets.insertNewByName("Foglio%d" % (sheets.Count + 1), sheets.Count)
    first, second = sheets.getByIndex(0), sheets.getByIndex(1)
    first.Name, second.Name = "Lista 1", "Lista 2"
    first.getCellByPosition(0, 0).String = "LISTA CIVICA PER IL PAESE"
    first.getCellByPosition(0, 1).String = "Niccol\u00f2 Forl\u00ec"
    for i in range(1, 121):
        row = i + 1
        if i % 2 == 0:
            first.getCellByPosition(0, row).Formula = "=A%d+1" % row
        else:
            first.getCellByPosition(0, row).Value = i
        if i == 7:
            first.getCellByPosition(1, row).Formula = '="CANDIDATO " & A%d' % (row + 1)
        else:
            first.getCellByPosition(1, row).String = "COGNOME%03d NOME DI UN CANDIDATO DELLA LISTA CIVICA" % i
    second.getCellByPosition(0, 0).String = "INSIEME PER FORL\u00cc \u20ac"
    for i in range(1, 81):
        second.getCellByPosition(0, i + 1).Value = i
        second.getCellByPosition(1, i + 1).String = "CANDIDATA %03d DELLA SECONDA LISTA, DETTA LA LUNGA" % i

try:
    context = connect()
    desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
    for name, password in (("rc4_velvetsweatshop.xls", "VelvetSweatshop"), ("rc4_segreta.xls", "segreta")):
        doc = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (prop("Hidden", True),))
        fill(doc)
        doc.calculateAll()
        url = uno.systemPathToFileUrl(os.path.abspath(os.path.join(out, name)))
        doc.storeToURL(url, (prop("FilterName", "MS Excel 97"), prop("Password", password)))
        doc.close(True)
    desktop.terminate()
    soffice.wait(timeout=60)
finally:
    if soffice.poll() is None:
        soffice.kill()
        soffice.wait()
EOF
/usr/bin/python3 "$work/make_lo.py" "$work" "$out" > "$work/lo.log" 2>&1 || {
    cat "$work/lo.log" >&2
    exit 1
}

mkdir -p "$work/poi"
cat > "$work/poi/MakePoi.java" << 'EOF'
import java.io.FileOutputStream;
import org.apache.poi.hssf.record.crypto.Biff8EncryptionKey;
import org.apache.poi.hssf.usermodel.HSSFFormulaEvaluator;
import org.apache.poi.hssf.usermodel.HSSFRow;
import org.apache.poi.hssf.usermodel.HSSFSheet;
import org.apache.poi.hssf.usermodel.HSSFWorkbook;

public class MakePoi {
    public static void main(String[] args) throws Exception {
        String out = args[0];
        String[][] books = {{"cryptoapi_velvetsweatshop.xls", "VelvetSweatshop"},
                            {"cryptoapi_segreta.xls", "segreta"}};
        for (String[] book : books) {
            HSSFWorkbook workbook = new HSSFWorkbook();
            HSSFSheet first = workbook.createSheet("Lista 1");
            first.createRow(0).createCell(0).setCellValue("LISTA CIVICA PER IL PAESE");
            first.createRow(1).createCell(0).setCellValue("Niccol\u00f2 Forl\u00ec");
            for (int i = 1; i <= 120; ++i) {
                HSSFRow row = first.createRow(i + 1);
                if (i % 2 == 0) {
                    row.createCell(0).setCellFormula("A" + (i + 1) + "+1");
                } else {
                    row.createCell(0).setCellValue(i);
                }
                if (i == 7) {
                    row.createCell(1).setCellFormula("\"CANDIDATO \" & A" + (i + 2));
                } else {
                    row.createCell(1).setCellValue(
                        String.format("COGNOME%03d NOME DI UN CANDIDATO DELLA LISTA CIVICA", i));
                }
            }
            HSSFSheet second = workbook.createSheet("Lista 2");
            second.createRow(0).createCell(0).setCellValue("INSIEME PER FORL\u00cc \u20ac");
            for (int i = 1; i <= 80; ++i) {
                HSSFRow row = second.createRow(i + 1);
                row.createCell(0).setCellValue(i);
                row.createCell(1).setCellValue(
                    String.format("CANDIDATA %03d DELLA SECONDA LISTA, DETTA LA LUNGA", i));
            }
            HSSFFormulaEvaluator.evaluateAllFormulaCells(workbook);
            Biff8EncryptionKey.setCurrentUserPassword(book[1]);
            try (FileOutputStream file = new FileOutputStream(out + "/" + book[0])) {
                workbook.write(file);
            }
            Biff8EncryptionKey.setCurrentUserPassword(null);
            workbook.close();
        }
    }
}
EOF
poi=/usr/share/java/poi.jar:/usr/share/java/commons-collections4.jar:/usr/share/java/commons-math3.jar
javac -cp "$poi" -d "$work/poi" "$work/poi/MakePoi.java"
java -cp "$poi:$work/poi" MakePoi "$out"

ls -l "$out"/*.xls
