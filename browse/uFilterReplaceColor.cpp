/*
 * Holds a pair of colours, shows each on its own button and swaps one for the other in the
 * picture. Button clicks and LoadSettings both go through SetColors, which stores the pair,
 * repaints the buttons and previews at once. The pair travels to and from the INI file as colour
 * text by way of ColorText.
 */
#include "uFilterReplaceColor.h"

#include <QColorDialog>
#include <QFormLayout>
#include <QPushButton>

#include "foundation/uBigIni.h"
#include "foundation/uSettings.h"
#include "foundation/uColorText.h"
#include "foundation/uHost.h"
#include "uFilters.h"

namespace {
// The label switches at a lightness of 127 to stay readable: white (255) gets black text, black
// (0) gets white text.
void paintButton(QPushButton* b, const QColor& c)
{
    b->setText(c.name(QColor::HexRgb).toUpper());
    b->setStyleSheet(QStringLiteral("background: %1; color: %2;").arg(c.name(), c.lightness() > 127 ? "black" : "white"));
}
}

TfrmFilterReplaceColor::TfrmFilterReplaceColor(QWidget* parent)
    : TfrmFilterDialog(QStringLiteral("Colorize Image"), true, parent)
{
    cbFrom = new QPushButton(this);
    cbFrom->setObjectName(QStringLiteral("cbFrom"));
    cbTo = new QPushButton(this);
    cbTo->setObjectName(QStringLiteral("cbTo"));
    m_rows->addRow(QStringLiteral("<b>From Color : </b>"), cbFrom);
    m_rows->addRow(QStringLiteral("<b>To Color : </b>"), cbTo);
    paintButton(cbFrom, m_from);
    paintButton(cbTo, m_to);
    auto pick = [this](bool from) {
        const QColor c = QColorDialog::getColor(from ? m_from : m_to, this);
        // A cancelled colour dialog returns an invalid colour, which leaves the pair and the
        // preview as they were.
        if (!c.isValid())
            return;
        SetColors(from ? c : m_from, from ? m_to : c);
    };
    connect(cbFrom, &QPushButton::clicked, this, [pick] { pick(true); });
    connect(cbTo, &QPushButton::clicked, this, [pick] { pick(false); });
}

// The members are set before the preview because Filter reads them. A call with the same pair
// filters again.
void TfrmFilterReplaceColor::SetColors(const QColor& from, const QColor& to)
{
    m_from = from;
    m_to = to;
    paintButton(cbFrom, from);
    paintButton(cbTo, to);
    cbFromColorChanged();
}

void TfrmFilterReplaceColor::cbFromColorChanged() { ApplyPreview(); }

void TfrmFilterReplaceColor::LoadSettings()
{
    TSettingsFile iniStore(Host().MainIniFile());
    TBigIniFile& ini = iniStore.Ini();
    using namespace ColorText;
    // The default colour is given twice: as text for a missing entry and as a value for text that
    // cannot be read.
    const TColor f = StringToColorDef(ini.ReadString(QStringLiteral("Filter"), QStringLiteral("ColorReplace_From"), QStringLiteral("clWhite")), clWhite);
    const TColor t = StringToColorDef(ini.ReadString(QStringLiteral("Filter"), QStringLiteral("ColorReplace_To"), QStringLiteral("clBlack")), clBlack);
    // Previews immediately, so SetSource has to come before LoadSettings for the stored pair to
    // take effect on the picture.
    SetColors(ToQColor(f), ToQColor(t));
}

void TfrmFilterReplaceColor::StoreSettings()
{
    TSettingsFile iniStore(Host().MainIniFile());
    TBigIniFile& ini = iniStore.Ini();
    using namespace ColorText;
    ini.WriteString(QStringLiteral("Filter"), QStringLiteral("ColorReplace_From"), ColorToString(FromQColor(m_from)));
    ini.WriteString(QStringLiteral("Filter"), QStringLiteral("ColorReplace_To"), ColorToString(FromQColor(m_to)));
    iniStore.Save();
}

QImage TfrmFilterReplaceColor::Filter(const QImage& source) const { return Filters::ReplaceColor(source, m_from, m_to); }
