/*
 * Builds a Template from the merged element tree of a template file. Builder walks the root's
 * Datasets, Variables and TfrxReportPage children in document order. Pages gather bands and views,
 * and bands gather views, using reader functions chosen by class name. Attribute text is read
 * leniently: a missing or unreadable value falls back to a default, and most numbers are clamped.
 * Sizes no printer could handle throw LimitExceeded, which readTemplate turns into a ReportError
 * naming the file. Finished templates are kept in a small cache shared by all callers and keyed by
 * file name and bytes.
 */
#include "platform/report/fr3_reader.h"

#include "platform/os/file_read.h"
#include "platform/report/fr3_inherited.h"
#include "platform/report/fr3_xml.h"
#include "platform/report/picture_data.h"
#include "platform/report/report_error.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <list>
#include <mutex>
#include <optional>

namespace report {
namespace {

using detail::dataSetAlias;
using detail::string;
using detail::XmlNode;

// No printer takes paper, or prints an object, beyond 5 metres; such a template is refused.
constexpr double kMaxPaper = 5000; // mm
// The same 5 metres expressed in pixels, the unit used for object and band geometry.
constexpr double kMaxSize = kMaxPaper * kPxPerMm;
// The highest RowCount a band may declare.
constexpr int kMaxRowCount = 10000;

// A size beyond the limits; readTemplate names the file.
struct LimitExceeded {
    // Thrown deep inside Builder, where the file name is not at hand.
    QString problem;
};

// ---- attribute values -------------------------------------------------------------------

// A number with either decimal separator; with keepOverflow, a number too big for a double
// reads as an infinity.
std::optional<double> toNumber(const QString* s, bool keepOverflow = false) {
    // Spaces are removed and a comma is read as a decimal point, so "1 234,5" gives 1234.5. An
    // infinite value is returned before ok is checked, so with keepOverflow an out-of-range number
    // reaches the size limit check instead of being treated as missing.
    if (!s)
        return std::nullopt;
    QString t = *s;
    t.remove(QLatin1Char(' '));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (keepOverflow && std::isinf(v))
        return v;
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// A missing or unreadable value gives def, which is not clamped. A readable value is clamped to
// [lo, hi].
double number(const XmlNode& n, QStringView key, double def, double lo, double hi) {
    const auto v = toNumber(n.attribute(key));
    return v ? std::clamp(*v, lo, hi) : def;
}

// The clamped value is rounded with lround, which rounds halves away from zero: "2.5" gives 3 and
// "-2.5" gives -3.
int integer(const XmlNode& n, QStringView key, int def, int lo, int hi) {
    return static_cast<int>(std::lround(number(n, key, def, lo, hi)));
}

// `"Memo1" nesnesinin` and the like, for errors about an element.
QString owner(const XmlNode& n, const char* kind) {
    const QString* name = n.attribute(u"Name");
    const QString who = name && !name->isEmpty() ? QStringLiteral("\"%1\"").arg(*name)
                                                 : QStringLiteral("<%1>").arg(n.name);
    return who + QLatin1Char(' ') + QString::fromUtf8(kind);
}

// The attribute must exist, because its text is quoted in the message. Every caller reaches this
// only after reading a number from that attribute.
[[noreturn]] void refuse(const XmlNode& n, const char* kind, QStringView key,
                         const QString& limit) {
    throw LimitExceeded{QStringLiteral("%1: %2 %3 değeri (%4) hiçbir yazıcının basamayacağı "
                                       "kadar büyük (en çok %5)")
                            .arg(detail::positionText(n.line, n.column), owner(n, kind),
                                 key.toString(), n.attribute(key)->trimmed(), limit)};
}

// A size that no printer could take is refused; below lo it is raised to lo.
double size(const XmlNode& n, const char* kind, QStringView key, double def, double lo,
            double limit, const char* limitText) {
    // A missing or unreadable value gives def without applying lo. An infinity or any magnitude
    // above the limit is refused, and values below lo are raised: a band Height of "-5" with lo 0
    // becomes 0.
    const auto v = toNumber(n.attribute(key), true);
    if (!v)
        return def;
    if (std::fabs(*v) > limit)
        refuse(n, kind, key, QString::fromUtf8(limitText));
    return std::max(*v, lo);
}

// Object geometry in px.
double extent(const XmlNode& n, const char* kind, QStringView key, double def = 0,
              double lo = -kMaxSize) {
    // Positions may be negative down to -kMaxSize unless the caller passes a higher lower bound.
    return size(n, kind, key, def, lo, kMaxSize, "5 metre");
}

// Paper measures in mm.
double paper(const XmlNode& n, QStringView key, double def, double lo) {
    return size(n, "sayfasının", key, def, lo, kMaxPaper, "5000 mm");
}

// Only "True" and "False", in any letter case, are understood. "1", "yes" or empty text give the
// default.
bool boolean(const XmlNode& n, QStringView key, bool def) {
    const QString* s = n.attribute(key);
    if (!s)
        return def;
    if (s->compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (s->compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    return def;
}

QString normalizeLineBreaks(QString s) {
    // "\r\n" is replaced first so that it becomes one line break rather than two.
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

// Windows system colours by COLOR_* index.
QColor systemColor(int index) {
    static const QRgb table[] = {
        0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
        0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x0078D7, 0xFFFFFF, 0xF0F0F0,
        0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
        0xFFFFE1, 0x000000, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0xF0F0F0, 0xF0F0F0,
    };
    const int count = static_cast<int>(sizeof table / sizeof table[0]);
    // An index outside the table gives black.
    return index >= 0 && index < count ? QColor(table[index]) : QColor(Qt::black);
}

// A Delphi TColor; an invalid colour for clNone and clDefault.
QColor delphiColor(qint64 v) {
    // A value written as an unsigned 32-bit number with the top bit set is read back as the
    // negative number it stands for, so that it reaches the system-colour branch.
    if (v >= 0x80000000LL && v <= 0xFFFFFFFFLL)
        v -= 0x100000000LL;
    if (v == 0x1FFFFFFF || v == 0x20000000)
        return {};
    // Only the low byte of a negative value is used as the table index: 0x80000005 becomes a
    // negative number whose low byte is 5.
    if (v < 0)
        return systemColor(static_cast<int>(v & 0xFF));
    // Red is taken from the lowest byte, green from the next and blue from the third, so 0x0000FF
    // gives QColor(255, 0, 0). Higher bits are ignored.
    const int r = static_cast<int>(v & 0xFF);
    const int g = static_cast<int>((v >> 8) & 0xFF);
    const int b = static_cast<int>((v >> 16) & 0xFF);
    return QColor(r, g, b);
}

// Returns nullopt for a missing or unreadable attribute, and an invalid QColor for clNone or
// clDefault. Callers treat these differently: readFill accepts an invalid colour, which clears the
// fill, while font and shadow colours need a valid one.
std::optional<QColor> color(const XmlNode& n, QStringView key) {
    const QString* s = n.attribute(key);
    if (!s)
        return std::nullopt;
    static const std::pair<const char*, qint64> names[] = {
        {"clNone", 0x1FFFFFFF},      {"clDefault", 0x20000000}, {"clBlack", 0x000000},
        {"clWhite", 0xFFFFFF},       {"clRed", 0x0000FF},       {"clGreen", 0x008000},
        {"clBlue", 0xFF0000},        {"clGray", 0x808080},      {"clSilver", 0xC0C0C0},
        {"clYellow", 0x00FFFF},      {"clNavy", 0x800000},      {"clMaroon", 0x000080},
        {"clWindowText", -16777208}, {"clWindow", -16777211},   {"clBtnFace", -16777201},
    };
    // Names are compared without regard to letter case before the text is tried as a number.
    for (const auto& [name, value] : names)
        if (s->compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return delphiColor(value);
    bool ok = false;
    const qint64 v = s->trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return delphiColor(v);
}

// A set written as a bit mask ("15") or by names ("[ftLeft,ftTop]").
int bitSet(const XmlNode& n, QStringView key, const std::vector<QString>& names) {
    const QString* s = n.attribute(key);
    if (!s)
        return 0;
    // The name at index i sets bit i, and unknown names are ignored. With the frame side names,
    // "[ftLeft,ftTop]" gives bits 0 and 2, which is 5. A missing attribute gives 0.
    if (s->startsWith(QLatin1Char('['))) {
        int mask = 0;
        const auto parts = QStringView(*s).mid(1).split(QLatin1Char(','));
        for (auto part : parts) {
            part = part.trimmed();
            if (part.endsWith(QLatin1Char(']')))
                part.chop(1);
            for (size_t i = 0; i < names.size(); ++i)
                if (part.compare(names[i], Qt::CaseInsensitive) == 0)
                    mask |= 1 << i;
        }
        return mask;
    }
    // The numeric form is clamped to 0..0xFFFF.
    return integer(n, key, 0, 0, 0xFFFF);
}

// ---- common parts -------------------------------------------------------------------------

Font defaultFont() {
    return Font{};
}

Font readFont(const XmlNode& n, const Font& parent, const Font& base) {
    // ParentFont defaults to True, so a font starts from the enclosing font unless the template
    // turns this off.
    Font f = boolean(n, u"ParentFont", true) ? parent : base;
    if (const QString* name = n.attribute(u"Font.Name"); name && !name->trimmed().isEmpty())
        f.name = name->trimmed();
    // Font.Height wins over Font.Size when both are present. A height of 0 leaves the inherited
    // height.
    if (n.attribute(u"Font.Height")) {
        const int h = integer(n, u"Font.Height", f.height, -2000, 2000);
        if (h != 0)
            f.height = h;
    } else if (n.attribute(u"Font.Size")) {
        const double pt = number(n, u"Font.Size", 10, 1, 1500);
        // Points become a negative pixel height at 96 dpi: 12 pt gives -16.
        f.height = -static_cast<int>(std::lround(pt * 96.0 / 72.0));
    }
    if (auto c = color(n, u"Font.Color"); c && c->isValid())
        f.color = *c;
    // All four style flags are rewritten only when Font.Style is present, so an empty set clears
    // any bold or italic inherited from the parent.
    if (n.attribute(u"Font.Style")) {
        static const std::vector<QString> styleNames = {
            QStringLiteral("fsBold"), QStringLiteral("fsItalic"), QStringLiteral("fsUnderline"),
            QStringLiteral("fsStrikeOut")};
        const int style = bitSet(n, u"Font.Style", styleNames);
        f.bold = style & 1;
        f.italic = style & 2;
        f.underline = style & 4;
        f.strikeOut = style & 8;
    }
    return f;
}

Frame readFrame(const XmlNode& n) {
    static const std::vector<QString> sideNames = {
        QStringLiteral("ftLeft"), QStringLiteral("ftRight"), QStringLiteral("ftTop"),
        QStringLiteral("ftBottom")};
    Frame f;
    // The mask is cut to the four side bits, which matters for the numeric form that may carry up
    // to 16 bits.
    f.sides = bitSet(n, u"Frame.Typ", sideNames) & 15;
    f.width = number(n, u"Frame.Width", 1, 0, 1000);
    if (auto c = color(n, u"Frame.Color"))
        f.color = *c;
    // Style names not listed here leave the Frame's default style.
    const QString style = string(n, u"Frame.Style");
    if (style == QLatin1String("fsDash"))
        f.style = LineStyle::Dash;
    else if (style == QLatin1String("fsDot") || style == QLatin1String("fsAltDot") ||
             style == QLatin1String("fsSquare"))
        f.style = LineStyle::Dot;
    else if (style == QLatin1String("fsDashDot"))
        f.style = LineStyle::DashDot;
    else if (style == QLatin1String("fsDashDotDot"))
        f.style = LineStyle::DashDotDot;
    else if (style == QLatin1String("fsDouble"))
        f.style = LineStyle::Double;
    f.dropShadow = boolean(n, u"Frame.DropShadow", false);
    if (auto c = color(n, u"Frame.ShadowColor"); c && c->isValid())
        f.shadowColor = *c;
    f.shadowWidth = number(n, u"Frame.ShadowWidth", 4, 0, 1000);
    return f;
}

Fill readFill(const XmlNode& n) {
    Fill f;
    // Fill.BackColor takes precedence over the plain Color attribute.
    if (auto c = color(n, u"Fill.BackColor"))
        f.color = *c;
    else if (auto c2 = color(n, u"Color"))
        f.color = *c2;
    const QString brush = string(n, u"BrushStyle");
    static const std::pair<const char*, Qt::BrushStyle> patterns[] = {
        {"bsHorizontal", Qt::HorPattern},  {"bsVertical", Qt::VerPattern},
        {"bsFDiagonal", Qt::FDiagPattern}, {"bsBDiagonal", Qt::BDiagPattern},
        {"bsCross", Qt::CrossPattern},     {"bsDiagCross", Qt::DiagCrossPattern},
    };
    // bsClear makes the colour invalid, meaning no fill.
    if (brush == QLatin1String("bsClear"))
        f.color = QColor();
    for (const auto& [name, pattern] : patterns) {
        if (brush == QLatin1String(name)) {
            f.pattern = pattern;
            // A hatch pattern with no valid colour is drawn in black, so the pattern still shows.
            if (!f.color.isValid())
                f.color = Qt::black;
        }
    }
    return f;
}

void readCommon(const XmlNode& n, View& v, const Font& parentFont) {
    v.className = n.name;
    v.name = string(n, u"Name");
    const char* kind = "nesnesinin";
    // Geometry is in pixels and may be negative.
    v.rect = QRectF(extent(n, kind, u"Left"), extent(n, kind, u"Top"), extent(n, kind, u"Width"),
                    extent(n, kind, u"Height"));
    v.visible = boolean(n, u"Visible", true);
    v.frame = readFrame(n);
    v.fill = readFill(n);
    // Ordinary views use defaultFont as the base when ParentFont is False.
    v.font = readFont(n, parentFont, defaultFont());
    v.dataSetName = dataSetAlias(n);
    v.dataField = string(n, u"DataField");
}

HAlign readHAlign(const XmlNode& n) {
    const QString s = string(n, u"HAlign");
    if (s == QLatin1String("haRight"))
        return HAlign::Right;
    if (s == QLatin1String("haCenter"))
        return HAlign::Center;
    if (s == QLatin1String("haBlock"))
        return HAlign::Block;
    return HAlign::Left;
}

int readRotation(const XmlNode& n) {
    // Any integer angle is brought into 0..359: -90 gives 270 and 450 gives 90.
    const int r = integer(n, u"Rotation", 0, -100000, 100000) % 360;
    return r < 0 ? r + 360 : r;
}

// prefix is "DisplayFormat." for the single format stored on a memo and empty for items of a
// Formats list. An unknown Kind keeps DisplayFormat's default kind.
DisplayFormat readFormat(const XmlNode& n, QStringView prefix) {
    const auto key = [&](const char* k) { return prefix.toString() + QLatin1String(k); };
    DisplayFormat f;
    const QString kind = string(n, key("Kind"));
    if (kind == QLatin1String("fkNumeric"))
        f.kind = DisplayFormat::Kind::Numeric;
    else if (kind == QLatin1String("fkDateTime"))
        f.kind = DisplayFormat::Kind::DateTime;
    else if (kind == QLatin1String("fkBoolean"))
        f.kind = DisplayFormat::Kind::Boolean;
    f.formatStr = string(n, key("FormatStr"));
    f.decimalSeparator = string(n, key("DecimalSeparator"));
    f.thousandSeparator = string(n, key("ThousandSeparator"));
    return f;
}

// ---- views --------------------------------------------------------------------------------

std::unique_ptr<View> readMemo(const XmlNode& n, const Font& parentFont) {
    auto m = std::make_unique<MemoView>();
    readCommon(n, *m, parentFont);
    // Text takes precedence over Memo.Text.
    const QString* text = n.attribute(u"Text");
    if (!text)
        text = n.attribute(u"Memo.Text");
    if (text)
        m->text = normalizeLineBreaks(*text);
    m->allowExpressions = boolean(n, u"AllowExpressions", true);
    const QString delims = string(n, u"ExpressionDelimiters");
    // The setting is split at its first comma, and both sides must be non-empty. "<%,%>" gives
    // "<%" and "%>", while ",]" or "[," leave the default delimiters.
    if (const int comma = static_cast<int>(delims.indexOf(QLatin1Char(',')));
        comma > 0 && comma < delims.size() - 1) {
        m->openDelimiter = delims.left(comma);
        m->closeDelimiter = delims.mid(comma + 1);
    }
    for (const auto& child : n.children) {
        if (child.name != QLatin1String("Formats"))
            continue;
        for (const auto& item : child.children)
            m->formats.push_back(readFormat(item, u""));
    }
    // The single DisplayFormat.* set is read only when no Formats list supplied any formats, and
    // only once, however many such attributes exist.
    if (m->formats.empty()) {
        for (const auto& [k, v] : n.attributes) {
            if (k.startsWith(QLatin1String("DisplayFormat."))) {
                m->formats.push_back(readFormat(n, u"DisplayFormat."));
                break;
            }
        }
    }
    m->hAlign = readHAlign(n);
    const QString va = string(n, u"VAlign");
    m->vAlign = va == QLatin1String("vaCenter")   ? VAlign::Center
                : va == QLatin1String("vaBottom") ? VAlign::Bottom
                                                  : VAlign::Top;
    m->wordWrap = boolean(n, u"WordWrap", true);
    m->clipped = boolean(n, u"Clipped", true);
    m->allowHtmlTags = boolean(n, u"AllowHTMLTags", false);
    m->hideZeros = boolean(n, u"HideZeros", false);
    m->gapX = number(n, u"GapX", 2, -1000, 1000);
    m->gapY = number(n, u"GapY", 1, -1000, 1000);
    m->lineSpacing = number(n, u"LineSpacing", 2, -1000, 1000);
    m->charSpacing = number(n, u"CharSpacing", 0, -100, 100);
    m->rotation = readRotation(n);
    return m;
}

void setBarType(BarcodeView& b, const QString& barType) {
    b.barType = barType;
    // An unknown bar type keeps its text, marks knownType false and leaves the default symbology.
    const SymbologyInfo* info = symbologyOfBarType(barType);
    b.knownType = info != nullptr;
    if (info)
        b.symbology = info->symbology;
}

// HexData: the string as UTF-16LE, hex encoded.
QString decodeHexUtf16(const QString& hex) {
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    QString out;
    out.reserve(bytes.size() / 2);
    // Bytes are paired low byte first, so "41004200" gives "AB". A trailing odd byte is dropped.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const auto lo = static_cast<unsigned char>(bytes[i]);
        const auto hi = static_cast<unsigned char>(bytes[i + 1]);
        out += QChar(char16_t(lo | (hi << 8)));
    }
    return out;
}

void readBarcodeCommon(const XmlNode& n, BarcodeView& b, const Font& parentFont) {
    readCommon(n, b, parentFont);
    // The font is read again over readCommon's, with a -12 px base used as both parent and base. A
    // barcode therefore never inherits its band's font.
    Font base;
    base.height = -12;
    b.font = readFont(n, base, base);
    b.expression = string(n, u"Expression");
    b.autoSize = boolean(n, u"AutoSize", true);
    b.zoom = number(n, u"Zoom", 1, 0.01, 1000);
    b.rotation = readRotation(n);
    b.hAlign = readHAlign(n);
    if (auto c = color(n, u"ColorBar"); c && c->isValid())
        b.barColor = *c;
}

std::unique_ptr<View> readBarcode(const XmlNode& n, const Font& parentFont) {
    auto b = std::make_unique<BarcodeView>();
    readBarcodeCommon(n, *b, parentFont);
    // The default applies only when BarType is missing; an empty BarType stays empty.
    setBarType(*b, n.attribute(u"BarType") ? string(n, u"BarType") : QStringLiteral("bcCode39"));
    b->text = string(n, u"Text");
    b->showText = boolean(n, u"ShowText", true);
    b->calcCheckSum = boolean(n, u"CalcCheckSum", false);
    b->wideBarRatio = number(n, u"WideBarRatio", 2, 1, 10);
    return b;
}

std::unique_ptr<View> readBarcode2D(const XmlNode& n, const Font& parentFont) {
    auto b = std::make_unique<BarcodeView>(ViewType::Barcode2D);
    readBarcodeCommon(n, *b, parentFont);
    setBarType(*b, n.attribute(u"BarType") ? string(n, u"BarType") : QStringLiteral("bcCodeQR"));
    // HexData takes precedence over Text.
    b->text = n.attribute(u"HexData") ? decodeHexUtf16(string(n, u"HexData")) : string(n, u"Text");
    b->showText = boolean(n, u"ShowText", false);
    const QString level = string(n, u"BarProperties.ErrorLevels");
    // ecL through ecH become levels 1 through 4. Any other text keeps the view's default level.
    static const char* levels[] = {"ecL", "ecM", "ecQ", "ecH"};
    for (int i = 0; i < 4; ++i)
        if (level == QLatin1String(levels[i]))
            b->errorLevel = i + 1;
    b->pixelSize = number(n, u"BarProperties.PixelSize", 4, 0.1, 1000);
    return b;
}

std::unique_ptr<View> readLine(const XmlNode& n, const Font& parentFont) {
    auto l = std::make_unique<LineView>();
    readCommon(n, *l, parentFont);
    l->diagonal = boolean(n, u"Diagonal", false);
    l->arrowStart = boolean(n, u"ArrowStart", false);
    l->arrowEnd = boolean(n, u"ArrowEnd", false);
    l->arrowLength = number(n, u"ArrowLength", 20, 0, 10000);
    l->arrowWidth = number(n, u"ArrowWidth", 5, 0, 10000);
    l->arrowSolid = boolean(n, u"ArrowSolid", false);
    return l;
}

std::unique_ptr<View> readShape(const XmlNode& n, const Font& parentFont) {
    auto s = std::make_unique<ShapeView>();
    readCommon(n, *s, parentFont);
    using Shape = ShapeView::Shape;
    static const std::pair<const char*, Shape> shapes[] = {
        {"skRectangle", Shape::Rectangle}, {"skRoundRectangle", Shape::RoundRectangle},
        {"skEllipse", Shape::Ellipse},     {"skTriangle", Shape::Triangle},
        {"skDiamond", Shape::Diamond},     {"skDiagonal1", Shape::Diagonal1},
        {"skDiagonal2", Shape::Diagonal2},
    };
    const QString shape = string(n, u"Shape");
    // An unknown shape name keeps the default shape.
    for (const auto& [name, value] : shapes)
        if (shape == QLatin1String(name))
            s->shape = value;
    s->curve = number(n, u"Curve", 0, 0, 10000);
    return s;
}

std::unique_ptr<View> readPicture(const XmlNode& n, const Font& parentFont) {
    auto p = std::make_unique<PictureView>();
    readCommon(n, *p, parentFont);
    if (const QString* data = n.attribute(u"Picture.PropData"))
        p->image = decodePicturePropData(*data);
    p->fileLink = string(n, u"FileLink");
    p->center = boolean(n, u"Center", false);
    p->stretched = boolean(n, u"Stretched", true);
    p->keepAspectRatio = boolean(n, u"KeepAspectRatio", true);
    return p;
}

using ViewReader = std::unique_ptr<View> (*)(const XmlNode&, const Font&);

// Class names are matched exactly, including letter case. A null result means the element is not a
// view this reader knows.
ViewReader viewReader(const QString& cls) {
    static const std::pair<const char*, ViewReader> readers[] = {
        {"TfrxMemoView", readMemo},           {"TfrxSysMemoView", readMemo},
        {"TfrxDMPMemoView", readMemo},        {"TfrxBarCodeView", readBarcode},
        {"TfrxBarcode2DView", readBarcode2D}, {"TfrxLineView", readLine},
        {"TfrxDMPLineView", readLine},        {"TfrxShapeView", readShape},
        {"TfrxPictureView", readPicture},
    };
    for (const auto& [name, reader] : readers)
        if (cls == QLatin1String(name))
            return reader;
    return nullptr;
}

// An unknown class gives nullopt, and readPage then tries it as a view.
std::optional<BandType> bandType(const QString& cls) {
    static const std::pair<const char*, BandType> types[] = {
        {"TfrxReportTitle", BandType::ReportTitle},
        {"TfrxReportSummary", BandType::ReportSummary},
        {"TfrxPageHeader", BandType::PageHeader},
        {"TfrxPageFooter", BandType::PageFooter},
        {"TfrxColumnHeader", BandType::ColumnHeader},
        {"TfrxColumnFooter", BandType::ColumnFooter},
        {"TfrxHeader", BandType::Header},
        {"TfrxFooter", BandType::Footer},
        {"TfrxMasterData", BandType::MasterData},
        {"TfrxDetailData", BandType::DetailData},
        {"TfrxSubdetailData", BandType::SubdetailData},
        {"TfrxDataBand4", BandType::DataBand4},
        {"TfrxDataBand5", BandType::DataBand5},
        {"TfrxDataBand6", BandType::DataBand6},
        {"TfrxGroupHeader", BandType::GroupHeader},
        {"TfrxGroupFooter", BandType::GroupFooter},
        {"TfrxChild", BandType::Child},
        {"TfrxOverlay", BandType::Overlay},
    };
    for (const auto& [name, type] : types)
        if (cls == QLatin1String(name))
            return type;
    return std::nullopt;
}

// ---- structure ----------------------------------------------------------------------------

class Builder {
  public:
    explicit Builder(Template& t) : t_(t) {}

    void readRoot(const XmlNode& root) {
        t_.version = string(root, u"Version");
        if (const QString* printer = root.attribute(u"PrintOptions.Printer")) {
            t_.printerName = *printer;
            t_.hasPrinterName = true;
        }
        // A missing or unreadable copy count gives 1, and other values are kept within 1..999.
        t_.copies = integer(root, u"PrintOptions.Copies", 1, 1, 999);
        // Datasets, variables and pages are read in document order; other root children are
        // ignored.
        for (const auto& child : root.children) {
            if (child.name == QLatin1String("Datasets"))
                readDatasets(child);
            else if (child.name == QLatin1String("Variables"))
                readVariables(child);
            else if (child.name == QLatin1String("TfrxReportPage"))
                readPage(child);
        }
        // A page that feeds a subreport is printed only inside it, never on its own.
        for (auto& page : t_.pages)
            page.subreportTarget = subreportPages_.contains(page.name, Qt::CaseInsensitive);
    }

  private:
    // Each unsupported class is recorded once. A skipped subreport still records the name of the
    // page it shows, so that page is not also printed on its own.
    void skip(const XmlNode& n) {
        if (n.name == QLatin1String("TfrxSubreport")) {
            const QString page = string(n, u"Page");
            if (!page.isEmpty())
                subreportPages_ << page;
        }
        if (!t_.skippedClasses.contains(n.name))
            t_.skippedClasses << n.name;
    }

    void readDatasets(const XmlNode& n) {
        for (const auto& item : n.children) {
            const QString alias = dataSetAlias(item);
            // Aliases are de-duplicated without regard to letter case, and the first spelling is
            // kept.
            if (!alias.isEmpty() && !t_.dataSetNames.contains(alias, Qt::CaseInsensitive))
                t_.dataSetNames << alias;
        }
    }

    void readVariables(const XmlNode& n) {
        for (const auto& item : n.children) {
            const QString name = string(item, u"Name");
            // Variable entries whose name is empty or starts with a space are categories rather
            // than variables.
            if (name.isEmpty() || name.startsWith(QLatin1Char(' ')))
                continue; // a category
            Variable v;
            v.name = name;
            // hasValue separates a missing Value from an empty one.
            if (const QString* value = item.attribute(u"Value")) {
                v.value = *value;
                v.hasValue = true;
            }
            t_.variables.push_back(std::move(v));
        }
    }

    void readViews(const XmlNode& parent, const Font& font,
                   std::vector<std::unique_ptr<View>>& views) {
        // Only direct children are read. Elements whose names do not start with "Tfrx", such as a
        // memo's Formats, are passed over without being recorded.
        for (const auto& child : parent.children) {
            if (ViewReader reader = viewReader(child.name))
                views.push_back(reader(child, font));
            else if (child.name.startsWith(QLatin1String("Tfrx")))
                skip(child);
        }
    }

    void readPage(const XmlNode& n) {
        Page p;
        p.name = string(n, u"Name");
        // Paper measures are in millimetres. A missing value gives the default, such as 210 × 297,
        // and a negative margin is raised to 0.
        p.paperWidth = paper(n, u"PaperWidth", 210, 1);
        p.paperHeight = paper(n, u"PaperHeight", 297, 1);
        p.leftMargin = paper(n, u"LeftMargin", 10, 0);
        p.rightMargin = paper(n, u"RightMargin", 10, 0);
        p.topMargin = paper(n, u"TopMargin", 10, 0);
        p.bottomMargin = paper(n, u"BottomMargin", 10, 0);
        p.landscape = string(n, u"Orientation") == QLatin1String("poLandscape");
        p.columns = integer(n, u"Columns", 1, 1, 100);
        p.columnWidth = paper(n, u"ColumnWidth", 0, 0);
        // Each line of ColumnPositions.Text is one position. Unreadable lines are skipped,
        // negative positions become 0, and a position beyond 5000 mm rejects the whole template.
        for (const auto& line : string(n, u"ColumnPositions.Text").split(QLatin1Char('\n'))) {
            const QString trimmed = line.trimmed();
            if (auto v = toNumber(&trimmed, true)) {
                if (std::fabs(*v) > kMaxPaper)
                    refuse(n, "sayfasının", u"ColumnPositions.Text", QStringLiteral("5000 mm"));
                p.columnPositions.push_back(std::max(*v, 0.0));
            }
        }
        p.dataSetName = dataSetAlias(n);
        p.titleBeforeHeader = boolean(n, u"TitleBeforeHeader", true);
        p.printIfEmpty = boolean(n, u"PrintIfEmpty", true);
        p.endlessHeight = boolean(n, u"EndlessHeight", false);
        p.frame = readFrame(n);
        p.fill = readFill(n);
        p.font = readFont(n, defaultFont(), defaultFont());
        // A child that is a band is read as a band; otherwise it is tried as a view placed
        // directly on the page, and any other Tfrx class is recorded as skipped.
        for (const auto& child : n.children) {
            if (auto type = bandType(child.name)) {
                p.bands.push_back(readBand(child, *type, p.font));
            } else if (ViewReader reader = viewReader(child.name)) {
                p.views.push_back(reader(child, p.font));
            } else if (child.name.startsWith(QLatin1String("Tfrx"))) {
                skip(child);
            }
        }
        t_.pages.push_back(std::move(p));
    }

    Band readBand(const XmlNode& n, BandType type, const Font& pageFont) {
        Band b;
        b.type = type;
        b.className = n.name;
        b.name = string(n, u"Name");
        const char* kind = "bandının";
        // Band Height has a lower bound of 0, while the other coordinates may be negative.
        b.rect = QRectF(extent(n, kind, u"Left"), extent(n, kind, u"Top"),
                        extent(n, kind, u"Width"), extent(n, kind, u"Height", 0, 0));
        b.visible = boolean(n, u"Visible", true);
        b.dataSetName = dataSetAlias(n);
        // RowCount goes through size so that a value above 10000 is refused rather than clamped. A
        // negative value becomes 0.
        b.rowCount =
            static_cast<int>(std::lround(size(n, kind, u"RowCount", 0, 0, kMaxRowCount, "10000")));
        b.columns = integer(n, u"Columns", 1, 1, 100);
        b.columnWidth = extent(n, kind, u"ColumnWidth", 0, 0);
        b.columnGap = extent(n, kind, u"ColumnGap", 0, 0);
        b.childName = string(n, u"Child");
        b.startNewPage = boolean(n, u"StartNewPage", false);
        b.printOnFirstPage = boolean(n, u"PrintOnFirstPage", true);
        b.printOnLastPage = boolean(n, u"PrintOnLastPage", true);
        b.condition = string(n, u"Condition");
        b.frame = readFrame(n);
        b.fill = readFill(n);
        // Views inside the band then take their fonts from the band's font.
        b.font = readFont(n, pageFont, defaultFont());
        readViews(n, b.font, b.views);
        return b;
    }

    Template& t_;
    QStringList subreportPages_;
};

// Templates read lately, by file name and bytes: a label printer reads the same file for every
// label, and the same bytes give the same template.
class TemplateCache {
  public:
    // Compares the entire bytes, not just the file name, so a file changed on disk misses the
    // cache. A hit is moved to the front; list splice keeps the iterator valid, so the entry can
    // be returned after the move.
    std::shared_ptr<const Template> find(const QString& fileName, const QByteArray& bytes) {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->fileName == fileName && it->bytes == bytes) {
                entries_.splice(entries_.begin(), entries_, it);
                return it->read;
            }
        }
        return nullptr;
    }
    // The newest entry goes to the front, and once more than 8 are held the least recently used
    // one at the back is dropped.
    void add(const QString& fileName, const QByteArray& bytes,
             std::shared_ptr<const Template> read) {
        std::lock_guard lock(mutex_);
        entries_.push_front({fileName, bytes, std::move(read)});
        if (entries_.size() > 8)
            entries_.pop_back();
    }

  private:
    struct Entry {
        QString fileName;
        QByteArray bytes;
        std::shared_ptr<const Template> read;
    };
    std::mutex mutex_;
    std::list<Entry> entries_;
};

// A function-local static is created once, even when several threads call this at the same time,
// and all of them share the one cache.
TemplateCache& templateCache() {
    static TemplateCache cache;
    return cache;
}

} // namespace

std::shared_ptr<const Template> readTemplate(const QByteArray& bytes, const QString& fileName) {
    // A cache hit returns the shared Template without parsing anything.
    if (auto known = templateCache().find(fileName, bytes))
        return known;
    bool otherFiles = false;
    // ReportErrors from reading the tree, such as a loop in the parent chain or too many elements,
    // pass through unchanged.
    const XmlNode root = detail::loadTemplateTree(bytes, fileName, otherFiles);
    auto t = std::make_shared<Template>();
    t->fileName = fileName;
    try {
        Builder(*t).readRoot(root);
    } catch (const LimitExceeded& e) {
        throw ReportError(fileName, e.problem);
    }
    if (t->pages.empty())
        throw ReportError(fileName, QStringLiteral("şablonda rapor sayfası yok"));
    // An inherited template also depends on its parent's file.
    if (!otherFiles)
        templateCache().add(fileName, bytes, t);
    return t;
}

// The path doubles as the cache key and as the file name shown in errors, so two spellings of one
// path are cached separately.
std::shared_ptr<const Template> readTemplateFile(const QString& path) {
    QString problem;
    const auto bytes = detail::readTemplateBytes(path, &problem);
    if (!bytes)
        throw ReportError(path, problem);
    return readTemplate(*bytes, path);
}

} // namespace report
