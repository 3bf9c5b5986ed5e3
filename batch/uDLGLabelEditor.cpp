/*
 * Builds the two dialogs that edit a text label and an image label, with the small helpers and the
 * colour button they share. A caller makes a dialog, which loads remembered values from the
 * settings file, may call SetLabel to show an existing label, runs it, and reads the outcome with
 * Label. The controls hold the whole state; no label is kept between SetLabel and Label. A 250 ms
 * timer in each dialog asks CanAccept and switches OK on or off. Closing goes through done, which
 * writes the remembered values back.
 */
#include "uDLGLabelEditor.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>

#include "foundation/uBigIni.h"
#include "foundation/uHost.h"
#include "foundation/uImageIO.h"
#include "foundation/uSettings.h"
#include "foundation/uTextUtils.h"

namespace {
const QString kDialogs = QStringLiteral("Dialogs");

// The range is set before the value because QSpinBox forces a value into the current range. The
// default range is 0 to 99, so a start value of 100 set first would end up as 99.
QSpinBox* spin(QWidget* parent, const char* name, int lo, int hi, int value)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(lo, hi);
    s->setValue(value);
    return s;
}

// Opacity runs from 0 to 255 and starts at 255. Neither dialog stores it in the settings, so a new
// label starts at 255 until SetLabel says otherwise.
QScrollBar* alphaBar(QWidget* parent)
{
    auto* b = new QScrollBar(Qt::Horizontal, parent);
    b->setObjectName(QStringLiteral("sbAlpha"));
    b->setRange(0, 255);
    b->setValue(255);
    b->setMinimumWidth(200);
    return b;
}

// Makes a list of tick boxes. The order of the items is a contract: callers address the boxes by
// row number, so reordering the texts silently changes what each row means in SetLabel, Label,
// readSettings and writeSettings.
QListWidget* checkList(QWidget* parent, const char* name, const QStringList& items)
{
    auto* l = new QListWidget(parent);
    l->setObjectName(QString::fromLatin1(name));
    for (const QString& t : items) {
        auto* it = new QListWidgetItem(t, l);
        // Without the selectable flag a row can be ticked but not highlighted, so the list behaves
        // like a group of check boxes.
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Unchecked);
    }
    // Limits the list to the height of its own rows. With three rows of 18 pixels and a frame of 1
    // pixel this is 18 * 3 + 2 * 1 + 4 = 60.
    l->setMaximumHeight(l->sizeHintForRow(0) * int(items.size()) + 2 * l->frameWidth() + 4);
    return l;
}

// The row must exist, because item() returns null for a row outside the list and the result is
// used unchecked. The callers here use rows 0 to 2 of lists with three items.
bool checked(const QListWidget* l, int row) { return l->item(row)->checkState() == Qt::Checked; }
void setChecked(QListWidget* l, int row, bool on) { l->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked); }

// The index of an entry is the value stored in a label's Position, so the order given by
// LabelPositionItems matters. Both dialogs accept the indexes 0 to 5.
QComboBox* positionBox(QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QStringLiteral("cboPosition"));
    c->addItems(LabelPositionItems());
    return c;
}

// Both buttons end in QDialog::done, OK through accept and Cancel through reject, so the done
// overrides below see each of the two.
QDialogButtonBox* okCancel(QDialog* d)
{
    auto* b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    b->setObjectName(QStringLiteral("buttons"));
    b->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    b->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    QObject::connect(b, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return b;
}

// The spin boxes are made by the caller with the dialog as parent; adding them to this layout
// moves them under the row widget. The dialog keeps its own pointers to them.
QWidget* offsetRow(QWidget* parent, QSpinBox* x, QSpinBox* y)
{
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new QLabel(QStringLiteral("  X : "), w));
    l->addWidget(x);
    l->addWidget(new QLabel(QStringLiteral("  Y : "), w));
    l->addWidget(y);
    l->addStretch();
    return w;
}
}

// A click opens the colour picker over the window that holds the button. Cancelling the picker
// gives an invalid colour, and the old one then stays. The closing SetColor(0) gives a new button
// a caption and background that match its stored value.
TLabelColorButton::TLabelColorButton(QWidget* parent) : QPushButton(parent)
{
    setMinimumWidth(120);
    connect(this, &QPushButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(ColorText::ToQColor(m_color), window());
        if (c.isValid())
            SetColor(ColorText::FromQColor(c));
    });
    SetColor(0);
}

