#pragma once
#include <QString>
#include <QtGlobal>

// The format of one template line, read from its spec "{KIND,START,WIDTH}".
struct TFieldFormat {
    quint8 PadKind = 0; // 0 none, 1 SR, 2 SL, 3 ZL, 4 ZR
    int StartPos = 1;
    int Width = 0;
};

// Reads the line's spec; a valid spec is removed from ALine, otherwise ALine is unchanged.
TFieldFormat ParseFieldFormat(QString& ALine);

// The trimmed text with AFill put in front (PadLeft) or behind (PadRight) as often as the
// trimmed text falls short of AWidth; never cuts.
QString PadLeft(const QString& AText, const QString& AFill, int AWidth);
QString PadRight(const QString& AText, const QString& AFill, int AWidth);
QString SpacePadRight(const QString& AText, int AWidth);
QString SpacePadLeft(const QString& AText, int AWidth);
QString ZeroPadLeft(const QString& AText, int AWidth);
QString ZeroPadRight(const QString& AText, int AWidth);

// Cuts AValue to Width code units from StartPos, then fills it by PadKind.
QString ApplyFieldFormat(const QString& AValue, const TFieldFormat& AFormat);

// Folds the Turkish letters, and their code page 857 bytes read as Windows-1254, to ASCII.
QString ReplaceTurkishChars(const QString& AText);
