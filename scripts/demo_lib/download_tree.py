"""The download server's folder "contabilidade/velt8zip/" built from a manifest.

The module files are written into a folder as installed, with the table
publicacao.ini beside them, and published by "atualizador publicar" with the
demonstration key: one 7z archive per module under its remote name (m.exe,
m.chm, m.dll -> m.zip; m.aff -> m.aff.zip; m.dic -> m.dic.zip), the two
archive libraries and the accelerator bare, versao.zip holding VERSAO.XML,
and the signed manifest. Every generated Windows module is read back with our
own version reader before it is published.
"""
import os
import subprocess
import tempfile

from . import catalogue_packet
from .module_files import (ModuleError, check_version, copy_accelerator, read_version,
                           version_number, write_module)

FOLDER = os.path.join("contabilidade", "velt8zip")
# Fetched by their own names, not through an archive.
BARE_FILES = ("7z.dll", "7za.dll", "download_pluguin.exe")
# In this order, each to the name itself: the last rule that matches decides.
REMOTE_NAME_RULES = [(".exe", ".zip"), (".chm", ".zip"), (".aff", ".aff.zip"),
                     (".dic", ".dic.zip"), (".dll", ".zip")]
USER = "demonstracao"


def remote_name(name):
    """The name of the file the updater fetches for a module."""
    name = name.strip().lower()
    remote = None
    for extension, replacement in REMOTE_NAME_RULES:
        if extension in name:
            remote = name.replace(extension, replacement)
    return remote


def demonstration_key(atualizador, folder):
    """The demonstration key pair in folder, made there without a password
    when missing: the secret key's path and the public key's base64 line."""
    secret = os.path.join(folder, "demonstracao.key")
    public = os.path.join(folder, "demonstracao.pub")
    if not (os.path.isfile(secret) and os.path.isfile(public)):
        os.makedirs(folder, exist_ok=True)
        _run([atualizador, "chave-nova", "--sem-senha", "--substituir", secret, public])
    with open(public, encoding="ascii") as file:
        return secret, file.read().splitlines()[1]


def build(modules, root, atualizador, accelerator, key):
    """Publishes the modules into root/contabilidade/velt8zip/, signed by the
    secret key at key, and returns the modules published (the accelerator is
    left out when it is not built). A publication that fails leaves the
    previous tree as it was."""
    final = os.path.join(root, FOLDER)
    os.makedirs(os.path.dirname(final), exist_ok=True)
    with tempfile.TemporaryDirectory() as origin:
        published = _fill(modules, origin, atualizador, accelerator)
        # The publication's time (DATAHORAUPLOAD) is the manifest's.
        moment = f"{modules[0].publicado:%Y-%m-%dT%H:%M:%S}" if modules else None
        environment = dict(os.environ, VELT_RELOGIO=moment) if moment else None
        _run([atualizador, "publicar", origin, final, "--chave", key], environment)
    return published


def _run(command, environment=None):
    result = subprocess.run(command, capture_output=True, text=True, env=environment)
    if result.returncode != 0:
        raise ModuleError(f"{' '.join(command[1:3])}: {result.stderr.strip()}")


def _fill(modules, origin, atualizador, accelerator):
    """Writes the module files and publicacao.ini into origin."""
    published = []
    table = [f"[Publicacao]\r\nUsuario={USER}\r\n"]
    for module in modules:
        if module.acelerador:
            if not os.path.isfile(accelerator):
                continue
            path = copy_accelerator(accelerator, origin)
            if read_version(atualizador, path) == "0":
                raise ModuleError(f"{accelerator}: o acelerador não tem versão")
        else:
            path = write_module(module, origin)
            if module.versao is not None:
                check_version(atualizador, path, module.versao)
        table.append(f"[{module.arquivo}]\r\nDescricao={module.descricao}\r\n"
                     f"Estado={module.estado}\r\n")
        if module.versao is None and not module.acelerador:
            table.append("SemVersao=1\r\n")
        published.append(module)
    with open(os.path.join(origin, "publicacao.ini"), "w", encoding="cp1252",
              newline="") as file:
        file.write("".join(table))
    return published


def catalogue_record(module, version, size):
    if version is not None:
        number, text = version_number(version), version
    else:
        number, text = "0", f"{module.data:%d/%m/%Y %H:%M}"
    return catalogue_packet.record(module.arquivo, module.descricao, number, text, module.data,
                                   size, module.estado, module.publicado, USER)
