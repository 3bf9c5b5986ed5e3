/*
 * Runs a modal colour dialog that combines four drawn colour pictures, RGB sliders, two rows of
 * swatches and a list of named colours kept in a settings file. A pick from a picture or swatch
 * moves the sliders and then calls ShowColor, while a slider moved by the user reaches ShowColor
 * through sliderChanged. The shared flag m_updating mutes sliderChanged whenever code moves the
 * sliders itself. Storage opens the settings file afresh for each operation, and an empty file
 * name turns it off. PickColor wraps the whole cycle: it sets the file name before the first show,
 * because that is when stored colours are read.
 */
#include "uPicker.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>

#include "uAsk.h"
#include "uBigIni.h"
#include "uSettings.h"
#include "uDLGInputTXT.h"
#include "uDialogUtil.h"

using namespace ColorText;

namespace {
// Starting colours of both swatch rows, in display order. The length must match the loop in
// swatchRow. Custom swatches are stored by position, so reordering this table also changes the
// default of any slot not yet stored.
const char* const kSwatchTexts[17] = {"clWhite", "clBlack",   "clRed",    "clGreen",      "clBlue",   "$000080FF",
                                      "clSilver", "clFuchsia", "clMoneyGreen", "clSkyBlue", "clMaroon", "clOlive",
                                      "clPurple", "clTeal",    "clLime",   "clNavy",       "clAqua"};
// This section holds only the names of the saved colours; the values of each lie in a section of
// their own, "PickerColor_" plus the name.
const QString kListSection = QStringLiteral("PickerColorsList");
const QString kCustomSection = QStringLiteral("PickerColorsCustom");

TColor swatchDefault(int i)
{
    return StringToColorDef(QString::fromLatin1(kSwatchTexts[i]), clWhite);
}

QString customKey(int i)
{
    // Keys count from one with two digits: index 0 gives "01", index 16 gives "17". Another format
    // would no longer find the custom colours already stored.
    return QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
}

QSlider* makeSlider(QWidget* parent)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setRange(0, 255);
    s->setMinimumWidth(300);
    return s;
}

QLabel* boldLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}
}

// ---- swatch -------------------------------------------------------------------------------

TColorSwatch::TColorSwatch(QWidget* parent, int size)
    : QFrame(parent)
{
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
}

void TColorSwatch::SetColor(TColor c)
{
    m_color = c;
    update();
}

void TColorSwatch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(ToQColor(m_color));
    // The half-pixel inset centres the one-pixel pen on the outermost pixels; without it half the
    // border would fall outside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
}

void TColorSwatch::mouseReleaseEvent(QMouseEvent* e)
{
    // Qt delivers the release to the widget that was pressed, wherever the pointer is by then, so
    // dragging off the swatch before letting go cancels the click.
    if (rect().contains(e->position().toPoint()))
        emit released(e->button());
}

// ---- picture ------------------------------------------------------------------------------

TColorPicture::TColorPicture(QWidget* parent)
    : QLabel(parent)
{
    setFixedSize(256, 256);
    setAlignment(Qt::AlignCenter);
    // Without tracking, Qt sends move events only while a button is held, and the hover preview
    // would not follow the pointer.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
}

void TColorPicture::SetPicture(const QImage& img)
{
    m_img = img;
    setPixmap(QPixmap::fromImage(img));
}

std::optional<QColor> TColorPicture::ColorAt(const QPoint& pos) const
{
    // The label centres its pixmap, so the position is shifted by the same margin before it is
    // looked up. With a 256-pixel picture the margin is 0.
    const QPoint origin((width() - m_img.width()) / 2, (height() - m_img.height()) / 2);
    const QPoint p = pos - origin;
    if (!m_img.valid(p))
        return std::nullopt;
    const QColor c = m_img.pixelColor(p);
    // Transparent pixels are the background around and between the shapes; they yield no colour,
    // so a click there does nothing and the hover preview keeps its last colour.
    if (c.alpha() == 0)
        return std::nullopt;
    return c;
}

