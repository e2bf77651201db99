"""Where the project's build puts the programs the demonstration uses."""
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def build_folder():
    return os.environ.get("BUILD_DIR") or os.path.join(ROOT, "build")


def atualizador():
    return os.environ.get("ATUALIZADOR_BIN") or os.path.join(build_folder(), "src", "cli",
                                                             "atualizador")


def accelerator():
    return os.path.join(build_folder(), "src", "accelerator", "download_pluguin")
