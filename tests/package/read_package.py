"""Reads a player's zip back and prints what a check needs to see, one fact a line:
entries, their form, the executable's version resource and the guides' encoding.
Usage: read_package.py ZIP DIRECTORY (the zip's files are extracted into DIRECTORY)."""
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

exe = pefile.PE(f"{out_dir}/talent-overlay.exe")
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

for guide in ("使用说明.txt", "README-windows.txt"):
    data = open(f"{out_dir}/{guide}", "rb").read()
    try:
        data.decode("utf-8")
        utf8 = "yes"
    except UnicodeDecodeError:
        utf8 = "no"
    bom = "yes" if data.startswith(b"\xef\xbb\xbf") else "no"
    lines, crlf = data.count(b"\n"), data.count(b"\r\n")
    print(f"{guide}: bom={bom} utf8={utf8} lines={lines} crlf={crlf}")
