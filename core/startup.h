#pragma once
#include <QString>
#include <functional>

// What start-up needs from the windows, which are built on top of it.
struct TStartupHooks {
    // Creates the settings dialog without an owner and shows it modally.
    std::function<void()> ShowSettingsDialog;
};

// The regional-settings message, shared with the main window's check.
QString RegionalMessageText();
bool SeparatorsEqual();

// The start-up sequence up to the main window: creates the data module (owned by the
// application), checks the separators, connects, loads the user and the depots. Returns true
// when the main window is to be created; false after a give-up (the program then ends).
bool RunStartupSequence(const TStartupHooks& AHooks);

// The connection string of the second connection: the first one with the user's code as
// the application name, quoted when it needs quotes.
QString ConnectionStringWithApplicationName(const QString& AConnStr, const QString& AUserCode);
