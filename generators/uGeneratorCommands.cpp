/*
 * Links the main window's generator actions to handlers that ask for input, make a picture and
 * hand it to the window. Actions are looked up by name through the services, one the window lacks
 * is skipped, and each trigger is ignored while the window is busy. The bar code and QR code
 * handlers keep their last text in the settings file. The others run a modal dialog through
 * ExecDialog and read the result from its widgets before it goes out of scope.
 */
#include "uGeneratorCommands.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>

#include "foundation/uBigIni.h"
#include "foundation/uSettings.h"
#include "foundation/uColorText.h"
#include "foundation/uDLGInputTXT.h"
#include "shell/uMainIcons.h"
#include "shell/uOptions.h"
#include "shell/uServices.h"
#include "shell/uToolsCommands.h"
#include "uCodeGenerators.h"
#include "uDLGFileList.h"
#include "uDLGGenerateWatermark.h"
#include "uDLGMosiac.h"
#include "uDLGPagedImageGenerator.h"
#include "uDLGSphereGenerator.h"
#include "uDLGTextureGenerator.h"
#include "uGeneratorPreview.h"

namespace {
// Settings section that holds the last bar code and QR code texts.
const QString kDialogs = QStringLiteral("Dialogs");

// The previews draw the image viewer's grid behind the picture.
TPreviewGrid viewerGrid(const recOptions& o)
{
    // The values follow the field order of TPreviewGrid: draw, cell, light, shade. Swapping the
    // two colours there would still compile and invert the grid here.
    return {o.IV_DrawGrid, o.IV_CellSize, ColorText::ToQColor(o.IV_GridLight), ColorText::ToQColor(o.IV_GridDark)};
}
}

