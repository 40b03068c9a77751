#pragma once

// Creates the settings dialog without an owner and shows it modally.
void ShowSettingsDialogModal();
