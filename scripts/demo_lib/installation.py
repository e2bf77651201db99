"""A sample installation of the family, to be brought up to date by the updater.

  PASTA/VELT_8/         the program folder, which is also the executables
                        folder ("Local"): VELT.INI, downloadftp.ini and the
                        modules the manifest marks "atual" or "antigo"
  PASTA/VELT_8/TABDEF/  the table-definitions folder

VELT.INI names no database server, so the folders come from its
Caminho_Base_Dados and the repository is opened with the embedded engine.
"""
import datetime
import os

from .ini_files import update_ini
from .module_files import write_module


def build(modules, root, state="MG", accelerator=False, database_base=None):
    """Creates the installation under root (which must not hold one yet) and
    returns (program folder, table-definitions folder), each ending with "/".
    With database_base (another installation's program folder) it is a
    workstation of that installation: the databases and the update repository
    are that one's."""
    program = os.path.join(os.path.abspath(root), "VELT_8") + "/"
    tabdef = program + "TABDEF/"
    if os.path.exists(program):
        raise FileExistsError(f"{program} já existe; escolha uma pasta nova")
    os.makedirs(tabdef)
    update_ini(program + "VELT.INI", {"VELT": {
        "Ano": str(datetime.date.today().year),
        "SO_Servidor": "LINUX",
        "Caminho_Base_Dados": os.path.join(os.path.abspath(database_base), "")
        if database_base else program,
    }})
    update_ini(program + "downloadftp.ini", {"LOCAL": {
        "TIPO": "0",
        "CAMINHO": program,
        "DEFINICAO": tabdef,
        "ACELERADOR": "1" if accelerator else "0",
        "SERVIDOR_FTP_1": "0",
        "PASSIVE_FTP": "-1",
        "DESCOMPACTA_INSTALADORES": "1",
        "ESTADO": state,
    }})
    for module in modules:
        # The accelerator comes from the build, in one version only.
        if module.instalado != "ausente" and not module.acelerador:
            write_module(module, program, older=module.instalado == "antigo")
    return program, tabdef
