/*
 * Turns pictures into character art and character art back into pictures, through one main dialog
 * and a smaller helper dialog. The first page loads an image file, previews it and fills a
 * read-only memo with characters; the second turns typed, pasted or opened text into a picture and
 * writes it to a file on request. The helper collects text and font settings, and the picture
 * drawn from them is saved and then treated like a picked image. Conversion to text therefore
 * always reads the file named in feToASCII. Both dialogs load their fields from one settings file
 * when built and write them back in done(), while start folders live in the program options.
 */
#include "uDLGASCII.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "foundation/uAtomicWrite.h"
#include "foundation/uBigIni.h"
#include "foundation/uSettings.h"
#include "foundation/uDialogUtil.h"
#include "foundation/uFileUtils.h"
#include "foundation/uImageIO.h"
#include "foundation/uProcessRunner.h"
#include "shell/uOptions.h"
#include "shell/uServices.h"

namespace {
// Section shared by both dialogs; the key prefixes ASCII_ and ASCIIText_ keep their values apart.
const QString kDialogs = QStringLiteral("Dialogs");
const QString kTitle = QStringLiteral("ASCII Generator");
const QString kPngFilter = QStringLiteral("PNG Images|*.png");
const QString kTextFilter = QStringLiteral("Text Files|*.txt");

// The folders the dialog starts in and remembers, kept in the main window's options.
QString& lastDocumentDir(IVistrelServices& services)
{
    // Handed out by reference, so rememberFolder can write straight into the options.
    return services.ProgramOptions().Dirs.LastDocumentDir;
}
QString& lastExportDir(IVistrelServices& services)
{
    return services.ProgramOptions().Dirs.LastExportDir;
}
// A typed name without a folder is taken in the last document folder (else the home folder),
// never in whatever folder the process happens to run in.
QString absoluteName(IVistrelServices& services, const QString& name)
{
    // An empty name stays empty, which lets btnFromASCIIClick still recognise a missing name after
    // resolving it.
    if (name.isEmpty() || QFileInfo(name).isAbsolute())
        return name;
    const QString base = lastDocumentDir(services).isEmpty() ? QDir::homePath() : lastDocumentDir(services);
    // With a last folder of /home/me/pics, "cat.png" becomes /home/me/pics/cat.png.
    return QDir(base).absoluteFilePath(name);
}

// Stores the folder of a chosen file, not its name. The field is a reference into the program
// options, so the next file question starts there.
void rememberFolder(QString& field, const QString& file)
{
    field = AddTrailingBackslash(QFileInfo(file).absolutePath());
}

QLabel* boldLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    // font() gives no writable access, so a changed copy has to be set back on the label.
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QLabel* noteLabel(const QStringList& lines, QWidget* parent)
{
    auto* l = new QLabel(lines.join(QLatin1Char('\n')), parent);
    // The notes sit in columns of fixed width, so long lines must wrap to stay readable.
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("QLabel { color: green; background-color: white; padding: 4px; }"));
    return l;
}

void styleMemo(QPlainTextEdit* memo)
{
    QFont f(QStringLiteral("Courier New"));
    // Character art only lines up when every character has the same width; the hint makes Qt pick
    // another monospaced font when Courier New is not installed.
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(13);
    memo->setFont(f);
    // One line of text is one row of the picture, so wrapping would break the image apart.
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setStyleSheet(QStringLiteral("QPlainTextEdit { color: white; background-color: #1E1E1E; }"));
}

QToolButton* toolButton(QToolBar* bar, const char* name, const char* icon, const QString& hint)
{
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(QIcon::fromTheme(QString::fromLatin1(icon)));
    b->setToolTip(hint);
    // The button normally shows only its icon; when the icon theme lacks that name, Qt shows this
    // text instead, so the button is never blank.
    b->setText(hint);
    bar->addWidget(b);
    return b;
}

// Writes the lines as UTF-8, each one ended by CR LF, including the last: "ab" and "cd" give
// "ab\r\ncd\r\n". An empty list gives an empty file, not a file with one blank line.
WriteResult writeTextFile(const QString& file, const QStringList& lines)
{
    QString text = lines.join(QStringLiteral("\r\n"));
    if (!lines.isEmpty())
        text += QStringLiteral("\r\n");
    return WriteFileAtomic(file, text.toUtf8());
}
}

