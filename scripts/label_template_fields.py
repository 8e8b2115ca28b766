#!/usr/bin/env python3
"""Two steps of the label-template export.
autosize QDF OUT: every field that holds a name (NOME1, NOME2 and the kids of C1, C2, L1, S1, R1) gets
automatic text size (0 Tf in /DA), so a long name shrinks to fit its field instead of being cut; the
list names of the label pages (NOME1, NOME2) are also multiline, so a long one wraps onto a second line
before it shrinks.
check NAME JSON: the template's field names (qpdf --json) are exactly the ones the print fills:
no LibreOffice "_2" duplicates, every candidate number from 1 without gaps."""

import json
import re
import sys

# What each kind of template holds: field stems and whether they are numbered.
EXPECTED = {
    "label1": {"plain": {"NUM1", "NOME1"}, "numbered": {"C1"}},
    "label2": {"plain": {"NUM1", "NOME1", "NUM2", "NOME2"}, "numbered": {"C1", "C2"}},
    "summary": {"plain": set(), "numbered": {"L1", "S1"}},
    "regional": {"plain": set(), "numbered": {"R1"}},
}
AUTOSIZE_PARENTS = {"C1", "C2", "L1", "S1", "R1"}
AUTOSIZE_FIELDS = {"NOME1", "NOME2"}
# The multiline flag of a text field (bit 13 of /Ff).
MULTILINE = 1 << 12


def multiline(body):
    flags = re.search(r"/Ff (\d+)", body)
    if flags:
        return body[:flags.start(1)] + str(int(flags.group(1)) | MULTILINE) + body[flags.end(1):]
    return body.replace("/FT /Tx\n", "/FT /Tx\n  /Ff %d\n" % MULTILINE, 1)


def kind_of(name):
    if name.endswith("_LIS"):
        return "summary"
    if name.endswith("_LR"):
        return "regional"
    stem = name[:-2] if name.endswith("_1") and name.count("_") == 3 else name
    return "label2" if stem.endswith("_2") else "label1"


def autosize(source, target):
    text = open(source, encoding="latin-1", newline="").read()
    objects = {int(m.group(1)): m for m in re.finditer(r"(?ms)^(\d+) 0 obj\n(.*?)^endobj", text)}
    parents = {num for num, m in objects.items()
               if re.search(r"/T \((%s)\)" % "|".join(AUTOSIZE_PARENTS), m.group(2)) and "/FT" not in m.group(2)}
    out, last = [], 0
    for num, m in sorted(objects.items(), key=lambda item: item[1].start()):
        body = m.group(2)
        parent = re.search(r"/Parent (\d+) 0 R", body)
        named = re.search(r"/T \((%s)\)" % "|".join(AUTOSIZE_FIELDS), body) and "/FT" in body
        if (parent and int(parent.group(1)) in parents) or named:
            body = re.sub(r"(/DA \([^)]*/He\w* )\d+( Tf\))", r"\g<1>0\g<2>", body)
        if named:
            body = multiline(body)
        out.append(text[last:m.start(2)])
        out.append(body)
        last = m.end(2)
    out.append(text[last:])
    open(target, "w", encoding="latin-1", newline="").write("".join(out))


def check(name, json_path):
    fields = [f["fullname"] for f in json.load(open(json_path))["acroform"]["fields"]]
    expected = EXPECTED[kind_of(name)]
    problems = []
    if len(set(fields)) != len(fields):
        problems.append("repeated field names")
    plain = {f for f in fields if "." not in f}
    if plain != expected["plain"]:
        problems.append(f"plain fields {sorted(plain)}, expected {sorted(expected['plain'])}")
    counts = {}
    for stem in expected["numbered"]:
        numbers = sorted(int(f.split(".", 1)[1]) for f in fields if f.startswith(stem + ".")
                         and f.split(".", 1)[1].isdigit())
        if numbers != list(range(1, len(numbers) + 1)) or not numbers:
            problems.append(f"{stem} fields are not numbered 1..n")
        counts[stem] = len(numbers)
    stray = [f for f in fields if f not in plain and f.split(".")[0] not in expected["numbered"]]
    if stray:
        problems.append(f"unexpected fields {stray[:5]}")
    if problems:
        sys.exit(f"{name}: " + "; ".join(problems))
    print(f"{name}: " + ", ".join(f"{stem} {counts[stem]}" for stem in sorted(counts)) if counts else name)


if __name__ == "__main__":
    if sys.argv[1] == "autosize":
        autosize(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "check":
        check(sys.argv[2], sys.argv[3])
    else:
        sys.exit("usage: label_template_fields.py autosize QDF OUT | check NAME JSON")
