"""The download server's folder "contabilidade/velt8zip/" built from a manifest.

It holds versao.zip (a 7z archive of VERSAO.XML), one 7z archive per module
under its remote name (m.exe, m.chm, m.dll -> m.zip; m.aff -> m.aff.zip;
m.dic -> m.dic.zip), and, not archived, the two archive libraries and the
accelerator. Every generated Windows module is read back with our own
version reader before it is published.
"""
import os
import shutil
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


def remote_name(name):
    """The name of the file the updater fetches for a module."""
    name = name.strip().lower()
    remote = None
    for extension, replacement in REMOTE_NAME_RULES:
        if extension in name:
            remote = name.replace(extension, replacement)
    return remote


def served_name(module):
    if module.arquivo in BARE_FILES:
        return module.arquivo
    remote = remote_name(module.arquivo)
    if remote is None:
        raise ModuleError(f"{module.arquivo}: sem nome de arquivo no servidor "
                          "(extensões aceitas: .exe .chm .aff .dic .dll)")
    return remote


def archive(archive_path, folder, member):
    """A 7z archive (whatever its name says) of one file of folder."""
    result = subprocess.run(["7z", "a", "-t7z", "-bd", "-y", archive_path, member], cwd=folder,
                            capture_output=True, text=True)
    if result.returncode != 0:
        raise ModuleError(f"7z a {archive_path}: {result.stdout}{result.stderr}")


def build(modules, root, atualizador, accelerator):
    """Builds root/contabilidade/velt8zip/ afresh and returns the modules
    published there (the accelerator is left out when it is not built). A
    build that fails leaves the previous tree as it was."""
    final = os.path.join(root, FOLDER)
    os.makedirs(os.path.dirname(final), exist_ok=True)
    target = tempfile.mkdtemp(prefix=".velt8zip-", dir=os.path.dirname(final))
    os.chmod(target, 0o755)
    try:
        published = _fill(modules, target, atualizador, accelerator)
    except BaseException:
        shutil.rmtree(target)
        raise
    shutil.rmtree(final, ignore_errors=True)
    os.rename(target, final)
    return published


def _fill(modules, target, atualizador, accelerator):
    names = [served_name(module) for module in modules]
    if len(set(names)) != len(names):
        raise ModuleError("dois módulos com o mesmo nome de arquivo no servidor")
    published, records = [], []
    with tempfile.TemporaryDirectory() as staging:
        for module, served in zip(modules, names):
            if module.acelerador:
                if not os.path.isfile(accelerator):
                    continue
                path = copy_accelerator(accelerator, staging)
                version = read_version(atualizador, path)
                if version == "0":
                    raise ModuleError(f"{accelerator}: o acelerador não tem versão")
            else:
                path = write_module(module, staging)
                version = module.versao
                if version is not None:
                    check_version(atualizador, path, version)
            if served == module.arquivo:
                shutil.copy2(path, os.path.join(target, served))
            else:
                archive(os.path.join(target, served), staging, module.arquivo)
            records.append(catalogue_record(module, version, os.path.getsize(path)))
            published.append(module)
        with open(os.path.join(staging, "VERSAO.XML"), "wb") as file:
            file.write(catalogue_packet.packet(records))
        archive(os.path.join(target, "versao.zip"), staging, "VERSAO.XML")
    return published


def catalogue_record(module, version, size):
    if version is not None:
        number, text = version_number(version), version
    else:
        number, text = "0", f"{module.data:%d/%m/%Y %H:%M}"
    return catalogue_packet.record(module.arquivo, module.descricao, number, text, module.data,
                                   size, module.estado, module.publicado)
