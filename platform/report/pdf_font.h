#pragma once
#include <QByteArray>
#include <QHash>
#include <QRawFont>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

// Internal: fonts embedded in the PDF documents the layer writes.
namespace report::pdf {

// One font face as PDF documents embed it: the glyphs used so far, numbered from 1 in the order
// they were first drawn, as a TrueType font program. Faces live for the whole process, so a
// later document reuses what an earlier one built. Used from the GUI thread, as fonts are.
class EmbeddedFont {
  public:
    explicit EmbeddedFont(const QRawFont& font);

    // The code (CID) of a glyph of the face; text is the character(s) it shows, used when the
    // glyph is new.
    quint16 code(quint32 glyph, QStringView text);
    // Advance of a code in thousandths of an em.
    double advance(quint16 code) const { return glyphs_[code].advance * 1000.0 / unitsPerEm_; }
    int codeCount() const { return static_cast<int>(glyphs_.size()); }

    QByteArray postscriptName() const { return postscriptName_; }
    // FontDescriptor entries (no dictionary brackets), in thousandths of an em.
    QByteArray descriptorEntries() const;
    // The W array.
    QByteArray widths() const;
    // The font program and the ToUnicode CMap, both deflated, for every code so far.
    const QByteArray& program();
    const QByteArray& toUnicode();

  private:
    struct Glyph {
        quint32 index = 0;
        int advance = 0;   // font units
        QByteArray record; // TrueType glyph data
        QRect bounds;
        int points = 0;
        int contours = 0;
        QString text;
    };
    void addGlyph(quint32 index, QStringView text);

    QRawFont font_; // at one pixel per font unit
    int unitsPerEm_ = 1000;
    QByteArray postscriptName_;
    int ascent_ = 0;
    int descent_ = 0;
    int capHeight_ = 0;
    double italicAngle_ = 0;
    bool fixedPitch_ = false;
    QRect bbox_;
    std::vector<Glyph> glyphs_;
    QHash<quint32, quint16> codes_;
    int programCodes_ = 0; // codes in program_
    QByteArray program_;
    int toUnicodeCodes_ = 0;
    QByteArray toUnicode_;
};

// The process's embedded face for a font (one per face, whatever its size); never null.
std::shared_ptr<EmbeddedFont> embeddedFont(const QRawFont& font);

// zlib deflate, as FlateDecode reads it; level 1 (fastest) to 9 (smallest).
QByteArray deflate(const QByteArray& data, int level = 6);

// A TrueType glyph record for an outline in font units, y up; bounds, points and contours of
// the glyph come back through the pointers. Exposed for tests.
QByteArray trueTypeGlyph(const QPainterPath& outline, QRect* bounds, int* points, int* contours);

} // namespace report::pdf