// Being a QObject child of the main window, this object is deleted with it, so
// RegisterGeneratorCommands can drop the pointer. The services are held by reference and must
// outlive it.
TGeneratorCommands::TGeneratorCommands(IVistrelServices& services)
    : QObject(services.ParentWidget()), m_w(services)
{
    setObjectName(QStringLiteral("GeneratorCommands"));
    // Default question. The handlers read the member when they run, so a replacement set after
    // construction takes effect.
    AskText = [](const QString& caption, const QString& prompt, const QString& def) {
        return InputText(caption, prompt, def);
    };
    ExecDialog = [](QDialog& d) { return d.exec(); };
    const std::pair<const char*, void (TGeneratorCommands::*)()> commands[] = {
        {"actGeneratorBarCode", &TGeneratorCommands::actGeneratorBarCodeExecute},
        {"actGeneratorQRCode", &TGeneratorCommands::actGeneratorQRCodeExecute},
        {"actGeneratorSphere", &TGeneratorCommands::actGeneratorSphereExecute},
        {"actGeneratorPerlin", &TGeneratorCommands::actGeneratorPerlinExecute},
    };
    // fn is copied into the lambda because the table is gone once the constructor returns.
    for (const auto& [name, fn] : commands)
        if (QAction* a = m_w.Action(QString::fromLatin1(name)))
            connect(a, &QAction::triggered, this, [this, fn = fn] {
                // Tested on every trigger, since the window can become busy long after the
                // connection was made.
                if (!m_w.Busy())
                    (this->*fn)();
            });
    if (QAction* a = m_w.Action(QStringLiteral("actGeneratorPerlin")); a && a->shortcut().isEmpty())
        a->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F7")));
    // Generators over the selection and the mosaic, with their captions and keys (a key
    // another command of the window holds already stays with that command).
    const struct {
        const char* name;
        const char* caption;
        const char* key;
        void (*run)(IVistrelServices&);
    } selectionCommands[] = {
        {"actGeneratorMosiac", "&Mosiac Generator", "Ctrl+Alt+M", &actGeneratorMosiacExecute},
        {"actGeneratorWatermark", "&Watermarked Images Generator", "Ctrl+Shift+W", &actGeneratorWatermarkExecute},
        {"actGeneratorPagedImage", "&Paged Image Generator", "Ctrl+Shift+Alt+P", &actGeneratorPagedImageExecute},
        {"actGenerateFileList", "Create &File List", "Ctrl+F7", &actGenerateFileListExecute},
        {"actGenerateArchive", "Create &Archive", "Alt+F6", &actGenerateArchiveExecute},
    };
    // The caption is replaced in any case, but a key is set only on an action that has none.
    for (const auto& c : selectionCommands) {
        QAction* a = m_w.Action(QString::fromLatin1(c.name));
        if (!a)
            continue;
        a->setText(QString::fromLatin1(c.caption));
        const QKeySequence key(QString::fromLatin1(c.key));
        bool taken = false;
        // Qt triggers neither action when two enabled ones share a key in the same context, so a
        // key in use elsewhere is not given out again.
        for (QAction* other : m_w.MainWindowActions())
            if (other != a && other->shortcut() == key)
                taken = true;
        if (a->shortcut().isEmpty() && !taken)
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, [this, run = c.run] {
            if (!m_w.Busy())
                run(m_w);
        });
    }
    // The window has no ASCII art command of its own: it is added to the Generators menu
    // after the sphere. Its key is left to the icon generator, which holds the same one.
    QWidget* window = m_w.ParentWidget();
    // Looks for an action of this name first, so that the window does not get a second one.
    bool hasAscii = false;
    for (QAction* other : m_w.MainWindowActions())
        if (other->objectName() == QLatin1String("actGeneratorASCII"))
            hasAscii = true;
    if (!hasAscii) {
        // Owned by the window, or by this object when there is no window.
        auto* a = new QAction(QStringLiteral("&ASCII Art Generator"), window ? static_cast<QObject*>(window) : this);
        a->setObjectName(QStringLiteral("actGeneratorASCII"));
        a->setIcon(MainIcon(QStringLiteral("format-text-code")));
        connect(a, &QAction::triggered, this, [this] {
            if (!m_w.Busy())
                actGeneratorASCIIExecute();
        });
        if (auto* menu = window ? window->findChild<QMenu*>(QStringLiteral("mnuGenerators")) : nullptr) {
            // Inserting before a null action appends, which covers a menu where the sphere is last
            // or absent. With the sphere at index 2 of 5, before becomes the entry at index 3.
            QAction* before = nullptr;
            const auto list = menu->actions();
            for (int i = 0; i + 1 < list.size(); ++i)
                if (list[i]->objectName() == QLatin1String("actGeneratorSphere"))
                    before = list[i + 1];
            menu->insertAction(before, a);
        }
    }
}

// A failed write is only reported in the status line; the calling command goes on with the text it
// has.
void TGeneratorCommands::saveSettings(TBigIniFile& ini)
{
    if (!ini.UpdateFile())
        m_w.ShowStatus(QStringLiteral("Could not save settings: ") + ini.LastError());
}

void TGeneratorCommands::actGeneratorBarCodeExecute()
{
    QString text;
    {
        // The inner block destroys the settings object before the picture is made or a warning is
        // shown.
        TSettingsFile iniStore(m_w.ProgramOptions().ConfigFile);
        TBigIniFile& ini = iniStore.Ini();
        text = AskText(QStringLiteral("Bar Code Generator"), QStringLiteral("Enter Numeric Text : "),
                       ini.ReadString(kDialogs, QStringLiteral("BarCode_Text"), QString()));
        // Stored before the empty test below, so an empty answer also replaces the remembered
        // text.
        ini.WriteString(kDialogs, QStringLiteral("BarCode_Text"), text);
        saveSettings(ini);
    }
    if (text.isEmpty())
        return;
    const QImage code = MakeIndustrial2of5(text);
    // A null image is how the encoder reports text it cannot encode; nothing is opened then.
    if (code.isNull()) {
        m_w.WarnTitled(QStringLiteral("Bar Code Generaotr"), QStringLiteral("Error generating barcode."));
        return;
    }
    m_w.OpenBitmapInNewTab(code.convertToFormat(QImage::Format_ARGB32));
}

