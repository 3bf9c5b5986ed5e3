/*
 * Lets the user choose characters, a font, colours and effects, renders them into one bitmap sheet
 * and opens that in a new tab. The dialog loads its fields from the settings file when it is built
 * and writes them back whenever it closes; Options gives the command a plain copy of the fields.
 * Colours live as properties on their buttons, and the preview and the OK button are refreshed
 * from the widgets. TBitmapFontCommand ties the dialog to a menu action, and the last function
 * registers it together with the glyph maker and the icon generator in the TToolsCommands hooks.
 */
#include "uDLGGeneratorBitmapFont.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/uBigIni.h"
#include "foundation/uColorText.h"
#include "foundation/uDialogUtil.h"
#include "foundation/uSettings.h"
#include "shell/uMainIcons.h"
#include "shell/uServices.h"
#include "shell/uToolsCommands.h"
#include "uDLGGlyphMaker.h"
#include "uDLGIconGenerator.h"

namespace {
const QString kDialogs = QStringLiteral("Dialogs");
// The remembered character sets are a numbered list under a name of their own, apart from the
// single values in "Dialogs".
const QString kMRU = QStringLiteral("Dialogs_BitmapFontGen_CharMRU");
// Prefixes the names so that they do not collide with other dialogs in the shared section: "Bold"
// is stored as "BitmapFontGen_Bold".
QString key(const char* name) { return QStringLiteral("BitmapFontGen_") + QLatin1String(name); }
// One text form serves both the settings file and the caption of the colour button; colorFrom is
// the way back, with def as the fallback for the conversion.
QString colorText(const QColor& c) { return ColorText::ColorToString(ColorText::FromQColor(c)); }
QColor colorFrom(const QString& text, TColor def)
{
    return ColorText::ToQColor(ColorText::StringToColorDef(text, def));
}
}  // namespace

