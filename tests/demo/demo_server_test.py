#!/usr/bin/python3
"""The demonstration download server, its tree and the sample installation,
checked with the updater's own command-line tool.

Run by ctest with ATUALIZADOR_BIN set. The tool also stands in for the
accelerator: like every program of ours it carries our version note.
"""
import ftplib
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import urllib.error
import urllib.request

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts")
sys.dont_write_bytecode = True
sys.path.insert(0, SCRIPTS)
from demo_lib import download_tree, manifest, servers  # noqa: E402

ATUALIZADOR = os.environ["ATUALIZADOR_BIN"]
OWN_FILES = {"download.exe", "download_pluguin.exe", "7z.dll", "7za.dll"}


class DemoServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="velt-demo-")
        # The tools run here must not read or write the machine's own settings.
        cls.env = dict(os.environ, HOME=cls.work, VELT_REGISTRO=os.path.join(cls.work, "reg"))
        cls.program = os.path.join(cls.work, "programa")
        os.makedirs(cls.program)
        cls.log = os.path.join(cls.work, "pedidos.log")
        cls.server = subprocess.Popen(
            [os.path.join(SCRIPTS, "demo-server"), "--pasta", os.path.join(cls.work, "srv"),
             "--acelerador", ATUALIZADOR, "--configura", cls.program, "--registro", cls.log],
            stdout=subprocess.PIPE, text=True, env=cls.env)
        cls.services = {}
        for line in cls.server.stdout:
            name, value = line.split(maxsplit=1)
            cls.services[name] = value.split()
            if name == "pronto":
                break
        if "pronto" not in cls.services:
            cls.tearDownClass()
            raise RuntimeError("demo-server ended before it was ready")
        cls.served = os.path.join(cls.services["pronto"][0], "web", download_tree.FOLDER)
        cls.modules = manifest.load()

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait()
        cls.server.stdout.close()
        shutil.rmtree(cls.work)

    def tool(self, *arguments):
        result = subprocess.run([ATUALIZADOR, *arguments], capture_output=True, text=True,
                                env=self.env)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout

    def served_bytes(self, name):
        with open(os.path.join(self.served, name), "rb") as file:
            return file.read()

    def http_get(self, path, headers=None):
        address = self.services["http"][0]
        request = urllib.request.Request(f"http://{address}{path}", headers=headers or {})
        try:
            with urllib.request.urlopen(request) as response:
                return response.status, response.headers, response.read()
        except urllib.error.HTTPError as error:
            return error.code, error.headers, error.read()

    def fresh_folder(self, name):
        path = os.path.join(self.work, name)
        os.makedirs(path)
        return path + "/"

    def test_the_catalogue_archive_is_served_in_both_http_layouts(self):
        for base in self.services["http"][1:]:
            path = base.split("/", 3)[3]  # "web/" or ""
            status, _, body = self.http_get(f"/{path}contabilidade/velt8zip/versao.zip")
            self.assertEqual((status, body), (200, self.served_bytes("versao.zip")), base)
        for outside in ("/contabilidade/velt8zip/../../../etc/passwd", "/web/versao.zip",
                        "/contabilidade/velt8zip/"):
            self.assertEqual(self.http_get(outside)[0], 404, outside)

    def test_each_ftp_server_serves_its_folder_to_the_updaters_account(self):
        for service, account, folder in (
                ("ftp-primario", servers.PRIMARY_ACCOUNT, "/web/contabilidade/velt8zip/"),
                ("ftp-secundario", servers.SECONDARY_ACCOUNT, "/contabilidade/velt8zip/")):
            target = self.fresh_folder(service)
            host = self.services[service][0]
            self.tool("baixar-ftp", host, "versao.zip", target, "--pasta-programa", self.program)
            with open(target + "versao.zip", "rb") as file:
                self.assertEqual(file.read(), self.served_bytes("versao.zip"), service)
            with open(self.log, encoding="utf-8") as file:
                self.assertIn(f"{service} {account[0]} RETR {folder}versao.zip\n", file.read())

    def test_an_ftp_server_refuses_the_other_servers_account(self):
        host, port = self.services["ftp-secundario"][0].split(":")
        with ftplib.FTP() as ftp:
            ftp.connect(host, int(port))
            with self.assertRaises(ftplib.error_perm):
                ftp.login(*servers.PRIMARY_ACCOUNT)

    def catalogue(self, *options):
        """The catalogue's rows as the tool lists them, by file name."""
        folder = os.path.join(self.work, "catalogo") + "/"
        if not os.path.exists(folder + "VERSAO.XML"):
            os.makedirs(folder, exist_ok=True)
            shutil.copy(os.path.join(self.served, "versao.zip"), folder)
            self.tool("descompacta", folder + "versao.zip", folder)
        output = self.tool("catalogo", folder + "VERSAO.XML", *options)
        return {line.split("\t")[0]: line.split("\t") for line in output.splitlines()}

    def test_the_catalogue_lists_every_published_file(self):
        published = {m.arquivo for m in self.modules}
        self.assertEqual(set(self.catalogue("--inicio")), published)
        self.assertEqual(set(self.catalogue()), published - OWN_FILES)

    def test_the_bare_files_carry_the_versions_of_their_records(self):
        records = self.catalogue("--inicio")
        for name in download_tree.BARE_FILES:
            version = self.tool("versao", os.path.join(self.served, name)).strip()
            self.assertEqual(records[name][3], version, name)
            self.assertEqual(records[name][2], version.replace(".", ""), name)

    def test_a_range_request_returns_those_bytes(self):
        whole = self.served_bytes("7z.dll")
        size = len(whole)
        cases = [
            ("bytes=10-19", 206, whole[10:20], f"bytes 10-19/{size}"),
            (f"bytes={size - 5}-", 206, whole[-5:], f"bytes {size - 5}-{size - 1}/{size}"),
            ("bytes=-7", 206, whole[-7:], f"bytes {size - 7}-{size - 1}/{size}"),
            (f"bytes=100-{size + 50}", 206, whole[100:], f"bytes 100-{size - 1}/{size}"),
            (f"bytes={size}-", 416, b"", f"bytes */{size}"),
            ("bytes=20-10", 200, whole, None),
        ]
        for header, status, body, content_range in cases:
            got_status, headers, got_body = self.http_get(
                "/web/contabilidade/velt8zip/7z.dll", {"Range": header})
            self.assertEqual((got_status, got_body), (status, body), header)
            self.assertEqual(headers.get("Content-Range"), content_range, header)

    def test_unpacking_the_offered_archives_brings_the_installation_up_to_date(self):
        root = self.fresh_folder("instalacao")
        output = subprocess.run([os.path.join(SCRIPTS, "demo-installation"), root],
                                capture_output=True, text=True, check=True).stdout
        folders = dict(line.split(maxsplit=1) for line in output.splitlines())
        program, tabdef = folders["programa"], folders["tabdef"]
        self.assertEqual(self.tool("caminho", "TD", "--pasta-programa", program).strip(), tabdef)
        shutil.copy(os.path.join(self.served, "versao.zip"), tabdef)
        self.tool("descompacta", tabdef + "versao.zip", tabdef)

        def offered():
            output = self.tool("compara", tabdef + "VERSAO.XML", program, "--estado", "MG",
                               "--pasta-programa", program)
            return {line.split("\t")[0]: line.split("\t")[3] == "S"
                    for line in output.splitlines()}

        expected = {m.arquivo: m.instalado != "atual" for m in self.modules
                    if m.arquivo not in OWN_FILES and m.estado in ("XX", "MG")}
        self.assertEqual(offered(), expected)
        for name, needed in expected.items():
            if needed:
                archive = download_tree.remote_name(name)
                self.tool("descompacta", os.path.join(self.served, archive), program)
        self.assertEqual(offered(), dict.fromkeys(expected, False))

    def test_the_stand_in_installer_records_its_arguments(self):
        folder = self.fresh_folder("instalador")
        self.tool("descompacta", os.path.join(self.served, "instala_tabdef.zip"), folder)
        subprocess.run([folder + "instala_tabdef.exe", "/SILENT", "/NORESTART"], check=True)
        with open(folder + "instala_tabdef.log", encoding="ascii") as file:
            self.assertEqual(file.read(), "/SILENT /NORESTART\n")


if __name__ == "__main__":
    unittest.main(verbosity=2)