// ---------------------------------------------------------------------------------------------
// Text in a font

TfrmDLGASCIIText::TfrmDLGASCIIText(QWidget* parent, const QString& iniFile) : QDialog(parent), m_iniFile(iniFile)
{
    setObjectName(QStringLiteral("frmDLGASCIIText"));
    setWindowTitle(QStringLiteral("Enter Text to Convert Into ASCII Art"));
    resize(546, 428);
    cboFont = new QComboBox(this);
    cboFont->setObjectName(QStringLiteral("cboFont"));
    cboFont->setEditable(true);
    // Typed names are not added to the list, so it holds only installed families and cboFontChange
    // can use it to tell whether a face exists.
    cboFont->setInsertPolicy(QComboBox::NoInsert);
    cboFont->setToolTip(QStringLiteral("Type or Select Font Face"));
    cboFont->addItems(QFontDatabase::families());
    // The completer exists only because the box was made editable above; this line must stay after
    // setEditable.
    cboFont->completer()->setCompletionMode(QCompleter::InlineCompletion);
    seFontSize = new QSpinBox(this);
    seFontSize->setObjectName(QStringLiteral("seFontSize"));
    // Zero and negative sizes can be entered. The memo then keeps its last size, and
    // btnMakeFromTextClick warns when no picture comes out.
    seFontSize->setRange(-1000, 1000);
    chkItalic = new QCheckBox(QStringLiteral("Make Text Italic ?"), this);
    chkBold = new QCheckBox(QStringLiteral("Make Text Bold ? "), this);
    chkUnderline = new QCheckBox(QStringLiteral("Underline the Text ? "), this);
    chkCenter = new QCheckBox(QStringLiteral("Center Text ? "), this);
    memText = new QPlainTextEdit(this);
    memText->setObjectName(QStringLiteral("memText"));
    memText->setLineWrapMode(QPlainTextEdit::NoWrap);
    chkCrop = new QCheckBox(QStringLiteral("Crop Image to Text ? "), this);

    auto* grid = new QGridLayout;
    int row = 0;
    // Adds a caption and its widget on the same grid row; row is captured by reference and moves
    // on only after the widget is placed.
    auto addRow = [&](const char* caption, QWidget* w) {
        grid->addWidget(boldLabel(QString::fromLatin1(caption), this), row, 0, Qt::AlignTop);
        grid->addWidget(w, row++, 1);
    };
    addRow("Font Face : ", cboFont);
    addRow("Font Size : ", seFontSize);
    addRow("Styles (Italic) : ", chkItalic);
    addRow("Styles (Bold) : ", chkBold);
    addRow("Styles (Underline) : ", chkUnderline);
    addRow("Center : ", chkCenter);
    addRow("Text : ", memText);
    addRow("Crop : ", chkCrop);
    grid->setColumnStretch(1, 1);
    // Row 6 is the text memo, counted from 0 in the order of the calls above, and it takes the
    // spare height. Adding or removing a row before it means changing this number.
    grid->setRowStretch(6, 1);
    auto* root = new QVBoxLayout(this);
    root->addLayout(grid, 1);
    root->addWidget(MakeOkCancelPanel(this));

    connect(seFontSize, &QSpinBox::valueChanged, this, &TfrmDLGASCIIText::seFontSizeChange);
    connect(cboFont, &QComboBox::currentTextChanged, this, &TfrmDLGASCIIText::cboFontChange);

    TSettingsFile iniStore(m_iniFile);
    TBigIniFile& ini = iniStore.Ini();
    // Defaults for a first run: Calibri at 10, no styles, not centred, no text, cropping on.
    cboFont->setCurrentText(ini.ReadString(kDialogs, QStringLiteral("ASCIIText_FontFace"), QStringLiteral("Calibri")));
    seFontSize->setValue(ini.ReadInteger(kDialogs, QStringLiteral("ASCIIText_FontSize"), 10));
    chkItalic->setChecked(ini.ReadBool(kDialogs, QStringLiteral("ASCIIText_Italic"), false));
    chkBold->setChecked(ini.ReadBool(kDialogs, QStringLiteral("ASCIIText_Bold"), false));
    chkUnderline->setChecked(ini.ReadBool(kDialogs, QStringLiteral("ASCIIText_Underline"), false));
    chkCenter->setChecked(ini.ReadBool(kDialogs, QStringLiteral("ASCIIText_Center"), false));
    QStringList text;
    ini.ReadNumberedList(QStringLiteral("Dialogs_ASCIIText_Text"), text);
    memText->setPlainText(text.join(QLatin1Char('\n')));
    chkCrop->setChecked(ini.ReadBool(kDialogs, QStringLiteral("ASCIIText_Crop"), true));
    // Called by hand because Qt sends no change signal when the loaded value equals the one
    // already in the widget, for example a stored size of 0 in a new spin box. The memo font would
    // then not follow the settings.
    seFontSizeChange();
    cboFontChange();
}

