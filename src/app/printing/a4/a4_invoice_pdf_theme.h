#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QFont>
#include <QImage>
#include <QStringList>
#include <optional>

#include "app/models/branch_model.h"
#include "app/printing/a4/pdf_blocks.h"

const QColor& a4PrimaryColor();
const QColor& a4AccentColor();
const QColor& a4BorderColor();
const QColor& a4LightBg();
// The shop's address and phone, and labels of rows that are not highlighted.
const QColor& a4GreyColor();

// The A4 page in points, and the margin its content keeps.
inline constexpr double kA4Width = 595.275590551181;
inline constexpr double kA4Height = 841.8897637795275;
inline constexpr double kA4ContentMargin = 32;

// Where the theme's faces and logo come from: the bundled ones, which the
// application registered at start.
struct A4ThemeSource {
    QString family = QStringLiteral("IBM Plex Sans Arabic");
    QString logoPath = QStringLiteral(":/png/logo.png");
};

// Fonts, logo and building blocks of the A4 documents; the blocks draw
// nothing themselves. Loaded anew for every build.
class A4InvoicePdfTheme {
public:
    QFont regular;
    QFont bold;
    QImage logo;

    // Throws std::runtime_error when a face does not resolve to the bundled
    // family or the logo cannot be read.
    static QCoro::Task<A4InvoicePdfTheme> load(A4ThemeSource source = {});
    static A4InvoicePdfTheme loadNow(const A4ThemeSource& source = {});

    // One A4 page (more when the content is longer) with the content inside
    // the 32 pt margin, right to left.
    static QCoro::Task<QByteArray> buildDocument(pdf::BlockPtr content);
    static pdf::PdfPage page(pdf::BlockPtr content);

    pdf::TextStyle textStyle(const QFont& font, double size, std::optional<QColor> color = {},
                             std::optional<QFont::Weight> fontWeight = {}) const;

    pdf::BlockPtr shopHeader(const BranchModel& branch) const;
    pdf::BlockPtr titleBar(const QString& title, const QString& code) const;
    pdf::BlockPtr infoCard(const QString& title, const QList<pdf::BlockPtr>& children) const;
    pdf::BlockPtr labelValue(const QString& label, const QString& value,
                             bool highlight = false) const;
    pdf::BlockPtr sectionTitle(const QString& text) const;
    // Each row: item, quantity, price, total.
    pdf::BlockPtr itemsTable(const QList<QStringList>& rows) const;
    pdf::BlockPtr tableCell(const QString& text, Qt::Alignment align = Qt::AlignHCenter,
                            bool header = false) const;
    struct SummaryRow {
        QString label;
        QString value;
        bool highlight = false;
    };
    pdf::BlockPtr summaryBox(const QList<SummaryRow>& rows, const QString& notes = {}) const;

    // The bordered look of the summary box around label-value rows.
    pdf::BlockPtr summaryFrame(const QList<SummaryRow>& rows,
                               std::optional<double> width = std::nullopt) const;
    pdf::BlockPtr notesCard(const QString& notes) const;
};

// A box around one child.
pdf::BlockPtr pdfBox(pdf::BlockPtr child, std::optional<QColor> fill, std::optional<QColor> border,
                     double borderWidth, double radius, QMarginsF padding,
                     std::optional<double> width = std::nullopt);
