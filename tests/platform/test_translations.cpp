/*
 * Checks that installQtTranslations loads Qt's own Turkish strings, so standard message box
 * buttons show Turkish words, and that a locale with no installed translation file returns false
 * and leaves the English text. Each test holds a guard that, when the test ends, removes and
 * deletes every translator that is a child of the application object, so no translator stays in
 * place for the next test.
 */
#include "platform/ui/translations.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

QString buttonText(QMessageBox& box, QMessageBox::StandardButton which) {
    // Drops the '&' accelerator markers so the text compares equal to the plain word.
    return box.button(which)->text().remove(QLatin1Char('&'));
}

// Removes the translators that a test installed.
struct TranslatorsGuard {
    ~TranslatorsGuard() {
        for (auto* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
};

TEST(QtTranslations, TurkishStandardButtons) {
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFile::exists(dir + QStringLiteral("/qtbase_tr.qm")))
        GTEST_SKIP() << "Qt's Turkish translations are not installed (qt6-translations-l10n)";
    TranslatorsGuard guard;
    ASSERT_TRUE(widgets::installQtTranslations(QLocale(QLocale::Turkish, QLocale::Turkey)));
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(buttonText(box, QMessageBox::Ok), "Tamam");
    EXPECT_EQ(buttonText(box, QMessageBox::Yes), "Evet");
    EXPECT_EQ(buttonText(box, QMessageBox::No), "Hayır");
}

TEST(QtTranslations, LocaleWithoutTranslationChangesNothing) {
    TranslatorsGuard guard;
    EXPECT_FALSE(widgets::installQtTranslations(QLocale(QLocale::Icelandic, QLocale::Iceland)));
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok);
    EXPECT_EQ(buttonText(box, QMessageBox::Ok), "OK");
}

} // namespace