void TfrmDLGASCIIText::seFontSizeChange()
{
    // Qt accepts only pixel sizes above 0, so other values leave the memo as it is.
    if (seFontSize->value() > 0) {
        QFont f = memText->font();
        f.setPixelSize(seFontSize->value());
        memText->setFont(f);
    }
}

void TfrmDLGASCIIText::cboFontChange()
{
    const QString face = cboFont->currentText();
    // Runs at each keystroke, so half-typed names such as "Cali" must not change the memo font.
    // The search is exact and case-sensitive: "calibri" does not match "Calibri". Params() still
    // passes on whatever was typed.
    if (!face.trimmed().isEmpty() && cboFont->findText(face) >= 0) {
        QFont f = memText->font();
        f.setFamily(face);
        memText->setFont(f);
    }
}

// Reads the widgets directly, so it works after the dialog has closed as long as the object
// exists. Nothing is checked here: the face may be unknown and the size zero or negative.
TAsciiTextParams TfrmDLGASCIIText::Params() const
{
    TAsciiTextParams p;
    p.FontFace = cboFont->currentText();
    p.FontSize = seFontSize->value();
    p.Italic = chkItalic->isChecked();
    p.Bold = chkBold->isChecked();
    p.Underline = chkUnderline->isChecked();
    p.Center = chkCenter->isChecked();
    p.Crop = chkCrop->isChecked();
    return p;
}

QStringList TfrmDLGASCIIText::Lines() const { return TextLines(memText->toPlainText()); }

// Accept, reject and closing the window all end here, so the entries are remembered after Cancel
// too. They are saved before the base class closes the dialog and reports the result.
void TfrmDLGASCIIText::done(int r)
{
    TSettingsFile iniStore(m_iniFile);
    TBigIniFile& ini = iniStore.Ini();
    ini.WriteString(kDialogs, QStringLiteral("ASCIIText_FontFace"), cboFont->currentText());
    ini.WriteInteger(kDialogs, QStringLiteral("ASCIIText_FontSize"), seFontSize->value());
    ini.WriteBool(kDialogs, QStringLiteral("ASCIIText_Italic"), chkItalic->isChecked());
    ini.WriteBool(kDialogs, QStringLiteral("ASCIIText_Bold"), chkBold->isChecked());
    ini.WriteBool(kDialogs, QStringLiteral("ASCIIText_Underline"), chkUnderline->isChecked());
    ini.WriteBool(kDialogs, QStringLiteral("ASCIIText_Center"), chkCenter->isChecked());
    ini.WriteNumberedList(QStringLiteral("Dialogs_ASCIIText_Text"), Lines());
    ini.WriteBool(kDialogs, QStringLiteral("ASCIIText_Crop"), chkCrop->isChecked());
    iniStore.Save();
    QDialog::done(r);
}

// ---------------------------------------------------------------------------------------------
// The ASCII art dialog

