/*
 * Turns the keys of section VELT of VELT.INI into the installation's folders and files.
 * CaminhoSistema locates VELT.INI through LocalizaIni, which may switch to a per-user copy. It
 * loads the keys with their defaults into VeltKeys, then uses serverForm when Servidor is set and
 * localForm otherwise. Each form maps a short code to a path, checks that the folder key it builds
 * from is complete, and creates some folders on the way. Year codes move Ano by an offset and
 * reject years outside 0 to 9999.
 */
#include "core/settings/InstallationPaths.h"

#include "core/settings/IniFile.h"
#include "core/support/Error.h"
#include "core/support/FileNames.h"
#include "core/support/TextConversion.h"
#include "platform/Environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace core {
namespace {

const QString kSection = QStringLiteral("VELT");
const QString kMarker = QStringLiteral("VELT_8");

QString nativeSeparator() {
    return QString(QDir::separator());
}

void createFolder(const QString& folder, bool allLevels) {
    // An existing folder is accepted as it is. allLevels chooses between creating every missing
    // parent and creating only the last level, which fails when the parent is missing.
    if (QFileInfo(folder).isDir())
        return;
    const bool created = allLevels ? QDir().mkpath(folder) : QDir().mkdir(folder);
    if (!created)
        throw Error(QStringLiteral("Não é possível criar o diretório: ") + folder);
}

QString withEnding(const QString& path, const QString& separator) {
    // The separator is added only when missing: "C:\X" becomes "C:\X\", while "C:\X\" stays the
    // same.
    return path.endsWith(separator) ? path : path + separator;
}

QString fileExtension(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    // The dot must come after the last separator, so "C:\a.b\base" has no extension and
    // "C:\a\FOTO.FDB" gives ".FDB".
    return dot > slash ? path.mid(dot) : QString();
}

// A folder as the installations write them: "/…", "\\servidor\…" or a
// drive letter.
bool isCompleteFolder(const QString& path) {
    const QString folder = path.trimmed();
    // Accepted: "/dados", "\\srv\dados", "C:\dados", "c:/dados". Rejected: "", "dados", "C:dados".
    return folder.startsWith(QLatin1Char('/')) || folder.startsWith(QLatin1Char('\\')) ||
           (folder.size() >= 3 && folder.at(0).isLetter() && folder.at(1) == QLatin1Char(':') &&
            (folder.at(2) == QLatin1Char('\\') || folder.at(2) == QLatin1Char('/')));
}

// The keys of section VELT with their defaults applied.
struct VeltKeys {
    QString iniPath;
    QString ano, servidor, servidorFotos, servidorTabdef, caminhoBaseDados, caminhoBaseFotos,
        diretorio, caminhoBaseDadosTabdef, diretorioTabdef, diretorioFotos;
    QString s; // the server's separator
    QString b; // the workstation's separator

    explicit VeltKeys(const IniFile& ini)
        : iniPath(ini.path()) {
        const auto read = [&ini](const char* key) {
            return ini.readString(kSection, QLatin1String(key));
        };
        ano = read("Ano");
        servidor = read("Servidor");
        servidorFotos = read("ServidorFOTOS");
        servidorTabdef = read("ServidorTABDEF");
        caminhoBaseDados = read("Caminho_Base_Dados");
        caminhoBaseFotos = read("Caminho_Base_Fotos");
        diretorio = read("Diretorio_Servidor");
        caminhoBaseDadosTabdef = read("Caminho_Base_Dados_TABDEF");
        diretorioTabdef = read("Diretorio_Servidor_TABDEF");
        diretorioFotos = read("Diretorio_Servidor_FOTOS");
        // Blank TABDEF and FOTOS folders fall back to Diretorio_Servidor. The TABDEF base falls
        // back to the installation root of Caminho_Base_Dados, and the TABDEF server to Servidor.
        if (diretorioTabdef.trimmed().isEmpty())
            diretorioTabdef = diretorio;
        if (diretorioFotos.trimmed().isEmpty())
            diretorioFotos = diretorio;
        if (caminhoBaseDadosTabdef.isEmpty())
            caminhoBaseDadosTabdef = InstallationPaths::installationRoot(caminhoBaseDados);
        if (servidorTabdef.isEmpty())
            servidorTabdef = servidor;
        // Only the exact text LINUX gives "/"; a missing key or any other text, lower case
        // included, gives "\".
        s = ini.readString(kSection, QStringLiteral("SO_Servidor"), QStringLiteral("WINDOWS")) ==
                    QLatin1String("LINUX")
                ? QStringLiteral("/")
                : QStringLiteral("\\");
        // b follows the system this program runs on and s the server's, so one returned path can
        // mix both.
        b = nativeSeparator();
    }