void TColorPicture::mousePressEvent(QMouseEvent* e)
{
    if (const auto c = ColorAt(e->position().toPoint()))
        emit picked(*c);
}

void TColorPicture::mouseMoveEvent(QMouseEvent* e)
{
    if (const auto c = ColorAt(e->position().toPoint()))
        emit hovered(*c);
}

// ---- pictures -----------------------------------------------------------------------------

QImage TfrmDLGColorPicker::DrawPicture(int index)
{
    constexpr int N = 256;
    QImage img(N, N, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    // The centre is 127.5, between two pixels, which keeps the shapes symmetric. So r is about 1
    // at the middle of an edge and about 1.41 in the corners, which stay outside the disc.
    const double c = (N - 1) / 2.0;
    for (int y = 0; y < N; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < N; ++x) {
            const double dx = x - c, dy = y - c;
            const double r = std::sqrt(dx * dx + dy * dy) / c;
            // Screen y grows downwards, so dy is negated to make the hue run anticlockwise from
            // red at the right. atan2 gives -0.5 to 0.5 of a turn, and negative values move up by
            // one: straight down is -0.25, so hue 0.75.
            double hue = std::atan2(-dy, dx) / (2 * M_PI);
            if (hue < 0)
                hue += 1;
            QColor col;
            switch (index) {
            case 0:  // Circle: hue round the edge, white at the centre.
                if (r <= 1.0)
                    col = QColor::fromHsvF(float(hue), float(r), 1.0f);
                break;
            // The band from 0.72 up to 0.78 is left transparent and separates ring and disc.
            // Inside the disc the brightness is r / 0.72, so r = 0.36 gives half brightness.
            case 1:  // Wheel: a pure-hue ring round a disc that darkens towards the centre.
                if (r <= 1.0 && r >= 0.78)
                    col = QColor::fromHsvF(float(hue), 1.0f, 1.0f);
                else if (r < 0.72)
                    col = QColor::fromHsvF(float(hue), 1.0f, float(r / 0.72));
                break;
            case 2: {  // Diamond: white at the top, black at the bottom, hues across.
                const double light = 1.0 - double(y) / (N - 1);
                // Half the width of this row: 0 at the top and bottom rows, widest in the middle.
                // Row 1 gives 1.
                const double half = c * (1.0 - std::abs(2 * light - 1));
                // The extra half pixel lets the two centre pixels of the first and last rows be
                // drawn, where half is 0.
                if (std::abs(dx) <= half + 0.5) {
                    // In those two rows half is 0 and would be a divisor of zero. Elsewhere the
                    // half-pixel margin can push h slightly outside 0..1, which is why it is
                    // bounded below.
                    const double h = half < 0.5 ? 0 : (dx + half) / (2 * half);
                    col = QColor::fromHslF(float(qBound(0.0, h, 1.0) * 0.999), 1.0f, float(light));
                }
                break;
            }
            default: {  // Chart: hues across; tints above, shades below, a grey strip at the foot.
                const double h = double(x) / N;
                // The strip takes rows 232 to 255 and runs from black at x = 0 to white at x =
                // 255.
                if (y >= N - 24) {
                    const int g = qRound(255.0 * x / (N - 1));
                    col = QColor(g, g, g);
                } else {
                    // The divisor is the last row above the strip: lightness falls from 1 at row 0
                    // to 0 at row 231.
                    const double light = 1.0 - double(y) / (N - 25);
                    col = QColor::fromHslF(float(h), 1.0f, float(qBound(0.0, light, 1.0)));
                }
                break;
            }
            }
            // rgb() always carries full alpha, so a drawn pixel is opaque and can be picked.
            if (col.isValid())
                line[x] = col.rgb();
        }
    }
    return img;
}

// ---- form ---------------------------------------------------------------------------------