// The one place where the colour changes, so the stored value, the caption and the background stay
// in step. The caption switches between white and black by the lightness of the background: black
// has lightness 0 and gets white text, white has 255 and gets black text.
void TLabelColorButton::SetColor(TColor c)
{
    m_color = c;
    const QColor q = ColorText::ToQColor(c);
    setText(ColorText::ColorToString(c));
    setStyleSheet(QStringLiteral("background: %1; color: %2;")
                      .arg(q.name(), q.lightness() < 128 ? QStringLiteral("white") : QStringLiteral("black")));
}

// ---------------------------------------------------------------------------------------

TfrmDLGLabelEditor::TfrmDLGLabelEditor(QWidget* parent, const QString& iniFile) : QDialog(parent), m_iniFile(iniFile)
{
    // The style sheet below selects the dialog by this object name, so the two must be changed
    // together.
    setObjectName(QStringLiteral("frmDLGLabelEditor"));
    setWindowTitle(QStringLiteral("Footer Generator Label Editor"));
    setStyleSheet(QStringLiteral("QDialog#frmDLGLabelEditor { background: #2d2d30; } QDialog#frmDLGLabelEditor QLabel { color: #e0e0e0; }"));
    cboPosition = positionBox(this);
    cboFontFace = new QFontComboBox(this);
    cboFontFace->setObjectName(QStringLiteral("cboFontFace"));
    cboFontFace->setMaxVisibleItems(32);
    seFontSize = spin(this, "seFontSize", 0, 100, 24);
    cbFontColor = new TLabelColorButton(this);
    cbFontColor->setObjectName(QStringLiteral("cbFontColor"));
    sbAlpha = alphaBar(this);
    lbAttributes = checkList(this, "lbAttributes", {QStringLiteral("Bold"), QStringLiteral("Italic"), QStringLiteral("Underlined")});
    memText = new QPlainTextEdit(this);
    memText->setObjectName(QStringLiteral("memText"));
    memText->setLineWrapMode(QPlainTextEdit::NoWrap);
    memText->setTabChangesFocus(false);
    memText->setMaximumHeight(70);
    // QPlainTextEdit has no signal for the end of editing, so eventFilter watches the memo for the
    // loss of focus instead.
    memText->installEventFilter(this);
    cbOutlineColor = new TLabelColorButton(this);
    cbOutlineColor->setObjectName(QStringLiteral("cbOutlineColor"));
    cbShadowColor = new TLabelColorButton(this);
    cbShadowColor->setObjectName(QStringLiteral("cbShadowColor"));
    lbEffects = checkList(this, "lbEffects", {QStringLiteral("Shadowed"), QStringLiteral("Embossed"), QStringLiteral("Outlined")});
    seOffsetX = spin(this, "seOffsetX", 0, 100, 0);
    seOffsetY = spin(this, "seOffsetY", 0, 100, 0);
    buttons = okCancel(this);

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Position : "), cboPosition);
    form->addRow(QStringLiteral("Font Face : "), cboFontFace);
    form->addRow(QStringLiteral("Font Size : "), seFontSize);
    form->addRow(QStringLiteral("Font Color : "), cbFontColor);
    form->addRow(QStringLiteral("Opacity : "), sbAlpha);
    form->addRow(QStringLiteral("Font Attributes : "), lbAttributes);
    form->addRow(QStringLiteral("Text :  "), memText);
    form->addRow(QStringLiteral("Outline Color : "), cbOutlineColor);
    form->addRow(QStringLiteral("Shadow Color : "), cbShadowColor);
    form->addRow(QStringLiteral("Effects : "), lbEffects);
    form->addRow(QStringLiteral("Offset : "), offsetRow(this, seOffsetX, seOffsetY));
    form->addRow(buttons);
    // Ties the dialog to the size its layout asks for, so the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // Shows the memo in the chosen face as a preview. Only the family is taken over; the memo
    // keeps its own size and style, whatever the other controls say.
    connect(cboFontFace, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
        QFont shown = memText->font();
        shown.setFamily(f.family());
        memText->setFont(shown);
    });
    // Has to come after all controls exist, as it fills them directly.
    readSettings();
    tmrUpdate = new QTimer(this);
    tmrUpdate->setInterval(250);
    connect(tmrUpdate, &QTimer::timeout, this, &TfrmDLGLabelEditor::tmrUpdateTimer);
    tmrUpdate->start();
    // The first tick comes only after 250 ms, so this call gives OK its right state before the
    // dialog is shown.
    tmrUpdateTimer();
}

