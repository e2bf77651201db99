"""Sets keys of one section of an INI file as the family keeps them
(Windows-1252, CRLF), through scripts/demo_lib.

  python3 bench/office/ini.py FILE SECTION KEY=VALUE...
"""
import pathlib
import sys

sys.dont_write_bytecode = True  # leaves no cache in the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "scripts"))
from demo_lib.ini_files import update_ini  # noqa: E402


def main():
    path, section = sys.argv[1:3]
    keys = dict(argument.split("=", 1) for argument in sys.argv[3:])
    update_ini(path, {section: keys})


if __name__ == "__main__":
    main()
