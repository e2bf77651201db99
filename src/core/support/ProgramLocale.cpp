/*
 * Chooses the locale of numbers and dates from the environment, falling back to Brazilian
 * Portuguese, and loads the toolkit's Brazilian texts.
 */
#include "core/support/ProgramLocale.h"

#include <QLibraryInfo>
#include <QTranslator>

namespace core {
namespace {

// The variables in the order the C library reads them for numbers.
QString environmentNumericLocale() {
    // The first non-empty variable wins, so an empty LC_ALL does not hide LC_NUMERIC.
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty())
            return name;
    }
    return QString();
}

} // namespace

QLocale programLocale(const QString& numericLocaleName) {
    const QLocale named = numericLocaleName.isEmpty() ? QLocale::c() : QLocale(numericLocaleName);
    // Blank, "C", "POSIX" and unknown names all give the C language and so Brazil, while
    // "en_US.UTF-8" stays English (US).
    if (named.language() == QLocale::C)
        return QLocale(QLocale::Portuguese, QLocale::Brazil);
    return named;
}

void useProgramLocale() {
    QLocale::setDefault(programLocale(environmentNumericLocale()));
}

bool loadToolkitTexts(QTranslator& translator) {
    return translator.load(QStringLiteral("qtbase_pt_BR"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

} // namespace core