// The order matters: build the widgets, load the settings, connect the remaining change signals,
// then refresh once by hand. The file is read through a settings object local to the constructor;
// done opens a new one.
TfrmDLGGeneratorBitmapFont::TfrmDLGGeneratorBitmapFont(const QString& iniFile, QWidget* parent)
    : QDialog(parent), m_iniFile(iniFile)
{
    setObjectName(QStringLiteral("frmDLGGeneratorBitmapFont"));
    setWindowTitle(QStringLiteral("Bitmap Font Generator"));
    // Every colour button asks through this function object, so replacing it changes the question
    // for all four of them.
    AskColor = [this](const QColor& start) { return QColorDialog::getColor(start, this); };
    auto* lay = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Bitmap Font Generator"), this);
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPointSizeF(tf.pointSizeF() * 1.3);
    title->setFont(tf);
    lay->addWidget(title);

    auto* body = new QHBoxLayout;
    auto* form = new QFormLayout;
    // The four colour buttons differ only in name. They have no colour until setColor is called
    // for them further down.
    auto colorButton = [this](const char* name) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumWidth(110);
        connect(b, &QToolButton::clicked, this, [this, b] {
            const QColor c = AskColor(colorOf(b));
            // QColorDialog returns an invalid colour when it is cancelled, and then the old colour
            // stays.
            if (c.isValid()) {
                setColor(b, c);
                cboFontFaceChange();
            }
        });
        return b;
    };
    cboCharacters = new QComboBox(this);
    cboCharacters->setObjectName(QStringLiteral("cboCharacters"));
    cboCharacters->setEditable(true);
    // The box must not add typed text by itself; cboCharactersExit does that, with its own test
    // for blanks and duplicates.
    cboCharacters->setInsertPolicy(QComboBox::NoInsert);
    cboCharacters->setToolTip(QStringLiteral("Select from recently used or type required characters here..."));
    cboCharacters->setMinimumWidth(320);
    form->addRow(QStringLiteral("Characters : "), cboCharacters);
    cboFontFace = new QComboBox(this);
    cboFontFace->setObjectName(QStringLiteral("cboFontFace"));
    cboFontFace->setEditable(true);
    // Keeps the list equal to the installed families, which cboFontFaceChange relies on to
    // recognise a complete name.
    cboFontFace->setInsertPolicy(QComboBox::NoInsert);
    QStringList families = QFontDatabase::families();
    families.sort(Qt::CaseInsensitive);
    cboFontFace->addItems(families);
    form->addRow(QStringLiteral("Font Face : "), cboFontFace);
    seFontSize = new QSpinBox(this);
    seFontSize->setObjectName(QStringLiteral("seFontSize"));
    // Zero can be entered here and for the columns, but tmrUpdateTimer keeps OK disabled while
    // either one is zero.
    seFontSize->setRange(0, 100);
    form->addRow(QStringLiteral("Font Size : "), seFontSize);
    cbFontColor = colorButton("cbFontColor");
    form->addRow(QStringLiteral("Font Color : "), cbFontColor);
    auto* params = new QHBoxLayout;
    chkBold = new QCheckBox(QStringLiteral("Bold"), this);
    chkItalic = new QCheckBox(QStringLiteral("Italic"), this);
    chkUnderline = new QCheckBox(QStringLiteral("Underline"), this);
    for (QCheckBox* c : {chkBold, chkItalic, chkUnderline}) {
        params->addWidget(c);
        // Connected before the settings are loaded, so a stored tick already runs the preview
        // refresh while some colours are still unset. The refresh at the end of the constructor
        // puts that right.
        connect(c, &QCheckBox::toggled, this, &TfrmDLGGeneratorBitmapFont::cboFontFaceChange);
    }
    form->addRow(QStringLiteral("Font Parameters : "), params);
    // A panel around the colour button lets the transparency box disable the whole row with a
    // single connection.
    pnlBG = new QWidget(this);
    auto* bgRow = new QHBoxLayout(pnlBG);
    bgRow->setContentsMargins(0, 0, 0, 0);
    cbBackground = colorButton("cbBackground");
    bgRow->addWidget(cbBackground);
    bgRow->addStretch(1);
    form->addRow(QStringLiteral("Background Color : "), pnlBG);
    chkTransparent = new QCheckBox(QStringLiteral("Set Background to Transparent ? "), this);
    chkTransparent->setObjectName(QStringLiteral("chkTransparent"));
    connect(chkTransparent, &QCheckBox::toggled, pnlBG, &QWidget::setDisabled);
    form->addRow(QStringLiteral("Transparent Background : "), chkTransparent);
    auto* effects = new QHBoxLayout;
    chkEmbossed = new QCheckBox(QStringLiteral("Embossed"), this);
    chkOutlined = new QCheckBox(QStringLiteral("Outlined"), this);
    chkShadowed = new QCheckBox(QStringLiteral("Shadowed"), this);
    // Unlike the font boxes above, these have no link to the preview, which shows neither the
    // effects nor their colours.
    for (QCheckBox* c : {chkEmbossed, chkOutlined, chkShadowed})
        effects->addWidget(c);
    form->addRow(QStringLiteral("Font Effects : "), effects);
    cbShadow = colorButton("cbShadow");
    form->addRow(QStringLiteral("Shadow Color : "), cbShadow);
    cbOutline = colorButton("cbOutline");
    form->addRow(QStringLiteral("Outline Color : "), cbOutline);
    seCellMargin = new QSpinBox(this);
    seCellMargin->setObjectName(QStringLiteral("seCellMargin"));
    seCellMargin->setRange(0, 100);
    form->addRow(QStringLiteral("Cell Margin : "), seCellMargin);
    seCols = new QSpinBox(this);
    seCols->setObjectName(QStringLiteral("seCols"));
    seCols->setRange(0, 100);
    form->addRow(QStringLiteral("Columns : "), seCols);
    body->addLayout(form, 1);
    lblPreview = new QLabel(QStringLiteral("Abc"), this);
    lblPreview->setObjectName(QStringLiteral("lblPreview"));
    lblPreview->setAlignment(Qt::AlignCenter);
    lblPreview->setMinimumSize(200, 160);
    // A label normally leaves its background unpainted; without this the background colour set in
    // the palette would not be seen.
    lblPreview->setAutoFillBackground(true);
    body->addWidget(lblPreview);
    lay->addLayout(body);
    QDialogButtonBox* buttons = MakeOkCancelPanel(this);
    btnOK = buttons->button(QDialogButtonBox::Ok);
    lay->addWidget(buttons);

    // Form creation: the remembered characters list first, then every setting.
    TSettingsFile store(m_iniFile);
    const TBigIniFile& ini = store.Ini();
    QStringList mru;
    ini.ReadNumberedList(kMRU, mru);
    cboCharacters->addItems(mru);
    // Comes after addItems, because filling an empty box selects its first entry and would replace
    // the text. The same holds for the font face below.
    cboCharacters->setEditText(ini.ReadString(kDialogs, key("Characters"), QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ")));
    // The text is set without choosing an entry, so a stored face that is not installed is still
    // shown and kept.
    cboFontFace->setEditText(ini.ReadString(kDialogs, key("FontFace"), QStringLiteral("Times New Roman")));
    // The spin box clamps to its range: a stored size of 250 becomes 100. The margin and the
    // columns are limited in the same way.
    seFontSize->setValue(ini.ReadInteger(kDialogs, key("FontSize"), 24));
    // White is named twice for two cases: the text default covers a missing key, the second value
    // is the fallback for the colour conversion.
    setColor(cbFontColor, colorFrom(ini.ReadString(kDialogs, key("FontColor"), QStringLiteral("clWhite")), ColorText::clWhite));
    chkBold->setChecked(ini.ReadBool(kDialogs, key("Bold"), false));
    chkItalic->setChecked(ini.ReadBool(kDialogs, key("Italic"), false));
    chkUnderline->setChecked(ini.ReadBool(kDialogs, key("Underline"), false));
    setColor(cbBackground, colorFrom(ini.ReadString(kDialogs, key("BackgroundColor"), QStringLiteral("clBlack")), 0));
    chkTransparent->setChecked(ini.ReadBool(kDialogs, key("Transparent"), false));
    chkEmbossed->setChecked(ini.ReadBool(kDialogs, key("Embossed"), false));
    chkOutlined->setChecked(ini.ReadBool(kDialogs, key("Outlined"), false));
    chkShadowed->setChecked(ini.ReadBool(kDialogs, key("Shadowed"), false));
    setColor(cbShadow, colorFrom(ini.ReadString(kDialogs, key("ShadowColor"), QStringLiteral("clBlack")), 0));
    setColor(cbOutline, colorFrom(ini.ReadString(kDialogs, key("OutlineColor"), QStringLiteral("clWhite")), ColorText::clWhite));
    seCellMargin->setValue(ini.ReadInteger(kDialogs, key("CellMargin"), 5));
    seCols->setValue(ini.ReadInteger(kDialogs, key("Cols"), 10));
    // The toggled signal comes only on a change, so a stored "false" sends none; this sets the
    // panel in both cases.
    pnlBG->setEnabled(!chkTransparent->isChecked());

    // Connected only now, so loading the face and the size did not trigger a refresh for each
    // value.
    connect(cboFontFace, &QComboBox::currentTextChanged, this, &TfrmDLGGeneratorBitmapFont::cboFontFaceChange);
    connect(seFontSize, &QSpinBox::valueChanged, this, &TfrmDLGGeneratorBitmapFont::cboFontFaceChange);
    // Sent on Enter or when the field loses focus, not for each key, so half-typed sets do not
    // fill the list.
    connect(cboCharacters->lineEdit(), &QLineEdit::editingFinished, this, &TfrmDLGGeneratorBitmapFont::cboCharactersExit);
    auto* timer = new QTimer(this);
    timer->setInterval(250);
    connect(timer, &QTimer::timeout, this, &TfrmDLGGeneratorBitmapFont::tmrUpdateTimer);
    timer->start();
    // The first refresh with all values and colours in place; the call after it sets OK before the
    // timer has fired.
    cboFontFaceChange();
    tmrUpdateTimer();
    cboCharacters->setFocus();
}

// Gives an invalid colour for a button that setColor has not touched yet.
QColor TfrmDLGGeneratorBitmapFont::colorOf(const QToolButton* b) const { return b->property("color").value<QColor>(); }

// The property is the real value; caption and style only display it. Text is black on light
// colours and white on dark ones: white has lightness 255 and gets black text, black has 0 and
// gets white.
void TfrmDLGGeneratorBitmapFont::setColor(QToolButton* b, const QColor& c)
{
    b->setProperty("color", c);
    b->setText(colorText(c));
    b->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: %2; }")
                         .arg(c.name(), c.lightness() > 128 ? QStringLiteral("black") : QStringLiteral("white")));
}