// Only looks at the event and passes it on to the base class. Returning true here would swallow
// the focus change and leave the memo unaware of it.
bool TfrmDLGLabelEditor::eventFilter(QObject* o, QEvent* e)
{
    if (o == memText && e->type() == QEvent::FocusOut)
        memTextEditingDone();
    return QDialog::eventFilter(o, e);
}

// Turns the memo's text into a single line once editing ends. The text is replaced only when it
// really changes, because setPlainText also resets the cursor and the undo history.
void TfrmDLGLabelEditor::memTextEditingDone()
{
    const QString t = memText->toPlainText();
    const QString one = StripLineBreaks(t);
    if (one != t)
        memText->setPlainText(one);
}

bool TfrmDLGLabelEditor::CanAccept() const
{
    // Line breaks may still be in the memo while it has the focus, so the check strips them itself
    // and judges the same text that Label would return. The size box allows 0, which is refused
    // below, as is a text of blanks only.
    const QString text = StripLineBreaks(memText->toPlainText());
    // A "|" could not be stored in the project file, so such a text is not accepted.
    return !cboFontFace->currentText().isEmpty() && seFontSize->value() > 0 && !text.trimmed().isEmpty()
        && LabelTextStorable(text) && LabelTextStorable(cboFontFace->currentText());
}

void TfrmDLGLabelEditor::tmrUpdateTimer()
{
    buttons->button(QDialogButtonBox::Ok)->setEnabled(CanAccept());
    const bool bar = !LabelTextStorable(memText->toPlainText());
    memText->setToolTip(bar ? QStringLiteral("A label text cannot hold \"|\"") : QString());
}

// Fills the controls for editing an existing label. These values also become the remembered ones
// when the dialog closes, since done writes whatever the controls hold.
void TfrmDLGLabelEditor::SetLabel(const recLabel& l)
{
    // A position outside 0 to 5 becomes 1, not the nearest end: 9 gives 1. The remembered position
    // in readSettings is clamped instead, so there 9 gives 5.
    cboPosition->setCurrentIndex(l.Position >= 0 && l.Position <= 5 ? l.Position : 1);
    memText->setPlainText(StripLineBreaks(l.Text));
    cboFontFace->setCurrentFont(QFont(l.FontFace));
    // Selecting the font alone may end on a substitute when the face is not installed. Writing the
    // name into the edit field keeps it as given, and Label and CanAccept read that field.
    cboFontFace->setEditText(l.FontFace);
    seFontSize->setValue(l.FontSize);
    cbFontColor->SetColor(l.FontColor);
    setChecked(lbEffects, 0, l.Shadowed);
    setChecked(lbEffects, 1, l.Embossed);
    setChecked(lbEffects, 2, l.Outlined);
    cbShadowColor->SetColor(l.ShadowColor);
    cbOutlineColor->SetColor(l.OutlineColor);
    setChecked(lbAttributes, 0, l.Bold);
    setChecked(lbAttributes, 1, l.Italic);
    setChecked(lbAttributes, 2, l.Underlined);
    seOffsetX->setValue(l.OffsetX);
    seOffsetY->setValue(l.OffsetY);
    sbAlpha->setValue(l.Opacity);
    tmrUpdateTimer();
}

// Builds the label afresh from the controls, so it can be called after the dialog has closed as
// long as the object lives. The text is stripped here again, so the result has no line breaks even
// if the memo never lost the focus.
recLabel TfrmDLGLabelEditor::Label() const
{
    recLabel l;
    l.Kind = int(LabelKind::Text);
    l.Position = cboPosition->currentIndex();
    l.Text = StripLineBreaks(memText->toPlainText());
    l.FontFace = cboFontFace->currentText();
    l.FontSize = seFontSize->value();
    l.FontColor = cbFontColor->Color();
    l.Shadowed = checked(lbEffects, 0);
    l.Embossed = checked(lbEffects, 1);
    l.Outlined = checked(lbEffects, 2);
    l.ImageFile.clear();
    l.ShadowColor = cbShadowColor->Color();
    l.OutlineColor = cbOutlineColor->Color();
    l.Bold = checked(lbAttributes, 0);
    l.Italic = checked(lbAttributes, 1);
    l.Underlined = checked(lbAttributes, 2);
    l.Opacity = sbAlpha->value();
    l.OffsetX = seOffsetX->value();
    l.OffsetY = seOffsetY->value();
    return l;
}

