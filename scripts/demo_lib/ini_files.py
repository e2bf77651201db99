"""INI files as the family keeps them: Windows-1252, CRLF line ends."""
import os


def update_ini(path, values):
    """Sets values ({section: {key: value}}) in the file at path: a key is
    replaced in place or added at the end of its section, a section at the
    end of the file; everything else is kept."""
    lines = []
    if os.path.exists(path):
        with open(path, encoding="cp1252", newline="") as file:
            lines = file.read().splitlines()
    for section, keys in values.items():
        for key, value in keys.items():
            _set(lines, section, key, value)
    text = "".join(line + "\r\n" for line in lines)
    with open(path, "w", encoding="cp1252", newline="") as file:
        file.write(text)


def _set(lines, section, key, value):
    header = f"[{section}]".lower()
    start = next((i for i, line in enumerate(lines) if line.strip().lower() == header), None)
    if start is None:
        if lines and lines[-1].strip():
            lines.append("")
        lines += [f"[{section}]", f"{key}={value}"]
        return
    end = next((i for i in range(start + 1, len(lines)) if lines[i].strip().startswith("[")),
               len(lines))
    for i in range(start + 1, end):
        name = lines[i].split("=", 1)[0].strip()
        if "=" in lines[i] and name.lower() == key.lower():
            lines[i] = f"{key}={value}"
            return
    while end > start + 1 and not lines[end - 1].strip():
        end -= 1
    lines.insert(end, f"{key}={value}")