TfrmDLGASCII::TfrmDLGASCII(IVistrelServices& services, QWidget* parent, const QString& iniFile, Hooks hooks)
    : QDialog(parent), m_services(services), m_iniFile(iniFile), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("frmDLGASCII"));
    setWindowTitle(QStringLiteral("ASCII Graphics"));
    resize(1024, 768);
    // The selector names the class, so the dark background applies to the dialog itself and is not
    // inherited by its child widgets.
    setStyleSheet(QStringLiteral("TfrmDLGASCII { background-color: #1E1E1E; }"));
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    // Graphic - ASCII
    auto* tsToASCII = new QWidget;
    tsToASCII->setObjectName(QStringLiteral("tsToASCII"));
    auto* left = new QVBoxLayout;
    left->addWidget(noteLabel({QStringLiteral("Transparent PNG, with black image."),
                               QStringLiteral("The Generator uses the black pixel for a character and transparent for whitespace."),
                               QStringLiteral("It's best to use rather small images, no more than 256px square.")},
                              tsToASCII));
    imgPreview = new QLabel(tsToASCII);
    imgPreview->setObjectName(QStringLiteral("imgPreview"));
    imgPreview->setAlignment(Qt::AlignCenter);
    // showPreview uses this minimum as the smallest box to fit pictures into, which matters while
    // the constructor shows the remembered picture and no layout has run yet.
    imgPreview->setMinimumSize(300, 300);
    imgPreview->setCursor(Qt::PointingHandCursor);
    // A QLabel has no click signal; eventFilter turns mouse releases on it into imgPreviewClick.
    imgPreview->installEventFilter(this);
    left->addWidget(imgPreview, 1);
    feToASCII = new QLineEdit(tsToASCII);
    feToASCII->setObjectName(QStringLiteral("feToASCII"));
    feToASCII->setPlaceholderText(QStringLiteral("Enter filename or button to browse"));
    auto* browseTo = new QToolButton(tsToASCII);
    browseTo->setText(QStringLiteral("..."));
    browseTo->setToolTip(QStringLiteral("Click to Browse"));
    auto* toRow = new QHBoxLayout;
    toRow->addWidget(boldLabel(QStringLiteral("Filename : "), tsToASCII));
    toRow->addWidget(feToASCII, 1);
    toRow->addWidget(browseTo);
    left->addLayout(toRow);
    auto* leftBox = new QWidget(tsToASCII);
    leftBox->setLayout(left);
    leftBox->setFixedWidth(320);
    auto* tbToASCII = new QToolBar(tsToASCII);
    tbToASCII->setObjectName(QStringLiteral("tbToASCII"));
    btnToASCIICopy = toolButton(tbToASCII, "btnToASCIICopy", "edit-copy", QStringLiteral("Copy"));
    btnToAsciiClear = toolButton(tbToASCII, "btnToAsciiClear", "edit-clear", QStringLiteral("Clear"));
    btnToASCIISave = toolButton(tbToASCII, "btnToASCIISave", "document-save", QStringLiteral("Save"));
    btnMakeFromText = toolButton(tbToASCII, "btnMakeFromText", "insert-text", QStringLiteral("Make from Text"));
    btnSendToExternalTEXT = toolButton(tbToASCII, "btnSendToExternalTEXT", "accessories-text-editor",
                                       QStringLiteral("Send to External Text Editor"));
    memToASCII = new QPlainTextEdit(tsToASCII);
    memToASCII->setObjectName(QStringLiteral("memToASCII"));
    // The memo holds only results; each conversion replaces its whole content.
    memToASCII->setReadOnly(true);
    styleMemo(memToASCII);
    auto* right = new QVBoxLayout;
    right->addWidget(tbToASCII);
    right->addWidget(memToASCII, 1);
    auto* top1 = new QHBoxLayout;
    top1->addWidget(leftBox);
    top1->addLayout(right, 1);
    SpeedButton1 = new QPushButton(QStringLiteral("Generate &ASCII"), tsToASCII);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setFlat(true);
    auto* page1 = new QVBoxLayout(tsToASCII);
    page1->addLayout(top1, 1);
    page1->addWidget(SpeedButton1);
    PageControl1->addTab(tsToASCII, QStringLiteral("Graphic - ASCII"));

    // ASCII - Graphic
    auto* tsFromASCII = new QWidget;
    tsFromASCII->setObjectName(QStringLiteral("tsFromASCII"));
    auto* tbFromASCII = new QToolBar(tsFromASCII);
    tbFromASCII->setObjectName(QStringLiteral("tbFromASCII"));
    btnFromASCIIPaste = toolButton(tbFromASCII, "btnFromASCIIPaste", "edit-paste", QStringLiteral("Paste"));
    btnFromASCIIClear = toolButton(tbFromASCII, "btnFromASCIIClear", "edit-clear", QStringLiteral("Clear"));
    btnFromASCIIOpen = toolButton(tbFromASCII, "btnFromASCIIOpen", "document-open", QStringLiteral("Open"));
    memFromASCII = new QPlainTextEdit(tsFromASCII);
    memFromASCII->setObjectName(QStringLiteral("memFromASCII"));
    styleMemo(memFromASCII);
    auto* left2 = new QVBoxLayout;
    left2->addWidget(tbFromASCII);
    left2->addWidget(memFromASCII, 1);
    auto* right2 = new QVBoxLayout;
    right2->addWidget(noteLabel({QStringLiteral("This generates a transparent PNG from any character will be a black pixel."),
                                 QStringLiteral("Any whitespace will be transparent."),
                                 QStringLiteral("The image size is taken from :-"),
                                 QStringLiteral("Width = Longest Text Line"), QStringLiteral("Height = Number of Lines")},
                                tsFromASCII));
    imgOutput = new QLabel(tsFromASCII);
    imgOutput->setObjectName(QStringLiteral("imgOutput"));
    imgOutput->setAlignment(Qt::AlignCenter);
    imgOutput->setMinimumSize(300, 300);
    right2->addWidget(imgOutput, 1);
    feFromASCII = new QLineEdit(tsFromASCII);
    feFromASCII->setObjectName(QStringLiteral("feFromASCII"));
    auto* browseFrom = new QToolButton(tsFromASCII);
    browseFrom->setText(QStringLiteral("..."));
    auto* fromRow = new QHBoxLayout;
    fromRow->addWidget(boldLabel(QStringLiteral("Filename : "), tsFromASCII));
    fromRow->addWidget(feFromASCII, 1);
    fromRow->addWidget(browseFrom);
    right2->addLayout(fromRow);
    auto* rightBox = new QWidget(tsFromASCII);
    rightBox->setLayout(right2);
    rightBox->setFixedWidth(340);
    auto* top2 = new QHBoxLayout;
    top2->addLayout(left2, 1);
    top2->addWidget(rightBox);
    SpeedButton2 = new QPushButton(QStringLiteral("Generate &Image"), tsFromASCII);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setFlat(true);
    auto* page2 = new QVBoxLayout(tsFromASCII);
    page2->addLayout(top2, 1);
    page2->addWidget(SpeedButton2);
    PageControl1->addTab(tsFromASCII, QStringLiteral("ASCII - Graphic"));

    auto* root = new QVBoxLayout(this);
    root->addWidget(PageControl1, 1);
    root->addWidget(MakeOkCancelPanel(this));

    connect(SpeedButton1, &QPushButton::clicked, this, &TfrmDLGASCII::btnToASCIIClick);
    connect(SpeedButton2, &QPushButton::clicked, this, &TfrmDLGASCII::btnFromASCIIClick);
    connect(btnToASCIICopy, &QToolButton::clicked, this, &TfrmDLGASCII::btnToASCIICopyClick);
    // Clears only the text. The preview and the file name stay, so Generate ASCII can fill the
    // memo again.
    connect(btnToAsciiClear, &QToolButton::clicked, memToASCII, &QPlainTextEdit::clear);
    connect(btnToASCIISave, &QToolButton::clicked, this, &TfrmDLGASCII::btnToASCIISaveClick);
    connect(btnMakeFromText, &QToolButton::clicked, this, &TfrmDLGASCII::btnMakeFromTextClick);
    connect(btnSendToExternalTEXT, &QToolButton::clicked, this, &TfrmDLGASCII::btnSendToExternalTEXTClick);
    connect(btnFromASCIIPaste, &QToolButton::clicked, this, &TfrmDLGASCII::btnFromASCIIPasteClick);
    connect(btnFromASCIIClear, &QToolButton::clicked, memFromASCII, &QPlainTextEdit::clear);
    connect(btnFromASCIIOpen, &QToolButton::clicked, this, &TfrmDLGASCII::btnFromASCIIOpenClick);
    connect(browseTo, &QToolButton::clicked, this, [this] {
        // The braces fill the question in this order: save or open, title, start folder, filter,
        // default extension.
        const QString file = chooseFile({false, QString(), lastDocumentDir(m_services), kPngFilter, QString()});
        if (!file.isEmpty())
            feToASCIIAcceptFileName(file);
    });
    connect(browseFrom, &QToolButton::clicked, this, [this] {
        const QString file = chooseFile({true, QString(), lastDocumentDir(m_services), kPngFilter, QStringLiteral(".png")});
        if (file.isEmpty())
            return;
        // Only the name is recorded here; the picture is written when Generate Image is pressed.
        feFromASCII->setText(file);
        rememberFolder(lastDocumentDir(m_services), file);
    });

    // Remembered settings, then the remembered work is shown again.
    {
        TSettingsFile iniStore(m_iniFile);
        TBigIniFile& ini = iniStore.Ini();
        // QTabWidget ignores an index that has no page, so a bad stored value leaves the first
        // page open.
        PageControl1->setCurrentIndex(ini.ReadInteger(kDialogs, QStringLiteral("ASCII_PageIndex"), 0));
        feFromASCII->setText(ini.ReadString(kDialogs, QStringLiteral("ASCII_OutputFilename"), QString()));
        // Setting the text loads nothing, because no signal of this field is connected. The
        // preview and the conversion are started explicitly below.
        feToASCII->setText(ini.ReadString(kDialogs, QStringLiteral("ASCII_ToASCII"), QString()));
        QStringList lines;
        ini.ReadNumberedList(QStringLiteral("Dialogs_ASCII_FromASCII"), lines);
        memFromASCII->setPlainText(lines.join(QLatin1Char('\n')));
    }
    const QString toName = absoluteName(m_services, feToASCII->text());
    // A remembered file that has since gone is passed over without a message, so the dialog opens
    // quietly.
    if (!toName.trimmed().isEmpty() && QFileInfo::exists(toName)) {
        QImage picture;
        LoadImageFile(toName, picture);
        showPreview(imgPreview, picture);
        // Takes the name from feToASCII, which has to be filled by now.
        btnToASCIIClick();
    }
    // Remembered text is shown as its picture; the file is written only when the user asks
    // (Generate Image), so opening never replaces the file written last time.
    if (!memFromASCII->toPlainText().trimmed().isEmpty()) {
        m_output = AsciiToImage(TextLines(memFromASCII->toPlainText()));
        showPreview(imgOutput, m_output);
    }
}

