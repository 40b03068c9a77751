#include "forms/untSettings.h"

void ShowSettingsDialogModal() {}