// The characters are taken exactly as typed, so blanks at either end reach the sheet, while the
// face name is trimmed.
TBitmapFontOptions TfrmDLGGeneratorBitmapFont::Options() const
{
    TBitmapFontOptions o;
    o.Characters = cboCharacters->currentText();
    o.Face = cboFontFace->currentText().trimmed();
    o.Size = seFontSize->value();
    o.FontColor = colorOf(cbFontColor);
    o.Bold = chkBold->isChecked();
    o.Italic = chkItalic->isChecked();
    o.Underline = chkUnderline->isChecked();
    o.Background = colorOf(cbBackground);
    o.Transparent = chkTransparent->isChecked();
    o.Embossed = chkEmbossed->isChecked();
    o.Outlined = chkOutlined->isChecked();
    o.Shadowed = chkShadowed->isChecked();
    o.ShadowColor = colorOf(cbShadow);
    o.OutlineColor = colorOf(cbOutline);
    o.CellMargin = seCellMargin->value();
    o.Cols = seCols->value();
    return o;
}

// Blank characters, a blank face, size 0 or 0 columns block OK. A margin of 0 is allowed, and the
// face need not be installed.
void TfrmDLGGeneratorBitmapFont::tmrUpdateTimer()
{
    btnOK->setEnabled(!cboCharacters->currentText().trimmed().isEmpty() && !cboFontFace->currentText().trimmed().isEmpty()
                      && seFontSize->value() != 0 && seCols->value() != 0);
}

