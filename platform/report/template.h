#pragma once
#include "platform/report/symbology.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// The parts of a ".fr3" report template that the layer prints.
// Geometry is in pixels at 96 dpi; paper sizes and margins are in millimetres.
namespace report {

inline constexpr double kPxPerMm = 96.0 / 25.4;

struct Font {
    QString name = QStringLiteral("Arial");
    int height = -13; // negative: character height in px at 96 dpi; positive: cell height
    QColor color = Qt::black;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    // Em size in px at 96 dpi.
    double pixelSize() const { return height < 0 ? -height : height * 0.83; }
    double points() const { return pixelSize() * 0.75; }
};

enum class LineStyle { Solid, Dash, Dot, DashDot, DashDotDot, Double };

struct Frame {
    enum Side { Left = 1, Right = 2, Top = 4, Bottom = 8 };
    int sides = 0;
    double width = 1;
    QColor color = Qt::black; // invalid: no line
    LineStyle style = LineStyle::Solid;
    bool dropShadow = false;
    QColor shadowColor = Qt::black;
    double shadowWidth = 4;
};

struct Fill {
    QColor color; // invalid: transparent
    Qt::BrushStyle pattern = Qt::SolidPattern;
};

struct DisplayFormat {
    enum class Kind { Text, Numeric, DateTime, Boolean };
    Kind kind = Kind::Text;
    QString formatStr;
    QString decimalSeparator;  // empty: the locale's
    QString thousandSeparator; // empty: the locale's
};

enum class HAlign { Left, Right, Center, Block };
enum class VAlign { Top, Center, Bottom };

enum class ViewType { Memo, Barcode, Barcode2D, Line, Shape, Picture };

struct View {
    explicit View(ViewType t) : type(t) {}
    virtual ~View() = default;

    ViewType type;
    QString className;
    QString name;
    QRectF rect;
    bool visible = true;
    Frame frame;
    Fill fill;
    Font font;
    QString dataSetName;
    QString dataField;
};

struct MemoView : View {
    MemoView() : View(ViewType::Memo) {}
    QString text;
    bool allowExpressions = true;
    QString openDelimiter = QStringLiteral("[");
    QString closeDelimiter = QStringLiteral("]");
    std::vector<DisplayFormat> formats; // expression i uses item i; the last one repeats
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    bool clipped = true;
    bool allowHtmlTags = false;
    bool hideZeros = false;
    double gapX = 2;
    double gapY = 1;
    double lineSpacing = 2;
    double charSpacing = 0;
    int rotation = 0; // degrees, counter-clockwise
};

struct BarcodeView : View {
    explicit BarcodeView(ViewType t = ViewType::Barcode) : View(t) {}
    QString barType;       // as written in the template
    bool knownType = true; // barType maps to a symbology
    Symbology symbology = Symbology::Code39;
    QString text; // literal data (2-D: decoded HexData)
    QString expression;
    bool showText = true;
    bool calcCheckSum = false;
    double wideBarRatio = 2; // wide elements, in narrow ones
    bool autoSize = true;
    double zoom = 1;
    int rotation = 0;
    HAlign hAlign = HAlign::Left;
    QColor barColor = Qt::black;
    // 2-D
    int errorLevel = 0; // 1..4 (L, M, Q, H); 0: encoder default
    double pixelSize = 4;
};

struct LineView : View {
    LineView() : View(ViewType::Line) {}
    bool diagonal = false;
    bool arrowStart = false;
    bool arrowEnd = false;
    double arrowLength = 20;
    double arrowWidth = 5;
    bool arrowSolid = false;
};

struct ShapeView : View {
    enum class Shape {
        Rectangle,
        RoundRectangle,
        Ellipse,
        Triangle,
        Diamond,
        Diagonal1,
        Diagonal2
    };
    ShapeView() : View(ViewType::Shape) {}
    Shape shape = Shape::Rectangle;
    double curve = 0;
};

struct PictureView : View {
    PictureView() : View(ViewType::Picture) {}
    QImage image; // embedded picture; null when none
    QString fileLink;
    bool center = false;
    bool stretched = true;
    bool keepAspectRatio = true;
};

enum class BandType {
    ReportTitle,
    ReportSummary,
    PageHeader,
    PageFooter,
    ColumnHeader,
    ColumnFooter,
    Header,
    Footer,
    MasterData,
    DetailData,
    SubdetailData,
    DataBand4,
    DataBand5,
    DataBand6,
    GroupHeader,
    GroupFooter,
    Child,
    Overlay,
};

struct Band {
    BandType type = BandType::MasterData;
    QString className;
    QString name;
    QRectF rect;
    bool visible = true;
    QString dataSetName;
    int rowCount = 0;
    int columns = 1;
    double columnWidth = 0;
    double columnGap = 0;
    QString childName;
    bool startNewPage = false;
    bool printOnFirstPage = true;
    bool printOnLastPage = true;
    QString condition; // group header
    Frame frame;
    Fill fill;
    Font font;
    std::vector<std::unique_ptr<View>> views;

    // 1 for master data, 2 for detail ...; 0 for bands that are not data bands.
    int dataLevel() const;
};

struct Page {
    QString name;
    double paperWidth = 210;  // mm
    double paperHeight = 297; // mm
    double leftMargin = 10;
    double rightMargin = 10;
    double topMargin = 10;
    double bottomMargin = 10;
    bool landscape = false;
    int columns = 1;
    double columnWidth = 0;              // mm
    std::vector<double> columnPositions; // mm
    QString dataSetName;
    bool titleBeforeHeader = true;
    bool printIfEmpty = true;
    bool endlessHeight = false;
    bool subreportTarget = false; // printed only inside a subreport object
    Frame frame;
    Fill fill;
    Font font;
    std::vector<Band> bands;
    std::vector<std::unique_ptr<View>> views; // objects placed on the page itself

    const Band* findBand(const QString& bandName) const;
};

struct Variable {
    QString name;
    QString value; // expression source
    bool hasValue = false;
};

struct Template {
    QString fileName;
    QString version;
    QString printerName;
    bool hasPrinterName = false;
    int copies = 1;
    QStringList dataSetNames; // aliases listed by the template
    std::vector<Variable> variables;
    std::vector<Page> pages;
    QStringList skippedClasses; // object classes that are not drawn

    const Variable* findVariable(const QString& varName) const;
};

} // namespace report
