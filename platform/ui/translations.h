#pragma once
#include <QLocale>

namespace widgets {

// Loads Qt's own translations (Debian package qt6-translations-l10n) for the locale into the
// running application, so that standard buttons and dialogs ("OK", "Yes", "No") speak the
// desktop's language. False when Qt has no translation for that locale; nothing changes then.
bool installQtTranslations(const QLocale& locale = QLocale::system());

} // namespace widgets