    // A folder the paths are built from: empty or relative, it would put them
    // at the root of the file system or below the working folder.
    const QString& folder(const QString& value, const char* key) const {
        // Only the key a code builds from is checked, so a bad key fails just the codes that use
        // it.
        if (!isCompleteFolder(value))
            throw Error(QStringLiteral("A chave %1 da seção VELT de %2 não informa uma pasta "
                                       "completa (\"%3\"): os caminhos da instalação partem "
                                       "dela.")
                            .arg(QLatin1String(key), QDir::toNativeSeparators(iniPath), value));
        return value;
    }

    QString arq(int year) const { return QStringLiteral("ARQ") + QString::number(year); }
    QString arqAno() const { return QStringLiteral("ARQ") + ano; }

    // Ano moved by a number of years, for the code that asks for it. The
    // family's folders name years of four digits at most.
    int year(const QString& code, qint64 offset) const {
        // With Ano=2024 and offset -3 the year is 2021; Ano=1 with offset -2 gives -1 and throws.
        const qint64 moved = toInteger(ano) + offset;
        if (moved < 0 || moved > 9999)
            throw ConversionError(QStringLiteral("O código %1 com Ano=%2 leva ao ano %3, "
                                                 "fora do intervalo de 0 a 9999")
                                      .arg(code, ano.trimmed(), QString::number(moved)));
        return static_cast<int>(moved);
    }
};

// The year of the DA, DS, BA and BS rows: an offset after the two letters is
// subtracted from Ano; without one, DA and BA mean the year before and DS and
// BS the year after.
int offsetYear(const VeltKeys& keys, const QString& code) {
    // A longer code carries its own offset, and that number is always subtracted: with Ano=2024,
    // "DA3" gives 2021 and "DS2" gives 2022.
    if (code.size() > 2)
        return keys.year(code, -qint64(toInteger(code.mid(2))));
    const bool before =
        code.startsWith(QLatin1String("DA")) || code.startsWith(QLatin1String("BA"));
    // A plain "DA" or "BA" gives Ano-1; "DS" or "BS" gives Ano+1.
    return keys.year(code, before ? -1 : 1);
}

// B2A, B3A and B4A: two, three or four years back.
bool isPastYearBase(const QString& code) {
    return code.startsWith(QLatin1String("B2A")) || code.startsWith(QLatin1String("B3A")) ||
           code.startsWith(QLatin1String("B4A"));
}

int pastYear(const VeltKeys& keys, const QString& code) {
    // The digit after "B" is the number of years back: "B3A" with Ano=2024 gives 2021.
    return keys.year(code, -code.mid(1, 1).toInt());
}

QString photoDatabase(const VeltKeys& keys) {
    // A Caminho_Base_Fotos that names an .FDB file is used as the database itself. A folder gets
    // FOTOS and VELTFOTOS.FDB appended with the server's separator.
    if (fileExtension(keys.caminhoBaseFotos.trimmed()).toUpper() == QLatin1String(".FDB"))
        return keys.caminhoBaseFotos;
    return keys.caminhoBaseFotos + QStringLiteral("FOTOS") + keys.s +
           QStringLiteral("VELTFOTOS.FDB");
}

QString serverForm(const VeltKeys& k, const QString& code) {
    const QString& b = k.b;
    const QString& s = k.s;
    // Codes starting with "B" are checked against Caminho_Base_Dados, with exceptions. BKAD is
    // checked against Diretorio_Servidor. BF and BKF build from the photo keys and get no folder
    // check.
    const bool onServer = code.startsWith(QLatin1Char('B')) && code != QLatin1String("BKAD") &&
                          code != QLatin1String("BF") && code != QLatin1String("BKF");
    if (code == QLatin1String("TD"))
        k.folder(k.diretorioTabdef, "Diretorio_Servidor_TABDEF (ou Diretorio_Servidor)");
    else if (code == QLatin1String("TB"))
        k.folder(k.caminhoBaseDadosTabdef, "Caminho_Base_Dados_TABDEF (ou Caminho_Base_Dados)");
    else if (code == QLatin1String("DF"))
        k.folder(k.diretorioFotos, "Diretorio_Servidor_FOTOS (ou Diretorio_Servidor)");
    else if (onServer)
        k.folder(k.caminhoBaseDados, "Caminho_Base_Dados");
    else if (code != QLatin1String("BF") && code != QLatin1String("BKF"))
        k.folder(k.diretorio, "Diretorio_Servidor");
    const QString dir = k.diretorio;
    // With Servidor=srv, Caminho_Base_Dados=/dados/, Ano=2024 and s="/", code B gives
    // "srv:/dados/ARQ2024/", while D gives Diretorio_Servidor plus "ARQ2024" and b.
    const QString base = k.servidor + QLatin1Char(':') + k.caminhoBaseDados;

    if (code == QLatin1String("D"))
        return dir + k.arqAno() + b;
    if (code == QLatin1String("DF"))
        return k.diretorioFotos + QStringLiteral("FOTOS") + b;
    if (code == QLatin1String("B"))
        return base + k.arqAno() + s;
    if (code == QLatin1String("BF"))
        return k.servidorFotos + QLatin1Char(':') + photoDatabase(k);
    if (code.startsWith(QLatin1String("DA")) || code.startsWith(QLatin1String("DS")))
        return dir + k.arq(offsetYear(k, code)) + b;
    if (code.startsWith(QLatin1String("BA")) || code.startsWith(QLatin1String("BS")))
        return base + k.arq(offsetYear(k, code)) + s;
    if (isPastYearBase(code))
        return base + k.arq(pastYear(k, code)) + s;
    // TD is created at every call, below the installation root of the TABDEF folder:
    // "F:\VELT_8\SIS\" gives "F:\VELT_8\TABDEF\".
    if (code == QLatin1String("TD")) {
        const QString folder =
            withEnding(InstallationPaths::installationRoot(k.diretorioTabdef), b) +
            QStringLiteral("TABDEF") + b;
        createFolder(folder, true);
        return folder;
    }
    if (code == QLatin1String("TB"))
        return withEnding(k.servidorTabdef + QLatin1Char(':') + k.caminhoBaseDadosTabdef, s) +
               QStringLiteral("TABDEF") + s;
    // BK and BKA return Caminho_Base_Dados without the "Servidor:" prefix that B and BA carry.
    if (code == QLatin1String("BK"))
        return k.caminhoBaseDados + k.arqAno() + s;
    if (code == QLatin1String("BKF"))
        return photoDatabase(k);
    if (code == QLatin1String("BKA"))
        return k.caminhoBaseDados + k.arq(k.year(code, -1)) + s;
    if (code == QLatin1String("BKT"))
        return k.caminhoBaseDados + k.arqAno() + s + QStringLiteral("TEMP") + s;
    if (code == QLatin1String("BKAD")) {
        const QString folder = dir + k.arqAno() + b + QStringLiteral("BCK") + b;
        createFolder(folder, true);
        return folder;
    }
    if (code == QLatin1String("BKAB")) {
        // BKAB creates the workstation's BCK folder but returns the same subfolders below
        // Caminho_Base_Dados, joined with the workstation's separator.
        createFolder(dir + k.arqAno() + b + QStringLiteral("BCK") + b, true);
        return k.caminhoBaseDados + k.arqAno() + b + QStringLiteral("BCK") + b;
    }
    if (code == QLatin1String("AP"))
        return dir;
    if (code == QLatin1String("TPD")) {
        const QString folder = dir + k.arqAno() + b + QStringLiteral("TEMP") + b;
        // The TEMP folders of TPD and TPB, and the RTM folder, are created one level only. They
        // fail when the year folder or Diretorio_Servidor is missing.
        createFolder(folder, false);
        return folder;
    }
    if (code == QLatin1String("TPB")) {
        createFolder(dir + k.arqAno() + b + QStringLiteral("TEMP") + b, false);
        return k.caminhoBaseDados + k.arqAno() + b + QStringLiteral("TEMP") + b;
    }
    if (code == QLatin1String("DE") || code == QLatin1String("DI")) {
        const QString folder =
            dir + k.arqAno() + b +
            (code == QLatin1String("DE") ? QStringLiteral("EXPORTA") : QStringLiteral("IMPORTA")) +
            b;
        createFolder(folder, true);
        return folder;
    }
    if (code == QLatin1String("RTM")) {
        const QString folder = dir + QStringLiteral("RTM") + b;
        createFolder(folder, false);
        return folder;
    }
    if (code == QLatin1String("EXE"))
        return withEnding(InstallationPaths::installationRoot(dir), b);
    // An unknown code returns an empty path after the Diretorio_Servidor check.
    return {};
}

QString localForm(const VeltKeys& k, const QString& code) {
    const QString& s = k.s;
    // Without a server, every code builds from Caminho_Base_Dados. It is checked first, so a bad
    // value fails every code, TD and EXE included.
    const QString& base = k.folder(k.caminhoBaseDados, "Caminho_Base_Dados");
    const QString year = base + k.arqAno() + s;

    // B, D and BK all give the same year folder here.
    if (code == QLatin1String("B") || code == QLatin1String("D") || code == QLatin1String("BK"))
        return year;
    if (code.startsWith(QLatin1String("BA")) || code.startsWith(QLatin1String("DA")))
        return base + k.arq(offsetYear(k, code)) + s;
    if (isPastYearBase(code))
        return base + k.arq(pastYear(k, code)) + s;
    if (code == QLatin1String("AP"))
        return base;

    // A code that names a subfolder has the folder created before it is returned; any other code
    // falls through to the installation root.
    QString created;
    bool allLevels = true;
    if (code == QLatin1String("BKAD") || code == QLatin1String("BKAB")) {
        created = year + QStringLiteral("BCK") + s;
    } else if (code == QLatin1String("TPB") || code == QLatin1String("TPD")) {
        created = year + QStringLiteral("TEMP") + s;
        allLevels = false;
    } else if (code == QLatin1String("DE")) {
        created = year + QStringLiteral("EXPORTA") + s;
    } else if (code == QLatin1String("DI")) {
        created = year + QStringLiteral("IMPORTA") + s;
    } else if (code == QLatin1String("RTM")) {
        created = base + QStringLiteral("RTM") + s;
        allLevels = false;
    }
    if (!created.isEmpty()) {
        createFolder(created, allLevels);
        return created;
    }

    const QString root = withEnding(InstallationPaths::installationRoot(base), s);
    if (code == QLatin1String("EXE"))
        return root;
    // Any other code, TD and TB included, gives the TABDEF folder below the root, and that folder
    // is not created here.
    return root + QStringLiteral("TABDEF") + s;
}

} // namespace