// Single entry point for this dialog's file questions. Callers treat an empty answer as a
// cancelled question. The save question wants the extension without its dot, so ".png" is passed
// as "png", and an empty extension stays empty.
QString TfrmDLGASCII::chooseFile(const TAsciiFileQuestion& q)
{
    if (q.Save)
        return m_services.ChooseSaveFile(q.Title, q.Filter, q.StartFolder, true, q.DefaultExt.mid(1));
    return m_services.ChooseOpenFile(q.Title, q.Filter, q.StartFolder);
}

void TfrmDLGASCII::showPreview(QLabel* label, const QImage& image)
{
    // A picture that could not be loaded empties the label, so the previous one does not stay
    // beside a new file name.
    if (image.isNull()) {
        label->clear();
        return;
    }
    // The box is the label's current size, capped at 4096 by 4096 and never below the label's
    // minimum.
    const QSize box = label->size().boundedTo(QSize(4096, 4096)).expandedTo(label->minimumSize());
    // Pictures are only ever made smaller. In a 300 by 300 box, 600 by 200 becomes 300 by 100 with
    // its proportions kept, while a 32 by 32 icon is shown at its own size.
    const QImage shown = image.width() > box.width() || image.height() > box.height()
                             ? image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             : image;
    label->setPixmap(QPixmap::fromImage(shown));
}

