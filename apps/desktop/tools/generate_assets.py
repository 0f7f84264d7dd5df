#!/usr/bin/env python3
"""Packs a built web application into the program's asset table.

Every file below the folder is compressed as one brotli stream; the streams
are laid end to end in one blob that the compiler embeds, and a generated
source gives the table (key -> place in the blob, sorted by key) and the
SHA-256 hashes of the script files for the content security policy.
Source maps and the web server's .htaccess are left out: the page never
requests them.
"""
import argparse
import base64
import concurrent.futures
import hashlib
import subprocess
import sys
from pathlib import Path

from cpp_literal import cpp_string

SCRIPT_SUFFIXES = (".js", ".mjs")
LEFT_OUT_SUFFIXES = (".map",)
LEFT_OUT_NAMES = (".htaccess",)


def compress(path):
    return subprocess.run(["brotli", "-q", "11", "-c", str(path)], check=True, capture_output=True).stdout


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--folder", required=True)
    parser.add_argument("--name", required=True, help="C identifier of this table")
    parser.add_argument("--output", required=True, help="generated source; the blob goes beside it as .bin")
    args = parser.parse_args()

    folder = Path(args.folder)
    # One order for the blob and the table: the keys' (the table is searched
    # by key). Path order differs ("foo/x" before "foo.js"), and two orders
    # would give one path another file's bytes.
    found = {
        "/" + p.relative_to(folder).as_posix(): p
        for p in folder.rglob("*")
        if p.is_file() and not p.name.endswith(LEFT_OUT_SUFFIXES) and p.name not in LEFT_OUT_NAMES
    }
    keys = sorted(found)
    files = [found[key] for key in keys]
    if "/index.html" not in keys:
        sys.exit(f"generate_assets: {folder} has no index.html")

    with concurrent.futures.ThreadPoolExecutor() as pool:
        compressed = list(pool.map(compress, files))

    hashes = sorted(
        "'sha256-" + base64.b64encode(hashlib.sha256(p.read_bytes()).digest()).decode() + "'"
        for p in files if p.name.endswith(SCRIPT_SUFFIXES)
    )

    blob = b"".join(compressed)
    output = Path(args.output)
    blob_path = output.with_suffix(".bin")
    symbol = f"ombrail_asset_blob_{args.name}"
    entries = []
    offset = 0
    for key, data in zip(keys, compressed):
        entries.append(f"    {{{cpp_string(key)}, {{{symbol} + {offset}, {len(data)}}}}},")
        offset += len(data)

    lines = [
        "// Generated from the built web application; do not edit.",
        f"// blob sha256 {hashlib.sha256(blob).hexdigest()}",
        '#include "lib/asset_table.h"',
        "",
        "asm(\".section .rodata\\n\"",
        f"    \".global {symbol}\\n.hidden {symbol}\\n.balign 16\\n{symbol}:\\n\"",
        f"    \".incbin \\\"{blob_path.resolve().as_posix()}\\\"\\n\"",
        "    \".byte 0\\n\"",
        "    \".previous\\n\");",
        f"extern \"C\" const unsigned char {symbol}[];",
        "",
        "namespace ombrail {",
        "namespace {",
        "",
        "const AssetEntry entries[] = {",
        *entries,
        "};",
        "",
        *(["const std::string_view script_hashes[] = {", *[f"    {cpp_string(h)}," for h in hashes], "};", ""]
          if hashes else []),
        "}  // namespace",
        "",
        "const AssetTable& embedded_assets() {",
        f"  static const AssetTable table{{entries, {'script_hashes' if hashes else '{}'}}};",
        "  return table;",
        "}",
        "",
        "}  // namespace ombrail",
        "",
    ]
    text = "\n".join(lines)
    if not blob_path.exists() or blob_path.read_bytes() != blob:
        blob_path.write_bytes(blob)
    if not output.exists() or output.read_text(encoding="utf-8") != text:
        output.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
