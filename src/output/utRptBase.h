#pragma once
// Registration card pages as data: named, tagged text fields placed in millimetres and the
// ruling lines, drawn by one function on any paged device (print preview, printer, PDF file).
// Blank-paper mode draws everything; form mode draws only the data fields the print parameters
// allow, onto the boxes of the pre-printed official card.

#include "utPrintParams.h"

#include <QHash>
#include <QLineF>
#include <QRectF>
#include <QString>
#include <QVector>

#include <functional>

class QPagedPaintDevice;
class QPainter;

// Tags of the fields.
enum TCardTag {
    ctFixed = 0,       // titles, headings, row captions, signature lines
    ctGraduation = 50, // OverValue, OverText
    ctBaseInfo = 60,   // Name, Sex, StuNo, GroupName, Nation, Birthday, lbSchoolName, PrintDate
    // any other tag: a grade code, the data fields of that grade's column
};

struct TCardField {
    QString Name;
    int Tag = ctFixed;
    QRectF Rect;             // millimetres from the top-left corner of the printable area
    QString Text;            // the fixed text of a tag-0 field
    QString Family = QStringLiteral("Arial");
    double PointSize = 10;
    bool Bold = false;
    int Align = 0;           // Qt::Alignment
    bool Shrink = false;     // a caption that is made smaller until it fits its box
};

struct TCardLine {
    QLineF Line;             // millimetres
    double Width = 0.2;      // millimetres
};

// The five page designs; layout 4 prints the junior or the senior middle school.
enum TCardKind { ckPrimary12 = 1, ckPrimary34, ckPrimary56, ckJunior, ckSenior, ckUniversity };
// The number of the page design (1 to 5; the junior and senior middle school share 4).
int CardLayoutNumber(TCardKind kind);

struct TCardLayout {
    TCardKind Kind = ckPrimary12;
    bool Landscape = false;
    QVector<TCardField> Fields;
    QVector<TCardLine> Lines;
    // The grade codes of the columns, left to right, and their prefixes "C1_" ...
    QVector<int> ColumnGrades;
    // The tag a column's fields carry (layout 4 keeps 21 to 23 for the senior middle school).
    int ColumnTag(int column) const;
    const TCardField *Field(const QString &name) const;
};

// The layout of a card kind (built once, shared).
const TCardLayout &CardLayout(TCardKind kind);
// The card kind for a grade code; 0 for a code that is no grade.
int CardKindOfGrade(int gradeCode);

// Page margins of every card, in millimetres.
inline constexpr double CardMargin = 10.0;

// Draws one card on a painter whose device is a page with the card's orientation: the fields
// with their texts (values keyed by field name; fixed fields draw their own text) and, in
// blank-paper mode, the ruling.
void DrawCardPage(QPainter &painter, const TCardLayout &layout, const QHash<QString, QString> &values,
                  const TPrintParams &params);
// Whether a field prints under the print parameters.
bool FieldPrints(const TCardField &field, const TPrintParams &params);

// Writes a printed job as a PDF file (300 dpi): draw paints the pages onto the device and
// returns whether it painted any; an empty job still gives a valid file with one blank page.
// Written beside the target and renamed, so a failed run leaves no half file. Throws EFileError
// when the file cannot be written.
void WritePdfJob(const QString &path, const QString &title, const std::function<bool(QPagedPaintDevice &)> &draw);
// Makes the text of a PDF file Qt wrote read back as the characters drawn: a CJK font shares one
// glyph between a radical form and its ideograph ("⽣" and "生"), and the file's text map names
// the radical; it is rewritten to name the ideograph, so that a reader finds and copies "学生".
void MakePdfTextFindable(const QString &path);