bool TfrmDLGASCII::eventFilter(QObject* o, QEvent* e)
{
    // Any mouse button counts. Returning true ends the handling of the event; all other events go
    // on to the base class.
    if (o == imgPreview && e->type() == QEvent::MouseButtonRelease) {
        imgPreviewClick();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

// Runs however the dialog is closed, Cancel included. The generated picture itself is not stored:
// the text is, and the constructor draws the picture from it again.
void TfrmDLGASCII::done(int r)
{
    TSettingsFile iniStore(m_iniFile);
    TBigIniFile& ini = iniStore.Ini();
    ini.WriteInteger(kDialogs, QStringLiteral("ASCII_PageIndex"), PageControl1->currentIndex());
    ini.WriteString(kDialogs, QStringLiteral("ASCII_OutputFilename"), feFromASCII->text());
    ini.WriteString(kDialogs, QStringLiteral("ASCII_ToASCII"), feToASCII->text());
    ini.WriteNumberedList(QStringLiteral("Dialogs_ASCII_FromASCII"), TextLines(memFromASCII->toPlainText()));
    iniStore.Save();
    QDialog::done(r);
}

// Converts the file named in feToASCII, not the picture in the preview, so every caller must set
// that field first.
void TfrmDLGASCII::btnToASCIIClick()
{
    const QString name = feToASCII->text();
    if (name.trimmed().isEmpty() && !QFileInfo::exists(name)) {
        m_services.WarnTitled(kTitle, QStringLiteral("Cannot convert from empty image!"));
        return;
    }
    memToASCII->clear();
    QImage picture;
    LoadImageFile(absoluteName(m_services, name), picture);
    memToASCII->setPlainText(ImageToAscii(picture).join(QLatin1Char('\n')));
}

void TfrmDLGASCII::btnFromASCIIClick()
{
    // Text made only of spaces and line breaks counts as empty, the same test the constructor uses
    // before drawing the remembered text.
    if (memFromASCII->toPlainText().trimmed().isEmpty()) {
        m_services.WarnTitled(kTitle, QStringLiteral("Canont generate from no text!"));
        return;
    }
    // Trimming comes before resolving: a name of blanks becomes empty, absoluteName leaves it
    // empty, and the check below catches it. Resolved first, it would turn into a path inside the
    // last folder.
    const QString name = absoluteName(m_services, feFromASCII->text().trimmed());
    if (name.isEmpty()) {
        m_services.WarnTitled(kTitle, QStringLiteral("Cannot save to an empty filename!"));
        return;
    }
    // The picture is drawn and shown before saving, so it stays on screen even when the file
    // cannot be written.
    m_output = AsciiToImage(TextLines(memFromASCII->toPlainText()));
    showPreview(imgOutput, m_output);
    // The new file is written beside the old one and takes its place; the old one goes to the trash.
    const ImageSaveResult saved = SaveImageFile(name, m_output);
    // The test and the message use the name reported by the save, since that can differ from the
    // name typed.
    if (saved.ok() && QFileInfo::exists(saved.writtenName))
        m_services.InformTitled(kTitle, QStringLiteral("File Created\nFilename: ") + saved.writtenName);
    else
        m_services.WarnTitled(kTitle, QStringLiteral("File Not Created!")
                                          + (saved.message.isEmpty() ? QString() : QLatin1Char('\n') + saved.message));
}

void TfrmDLGASCII::btnToASCIICopyClick()
{
    // copy() takes only the selection, so everything is selected first. With an empty memo nothing
    // is selected and the clipboard keeps its content.
    memToASCII->selectAll();
    memToASCII->copy();
}

// Asks for a file and writes the result memo to it. Returns the path written, or an empty string
// when the user cancelled or the write failed; a failure has already been reported, so callers
// need no message of their own.
QString TfrmDLGASCII::saveTextAs()
{
    const QString file = chooseFile({true, QString(), lastExportDir(m_services), kTextFilter, QStringLiteral(".txt")});
    if (file.isEmpty())
        return {};
    // Remembered before writing, so the next question starts in this folder even if the write
    // fails.
    rememberFolder(lastExportDir(m_services), file);
    const WriteResult written = writeTextFile(file, TextLines(memToASCII->toPlainText()));
    if (!written) {
        m_services.WarnTitled(kTitle, QStringLiteral("Could not write [") + file + QStringLiteral("]: ") + written.message);
        return {};
    }
    return file;
}

void TfrmDLGASCII::btnToASCIISaveClick() { saveTextAs(); }

void TfrmDLGASCII::btnSendToExternalTEXTClick()
{
    // The editor gets a file, not the text, so the user first has to save it; cancelling there
    // ends the command.
    const QString file = saveTextAs();
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    const QString editor = m_services.ProgramOptions().PelarOptions.ExternalEXEText.trimmed();
    // Without a configured editor, or when its path is not an existing file, the system's default
    // program for the file is used below.
    if (!editor.isEmpty() && QFileInfo(editor).isFile()) {
        // Blocks until the editor ends; the file is one argument, never parsed by a shell.
        const TProcessResult r = ProcessRunner().Run(editor, {file}, -1);
        m_services.ShowStatus(r.ok() ? QStringLiteral("Sent [") + file + QStringLiteral("] to [") + editor + QLatin1Char(']')
                                     : QStringLiteral("Failed to Send to External Editor"));
        return;
    }
    // fromLocalFile encodes characters such as # in the path, which would otherwise be read as
    // part of the URL syntax.
    QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void TfrmDLGASCII::btnMakeFromTextClick()
{
    TfrmDLGASCIIText dlg(this, m_iniFile);
    // The hook, when set, replaces the modal loop and supplies the dialog's result.
    const int result = m_hooks.ExecDialog ? m_hooks.ExecDialog(dlg) : dlg.exec();
    if (result != QDialog::Accepted)
        return;
    // The dialog object is still alive after closing, so its fields can be read here. Drawing
    // comes before the file question, so the user is not asked for a name when there is nothing to
    // save.
    const QImage picture = RenderTextPicture(dlg.Params(), dlg.Lines());
    if (picture.isNull()) {
        m_services.WarnTitled(kTitle, QStringLiteral("Nothing to draw: enter some text and a font size above 0."));
        return;
    }
    const QString file = chooseFile({true, QStringLiteral("Save file as PNG"), lastDocumentDir(m_services), kPngFilter,
                                     QStringLiteral(".png")});
    if (file.isEmpty())
        return;
    rememberFolder(lastDocumentDir(m_services), file);
    const ImageSaveResult saved = SaveImageFile(file, picture);
    if (!saved.ok()) {
        m_services.WarnTitled(kTitle, QStringLiteral("File Not Created!\n") + saved.message);
        return;
    }
    // From here on the name really written is used, since it may differ from the one chosen.
    feToASCII->setText(saved.writtenName);
    feToASCIIAcceptFileName(saved.writtenName);
    btnToASCIIClick();
}

void TfrmDLGASCII::feToASCIIAcceptFileName(const QString& file)
{
    // A missing file changes nothing: field, preview and memo keep their content.
    if (!QFileInfo::exists(file))
        return;
    QImage picture;
    LoadImageFile(file, picture);
    showPreview(imgPreview, picture);
    // Must come before the conversion, which reads the name from this field.
    feToASCII->setText(file);
    btnToASCIIClick();
    rememberFolder(lastDocumentDir(m_services), file);
}

// Called from eventFilter when the preview is clicked. A cancelled question or a missing file
// leaves the page as it was.
void TfrmDLGASCII::imgPreviewClick()
{
    const QString file = chooseFile({false, QString(), lastDocumentDir(m_services), kPngFilter, QString()});
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    feToASCII->setText(file);
    QImage picture;
    LoadImageFile(file, picture);
    showPreview(imgPreview, picture);
    btnToASCIIClick();
}

void TfrmDLGASCII::btnFromASCIIOpenClick()
{
    const QString file = chooseFile({false, QStringLiteral("Load ASCII Text"), lastExportDir(m_services), kTextFilter, QString()});
    if (file.isEmpty())
        return;
    rememberFolder(lastExportDir(m_services), file);
    QFile in(file);
    // The memo is replaced only after the file has been opened, so a failure keeps the text
    // already there.
    if (!in.open(QIODevice::ReadOnly)) {
        m_services.WarnTitled(kTitle, QStringLiteral("Could not read [") + file + QLatin1Char(']'));
        return;
    }
    // Read as UTF-8, the encoding writeTextFile uses, so text saved on the first page can be
    // opened here.
    memFromASCII->setPlainText(TextLines(QString::fromUtf8(in.readAll())).join(QLatin1Char('\n')));
    memFromASCII->moveCursor(QTextCursor::Start);
}

void TfrmDLGASCII::btnFromASCIIPasteClick()
{
    // Emptied first so the paste replaces the old text instead of being inserted into it. clear()
    // also drops the undo history, so the old text cannot be brought back with undo.
    memFromASCII->clear();
    memFromASCII->paste();
}
