"""Reads a player's zip back and prints what a check needs to see, one fact a line:
entries, their form, the executable's version resource, its manifest (parsed, element by element), its
icon group and the size of every image in it, the guides' encoding and the version each of the executable
and the guides names.
Usage: read_package.py ZIP DIRECTORY (the zip's files are extracted into DIRECTORY; the files of the
zip's one top-level folder, or of its root when it has none, are read there)."""
import os
import re
import struct
import sys
import xml.etree.ElementTree as ElementTree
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

RT_ICON, RT_GROUP_ICON, RT_MANIFEST = 3, 14, 24


def resources(type_id):
    """[(name, language, bytes)] of one resource type, in the resource directory's order."""
    found = []
    directory = getattr(exe, "DIRECTORY_ENTRY_RESOURCE", None)
    for kind in directory.entries if directory else []:
        if kind.id != type_id:
            continue
        for name in kind.directory.entries:
            for language in name.directory.entries:
                entry = language.data.struct
                found.append((name.id if name.id is not None else str(name.name), language.id,
                              exe.get_data(entry.OffsetToData, entry.Size)))
    return found


# The manifest: every element Windows reads, at the place Windows reads it from, parsed rather than searched.
manifests = resources(RT_MANIFEST)
print("manifests:", "|".join(f"id={name} lang={language}" for name, language, _ in manifests) or "none")
NS = {
    "v1": "urn:schemas-microsoft-com:asm.v1",
    "v3": "urn:schemas-microsoft-com:asm.v3",
    "compat": "urn:schemas-microsoft-com:compatibility.v1",
    "ws2005": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
    "ws2016": "http://schemas.microsoft.com/SMI/2016/WindowsSettings",
}
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "10/11",
}
IDENTITY = ("type", "name", "version", "processorArchitecture", "publicKeyToken", "language")
root, unreadable = None, "-"
try:
    root = ElementTree.fromstring(manifests[0][2]) if manifests else None
except ElementTree.ParseError as error:
    unreadable = f"unreadable ({error})"


def attributes(element, names):
    return " ".join(f"{n}={element.get(n)}" for n in names if element.get(n) is not None)


def manifest_fact(label, path, show):
    """One line per element kind: each element found at path, shown by show, '|' between; '-' for none."""
    found = root.findall(path, NS) if root is not None else []
    print(f"manifest {label}:", "|".join(show(e) for e in found) or "-")


print("manifest root:",
      f"{root.tag} {attributes(root, ('manifestVersion',))}" if root is not None else unreadable)
manifest_fact("identity", "v1:assemblyIdentity", lambda e: attributes(e, IDENTITY))
manifest_fact("execution level",
              "v3:trustInfo/v3:security/v3:requestedPrivileges/v3:requestedExecutionLevel",
              lambda e: attributes(e, ("level", "uiAccess")))
os_path = "compat:compatibility/compat:application/compat:supportedOS"
os_ids = [e.get("Id", "").lower() for e in (root.findall(os_path, NS) if root is not None else [])]
# Known systems in their own order, then any other Id as it is written.
print("manifest supported OS:", " ".join([name for guid, name in SUPPORTED_OS.items() if guid in os_ids] +
                                         [i for i in os_ids if i not in SUPPORTED_OS]) or "-")
manifest_fact("dependency", "v1:dependency/v1:dependentAssembly/v1:assemblyIdentity",
              lambda e: attributes(e, IDENTITY))
manifest_fact("dpiAware", "v3:application/v3:windowsSettings/ws2005:dpiAware", lambda e: (e.text or "").strip())
manifest_fact("dpiAwareness", "v3:application/v3:windowsSettings/ws2016:dpiAwareness",
              lambda e: (e.text or "").strip())
code_pages = [e for e in (root.iter() if root is not None else []) if e.tag.endswith("}activeCodePage")]
print("manifest activeCodePage:", "|".join((e.text or "").strip() for e in code_pages) or "none")


# The icon: the first group's entries, each with the size it claims and the size its image really has.
def image_size(data):
    """'WxH/bits png' from a PNG's IHDR, 'WxH/bits dib' from a BITMAPINFOHEADER whose bitmaps are all
    there, or what is wrong with it."""
    if data.startswith(b"\x89PNG\r\n\x1a\n"):
        if len(data) < 33 or data[12:16] != b"IHDR":
            return "bad-png"
        width, height, depth, colour = struct.unpack(">IIBB", data[16:26])
        channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}.get(colour, 0)
        return f"{width}x{height}/{depth * channels} png"
    if len(data) < 40:
        return "short"
    size, width, double_height, planes, bits = struct.unpack("<IiiHH", data[:16])
    if size != 40 or planes != 1 or double_height % 2:
        return f"bad-dib(size={size} planes={planes} height={double_height})"
    height = double_height // 2
    colour_bytes = ((width * bits + 31) // 32 * 4) * abs(height)
    mask_bytes = ((width + 31) // 32 * 4) * abs(height)
    complete = len(data) >= 40 + colour_bytes + mask_bytes
    return f"{width}x{height}/{bits} dib" + ("" if complete else "-short")


groups = resources(RT_GROUP_ICON)
print("icon groups:", " ".join(str(name) for name, _, _ in groups) or "none")
images = {name: data for name, _, data in resources(RT_ICON)}
sizes, claims = [], []
if groups:
    group = groups[0][2]
    _, _, count = struct.unpack("<HHH", group[:6]) if len(group) >= 6 else (0, 0, 0)
    for i in range(min(count, (len(group) - 6) // 14)):
        width, height, _, _, _, bits, _, image_id = struct.unpack("<BBBBHHIH", group[6 + 14 * i:20 + 14 * i])
        width, height = width or 256, height or 256
        sizes.append(str(width) if width == height else f"{width}x{height}")
        actual = image_size(images[image_id]) if image_id in images else "missing"
        claims.append(f"{width}x{height}/{bits}={actual}")
print("icon sizes:", " ".join(sizes) or "-")
print("icon images:", " ".join(claims) or "-")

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
