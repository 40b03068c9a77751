#pragma once

class QComboBox;

// Fills the printer box with the installed printers and selects the stored choice: the
// printer named by DB/BARKODPRINTER (exact match, else none); with no name, the position
// DB/BARKODPRINTERINDEX (0 when not a number, none when outside the list). With no printers
// the box stays empty and no key is read.
void loadStoredPrinterChoice(QComboBox* box);

// Writes the box's choice: DB/BARKODPRINTERINDEX (-1 when none is selected), then
// DB/BARKODPRINTER (empty when none is selected). When the box was filled while the print
// system could not be asked, its emptiness is no choice: both keys stay as they are.
void storePrinterChoice(const QComboBox* box);
