"""C++ source literals for the build-time generators."""


def cpp_string(text):
    """A narrow string literal holding the UTF-8 bytes of text; "?" is escaped
    so that no trigraph can form, and every other byte outside printable
    ASCII is written in octal."""
    out = []
    for byte in text.encode("utf-8"):
        ch = chr(byte)
        if ch in '"\\':
            out.append("\\" + ch)
        elif 0x20 <= byte < 0x7F and ch != "?":
            out.append(ch)
        else:
            out.append(f"\\{byte:03o}")
    return '"' + "".join(out) + '"'
