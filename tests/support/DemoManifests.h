#pragma once

#include <QByteArray>

namespace testing_support {

// Pieces of manifests of the demonstration download server
// (scripts/demo_lib/manifest.py) that the update's suites combine: each
// module entry starts with a comma, so entries follow one another.
namespace demo_modules {

inline const QByteArray kContabil =
    R"(, {"arquivo": "contabil.exe", "descricao": "Contabilidade Pública",
          "versao": "8.4.12.3", "tamanho": 5000, "instalado": "antigo"})";
inline const QByteArray kTesouraria =
    R"(, {"arquivo": "tesouraria.exe", "descricao": "Tesouraria", "versao": "8.3.20.1",
          "tamanho": 5000, "instalado": "atual"})";
inline const QByteArray kPatrimonio =
    R"(, {"arquivo": "patrimonio.exe", "descricao": "Controle Patrimonial",
          "versao": "8.2.5.4", "tamanho": 5000})";
inline const QByteArray kDicionario =
    R"(, {"arquivo": "pt_br.dic", "descricao": "Dicionário", "data": "2025-02-03 11:30",
          "tamanho": 2000, "instalado": "antigo"})";
inline const QByteArray kInstalador =
    R"(, {"arquivo": "instala_tabdef.exe", "descricao": "Instalador de Tabelas",
          "data": "2025-05-30 07:50", "instalador": true})";

} // namespace demo_modules

// A manifest publishing the updater's own files and the given modules; the
// archive libraries are installed current when librariesInstalled, missing
// otherwise.
inline QByteArray demoManifest(const QByteArray& modules, bool librariesInstalled) {
    const QByteArray installed =
        librariesInstalled ? QByteArray(R"(, "instalado": "atual")") : QByteArray();
    return R"({"publicacao": "2025-06-02 08:15", "modulos": [
        {"arquivo": "download.exe", "descricao": "Atualizador", "versao": "8.5.0.12",
         "tamanho": 3000, "instalado": "antigo"},
        {"arquivo": "7z.dll", "descricao": "Biblioteca 7-Zip", "versao": "16.2.0.0",
         "tamanho": 3000)" +
           installed + R"(},
        {"arquivo": "7za.dll", "descricao": "Biblioteca 7-Zip autônoma", "versao": "16.2.0.0",
         "tamanho": 3000)" +
           installed + "}" + modules + "]}";
}

} // namespace testing_support