void TGeneratorCommands::actGeneratorQRCodeExecute()
{
    QString text;
    {
        TSettingsFile iniStore(m_w.ProgramOptions().ConfigFile);
        TBigIniFile& ini = iniStore.Ini();
        // Trimmed before it is stored and tested, so an answer of blanks alone counts as empty and
        // ends the command.
        text = AskText(QStringLiteral("QR Code Generator"), QStringLiteral("Enter Text To Encode : "),
                       ini.ReadString(kDialogs, QStringLiteral("QRCode_Text"), QString()))
                   .trimmed();
        ini.WriteString(kDialogs, QStringLiteral("QRCode_Text"), text);
        saveSettings(ini);
    }
    if (text.isEmpty())
        return;
    // Filled by the encoder and appended to the warning, so the user learns why this text failed.
    QString reason;
    const QImage code = MakeQRCode(text, &reason);
    if (code.isNull()) {
        m_w.WarnTitled(QStringLiteral("QR Code Generator"),
                              QStringLiteral("No QR code could be generated for this text.\n") + reason);
        return;
    }
    m_w.OpenBitmapInNewTab(code.convertToFormat(QImage::Format_ARGB32));
}

void TGeneratorCommands::actGeneratorSphereExecute()
{
    TfrmDLGSphereGenerator dlg(m_w.ParentWidget(), m_w.ProgramOptions().ConfigFile);
    dlg.pnlImage->SetGrid(viewerGrid(m_w.ProgramOptions()));
    // Accepting the dialog without a picture does nothing, just like cancelling.
    if (ExecDialog(dlg) != QDialog::Accepted || dlg.Bitmap().isNull())
        return;
    // The picture goes either to the clipboard or to a new tab, not to both.
    if (dlg.chkClipboard->isChecked()) {
        QGuiApplication::clipboard()->setImage(dlg.Bitmap());
        m_w.ShowStatus(QStringLiteral("Sphere Copied to Clipboard!"));
    } else {
        m_w.OpenBitmapInNewTab(dlg.Bitmap());
        m_w.ShowStatus(QStringLiteral("Sphere Loaded into Image Viewer"));
    }
}

void TGeneratorCommands::actGeneratorPerlinExecute()
{
    TfrmDLGPerlin dlg(m_w.ParentWidget(), m_w.ProgramOptions().ConfigFile);
    dlg.pnlImage->SetGrid(viewerGrid(m_w.ProgramOptions()));
    if (ExecDialog(dlg) == QDialog::Accepted && !dlg.Bitmap().isNull())
        m_w.OpenBitmapInNewTab(dlg.Bitmap());
}

void TGeneratorCommands::actGeneratorASCIIExecute()
{
    // The hooks are passed on so that the dialog's own questions can be replaced too.
    TfrmDLGASCII dlg(m_w, m_w.ParentWidget(), m_w.ProgramOptions().ConfigFile, AsciiHooks);
    if (ExecDialog(dlg) != QDialog::Accepted)
        return;
    const QString output = dlg.feFromASCII->text();
    // The offer to open a file is made only with the second page in front and a file name that is
    // not blank. The question comes last in the condition, so it is not asked otherwise; the
    // answer 6 opens the file.
    if (!output.trimmed().isEmpty() && dlg.PageControl1->currentIndex() == 1
        && m_w.Ask(QStringLiteral("Would you like to open [") + output + QStringLiteral("]?")) == 6)
        m_w.OpenPath(output);
}

// Stores a factory and creates nothing yet; each call of it makes one command object for the given
// window.
void RegisterGeneratorCommands()
{
    TToolsCommands::InstallGenerators = [](IVistrelServices& services) { new TGeneratorCommands(services); };
}
