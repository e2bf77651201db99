"""The files of a manifest's modules, as published or as installed."""
import datetime
import os
import shutil
import subprocess
import time

from .pe_image import incompressible, pe_image

INSTALLER_SCRIPT = """#!/bin/sh
# Instalador de demonstracao: anota os argumentos ao lado de si e termina bem.
printf '%s\\n' "$*" >>"${0%.exe}.log"
"""


class ModuleError(Exception):
    pass


def previous_version(version):
    """An earlier version: the last part that is not zero, less one."""
    parts = [int(part) for part in version.split(".")]
    for i in reversed(range(4)):
        if parts[i] > 0:
            parts[i] -= 1
            break
    return ".".join(str(part) for part in parts)


def version_number(version):
    """The catalogue's VERSAO of a version text: its digits without the dots."""
    return str(int(version.replace(".", "")))


def module_bytes(module, version):
    if module.instalador:
        return INSTALLER_SCRIPT.encode("ascii")
    if version is not None:
        return pe_image(version, module.descricao, library=module.arquivo.endswith(".dll"),
                        size=module.tamanho, seed=f"{module.arquivo} {version}")
    header = f"Arquivo de demonstração: {module.descricao}\n".encode("utf-8")
    return header + incompressible(module.tamanho - len(header),
                                   f"{module.arquivo} {module.data:%Y%m%d%H%M}")


def write_module(module, folder, older=False):
    """Writes the module's file into folder, with its date as last-write
    time; older: the copy of an earlier version (or date) instead."""
    version = module.versao
    stamp = module.data
    if older:
        stamp -= datetime.timedelta(days=45)
        version = previous_version(version) if version is not None else None
    path = os.path.join(folder, module.arquivo)
    with open(path, "wb") as file:
        file.write(module_bytes(module, version))
    os.chmod(path, 0o755 if module.instalador else 0o644)
    moment = time.mktime(stamp.timetuple())
    os.utime(path, (moment, moment))
    return path


def copy_accelerator(built, folder):
    path = os.path.join(folder, "download_pluguin.exe")
    shutil.copyfile(built, path)
    os.chmod(path, 0o755)
    return path


def read_version(atualizador, path):
    """The file version our own reader finds ("0" when none)."""
    result = subprocess.run([atualizador, "versao", path], capture_output=True, text=True)
    if result.returncode != 0:
        raise ModuleError(f"atualizador versao {path}: {result.stderr.strip()}")
    return result.stdout.strip()


def check_version(atualizador, path, expected):
    found = read_version(atualizador, path)
    if found != expected:
        raise ModuleError(f"{path}: o leitor de versões achou {found}, esperado {expected}")