TfrmDLGColorPicker::TfrmDLGColorPicker(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Color Picker"));
    setObjectName(QStringLiteral("frmColorPicker"));
    setStyleSheet(QStringLiteral("#frmColorPicker { background: #A3A3A3; }"));

    for (int i = 0; i < 4; ++i)
        m_pictures << DrawPicture(i);

    // Tool bar.
    auto* tools = new QHBoxLayout;
    auto tool = [this, tools](const char* icon, const QString& hint) {
        auto* b = new QToolButton(this);
        b->setIcon(QIcon::fromTheme(QLatin1String(icon)));
        b->setToolTip(hint);
        // A tool button whose theme has no such icon shows its text instead.
        b->setText(hint);
        b->setAutoRaise(true);
        tools->addWidget(b);
        return b;
    };
    btnNew = tool("document-new", QStringLiteral("New Color"));
    btnSave = tool("document-save", QStringLiteral("Save Color"));
    btnSaveAs = tool("document-save-as", QStringLiteral("Save Color As"));
    btnDelete = tool("edit-delete", QStringLiteral("Delete Saved Color"));
    cboSavedColors = new QComboBox(this);
    cboSavedColors->setMinimumWidth(220);
    tools->addWidget(cboSavedColors);
    tools->addStretch(1);

    // Left column.
    cboPickerPicker = new QComboBox(this);
    cboPickerPicker->addItems({QStringLiteral("Circle"), QStringLiteral("Wheel"), QStringLiteral("Diamond"),
                               QStringLiteral("Chart")});
    imgHSV = new TColorPicture(this);
    imgHSV->SetPicture(m_pictures[0]);
    shpOver = new TColorSwatch(this, 32);
    shpOver->setCursor(Qt::ArrowCursor);
    auto* left = new QVBoxLayout;
    left->addWidget(cboPickerPicker);
    left->addWidget(imgHSV, 0, Qt::AlignHCenter);
    left->addWidget(shpOver, 0, Qt::AlignHCenter);
    left->addStretch(1);

    // Right column.
    auto* sliders = new QGridLayout;
    tbRED = makeSlider(this);
    tbGreen = makeSlider(this);
    tbBlue = makeSlider(this);
    sliders->addWidget(boldLabel(QStringLiteral("Red : "), this), 0, 0);
    sliders->addWidget(tbRED, 0, 1);
    sliders->addWidget(boldLabel(QStringLiteral("Green : "), this), 1, 0);
    sliders->addWidget(tbGreen, 1, 1);
    sliders->addWidget(boldLabel(QStringLiteral("Blue : "), this), 2, 0);
    sliders->addWidget(tbBlue, 2, 1);
    // The alpha label and slider share one panel so that PickColor can hide both in one step.
    pnlAlpha = new QWidget(this);
    tbAlpha = makeSlider(pnlAlpha);
    auto* alphaRow = new QHBoxLayout(pnlAlpha);
    alphaRow->setContentsMargins(0, 0, 0, 0);
    alphaRow->addWidget(boldLabel(QStringLiteral("Alpha : "), pnlAlpha));
    alphaRow->addWidget(tbAlpha, 1);
    sliders->addWidget(pnlAlpha, 3, 0, 1, 2);

    // Both rows start from the same defaults; showEvent later replaces the custom row with stored
    // colours if there is a settings file.
    auto swatchRow = [this](QList<TColorSwatch*>& list) {
        auto* row = new QHBoxLayout;
        row->setSpacing(3);
        for (int i = 0; i < 17; ++i) {
            auto* s = new TColorSwatch(this);
            s->SetColor(swatchDefault(i));
            list << s;
            row->addWidget(s);
        }
        row->addStretch(1);
        return row;
    };
    auto* right = new QVBoxLayout;
    right->addLayout(sliders);
    right->addSpacing(8);
    right->addWidget(new QLabel(QStringLiteral("Common Colors, Left Click to Set Current to Selection"), this));
    right->addLayout(swatchRow(shpCommon));
    right->addWidget(
        new QLabel(QStringLiteral("Custom Colors, Left Click to read, Right Click to Set to Current Color"), this));
    right->addLayout(swatchRow(shpCust));
    right->addSpacing(8);
    auto* current = new QGridLayout;
    shpColor = new TColorSwatch(this, 40);
    shpColor->setCursor(Qt::ArrowCursor);
    txtHTML = new QLineEdit(this);
    txtHTML->setReadOnly(true);
    txtColor = new QLineEdit(this);
    txtColor->setReadOnly(true);
    current->addWidget(boldLabel(QStringLiteral("Current Color : "), this), 0, 0);
    current->addWidget(shpColor, 0, 1, Qt::AlignLeft);
    current->addWidget(boldLabel(QStringLiteral("HTML : "), this), 1, 0);
    current->addWidget(txtHTML, 1, 1);
    current->addWidget(boldLabel(QStringLiteral("Color : "), this), 2, 0);
    current->addWidget(txtColor, 2, 1);
    right->addLayout(current);
    right->addStretch(1);

    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addSpacing(12);
    columns->addLayout(right, 1);
    auto* root = new QVBoxLayout(this);
    root->addLayout(tools);
    root->addLayout(columns, 1);
    root->addWidget(MakeOkCancelPanel(this));
    // Ties the dialog to the size its layout asks for, so it closes up when the alpha panel is
    // hidden and the user cannot resize it.
    root->setSizeConstraint(QLayout::SetFixedSize);

    connect(cboPickerPicker, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0 && i < m_pictures.size())
            imgHSV->SetPicture(m_pictures[i]);
    });
    connect(imgHSV, &TColorPicture::picked, this, [this](const QColor& c) {
        SetSliders(FromQColor(c));
        ShowColor(FromQColor(c));
    });
    connect(imgHSV, &TColorPicture::hovered, this, [this](const QColor& c) { shpOver->SetColor(FromQColor(c)); });
    for (QSlider* s : {tbRED, tbGreen, tbBlue, tbAlpha})
        connect(s, &QSlider::valueChanged, this, &TfrmDLGColorPicker::sliderChanged);
    for (TColorSwatch* s : shpCommon)
        connect(s, &TColorSwatch::released, this, [this, s](Qt::MouseButton) { pickFromSwatch(s->Color()); });
    for (TColorSwatch* s : shpCust)
        connect(s, &TColorSwatch::released, this, [this, s](Qt::MouseButton b) {
            // A right click changes the swatch only in memory; done() writes the row to the
            // settings file.
            if (b == Qt::RightButton)
                s->SetColor(CurrentColor());
            else
                pickFromSwatch(s->Color());
        });
    connect(btnNew, &QToolButton::clicked, this, &TfrmDLGColorPicker::newClick);
    connect(btnSave, &QToolButton::clicked, this, &TfrmDLGColorPicker::saveClick);
    connect(btnSaveAs, &QToolButton::clicked, this, &TfrmDLGColorPicker::saveAsClick);
    connect(btnDelete, &QToolButton::clicked, this, &TfrmDLGColorPicker::deleteClick);
    // activated fires only when the user chooses an entry. The setCurrentIndex calls elsewhere
    // therefore do not load a colour over the current one.
    connect(cboSavedColors, &QComboBox::activated, this,
            [this](int i) { LoadSavedColor(cboSavedColors->itemText(i)); });
}

