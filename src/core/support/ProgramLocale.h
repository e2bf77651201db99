#pragma once

#include <QLocale>

class QTranslator;

namespace core {

// The locale of the numbers and dates the program writes (sizes, speeds):
// the user's own, unless the environment names none (C, POSIX or no locale
// at all): the family's installations are Brazilian.
QLocale programLocale(const QLocale& system = QLocale::system());

// Makes programLocale() the default of every QLocale() of the process. The
// window and the command-line tool call it once, at start.
void useProgramLocale();

// Loads the toolkit's own texts (its file and XML errors among them) in
// Brazilian Portuguese, whatever the locale: every text of the program is
// Portuguese. False when the translation is not installed.
bool loadToolkitTexts(QTranslator& translator);

} // namespace core