// Loads the start values of a new label. The text, the opacity and the two offsets are not among
// them and keep the values set in the constructor. The key names must match those in
// writeSettings.
void TfrmDLGLabelEditor::readSettings()
{
    TSettingsFile store(m_iniFile);
    const TBigIniFile& ini = store.Ini();
    const auto key = [](const char* k) { return QStringLiteral("FooterGen_") + QString::fromLatin1(k); };
    // A missing key yields the named default, which is then converted like a stored text; 0 is the
    // fallback for the conversion.
    const auto color = [&](const char* k, const char* def) {
        return ColorText::StringToColorDef(ini.ReadString(kDialogs, key(k), QString::fromLatin1(def)), 0);
    };
    cboPosition->setCurrentIndex(std::clamp(ini.ReadInteger(kDialogs, key("Position"), 0), 0, 5));
    const QString face = ini.ReadString(kDialogs, key("FontFace"), QStringLiteral("Arial"));
    cboFontFace->setCurrentFont(QFont(face));
    cboFontFace->setEditText(face);
    seFontSize->setValue(ini.ReadInteger(kDialogs, key("FontSize"), 24));
    cbFontColor->SetColor(color("FontColor", "clBlack"));
    cbShadowColor->SetColor(color("ShadowColor", "clWhite"));
    cbOutlineColor->SetColor(color("OutlineColor", "clBlack"));
    setChecked(lbAttributes, 0, ini.ReadBool(kDialogs, key("Bold"), false));
    setChecked(lbAttributes, 1, ini.ReadBool(kDialogs, key("Italic"), false));
    setChecked(lbAttributes, 2, ini.ReadBool(kDialogs, key("Underlined"), false));
    setChecked(lbEffects, 0, ini.ReadBool(kDialogs, key("Shadowed"), false));
    setChecked(lbEffects, 1, ini.ReadBool(kDialogs, key("Embossed"), false));
    setChecked(lbEffects, 2, ini.ReadBool(kDialogs, key("Outlined"), false));
    // Set here as well because currentFontChanged comes only when the current font really changes,
    // so the preview would otherwise miss a face that was already current.
    QFont shown = memText->font();
    shown.setFamily(face);
    memText->setFont(shown);
}

// Colours are written as text through ColorToString, the form that readSettings converts back.
// Nothing reaches the file before the Save at the end.
void TfrmDLGLabelEditor::writeSettings()
{
    TSettingsFile store(m_iniFile);
    TBigIniFile& ini = store.Ini();
    const auto key = [](const char* k) { return QStringLiteral("FooterGen_") + QString::fromLatin1(k); };
    ini.WriteInteger(kDialogs, key("Position"), cboPosition->currentIndex());
    ini.WriteString(kDialogs, key("FontFace"), cboFontFace->currentText());
    ini.WriteInteger(kDialogs, key("FontSize"), seFontSize->value());
    ini.WriteString(kDialogs, key("FontColor"), ColorText::ColorToString(cbFontColor->Color()));
    ini.WriteString(kDialogs, key("ShadowColor"), ColorText::ColorToString(cbShadowColor->Color()));
    ini.WriteString(kDialogs, key("OutlineColor"), ColorText::ColorToString(cbOutlineColor->Color()));
    ini.WriteBool(kDialogs, key("Bold"), checked(lbAttributes, 0));
    ini.WriteBool(kDialogs, key("Italic"), checked(lbAttributes, 1));
    ini.WriteBool(kDialogs, key("Underlined"), checked(lbAttributes, 2));
    ini.WriteBool(kDialogs, key("Shadowed"), checked(lbEffects, 0));
    ini.WriteBool(kDialogs, key("Embossed"), checked(lbEffects, 1));
    ini.WriteBool(kDialogs, key("Outlined"), checked(lbEffects, 2));
    store.Save();
}

// Runs for OK and Cancel alike, so cancelled choices are remembered too.
void TfrmDLGLabelEditor::done(int r)
{
    memTextEditingDone();
    writeSettings();
    QDialog::done(r);
}

// ---------------------------------------------------------------------------------------