// Updates the readouts but not the sliders, so a caller with a new colour must also call
// SetSliders.
void TfrmDLGColorPicker::ShowColor(TColor c)
{
    shpColor->SetColor(c);
    txtColor->setText(ColorToString(c));
    txtHTML->setText(ColorToHTML(c));
}

void TfrmDLGColorPicker::SetSliders(TColor c)
{
    const QColor q = ToQColor(c);
    // Each setValue that changes a slider emits valueChanged. Unmuted, going from black to white
    // would first show pure red, and the colour would be rebuilt from the sliders.
    m_updating = true;
    tbRED->setValue(q.red());
    tbGreen->setValue(q.green());
    tbBlue->setValue(q.blue());
    m_updating = false;
}

void TfrmDLGColorPicker::sliderChanged()
{
    if (m_updating)
        return;
    // Alpha is not part of this colour: moving tbAlpha also lands here, but gives the same red,
    // green and blue.
    ShowColor(RGBToColor(tbRED->value(), tbGreen->value(), tbBlue->value()));
}

void TfrmDLGColorPicker::pickFromSwatch(TColor c)
{
    SetSliders(c);
    ShowColor(c);
}

void TfrmDLGColorPicker::newClick()
{
    m_updating = true;
    tbRED->setValue(255);
    tbGreen->setValue(255);
    tbBlue->setValue(255);
    tbAlpha->setValue(0);
    m_updating = false;
    shpColor->SetColor(clWhite);
    // With nothing selected, the next Save asks for a name instead of overwriting the colour
    // chosen before.
    cboSavedColors->setCurrentIndex(-1);
}

