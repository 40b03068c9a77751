#pragma once
#include <QByteArray>
#include <QHash>
#include <QRawFont>
#include <QRect>
#include <QString>
#include <list>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

struct hb_face_t;

// Internal: fonts embedded in the PDF documents the layer writes.
namespace report::pdf {

// A font program cut for one set of glyphs: the glyphs renumbered from 0 in ascending order of
// their index in the font (with the components they are built from), so that a glyph's number
// in the program is its code (CID) in the document.
struct FontProgram {
    bool cff = false;            // bare CFF (FontFile3 /CIDFontType0C); else TrueType (FontFile2)
    QByteArray data;             // deflated
    std::vector<quint32> glyphs; // the font's glyph index of each glyph of the program
    QByteArray widths;           // the W array
    QByteArray descriptor;       // FontDescriptor entries (no brackets), thousandths of an em

    // The number of a glyph of the font in the program; 0 (.notdef) when it is not there.
    quint16 code(quint32 glyph) const;
};

// A font face as documents embed it: what the font file alone determines, kept for the process.
// TrueType and CFF faces are cut by HarfBuzz's subsetter from their own tables (outlines and hints
// as the font has them); faces without such tables (Type 1) get TrueType glyphs rebuilt from
// their outlines. Programs are kept per glyph set, so a repeated label cuts nothing. Used from
// the GUI thread, as fonts are.
class FontFace {
  public:
    explicit FontFace(const QRawFont& font);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    QByteArray postscriptName() const { return postscriptName_; }
    // Advances of glyphs in thousandths of an em.
    std::vector<double> advances(const QList<quint32>& glyphs);
    // The program for these glyphs (ascending, without repeats); never null.
    std::shared_ptr<const FontProgram> program(const std::vector<quint32>& glyphs);

  private:
    struct Outline {
        int advance = 0;   // font units
        QByteArray record; // TrueType glyph data
        QRect bounds;
        int points = 0;
        int contours = 0;
    };
    std::shared_ptr<FontProgram> cut(const std::vector<quint32>& glyphs);
    bool subset(const std::vector<quint32>& glyphs, FontProgram& out);
    QByteArray rebuilt(const std::vector<quint32>& glyphs, QRect* bounds);
    std::vector<double> advancesOf(const QList<quint32>& glyphs);
    const Outline& outline(quint32 glyph);
    QByteArray descriptorEntries(QRect bbox) const;

    std::mutex mutex_;
    QRawFont font_; // at one pixel per font unit
    int unitsPerEm_ = 1000;
    QByteArray postscriptName_;
    int ascent_ = 0;
    int descent_ = 0;
    int capHeight_ = 0;
    double italicAngle_ = 0;
    bool fixedPitch_ = false;
    QRect bbox_;
    hb_face_t* source_ = nullptr; // prepared for subsetting; null when rebuilt from outlines
    bool cff_ = false;
    QHash<quint32, double> advances_; // thousandths of an em
    QHash<quint32, Outline> outlines_;
    std::list<std::pair<std::vector<quint32>, std::shared_ptr<const FontProgram>>> programs_;
};

// The process's face for a font (one per face, whatever its size); never null.
std::shared_ptr<FontFace> fontFace(const QRawFont& font);

// A ToUnicode CMap, deflated: each code (ascending) and the characters it stands for.
QByteArray toUnicode(const std::vector<std::pair<quint16, QString>>& codes);

// zlib deflate, as FlateDecode reads it; level 1 (fastest) to 9 (smallest).
QByteArray deflate(const QByteArray& data, int level = 6);

} // namespace report::pdf