TfrmDLGImageLabel::TfrmDLGImageLabel(IHost& host, QWidget* parent, const QString& iniFile, const QString& startFolder)
    : QDialog(parent), m_host(host), m_iniFile(iniFile), m_startFolder(startFolder)
{
    setObjectName(QStringLiteral("frmDLGImageLabel"));
    setWindowTitle(QStringLiteral("Image Label Editor"));
    cboPosition = positionBox(this);
    feFilename = new QLineEdit(this);
    feFilename->setObjectName(QStringLiteral("feFilename"));
    feFilename->setPlaceholderText(QStringLiteral("Enter filename or click button for browse"));
    feFilename->setMinimumWidth(320);
    btnBrowse = new QPushButton(QStringLiteral("..."), this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setToolTip(QStringLiteral("Click to browse"));
    seOffsetX = spin(this, "seOffsetX", 0, 100, 0);
    seOffsetY = spin(this, "seOffsetY", 0, 100, 0);
    sbAlpha = alphaBar(this);
    buttons = okCancel(this);

    auto* fileRow = new QWidget(this);
    auto* fl = new QHBoxLayout(fileRow);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->addWidget(feFilename, 1);
    fl->addWidget(btnBrowse);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Position : "), cboPosition);
    form->addRow(QStringLiteral("Image Filename : "), fileRow);
    form->addRow(QStringLiteral("Offset : "), offsetRow(this, seOffsetX, seOffsetY));
    form->addRow(QStringLiteral("Opacity : "), sbAlpha);
    form->addRow(buttons);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // Browsing starts in the folder of the name already entered, or in the start folder when the
    // field is blank: C:/pics/logo.png starts in C:/pics. A cancelled picker changes nothing. The
    // chosen folder is noted only for an existing file, and a typed name never sets it. The host
    // is held by reference and must outlive the dialog.
    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        const QString start = feFilename->text().trimmed().isEmpty() ? m_startFolder : QFileInfo(feFilename->text()).absolutePath();
        const QString f = m_host.ChooseOpenFile(QStringLiteral("Image Filename"), KnownFormatsFilter, start);
        if (f.isEmpty())
            return;
        feFilename->setText(f);
        if (QFileInfo(f).isFile())
            m_chosenFolder = EnsureTrailingBackslash(QFileInfo(f).absolutePath());
    });
    // The position is the one value this dialog remembers. A stored number outside 0 to 5 is moved
    // to the nearest end, as the box has no entry for it.
    TSettingsFile store(m_iniFile);
    cboPosition->setCurrentIndex(std::clamp(store.Ini().ReadInteger(kDialogs, QStringLiteral("ImageLabel_Position"), 0), 0, 5));
    tmrUpdate = new QTimer(this);
    tmrUpdate->setInterval(250);
    connect(tmrUpdate, &QTimer::timeout, this, &TfrmDLGImageLabel::tmrUpdateTimer);
    tmrUpdate->start();
    tmrUpdateTimer();
}

// Looks at the disk on each timer tick, so a file that disappears while the dialog is open
// disables OK within about 250 ms. The path is tested trimmed, just as Label returns it.
bool TfrmDLGImageLabel::CanAccept() const
{
    const QString f = feFilename->text().trimmed();
    return !f.isEmpty() && QFileInfo(f).isFile() && LabelTextStorable(f);
}

void TfrmDLGImageLabel::tmrUpdateTimer() { buttons->button(QDialogButtonBox::Ok)->setEnabled(CanAccept()); }

// For an image label the Text field carries the file path, so that is what goes into the file name
// box.
void TfrmDLGImageLabel::SetLabel(const recLabel& l)
{
    cboPosition->setCurrentIndex(l.Position >= 0 && l.Position <= 5 ? l.Position : 1);
    feFilename->setText(l.Text);
    seOffsetX->setValue(l.OffsetX);
    seOffsetY->setValue(l.OffsetY);
    sbAlpha->setValue(l.Opacity);
    tmrUpdateTimer();
}

recLabel TfrmDLGImageLabel::Label() const
{
    return MakeImageLabel(cboPosition->currentIndex(), feFilename->text().trimmed(), sbAlpha->value(), seOffsetX->value(),
                          seOffsetY->value());
}

// Opens the settings anew, changes the single position key and saves before the base class closes
// the dialog, whatever the result code is.
void TfrmDLGImageLabel::done(int r)
{
    TSettingsFile store(m_iniFile);
    store.Ini().WriteInteger(kDialogs, QStringLiteral("ImageLabel_Position"), cboPosition->currentIndex());
    store.Save();
    QDialog::done(r);
}