// Stores the current colour under the name, replacing a stored colour of the same name without
// asking. The name joins the list and the combo box only if it is new.
void TfrmDLGColorPicker::SaveColorAs(const QString& name)
{
    if (name.isEmpty() || m_iniFile.isEmpty())
        return;
    TSettingsFile iniStore(m_iniFile);
    TBigIniFile& ini = iniStore.Ini();
    QStringList names;
    ini.ReadNumberedList(kListSection, names);
    if (!names.contains(name)) {
        names << name;
        if (cboSavedColors->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
            cboSavedColors->addItem(name);
            cboSavedColors->model()->sort(0);
        }
    }
    names.sort(Qt::CaseInsensitive);
    ini.WriteNumberedList(kListSection, names);
    const QString section = QStringLiteral("PickerColor_") + name;
    // The colour is stored twice, as one value and as slider positions. LoadSavedColor shows the
    // first and sets the sliders from the others, so both must be written together.
    ini.WriteColor(section, QStringLiteral("Color"), CurrentColor());
    ini.WriteInteger(section, QStringLiteral("Red"), tbRED->value());
    ini.WriteInteger(section, QStringLiteral("Green"), tbGreen->value());
    ini.WriteInteger(section, QStringLiteral("Blue"), tbBlue->value());
    ini.WriteInteger(section, QStringLiteral("Alpha"), tbAlpha->value());
    iniStore.Save();
    // Sorting may have moved the entry, so it is looked up by name.
    cboSavedColors->setCurrentIndex(cboSavedColors->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void TfrmDLGColorPicker::LoadSavedColor(const QString& name)
{
    if (name.isEmpty() || m_iniFile.isEmpty())
        return;
    TSettingsFile iniStore(m_iniFile);
    TBigIniFile& ini = iniStore.Ini();
    const QString section = QStringLiteral("PickerColor_") + name;
    const TColor c = ini.ReadColor(section, QStringLiteral("Color"), clWhite);
    // Muted so that the four slider changes do not replace the stored colour, which ShowColor
    // displays at the end.
    m_updating = true;
    tbRED->setValue(ini.ReadInteger(section, QStringLiteral("Red"), 0));
    tbGreen->setValue(ini.ReadInteger(section, QStringLiteral("Green"), 0));
    tbBlue->setValue(ini.ReadInteger(section, QStringLiteral("Blue"), 0));
    tbAlpha->setValue(ini.ReadInteger(section, QStringLiteral("Alpha"), 0));
    m_updating = false;
    ShowColor(c);
}

void TfrmDLGColorPicker::saveAsClick()
{
    const QString name = InputText(windowTitle(), QStringLiteral("Enter name for color:"), QString());
    if (!name.isEmpty())
        SaveColorAs(name);
}

// With a saved colour selected this overwrites it; otherwise it acts as Save As.
void TfrmDLGColorPicker::saveClick()
{
    if (cboSavedColors->currentIndex() >= 0)
        SaveColorAs(cboSavedColors->currentText());
    else
        saveAsClick();
}

void TfrmDLGColorPicker::deleteClick()
{
    const int i = cboSavedColors->currentIndex();
    if (i < 0 || AskQuestion(QStringLiteral("Are you sure?")).IsNo())
        return;
    // The name must be read before the entry goes, since afterwards the index belongs to another
    // one.
    const QString name = cboSavedColors->itemText(i);
    cboSavedColors->removeItem(i);
    // Qt selects a neighbouring entry when the current one is removed. Clearing that keeps a
    // following Save from overwriting the neighbour.
    cboSavedColors->setCurrentIndex(-1);
    if (m_iniFile.isEmpty())
        return;
    // The name leaves the stored list too, so it does not come back next time.
    TSettingsFile iniStore(m_iniFile);
    TBigIniFile& ini = iniStore.Ini();
    QStringList names;
    ini.ReadNumberedList(kListSection, names);
    names.removeAll(name);
    ini.WriteNumberedList(kListSection, names);
    ini.EraseSection(QStringLiteral("PickerColor_") + name);
    iniStore.Save();
}

void TfrmDLGColorPicker::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!m_firstShow)
        return;
    // Stored colours load only once. A later show of the same dialog would otherwise discard
    // custom swatches changed since.
    m_firstShow = false;
    if (m_iniFile.isEmpty())
        return;
    TSettingsFile iniStore(m_iniFile);
    TBigIniFile& ini = iniStore.Ini();
    QStringList names;
    ini.ReadNumberedList(kListSection, names);
    cboSavedColors->clear();
    names.sort(Qt::CaseInsensitive);
    cboSavedColors->addItems(names);
    // Filling an empty combo box selects its first entry; that is undone because no saved colour
    // has been loaded yet.
    cboSavedColors->setCurrentIndex(-1);
    for (int i = 0; i < shpCust.size(); ++i)
        shpCust[i]->SetColor(ini.ReadColor(kCustomSection, customKey(i), swatchDefault(i)));
}

