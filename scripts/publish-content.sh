#!/usr/bin/env bash
# Prepares a content server's folder for publishing: fills in "sha256" for
# every entry of update.xml whose file lies in the folder (and "size" for
# "data" entries), then signs update.xml and weblogs.xml with the
# publisher's minisign secret key, writing update.xml.minisig and
# weblogs.xml.minisig beside them. An entry's file is found from its
# address: the part after "/Sorvand/" names it below FOLDER.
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

python3 - "$folder" <<'PYTHON'
import hashlib, os, sys, tempfile
import xml.etree.ElementTree as ET
from urllib.parse import unquote, urlsplit

folder = os.path.realpath(sys.argv[1])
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
    digest = hashlib.sha256()
    with open(target, "rb") as entry:
        for block in iter(lambda: entry.read(1 << 20), b""):
            digest.update(block)
    item.set("sha256", digest.hexdigest())
    if item.get("typep") == "data":
        item.set("size", str(os.path.getsize(target)))
if failed:
    sys.exit(1)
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
