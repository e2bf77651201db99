"""Writes a version catalogue of COUNT records, as a download server publishes
it, for the catalogue benchmarks: python3 make_catalogue.py COUNT FILE."""
import datetime
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "scripts"))
from demo_lib.catalogue_packet import packet, record  # noqa: E402

STATES = ["XX", "SP", "MG", "RS", "PR", "BA"]
SYSTEMS = ["Contabilidade Pública", "Folha de Pagamento", "Tributação Municipal",
           "Patrimônio", "Licitações e Contratos", "Almoxarifado", "Orçamento Anual"]


def records(count):
    base = datetime.datetime(2026, 3, 2, 8, 30, 0)
    for i in range(count):
        stamp = base + datetime.timedelta(minutes=7 * i)
        versioned = i % 3 != 0
        number = str(10000 + i % 9000) if versioned else "0"
        text = f"1.{i % 10}.{i % 100}.{i % 7}" if versioned else ""
        name = f"modulo{i:06d}" + (".exe" if versioned else ".chm")
        description = f"{SYSTEMS[i % len(SYSTEMS)]} – módulo {count - i}"
        yield record(name, description, number, text, stamp, 1000 + 37 * i,
                     STATES[i % len(STATES)], stamp, user="publicacao")


count, target = int(sys.argv[1]), sys.argv[2]
pathlib.Path(target).write_bytes(packet(records(count)))