// Both accepting and rejecting a QDialog pass through here, so changed custom swatches are kept
// even after Cancel.
void TfrmDLGColorPicker::done(int r)
{
    if (!m_iniFile.isEmpty()) {
        TSettingsFile iniStore(m_iniFile);
        TBigIniFile& ini = iniStore.Ini();
        for (int i = 0; i < shpCust.size(); ++i)
            ini.WriteColor(kCustomSection, customKey(i), shpCust[i]->Color());
        iniStore.Save();
    }
    QDialog::done(r);
}

// Two hex digits per channel in red, green, blue order: 255, 128, 0 gives "#FF8000". clNone gives
// an empty string.
QString ColorToHTML(TColor c)
{
    if (c == clNone)
        return QString();
    const QColor q = ToQColor(c);
    return QStringLiteral("#%1%2%3")
        .arg(q.red(), 2, 16, QLatin1Char('0'))
        .arg(q.green(), 2, 16, QLatin1Char('0'))
        .arg(q.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

TColor PickColor(TColor start, const QString& caption, const QString& iniFile)
{
    TfrmDLGColorPicker dlg(DialogParent());
    dlg.pnlAlpha->hide();
    dlg.pnlAlpha->setEnabled(false);
    dlg.tbAlpha->setValue(0);
    // Must come before exec(), whose first show reads the file.
    dlg.SetIniFile(iniFile);
    dlg.setWindowTitle(caption);
    dlg.ShowColor(start);
    dlg.SetSliders(start);
    // Closing the dialog in any way other than OK returns the starting colour, so a caller cannot
    // tell Cancel from an unchanged choice.
    if (dlg.exec() != mrOK)
        return start;
    return dlg.CurrentColor();
}