// Adds the current text to the remembered list unless it is blank or already there. The comparison
// respects case, so "abc" and "ABC" are two entries. New entries go to the end and known ones keep
// their place.
void TfrmDLGGeneratorBitmapFont::cboCharactersExit()
{
    const QString text = cboCharacters->currentText();
    if (!text.trimmed().isEmpty() && cboCharacters->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
        cboCharacters->addItem(text);
        cboCharacters->setEditText(text);
    }
}

// Redraws the preview from the widgets; called for changes of face, size, style and colour.
void TfrmDLGGeneratorBitmapFont::cboFontFaceChange()
{
    QFont f = lblPreview->font();
    // The match ignores case but needs the whole name: "arial" finds "Arial", "Ari" finds nothing.
    // While a name is half typed, the preview and the characters field keep their previous family.
    if (cboFontFace->findText(cboFontFace->currentText(), Qt::MatchFixedString) >= 0) {
        f.setFamily(cboFontFace->currentText());
        QFont cf = cboCharacters->font();
        cf.setFamily(cboFontFace->currentText());
        cboCharacters->setFont(cf);
    }
    // QFont accepts only point sizes above zero, while the field may hold 0, so 0 is previewed as
    // 1.
    f.setPointSize(std::max(1, seFontSize->value()));
    f.setBold(chkBold->isChecked());
    f.setItalic(chkItalic->isChecked());
    f.setUnderline(chkUnderline->isChecked());
    lblPreview->setFont(f);
    QPalette p = lblPreview->palette();
    p.setColor(QPalette::Window, colorOf(cbBackground));
    p.setColor(QPalette::WindowText, colorOf(cbFontColor));
    lblPreview->setPalette(p);
}

// OK, Cancel and closing the window all pass through here, so the fields are remembered even when
// no sheet is made. The keys and sections must stay the same as those read in the constructor.
void TfrmDLGGeneratorBitmapFont::done(int result)
{
    // Called by hand because closing with Escape need not finish the edit first. It must run
    // before the list is collected, or the latest characters would be missing from it.
    cboCharactersExit();
    TSettingsFile store(m_iniFile);
    TBigIniFile& ini = store.Ini();
    QStringList mru;
    for (int i = 0; i < cboCharacters->count(); ++i)
        mru << cboCharacters->itemText(i);
    ini.WriteNumberedList(kMRU, mru);
    ini.WriteString(kDialogs, key("Characters"), cboCharacters->currentText());
    ini.WriteString(kDialogs, key("FontFace"), cboFontFace->currentText());
    ini.WriteInteger(kDialogs, key("FontSize"), seFontSize->value());
    // Colours are stored as text from the button's property, in the form colorFrom reads back.
    ini.WriteString(kDialogs, key("FontColor"), colorText(colorOf(cbFontColor)));
    ini.WriteBool(kDialogs, key("Bold"), chkBold->isChecked());
    ini.WriteBool(kDialogs, key("Italic"), chkItalic->isChecked());
    ini.WriteBool(kDialogs, key("Underline"), chkUnderline->isChecked());
    ini.WriteString(kDialogs, key("BackgroundColor"), colorText(colorOf(cbBackground)));
    ini.WriteBool(kDialogs, key("Transparent"), chkTransparent->isChecked());
    ini.WriteBool(kDialogs, key("Embossed"), chkEmbossed->isChecked());
    ini.WriteBool(kDialogs, key("Outlined"), chkOutlined->isChecked());
    ini.WriteBool(kDialogs, key("Shadowed"), chkShadowed->isChecked());
    ini.WriteString(kDialogs, key("ShadowColor"), colorText(colorOf(cbShadow)));
    ini.WriteString(kDialogs, key("OutlineColor"), colorText(colorOf(cbOutline)));
    ini.WriteInteger(kDialogs, key("CellMargin"), seCellMargin->value());
    ini.WriteInteger(kDialogs, key("Cols"), seCols->value());
    store.Save();
    QDialog::done(result);
}