QString InstallationPaths::installationRoot(const QString& path) {
    // Cuts the path after the first VELT_8, matched in any case: "D:\Sist\velt_8\Dados" gives
    // "D:\Sist\VELT_8". A path without the marker comes back whole.
    const qsizetype at = path.indexOf(kMarker, 0, Qt::CaseInsensitive);
    return at < 0 ? path : path.left(at) + kMarker;
}

QString InstallationPaths::perUserFolder() const {
    // A blank or relative APPDATA would put the user's folder in the working
    // folder, wherever that happens to be.
    const QString appData = m_environment.variable(QStringLiteral("APPDATA"));
    if (appData.trimmed().isEmpty() || !QDir::isAbsolutePath(appData))
        throw Error(QStringLiteral("Não é possível criar o diretório do usuário para o %1: a "
                                   "variável de ambiente APPDATA (\"%2\") não é uma pasta")
                        .arg(QLatin1String(kVeltIni), appData));
    // The separator follows APPDATA's own form: a value containing "/" gets "/", any other gets
    // "\".
    const QString p =
        appData.contains(QLatin1Char('/')) ? QStringLiteral("/") : QStringLiteral("\\");
    QString folder = appData + p + QStringLiteral("Tavrelin") + p;

    // Only on one fixed domain, compared trimmed and in upper case, is a client folder level
    // added.
    if (m_environment.variable(QStringLiteral("USERDOMAIN")).trimmed().toUpper() ==
        QLatin1String("DCTAVRELIN")) {
        // The client's folder name, two levels above the program's own.
        const QStringList parts = m_environment.programFolder()
                                      .replace(QLatin1Char(' '), QLatin1Char('_'))
                                      .trimmed()
                                      .split(QDir::separator());
        // Program folders with too few parts, or a blank part at that place, add no level.
        if (parts.size() > 2 && !parts[parts.size() - 3].trimmed().isEmpty())
            folder += parts[parts.size() - 3] + p;
    }
    return folder + kMarker + p;
}

