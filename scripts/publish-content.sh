#!/usr/bin/env bash
# Prepares a content server's folder for publishing: fills in "sha256" for
# every entry of update.xml whose file lies in the folder (and "size" for
# "data" entries), then signs update.xml and weblogs.xml with the
# publisher's minisign secret key, writing update.xml.minisig and
# weblogs.xml.minisig beside them. An entry's file is found from its
# address: the part after "/Sorvand/" names it below FOLDER.
# A "data" entry's library also gets "rows", the digest of its publisher
# rows, and one "Patch" element per earlier library in FOLDER/previous/:
# the patch from that library to this one, written to FOLDER/patches/ with
# its address, size, sha256 and the two libraries' digests ("from", "to").
# Patches are made and checked by sorvand_patch, a tool of the build
# ($SORVAND_PATCH_TOOL, else build/sorvand_patch in the source tree); patch
# files of an earlier run that no entry lists any more are removed.
# Run it again after any change to the lists or the files.
# Usage: scripts/publish-content.sh FOLDER SECRET_KEY
#   FOLDER      the folder served as /Sorvand/ (holds update.xml and weblogs.xml)
#   SECRET_KEY  the publisher's secret key file (made with minisign -G)
set -euo pipefail
if (($# != 2)); then
    echo "usage: $0 FOLDER SECRET_KEY" >&2
    exit 2
fi
folder=$1
key=$2
for list in update.xml weblogs.xml; do
    [[ -f $folder/$list ]] || { echo "$0: no $list in $folder" >&2; exit 1; }
done
[[ -f $key ]] || { echo "$0: no secret key $key" >&2; exit 1; }

tool=${SORVAND_PATCH_TOOL:-"$(dirname "$0")/../build/sorvand_patch"}

python3 - "$folder" "$tool" <<'PYTHON'
import hashlib, os, subprocess, sys, tempfile
import xml.etree.ElementTree as ET
from urllib.parse import unquote, urlsplit

folder = os.path.realpath(sys.argv[1])
tool = sys.argv[2]
previous_folder = os.path.join(folder, "previous")
patch_folder = os.path.join(folder, "patches")


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as entry:
        for block in iter(lambda: entry.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def run_tool(*arguments):
    done = subprocess.run([tool, *arguments], capture_output=True, text=True)
    return done.returncode, done.stdout.split(), done.stderr.strip()


# The earlier libraries: plain files directly in previous/, in name order.
previous = []
if os.path.isdir(previous_folder):
    for name in sorted(os.listdir(previous_folder)):
        path = os.path.join(previous_folder, name)
        if os.path.isfile(path) and not os.path.islink(path):
            previous.append(path)
have_tool = os.path.isfile(tool) and os.access(tool, os.X_OK)
if previous and not have_tool:
    print(f"error: {tool} is not there to make the patches from {previous_folder}; build the project first "
          "or name the tool in SORVAND_PATCH_TOOL", file=sys.stderr)
    sys.exit(1)
patches_made = set()


def add_patches(item, library):
    """The rows digest and the patches of the library entry `item`."""
    for old in item.findall("Patch"):
        item.remove(old)
    item.attrib.pop("rows", None)
    if not have_tool:
        print(f"note: no {tool}; the entry {item.get('Name')!r} is listed without patches", file=sys.stderr)
        return True
    status, words, problem = run_tool("digest", library)
    if status != 0 or len(words) != 1:
        print(f"note: {library} is no library ({problem}); the entry {item.get('Name')!r} gets no patches",
              file=sys.stderr)
        return True
    item.set("rows", words[0])
    url = item.get("url", "")
    marker = url.rfind("/Sorvand/")
    if marker < 0:
        print(f"note: the address of {item.get('Name')!r} lies below no /Sorvand/; it gets no patches",
              file=sys.stderr)
        return True
    # The patches lie below the same address as the library itself.
    base = url[:marker + len("/Sorvand/")]
    os.makedirs(patch_folder, exist_ok=True)
    for earlier in previous:
        handle, making = tempfile.mkstemp(dir=patch_folder, prefix=".making-")
        os.close(handle)
        status, words, problem = run_tool("make", earlier, library, making)
        if status != 0:
            if os.path.exists(making):
                os.remove(making)
            print(f"error: no patch from {earlier}: {problem}", file=sys.stderr)
            return False
        if words[0] == "same":
            if os.path.exists(making):
                os.remove(making)
            continue
        _, origin, result = words
        size = os.path.getsize(making)
        # A patch near the library's own size saves nothing.
        if 2 * size > os.path.getsize(library):
            os.remove(making)
            print(f"note: the patch from {earlier} is larger than half the library; it is left out", file=sys.stderr)
            continue
        name = f"{origin[:16]}-{result[:16]}.patch"
        if name in patches_made:
            os.remove(making)
        else:
            os.chmod(making, 0o644)
            os.replace(making, os.path.join(patch_folder, name))
            patches_made.add(name)
        if any(p.get("from") == origin for p in item.findall("Patch")):
            continue
        path = os.path.join(patch_folder, name)
        ET.SubElement(item, "Patch", {"url": base + "patches/" + name, "size": str(os.path.getsize(path)),
                                      "sha256": sha256_of(path), "from": origin, "to": result})
    return True

path = os.path.join(folder, "update.xml")
tree = ET.parse(path, parser=ET.XMLParser(target=ET.TreeBuilder(insert_comments=True)))
failed = False
for item in tree.iter("Item"):
    address = urlsplit(item.get("url", "")).path
    marker = address.rfind("/Sorvand/")
    local = unquote(address[marker + len("/Sorvand/"):]) if marker >= 0 else ""
    target = os.path.realpath(os.path.join(folder, local)) if local else ""
    if not target.startswith(folder + os.sep) or not os.path.isfile(target):
        # With a key built in, the program offers no "data" entry without a
        # digest; any other entry is listed without one, which is only noted.
        level = "error" if item.get("typep") == "data" else "note"
        print(f"{level}: no file in {folder} for the entry {item.get('Name')!r} ({item.get('url')!r}); "
              + ("the program would not offer it" if level == "error" else "listed without a digest"),
              file=sys.stderr)
        failed = failed or level == "error"
        continue
    item.set("sha256", sha256_of(target))
    if item.get("typep") == "data":
        item.set("size", str(os.path.getsize(target)))
        failed = not add_patches(item, target) or failed
if failed:
    sys.exit(1)
# Patch files no entry lists any more go, so that a mirror copied with
# "rsync --delete" drops them too.
if os.path.isdir(patch_folder):
    for name in os.listdir(patch_folder):
        if name.endswith(".patch") and name not in patches_made:
            os.remove(os.path.join(patch_folder, name))
# Written beside the list and renamed onto it: a reader never sees half a list.
handle, temporary = tempfile.mkstemp(dir=folder, prefix=".update.xml-")
with os.fdopen(handle, "wb") as out:
    tree.write(out, encoding="UTF-8", xml_declaration=True)
    out.write(b"\n")
os.chmod(temporary, 0o644)
os.replace(temporary, path)
PYTHON

# minisign's own trusted comment carries the signing time and the file's
# name, which the program checks; the signatures are of the prehashed form.
minisign -S -s "$key" -m "$folder/update.xml" "$folder/weblogs.xml"
