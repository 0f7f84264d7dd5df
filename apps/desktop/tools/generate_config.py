#!/usr/bin/env python3
"""Turns the configuration file and the capability files into C++ constants.

The running program reads nothing of this from disk: the build writes one
source file that defines `app_config()`. Build settings (the account server's
origin, the updater's public key, a development build) are given on the
command line and replace the ${...} placeholders of the configuration file.
"""
import argparse
import json
import re
import sys
from pathlib import Path

from cpp_literal import cpp_string
from urllib.parse import urlsplit

# Shell facilities the page may be granted, by permission prefix; the command
# keys they give are "plugin:<facility>|<command>".
FACILITIES = {
    "core:app": "app", "core:event": "event", "core:image": "image", "core:menu": "menu",
    "core:path": "path", "core:resources": "resources", "core:tray": "tray",
    "core:webview": "webview", "core:window": "window", "deep-link": "deep-link",
    "dialog": "dialog", "opener": "opener", "process": "process", "updater": "updater",
    "window-state": "window-state",
}


def fail(message):
    sys.exit(f"generate_config: {message}")


def substitute(value, settings):
    if isinstance(value, str):
        def replace(match):
            name = match.group(1)
            if name not in settings:
                fail(f"unknown build setting ${{{name}}}")
            return settings[name]
        return re.sub(r"\$\{([A-Z_]+)\}", replace, value)
    if isinstance(value, list):
        return [substitute(v, settings) for v in value]
    if isinstance(value, dict):
        return {k: substitute(v, settings) for k, v in value.items()}
    return value


def resolve_permission(permission, app_commands):
    """A permission identifier -> (command key, url scope patterns)."""
    scope = []
    if isinstance(permission, dict):
        scope = [entry["url"] for entry in permission.get("allow", [])]
        permission = permission["identifier"]
    prefix, _, name = permission.rpartition(":")
    if not name.startswith("allow-"):
        fail(f"only allow- permissions are granted: {permission}")
    command = name[len("allow-"):].replace("-", "_")
    if prefix == "":
        if command not in app_commands:
            fail(f"no such command of the program: {permission}")
        if scope:
            fail(f"the program's commands take no scope: {permission}")
        return command, scope
    if prefix not in FACILITIES:
        fail(f"no such shell facility: {permission}")
    return f"plugin:{FACILITIES[prefix]}|{command}", scope


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--config", required=True)
    parser.add_argument("--capabilities", required=True, nargs="+")
    parser.add_argument("--account-origin", required=True)
    parser.add_argument("--updater-pubkey", default="")
    parser.add_argument("--updater-installer", default="pkexec apt-get install --yes")
    parser.add_argument("--development", action="store_true")
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    origin = urlsplit(args.account_origin)
    # Plain http only to this machine: a local account server (`make run`, the
    # real-window tests); nothing readable crosses a network in the clear.
    local = origin.scheme == "http" and origin.hostname in ("127.0.0.1", "localhost", "::1")
    if not (origin.scheme == "https" or local) or not origin.hostname or origin.path not in ("", "/") or origin.query:
        fail(f"the account server's origin must be an https origin (or http to a loopback host): {args.account_origin}")
    account_origin = f"{origin.scheme}://{origin.netloc}"
    settings = {"ACCOUNT_ORIGIN": account_origin, "UPDATER_PUBKEY": args.updater_pubkey,
                "UPDATER_INSTALLER": args.updater_installer}
    config = substitute(json.loads(Path(args.config).read_text(encoding="utf-8")), settings)
    app_commands = set(config["commands"])

    grants = {}
    for path in args.capabilities:
        capability = json.loads(Path(path).read_text(encoding="utf-8"))
        if not capability.get("local", False):
            fail(f"{path}: only the program's own origin is granted anything")
        for permission in capability["permissions"]:
            key, scope = resolve_permission(permission, app_commands)
            for window in capability["windows"]:
                grants.setdefault((key, window), []).extend(scope)

    windows = config["app"]["windows"]
    csp = sorted(config["app"]["security"]["csp"].items())
    schemes = config["plugins"]["deep-link"]["desktop"]["schemes"]
    updater = config["plugins"]["updater"]
    dev_url = config["build"]["devUrl"] if args.development else ""

    lines = [
        "// Generated from the configuration file and the capability files; do not edit.",
        '#include "lib/app_config.h"',
        "",
        "namespace ombrail {",
        "namespace {",
        "",
    ]
    for index, (name, sources) in enumerate(csp):
        lines.append(f"constexpr std::string_view csp_{index}[] = {{{', '.join(cpp_string(s) for s in sources)}}};")
    lines.append("constexpr CspDirective csp[] = {")
    for index, (name, _) in enumerate(csp):
        lines.append(f"    {{{cpp_string(name)}, csp_{index}}},")
    lines.append("};")
    lines.append("")
    lines.append("constexpr WindowEntry windows[] = {")
    for w in windows:
        lines.append(
            f"    {{{cpp_string(w['label'])}, {cpp_string(w['url'])}, {cpp_string(w['title'])}, "
            f"{int(w['width'])}, {int(w['height'])}, {int(w['minWidth'])}, {int(w['minHeight'])}, "
            f"{'true' if w.get('resizable', True) else 'false'}, {'true' if w.get('center', False) else 'false'}}},")
    lines.append("};")
    lines.append("")
    lines.append(f"constexpr std::string_view schemes[] = {{{', '.join(cpp_string(s) for s in schemes)}}};")
    lines.append("")
    ordered = sorted(grants.items())
    for index, (_, scope) in enumerate(ordered):
        if scope:
            lines.append(f"constexpr std::string_view scope_{index}[] = {{{', '.join(cpp_string(s) for s in sorted(set(scope)))}}};")
    lines.append("constexpr CommandGrant grants[] = {")
    for index, ((key, window), scope) in enumerate(ordered):
        span = f"scope_{index}" if scope else "{}"
        lines.append(f"    {{{cpp_string(key)}, {cpp_string(window)}, true, {span}}},")
    lines.append("};")
    lines += [
        "",
        "}  // namespace",
        "",
        "const AppConfig& app_config() {",
        "  static constexpr AppConfig config{",
        f"      {cpp_string(config['productName'])},",
        f"      {cpp_string(config['version'])},",
        f"      {cpp_string(config['identifier'])},",
        f"      {cpp_string(config['packageName'])},",
        f"      {cpp_string(config['authors'])},",
        f"      {cpp_string(config['description'])},",
        "      windows,",
        "      csp,",
        "      schemes,",
        f"      {cpp_string(account_origin)},",
        f"      {cpp_string(updater['endpoints'][0])},",
        f"      {cpp_string(updater['pubkey'])},",
        f"      {cpp_string(updater['linux']['installer'])},",
        f"      {cpp_string(dev_url)},",
        "      grants,",
        "  };",
        "  return config;",
        "}",
        "",
        "}  // namespace ombrail",
        "",
    ]
    text = "\n".join(lines)
    output = Path(args.output)
    if not output.exists() or output.read_text(encoding="utf-8") != text:
        output.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
