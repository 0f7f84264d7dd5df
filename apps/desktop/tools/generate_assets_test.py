#!/usr/bin/env python3
"""The asset table serves every path its own bytes, also where path order and
key order differ: "foo.js" beside "foo/", "pdfjs/" beside "pdfjs-legacy/",
and names beyond ASCII."""
import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TOOLS = Path(__file__).resolve().parent

TREE = {
    "index.html": "<!doctype html><script type=module src=./foo.js></script>",
    "foo.js": "console.log('foo.js');",
    "foo/bar.js": "console.log('foo/bar.js');",
    "foo-bar.css": "body{}",
    "pdfjs/pdf.mjs": "export const which = 'pdfjs';",
    "pdfjs-legacy/pdf.mjs": "export const which = 'pdfjs-legacy';",
    "pdfjs-legacy/cmaps/a.bcmap": "cmap",
    "polices/été.woff2": "font",
    "a.js.map": "left out",
}


class AssetTable(unittest.TestCase):
    def test_every_key_serves_its_own_file(self):
        with tempfile.TemporaryDirectory() as work:
            site = Path(work, "site")
            for name, text in TREE.items():
                path = site / name
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(text, encoding="utf-8")
            source = Path(work, "assets_t.cpp")
            subprocess.run(
                [sys.executable, TOOLS / "generate_assets.py", "--folder", site, "--name", "t", "--output", source],
                check=True,
            )
            generated = source.read_text(encoding="utf-8")
            blob = source.with_suffix(".bin").read_bytes()
            entries = re.findall(r'\{"((?:[^"\\]|\\.)*)", \{ombrail_asset_blob_t \+ (\d+), (\d+)\}\}', generated)
            keys = [key.encode("latin-1").decode("unicode_escape").encode("latin-1").decode("utf-8") for key, _, _ in entries]

            expected = sorted("/" + name for name in TREE if not name.endswith(".map"))
            self.assertEqual(keys, expected)
            self.assertEqual(sorted(k.encode() for k in keys), [k.encode() for k in keys], "table not in byte order")
            end = 0
            for key, (_, offset, length) in zip(keys, entries):
                offset, length = int(offset), int(length)
                self.assertEqual(offset, end, f"{key}: not laid end to end")
                end = offset + length
                served = subprocess.run(["brotli", "-d", "-c"], input=blob[offset:end], check=True, capture_output=True)
                self.assertEqual(served.stdout.decode("utf-8"), TREE[key[1:]], key)
            self.assertEqual(end, len(blob))


if __name__ == "__main__":
    unittest.main()