namespace {

// A function-local static, so one hook is shared by every InstallationPaths in the process.
std::function<void()>& locateHook() {
    static std::function<void()> hook;
    return hook;
}

} // namespace

void InstallationPaths::setLocateHook(std::function<void()> hook) {
    locateHook() = std::move(hook);
}

QString InstallationPaths::LocalizaIni(const QString& fileName) const {
    const QString program =
        QFileInfo(m_environment.programFilePath()).completeBaseName().trimmed().toLower();
    // The hook runs before every lookup, except in a program whose base name, lower-cased, is
    // lorq_servidor.
    if (locateHook() && program != QLatin1String("lorq_servidor"))
        locateHook()();

    const QString programFolder = m_environment.programFolder();
    const IniFile programIni(pathIgnoringCase(programFolder, QLatin1String(kVeltIni)));
    // Per-user copies are used only when the program folder's VELT.INI holds exactly S after
    // trimming; a missing key means N.
    const bool perUser =
        programIni.readString(kSection, QStringLiteral("TERMINAL_SERVICES"), QStringLiteral("N"))
            .trimmed() == QLatin1String("S");
    if (!perUser)
        return programFolder;

    const QString userFolder = perUserFolder();
    // The first lookup copies the program folder's file into the user's folder; a copy already
    // there is kept and never refreshed. A failure to create the folder or copy the file falls
    // back to the program folder.
    if (!QFile::exists(pathIgnoringCase(userFolder, fileName))) {
        if (!QDir().mkpath(userFolder))
            return programFolder;
        if (!QFile::copy(pathIgnoringCase(programFolder, fileName), userFolder + fileName))
            return programFolder;
    }
    return QFile::exists(pathIgnoringCase(userFolder, fileName)) ? userFolder : programFolder;
}

QString InstallationPaths::veltIniPath() const {
    const QString name = QLatin1String(kVeltIni);
    return pathIgnoringCase(LocalizaIni(name), name);
}

QString InstallationPaths::CaminhoSistema(const QString& code) const {
    // VELT.INI is located and read again at each call, so edits to it apply at once and the locate
    // hook runs each time.
    const VeltKeys keys{IniFile(veltIniPath())};
    const QString upper = code.toUpper();
    return keys.servidor.isEmpty() ? localForm(keys, upper) : serverForm(keys, upper);
}

} // namespace core
