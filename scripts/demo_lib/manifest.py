"""The manifest of a demonstration download server: which files it publishes.

A JSON object:

  "publicacao": "AAAA-MM-DD HH:MM"   when the files were published (DATAHORAUPLOAD)
  "modulos": [ one object per published file:
      "arquivo"     file name, lower case, as installed (required)
      "descricao"   description shown in the module list (required)
      "versao"      "a.b.c.d": a version-numbered Windows module, made by our
                    PE generator; without it the file is date-stamped
      "data"        "AAAA-MM-DD HH:MM": the file's date and time (DATA, HORA);
                    required for a date-stamped file, else the publication date
      "tamanho"     size of the file in bytes (padded with random bytes)
      "estado"      state code, "XX" (every state) by default
      "instalador"  true: the stand-in installer, a shell script that appends
                    its arguments to a .log file beside itself
      "acelerador"  true: the accelerator built by the project, published
                    when it has been built, with its own version
      "instalado"   the sample installation's copy: "atual", "antigo" (an
                    earlier version or date) or "ausente" (default)
  ]
"""
import datetime
import json
import re
from dataclasses import dataclass
from pathlib import Path

DEFAULT = Path(__file__).with_name("manifesto.json")
DATE_FORMAT = "%Y-%m-%d %H:%M"
INSTALLED_STATES = ("atual", "antigo", "ausente")
KEYS = {"arquivo", "descricao", "versao", "data", "tamanho", "estado", "instalador",
        "acelerador", "instalado"}


@dataclass
class Module:
    arquivo: str
    descricao: str
    versao: str | None  # None: date-stamped
    data: datetime.datetime
    publicado: datetime.datetime
    tamanho: int
    estado: str
    instalador: bool
    acelerador: bool
    instalado: str


class ManifestError(Exception):
    pass


def _date(text, where):
    try:
        return datetime.datetime.strptime(text, DATE_FORMAT)
    except (TypeError, ValueError):
        raise ManifestError(f"{where}: data inválida {text!r} (esperado AAAA-MM-DD HH:MM)")


def _module(entry, published, where):
    if not isinstance(entry, dict):
        raise ManifestError(f"{where}: esperado um objeto")
    if set(entry) - KEYS:
        raise ManifestError(f"{where}: campos desconhecidos {sorted(set(entry) - KEYS)}")
    name = entry.get("arquivo", "")
    # The name becomes a path on the server and in the installation.
    if not re.fullmatch(r"[a-z0-9_][a-z0-9_.\-]*", name or "") or ".." in name:
        raise ManifestError(f"{where}: nome de arquivo inválido {name!r} "
                            "(minúsculas, sem pastas)")
    version = entry.get("versao")
    if version is not None and not re.fullmatch(r"\d{1,5}(\.\d{1,5}){3}", version):
        raise ManifestError(f"{where}: versão inválida {version!r} (esperado a.b.c.d)")
    if entry.get("instalador") and version is not None:
        raise ManifestError(f"{where}: o instalador de demonstração não tem versão")
    if "data" not in entry and version is None and not entry.get("acelerador"):
        raise ManifestError(f"{where}: um arquivo sem versão precisa de data")
    installed = entry.get("instalado", "ausente")
    if installed not in INSTALLED_STATES:
        raise ManifestError(f"{where}: instalado deve ser um de {INSTALLED_STATES}")
    return Module(
        arquivo=name,
        descricao=str(entry.get("descricao", "")),
        versao=version,
        data=_date(entry["data"], where) if "data" in entry else published,
        publicado=published,
        tamanho=int(entry.get("tamanho", 0)),
        estado=str(entry.get("estado", "XX")),
        instalador=bool(entry.get("instalador")),
        acelerador=bool(entry.get("acelerador")),
        instalado=installed,
    )


def load(path=DEFAULT):
    """The modules of a manifest file, checked."""
    with open(path, encoding="utf-8") as file:
        document = json.load(file)
    published = _date(document.get("publicacao"), f"{path}: publicacao")
    modules = [_module(entry, published, f"{path}: módulo {i + 1}")
               for i, entry in enumerate(document.get("modulos", []))]
    names = [module.arquivo for module in modules]
    if len(set(names)) != len(names):
        raise ManifestError(f"{path}: arquivo repetido")
    return modules
