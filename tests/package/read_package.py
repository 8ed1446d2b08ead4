"""Reads a player's zip back and prints what a check needs to see, one fact a line:
entries, their form, the executable's version resource, the guides' encoding and the version each of
the executable and the guides names.
Usage: read_package.py ZIP DIRECTORY (the zip's files are extracted into DIRECTORY; the files of the
zip's one top-level folder, or of its root when it has none, are read there)."""
import os
import re
import sys
import zipfile

import pefile

zip_path, out_dir = sys.argv[1], sys.argv[2]

with zipfile.ZipFile(zip_path) as archive:
    entries = archive.infolist()
    print("entries:", "|".join(e.filename for e in entries))
    forms = {(e.date_time, e.create_system, e.external_attr >> 16, len(e.extra), e.flag_bits & 0x08)
             for e in entries}
    print("forms:", len(forms), "extra bytes:", sum(len(e.extra) for e in entries),
          "data descriptors:", sum(1 for e in entries if e.flag_bits & 0x08))
    print("damaged:", archive.testzip() or "none")
    archive.extractall(out_dir)
    tops = {e.filename.split("/")[0] for e in entries if "/" in e.filename}
    folder = tops.pop() if len(tops) == 1 and all("/" in e.filename for e in entries) else ""
files = os.path.join(out_dir, folder)

exe = pefile.PE(f"{files}/talent-overlay.exe")
strings = {}
for info in getattr(exe, "FileInfo", [[]])[0]:
    if info.Key == b"StringFileInfo":
        for table in info.StringTable:
            strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
fixed = exe.VS_FIXEDFILEINFO[0] if hasattr(exe, "VS_FIXEDFILEINFO") else None


def quad(ms, ls):
    return f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"


print("version strings:", " ".join(f"{k}={strings.get(k, '-')}"
                                   for k in ("FileVersion", "ProductVersion", "OriginalFilename")))
print("version numbers:", f"file={quad(fixed.FileVersionMS, fixed.FileVersionLS)}" if fixed else "none",
      f"product={quad(fixed.ProductVersionMS, fixed.ProductVersionLS)}" if fixed else "")
print("version names:", "|".join(strings.get(k, "") for k in ("FileDescription", "ProductName")))

# The line that names the version in each guide, right under its title; "-" when there is none.
version_lines = {"使用说明.txt": "版本", "README-windows.txt": "Version"}
named = {"executable": strings.get("ProductVersion", "-")}
placeholders = 0
for guide, word in version_lines.items():
    text = open(f"{files}/{guide}", "rb").read().decode("utf-8", "replace")
    found = re.search(rf"^{word} (\S+)\r?$", text, re.MULTILINE)
    named[guide] = found.group(1) if found else "-"
    placeholders += text.count("@VERSION@")
print("versions named:", " ".join(f"{k}={v}" for k, v in named.items()), f"placeholders left={placeholders}")

for guide in ("使用说明.txt", "README-windows.txt"):
    data = open(f"{files}/{guide}", "rb").read()
    try:
        data.decode("utf-8")
        utf8 = "yes"
    except UnicodeDecodeError:
        utf8 = "no"
    bom = "yes" if data.startswith(b"\xef\xbb\xbf") else "no"
    lines, crlf = data.count(b"\n"), data.count(b"\r\n")
    print(f"{guide}: bom={bom} utf8={utf8} lines={lines} crlf={crlf}")