// ---------------------------------------------------------------------------------------------

TBitmapFontCommand::TBitmapFontCommand(IVistrelServices& services)
    : QObject(services.ParentWidget()), m_services(services)
{
    // The parent is the main widget, so Qt deletes this object together with the window and nobody
    // needs to keep a pointer to it.
    setObjectName(QStringLiteral("BitmapFontCommand"));
    // The dialog is run through a replaceable function; by default it is the one from the
    // services.
    ExecDialog = [this](QDialog& d) { return m_services.ExecDialog(d); };
    // An action the window already has is reused, with its text and shortcut untouched; one is
    // created only when none is found.
    QAction* a = m_services.Action(QStringLiteral("actGeneratorBitmapFont"));
    if (!a) {
        // The window has no such command of its own: it joins the Generators menu.
        QWidget* window = m_services.ParentWidget();
        a = new QAction(QStringLiteral("&Bitmap Font Generator"), window ? static_cast<QObject*>(window) : this);
        a->setObjectName(QStringLiteral("actGeneratorBitmapFont"));
        a->setIcon(MainIcon(QStringLiteral("preferences-desktop-font")));
        a->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Alt+B")));
        // Attaching the action to the window makes the shortcut work even if the Generators menu
        // is not found and the action appears in no menu.
        if (window)
            window->addAction(a);
        if (auto* menu = window ? window->findChild<QMenu*>(QStringLiteral("mnuGenerators")) : nullptr)
            menu->addAction(a);
    }
    connect(a, &QAction::triggered, this, [this] {
        // A trigger while the program is busy is ignored without a message. The check sits here,
        // so a direct call of the method below bypasses it.
        if (!m_services.Busy())
            actGeneratorBitmapFontExecute();
    });
}

// Runs the dialog, renders the sheet and delivers it in three ways: summary to the clipboard,
// summary in a message, picture in a new tab. The settings were already saved when the dialog
// closed.
void TBitmapFontCommand::actGeneratorBitmapFontExecute()
{
    TfrmDLGGeneratorBitmapFont dlg(m_services.MainIniFile(), m_services.ParentWidget());
    if (ExecDialog(dlg) != QDialog::Accepted)
        return;
    m_services.ShowStatus(QStringLiteral("Gathering and Measuring..."));
    // The closed dialog still exists on the stack, so its widgets can be read; rendering then
    // works from this copy alone.
    const TBitmapFontOptions o = dlg.Options();
    m_services.ShowStatus(QStringLiteral("Building Image..."));
    const TBitmapFontSheet sheet = RenderBitmapFont(o);
    m_services.ShowStatus(QStringLiteral("Image Built!  Loading Output."));
    // An empty picture ends the command before the clipboard is overwritten or a tab is opened.
    if (sheet.Image.isNull())
        return;
    const QString summary = BitmapFontSummary(sheet);
    QGuiApplication::clipboard()->setText(summary);
    m_services.Inform(summary + QStringLiteral("\nCopied to clipboard"));
    m_services.OpenBitmapInNewTab(sheet.Image);
}

// Fills the hooks of TToolsCommands. They are static, so this concerns the whole program; each
// hook receives the services it should work with when it is called.
void RegisterGlyphIconFontGenerators()
{
    TToolsCommands::GlyphMaker = [](IVistrelServices& services, const QString& file) { ShowGlyphMaker(services, file); };
    TToolsCommands::IconGenerator = [](IVistrelServices& services) {
        TfrmDLGIconGenerator dlg(services, services.ParentWidget());
        services.ExecDialog(dlg);
    };
    // An installer registered earlier is kept and runs first, so other generators are not lost.
    // Calling this function twice would chain the installer to itself and create two commands for
    // each window.
    auto previous = TToolsCommands::InstallGenerators;
    TToolsCommands::InstallGenerators = [previous](IVistrelServices& services) {
        if (previous)
            previous(services);
        new TBitmapFontCommand(services);
    };
}
