"""Writes the manifest of a benchmark's installation, in the format of
scripts/demo_lib/manifest.py: the two archive libraries installed as
published, then COUNT programs moduloN.exe of SIZE bytes, version 8.5.N.1,
every OUTDATED-th of them installed out of date (1: all, 0: none).

  python3 bench/manifest.py FILE COUNT SIZE OUTDATED
"""
import json
import pathlib
import sys

sys.dont_write_bytecode = True  # leaves no cache in the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "scripts"))
from demo_lib import manifest  # noqa: E402

LIBRARIES = [
    {"arquivo": "7z.dll", "descricao": "Biblioteca 7-Zip", "versao": "16.2.0.0",
     "tamanho": 40000, "instalado": "atual"},
    {"arquivo": "7za.dll", "descricao": "Biblioteca 7-Zip (autônoma)", "versao": "16.2.0.0",
     "tamanho": 30000, "instalado": "atual"},
]


def programs(count, size, outdated):
    # Numbers of one width, so that the names sort in their order.
    width = len(str(count))
    for i in range(1, count + 1):
        yield {"arquivo": f"modulo{i:0{width}d}.exe", "descricao": f"Módulo {i}",
               "versao": f"8.5.{i}.1", "tamanho": size,
               "instalado": "antigo" if outdated and i % outdated == 0 else "atual"}


def main():
    path = sys.argv[1]
    count, size, outdated = (int(argument) for argument in sys.argv[2:5])
    document = {"publicacao": "2025-06-02 08:15",
                "modulos": LIBRARIES + list(programs(count, size, outdated))}
    with open(path, "w", encoding="utf-8") as file:
        json.dump(document, file, ensure_ascii=False, indent=1)
    # Read back as the demonstration scripts will, so that a manifest they
    # would refuse stops the benchmark here.
    manifest.load(path)


if __name__ == "__main__":
    main()
