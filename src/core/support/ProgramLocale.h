#pragma once

#include <QLocale>

class QTranslator;

namespace core {

// The locale of the numbers and dates the program writes (sizes, speeds),
// from the name of the environment's numeric locale ("en_US.UTF-8"): the
// user's own, unless the name gives none (blank, C, POSIX or unknown), where
// the family's installations are Brazilian.
QLocale programLocale(const QString& numericLocaleName);

// Makes programLocale() of this process's environment (LC_ALL, else
// LC_NUMERIC, else LANG) the default of every QLocale() of the process. The
// window and the command-line tool call it once, at start.
void useProgramLocale();

// Loads the toolkit's own texts (its file and XML errors among them) in
// Brazilian Portuguese, whatever the locale: every text of the program is
// Portuguese. False when the translation is not installed.
bool loadToolkitTexts(QTranslator& translator);

} // namespace core
